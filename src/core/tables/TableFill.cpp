#include "TableFill.h"

#include <QFile>

#include <limits>

namespace
{
constexpr qint64 RecordSize = qint64(ArchiveRecord::Size);
constexpr qint64 EntrySize = qint64(ScanIndexEntry::Size);
constexpr qint64 ChunkRecords = 2048;

// Reads 32 bytes at the given offset of an open file; false when they are not all there.
bool ReadRecordAt(QFile &file, const uchar *map, qint64 size, qint64 offset, ArchiveRecord &out)
{
    if (offset < 0 || offset > size - RecordSize)
        return false;
    if (map) {
        std::memcpy(out.Bytes.data(), map + offset, ArchiveRecord::Size);
        return true;
    }
    return file.seek(offset) &&
           file.read(reinterpret_cast<char *>(out.Bytes.data()), RecordSize) == RecordSize;
}
} // namespace

FillResult ReadArchiveRows(const QString &archivePath, std::uint8_t lang, std::vector<TableRow> &out)
{
    FillResult result;
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    result.Opened = true;
    const qint64 size = file.size();
    if (size > 0)
        out.reserve(out.size() + std::size_t(size / RecordSize));

    std::vector<char> chunk(std::size_t(ChunkRecords * RecordSize));
    std::uint64_t index = 0;
    for (;;) {
        const qint64 got = file.read(chunk.data(), qint64(chunk.size()));
        if (got <= 0)
            break;
        const qint64 whole = got / RecordSize;
        for (qint64 k = 0; k < whole; ++k, ++index) {
            if (index > std::numeric_limits<std::uint32_t>::max())
                return result; // beyond what a position can address
            const ArchiveRecord r = ArchiveRecord::FromBytes(chunk.data() + k * RecordSize);
            if (HasValidCrc(r)) {
                out.push_back(TableRow{r, std::uint32_t(index), lang});
                ++result.Shown;
            } else {
                ++result.Skipped;
            }
        }
        if (got < qint64(chunk.size()))
            break; // the end of the file, or a short read that ends the filling
    }
    return result;
}

FillResult ReadScanRows(const QString &scanArchivePath, const QString &scanIndexPath, std::uint8_t lang,
                        std::vector<TableRow> &out)
{
    FillResult result;
    QFile archive(scanArchivePath);
    QFile index(scanIndexPath);
    if (!archive.open(QIODevice::ReadOnly) || !index.open(QIODevice::ReadOnly))
        return result;
    result.Opened = true;

    // Scans are read by offset; a mapped archive saves a seek and a read per scan.
    const qint64 archiveSize = archive.size();
    const uchar *map = archiveSize > 0 ? archive.map(0, archiveSize) : nullptr;

    const QByteArray entries = index.readAll();
    const qint64 entryCount = qint64(entries.size()) / EntrySize;
    out.reserve(out.size() + std::size_t(entryCount));
    for (qint64 e = 0; e < entryCount && e <= qint64(std::numeric_limits<std::uint32_t>::max()); ++e) {
        const ScanIndexEntry entry = ScanIndexEntry::FromBytes(
            reinterpret_cast<const std::uint8_t *>(entries.constData()) + e * EntrySize);
        ArchiveRecord r;
        if (ReadRecordAt(archive, map, archiveSize, qint64(entry.Offset), r) && HasValidCrc(r)) {
            out.push_back(TableRow{r, std::uint32_t(e), lang});
            ++result.Shown;
        } else {
            ++result.Skipped;
        }
    }
    if (map)
        archive.unmap(const_cast<uchar *>(map));
    return result;
}

ScanDetail ReadScanDetail(const QString &scanArchivePath, const QString &scanIndexPath, std::uint32_t entry,
                          std::uint8_t lang)
{
    ScanDetail detail;
    QFile index(scanIndexPath);
    if (!index.open(QIODevice::ReadOnly) || !index.seek(qint64(entry) * EntrySize))
        return detail;
    std::uint8_t bytes[ScanIndexEntry::Size];
    if (index.read(reinterpret_cast<char *>(bytes), EntrySize) != EntrySize)
        return detail;
    const ScanIndexEntry e = ScanIndexEntry::FromBytes(bytes);
    detail.Found = true;
    detail.RowCount = e.Count > MaxDetailPoints ? MaxDetailPoints : e.Count;

    QFile archive(scanArchivePath);
    if (!archive.open(QIODevice::ReadOnly) || !archive.seek(qint64(e.Offset)))
        return detail; // the rows stay blank
    for (std::uint32_t k = 0; k < detail.RowCount; ++k) {
        ArchiveRecord r;
        if (archive.read(reinterpret_cast<char *>(r.Bytes.data()), RecordSize) != RecordSize)
            break;
        detail.Points.push_back(TableRow{r, k, lang});
    }
    return detail;
}
