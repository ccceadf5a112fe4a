// Rewrites of the archive files: deleting rows and storing a new order.

#include "Project.h"

#include "project/ProjectCopy.h"

#include <new>
#include <stdexcept>
#include <vector>

using namespace ProjectCopy;

namespace
{

// True when order holds every number from 0 to its size - 1 exactly once.
bool IsPermutation(std::span<const std::int32_t> order)
{
    // With as many places as numbers, no repeat and none out of range, none can be missing. {2, 0,
    // 1} passes, {0, 0, 1} stops at the second 0, and an empty order passes.
    std::vector<bool> seen(order.size(), false);
    for (const std::int32_t i : order) {
        if (i < 0 || std::size_t(i) >= order.size() || seen[std::size_t(i)])
            return false;
        seen[std::size_t(i)] = true;
    }
    return true;
}

} // namespace

// The frame of every rewrite: the kept records are copied into archive + ".tmp", which then
// replaces the archive in one step, so that the records are in the archive file at every moment.
template <class Copy> int ProjectStore::RewriteArchive(const QString &path, Copy &&copy)
{
    auto retry = [this](const QString &text) {
        return Ask(text, MessageIcon::Question, MessageButtons::RetryCancel, MessageAnswer::Cancel) ==
               MessageAnswer::Retry;
    };
    ReleaseArchives();
    std::unique_ptr<FileHandle> in;
    while (!(in = io_.Open(path, FileMode::Read)))
        if (!retry(ProjectText::CantOpenFile.Text() + Quoted(path)))
            return RewriteReadFailed;
    const QString tmp = path + QStringLiteral(".tmp");
    std::unique_ptr<FileHandle> out;
    while (!(out = io_.Open(tmp, FileMode::Create)))
        if (!retry(ProjectText::CantOpenFile.Text() + Quoted(tmp)))
            return RewriteWriteFailed;

    int r = RewriteReadFailed;
    bool outOfMemory = false;
    try {
        r = copy(*in, *out);
    } catch (const std::bad_alloc &) {
        outOfMemory = true; // a huge archive is copied through memory; the archive stays as it is
    } catch (const std::length_error &) {
        outOfMemory = true;
    }
    if (outOfMemory) {
        Tell(ProjectText::OutOfMemory.Text(), MessageIcon::Warning);
        r = RewriteReadFailed;
    }
    // Data may still be written at closing, so a failed close counts as a write failure, but an
    // earlier error keeps its own code.
    const bool closed = out->Close();
    // Both handles are gone before the files are removed or replaced; Windows can refuse either
    // while a file is open.
    out.reset();
    in.reset();
    if (r == RewriteDone && !closed)
        r = RewriteWriteFailed;
    // Up to here only the .tmp file has been written, so dropping it leaves the archive as it was.
    if (r != RewriteDone) {
        io_.Remove(tmp);
        return r;
    }
    // A copy that is given up is not left behind in the working folder.
    auto giveUp = [&] {
        io_.Remove(tmp);
        return RewriteReplaceFailed;
    };
    while (!io_.IsReplaceable(path))
        if (!retry(ProjectText::CantDeleteFile.Text() + Quoted(path)))
            return giveUp();
    while (!io_.Replace(tmp, path))
        if (!retry(ProjectText::CantRenameFile.Text() + QLatin1Char('"') + tmp +
                   ProjectText::RenameTo.Text() + path + QLatin1Char('"')))
            return giveUp();
    ForgetIndexes();
    return RewriteDone;
}

// Rows count from 1 and lastRow is included. For the scan archive a row is a whole scan rather
// than one record, so DeleteScans takes over.
int ProjectStore::DeleteRecords(const QString &archivePath, int firstRow, int lastRow)
{
    if (!archivePath.isEmpty() && archivePath == pathScan_)
        return DeleteScans(firstRow, lastRow);
    if (archivePath.isEmpty() || (archivePath != pathH_ && archivePath != pathD_))
        return RewriteNotArchive;
    if (firstRow < 1 || lastRow < firstRow)
        return RewriteReadFailed;
    const std::uint64_t a = std::uint64_t(firstRow), b = std::uint64_t(lastRow);
    const int r = RewriteArchive(archivePath, [&](FileHandle &in, FileHandle &out) {
        const std::int64_t size = in.Size();
        // Rows 3 to 5: the first 64 bytes are copied, bytes 64 to 159 are skipped and copying goes
        // on at 160.
        const std::uint64_t prefix = 32 * (a - 1);
        if (size < 0 || prefix > std::uint64_t(size))
            return int(RewriteReadFailed);
        if (const int c = CopyRange(in, out, prefix))
            return c;
        const std::uint64_t resume = 32 * b;
        // A lastRow at or behind the archive's end deletes up to the end; nothing is left to copy.
        if (resume >= std::uint64_t(size))
            return int(RewriteDone);
        if (!in.Seek(std::int64_t(resume)))
            return int(RewriteReadFailed);
        return CopyRange(in, out, std::uint64_t(size) - resume);
    });
    if (r != RewriteDone)
        return r;
    std::uint32_t &count = archivePath == pathH_ ? header_.CountH : header_.CountD;
    // lastRow may lie behind the last record: with 10 records, rows 9 to 12 take off min(12, 10) -
    // 9 + 1 = 2. When firstRow is above count nothing is taken off, as the unsigned difference
    // could wrap.
    if (a <= count)
        count -= std::uint32_t(std::min<std::uint64_t>(b, count) - a + 1);
    SetModified();
    return RewriteDone;
}

bool ProjectStore::OpenScanIndexAsking(std::unique_ptr<FileHandle> &index)
{
    while (!(index = io_.Open(pathScanInd_, FileMode::Read)))
        if (Ask(ProjectText::CantOpenFile.Text() + Quoted(pathScanInd_), MessageIcon::Question,
                MessageButtons::RetryCancel, MessageAnswer::Cancel) != MessageAnswer::Retry)
            return false;
    return true;
}

// Finds the byte range of the scans through their index entries, cuts it out of the archive in one
// piece and then rebuilds the index. The rows count from 1, both ends included.
int ProjectStore::DeleteScans(int firstRow, int lastRow)
{
    if (pathScan_.isEmpty() || firstRow < 1 || lastRow < firstRow)
        return RewriteReadFailed;
    std::unique_ptr<FileHandle> index;
    if (!OpenScanIndexAsking(index))
        return RewriteReadFailed;
    std::uint8_t ea[ScanIndexEntry::Size], eb[ScanIndexEntry::Size];
    // Row 1 is the 16-byte entry at offset 0, row 4 the one at 48. Only the two outer entries are
    // read, so the scans between them must lie between them in the archive too.
    if (!ReadAt(*index, 16 * std::int64_t(firstRow - 1), ea, 16) ||
        !ReadAt(*index, 16 * std::int64_t(lastRow - 1), eb, 16))
        return RewriteReadFailed;
    const ScanIndexEntry first = ScanIndexEntry::FromBytes(ea), last = ScanIndexEntry::FromBytes(eb);
    const std::uint64_t start = first.Offset;
    // With first.Offset 64, last.Offset 160 and last.Count 4, end is 288: 224 bytes or 7 records
    // go.
    const std::uint64_t end = std::uint64_t(last.Offset) + 32 * std::uint64_t(last.Count);

    const int r = RewriteArchive(pathScan_, [&](FileHandle &in, FileHandle &out) {
        const std::int64_t size = in.Size();
        // An index that does not fit the archive would make the copy drop the wrong records.
        if (size < 0 || start % 32 != 0 || start > end || end > std::uint64_t(size) ||
            (std::uint64_t(size) - end) % 32 != 0)
            return int(RewriteReadFailed);
        if (const int c = CopyRange(in, out, start))
            return c;
        if (!in.Seek(std::int64_t(end)))
            return int(RewriteReadFailed);
        return CopyRange(in, out, std::uint64_t(size) - end);
    });
    index.reset();
    if (r != RewriteDone)
        return r;
    header_.CountScan -= std::uint32_t(std::min<std::uint64_t>((end - start) / 32, header_.CountScan));
    // Scans behind the cut have moved down by end - start bytes, so their old offsets no longer
    // hold.
    RebuildScanIndex();
    SetModified();
    return RewriteDone;
}

// order[i] is the old row, from 0, of the record that becomes row i: {2, 0, 1} puts the third
// record first. The number of records stays the same, so the header's counts are left alone.
int ProjectStore::ReorderRecords(const QString &archivePath, std::span<const std::int32_t> order)
{
    if (archivePath.isEmpty() || (archivePath != pathH_ && archivePath != pathD_))
        return RewriteNotArchive;
    // An order that is not a permutation would lose some records and double others.
    if (!IsPermutation(order))
        return RewriteReadFailed;
    const std::uint64_t n = order.size();
    const int r = RewriteArchive(archivePath, [&](FileHandle &in, FileHandle &out) {
        const std::int64_t size = in.Size();
        // A partial record at the end, or a record that order does not cover, is refused; so every
        // index in the loop below stays inside both buffers.
        if (size < 0 || std::uint64_t(size) != 32 * n)
            return int(RewriteReadFailed);
        std::vector<std::uint8_t> src(static_cast<std::size_t>(size)), dst(static_cast<std::size_t>(size));
        if (in.Read(src.data(), size) != size)
            return int(RewriteReadFailed);
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(&dst[32 * i], &src[32 * std::size_t(order[i])], 32);
        return out.Write(dst.data(), size) == size ? int(RewriteDone) : int(RewriteWriteFailed);
    });
    if (r != RewriteDone)
        return r;
    SetModified();
    return RewriteDone;
}

// A scan moves as a block with its records in their old sequence; order again gives old rows from
// 0.
int ProjectStore::ReorderScans(std::span<const std::int32_t> order)
{
    if (pathScan_.isEmpty() || order.size() != scanCount_ || !IsPermutation(order))
        return RewriteReadFailed;
    std::unique_ptr<FileHandle> index;
    if (!OpenScanIndexAsking(index))
        return RewriteReadFailed;
    const std::int64_t indexBytes = 16 * std::int64_t(order.size());
    std::vector<std::uint8_t> entries(static_cast<std::size_t>(indexBytes));
    // The whole index is in memory before the archive changes, for its offsets describe the old
    // layout.
    if (!ReadAt(*index, 0, entries.data(), indexBytes))
        return RewriteReadFailed;

    const int r = RewriteArchive(pathScan_, [&](FileHandle &in, FileHandle &out) {
        const std::int64_t size = in.Size();
        if (size < 0)
            return int(RewriteReadFailed);
        std::vector<std::uint8_t> src(static_cast<std::size_t>(size));
        if (in.Read(src.data(), size) != size)
            return int(RewriteReadFailed);
        std::vector<std::uint8_t> dst;
        dst.reserve(std::size_t(size));
        for (const std::int32_t i : order) {
            // Entries {offset 0, count 2} and {64, 3} with order {1, 0}: bytes 64 to 159 are taken
            // first, then 0 to 63.
            const ScanIndexEntry e = ScanIndexEntry::FromBytes(&entries[16 * std::size_t(i)]);
            const std::uint64_t from = e.Offset, to = from + 32 * std::uint64_t(e.Count);
            if (to > std::uint64_t(size))
                return int(RewriteReadFailed);
            dst.insert(dst.end(), src.begin() + std::ptrdiff_t(from), src.begin() + std::ptrdiff_t(to));
        }
        // Every record of the archive has to be in some scan, or the rewrite would drop it.
        if (dst.size() != src.size())
            return int(RewriteReadFailed);
        return out.Write(dst.data(), std::int64_t(dst.size())) == std::int64_t(dst.size())
                   ? int(RewriteDone)
                   : int(RewriteWriteFailed);
    });
    index.reset();
    if (r != RewriteDone)
        return r;
    RebuildScanIndex();
    SetModified();
    return RewriteDone;
}
