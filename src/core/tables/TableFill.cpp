/*
 * Turns archive records, from files or memory images, into table rows, and looks up the points
 * behind a scan row. Whole-table fills pass each record through one checksum gate that either
 * appends a row or counts a skip, so a row's Position can run ahead of its place in the table.
 * Scan fills walk the index entries and differ only in the reader they hand to TakeScans. The
 * point readers take that Position back as an entry number and copy points without a checksum
 * test. Fills append to the caller's vector and leave its earlier rows in place.
 */
#include "TableFill.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace
{
constexpr qint64 RecordSize = qint64(ArchiveRecord::Size);
constexpr qint64 EntrySize = qint64(ScanIndexEntry::Size);
// A full chunk is 2048 * 32 = 65536 bytes, a whole number of records, so no record straddles two
// full reads.
constexpr qint64 ChunkRecords = 2048;

// Reads 32 bytes at the given offset of an open file of the given size; false when they are not
// all there.
bool ReadRecordAt(QFile &file, qint64 size, qint64 offset, ArchiveRecord &out)
{
    // The bound is subtracted from size rather than added to offset, which could overflow. In a
    // 100-byte file offset 68 is the last one accepted; in a file shorter than a record the bound
    // is negative and no offset passes.
    return offset >= 0 && offset <= size - RecordSize && file.seek(offset) &&
           file.read(reinterpret_cast<char *>(out.Bytes.data()), RecordSize) == RecordSize;
}

// A row for the record when its checksum matches; counted as skipped otherwise. Null: the record
// could not be read.
void TakeRecord(const ArchiveRecord *r, std::uint32_t position, std::uint8_t lang, std::vector<TableRow> &out,
                FillResult &result)
{
    if (r && HasValidCrc(*r)) {
        out.push_back(TableRow{*r, position, lang});
        ++result.Shown;
    } else {
        ++result.Skipped;
    }
}

// The rows of whole records in memory, numbered on from *index. False once a position would be
// beyond what a position can address.
bool TakeArchiveRecords(const std::uint8_t *data, qint64 records, std::uint64_t *index, std::uint8_t lang,
                        std::vector<TableRow> &out, FillResult &result)
{
    // The index advances for skipped records too: if record 1 of 0, 1, 2 fails its checksum, the
    // rows get positions 0 and 2.
    for (qint64 k = 0; k < records; ++k, ++*index) {
        // The 64-bit index can pass the 32-bit limit and be caught here; a 32-bit one would wrap
        // to 0 and repeat positions.
        if (*index > std::numeric_limits<std::uint32_t>::max())
            return false;
        const ArchiveRecord r = ArchiveRecord::FromBytes(data + k * RecordSize);
        TakeRecord(&r, std::uint32_t(*index), lang, out, result);
    }
    return true;
}

// The first record of each scan of the index, read by readAt(offset, record).
template <class ReadAt>
void TakeScans(const std::vector<ScanIndexEntry> &entries, ReadAt &&readAt, std::uint8_t lang,
               std::vector<TableRow> &out, FillResult &result)
{
    const qint64 count = qint64(entries.size());
    out.reserve(out.size() + std::size_t(count));
    for (qint64 e = 0; e < count && e <= qint64(std::numeric_limits<std::uint32_t>::max()); ++e) {
        ArchiveRecord r;
        // A failed read becomes a null record, so the entry counts as skipped and the loop goes
        // on. The position stays the entry's number, which ReadScanDetail needs to find the scan
        // again.
        TakeRecord(readAt(qint64(entries[e].Offset), r) ? &r : nullptr, std::uint32_t(e), lang, out, result);
    }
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

    std::vector<std::uint8_t> chunk(std::size_t(ChunkRecords * RecordSize));
    std::uint64_t index = 0;
    for (;;) {
        const qint64 got = file.read(reinterpret_cast<char *>(chunk.data()), qint64(chunk.size()));
        if (got <= 0)
            break;
        if (!TakeArchiveRecords(chunk.data(), got / RecordSize, &index, lang, out, result))
            break;
        // Going on after a partial chunk would misalign the records: of 100 bytes, 3 records are
        // taken and the 4 left over are not carried into the next read.
        if (got < qint64(chunk.size()))
            break; // the end of the file, or a short read that ends the filling
    }
    return result;
}

FillResult ArchiveRows(std::span<const std::uint8_t> archive, std::uint8_t lang, std::vector<TableRow> &out)
{
    FillResult result;
    result.Opened = true;
    const qint64 records = qint64(archive.size()) / RecordSize;
    out.reserve(out.size() + std::size_t(records));
    std::uint64_t index = 0;
    TakeArchiveRecords(archive.data(), records, &index, lang, out, result);
    return result;
}

FillResult ReadScanRows(const QString &scanArchivePath, const QString &scanIndexPath, std::uint8_t lang,
                        std::vector<TableRow> &out)
{
    FillResult result;
    QFile archive(scanArchivePath);
    QFile index(scanIndexPath);
    // Opened stays false unless both files open, so a missing index gives the same empty result as
    // a missing archive.
    if (!archive.open(QIODevice::ReadOnly) || !index.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = index.readAll();
    // The division drops an incomplete entry at the end of the index.
    std::vector<ScanIndexEntry> entries(std::size_t(qint64(bytes.size()) / EntrySize));
    for (std::size_t e = 0; e < entries.size(); ++e)
        entries[e] = ScanIndexEntry::FromBytes(reinterpret_cast<const std::uint8_t *>(bytes.constData()) +
                                               qint64(e) * EntrySize);

    // Scans are read by offset; a mapped archive saves a seek and a read per scan.
    const qint64 archiveSize = archive.size();
    // An empty archive or a failed mapping falls through to the reads by offset below.
    if (uchar *map = archiveSize > 0 ? archive.map(0, archiveSize) : nullptr) {
        result = ScanRows({map, std::size_t(archiveSize)}, entries, lang, out);
        // The rows hold their records by value, so the mapping is no longer needed once ScanRows
        // has returned.
        archive.unmap(map);
        return result;
    }
    result.Opened = true;
    TakeScans(
        entries,
        [&](qint64 offset, ArchiveRecord &r) { return ReadRecordAt(archive, archiveSize, offset, r); }, lang,
        out, result);
    return result;
}

FillResult ScanRows(std::span<const std::uint8_t> scanArchive, const std::vector<ScanIndexEntry> &index,
                    std::uint8_t lang, std::vector<TableRow> &out)
{
    FillResult result;
    result.Opened = true;
    const qint64 size = qint64(scanArchive.size());
    TakeScans(
        index,
        [&](qint64 offset, ArchiveRecord &r) {
            // The same bounds as in ReadRecordAt, so mapped and unmapped reading skip the same
            // entries.
            if (offset < 0 || offset > size - RecordSize)
                return false;
            r = ArchiveRecord::FromBytes(scanArchive.data() + offset);
            return true;
        },
        lang, out, result);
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
    // Seeking beyond the end of a file can succeed, so an entry number past the index shows up
    // here as a short read.
    if (index.read(reinterpret_cast<char *>(bytes), EntrySize) != EntrySize)
        return detail;
    const ScanIndexEntry e = ScanIndexEntry::FromBytes(bytes);
    // Set before the archive is opened: a known scan keeps its row count even when its points
    // cannot be read.
    detail.Found = true;
    detail.RowCount = e.Count > MaxDetailPoints ? MaxDetailPoints : e.Count;

    QFile archive(scanArchivePath);
    if (!archive.open(QIODevice::ReadOnly) || !archive.seek(qint64(e.Offset)))
        return detail; // the rows stay blank
    // The points lie one after another from the entry's offset, so one seek serves all the reads.
    for (std::uint32_t k = 0; k < detail.RowCount; ++k) {
        ArchiveRecord r;
        if (archive.read(reinterpret_cast<char *>(r.Bytes.data()), RecordSize) != RecordSize)
            break;
        detail.Points.push_back(TableRow{r, k, lang});
    }
    return detail;
}

std::vector<ScanPoint> ReadScanPoints(const QString &scanArchivePath, const QString &scanIndexPath,
                                      const TableRows &scans)
{
    std::vector<ScanPoint> points;
    for (std::size_t i = 0; i < scans.Size(); ++i) {
        const TableRow &scan = scans.At(i);
        // Position is used as an entry number, so the rows must come from table Scan.
        const ScanDetail detail = ReadScanDetail(scanArchivePath, scanIndexPath, scan.Position, scan.Lang);
        for (const TableRow &p : detail.Points)
            points.push_back(ScanPoint{scan.Record, p.Record});
    }
    return points;
}

std::vector<ScanPoint> ScanPointsOf(std::span<const std::uint8_t> scanArchive,
                                    const std::vector<ScanIndexEntry> &index, const TableRows &scans)
{
    std::vector<ScanPoint> points;
    const qint64 size = qint64(scanArchive.size());
    for (std::size_t i = 0; i < scans.Size(); ++i) {
        const TableRow &scan = scans.At(i);
        if (scan.Position >= index.size())
            continue;
        const ScanIndexEntry &e = index[scan.Position];
        // As ReadScanDetail reads them: at most MaxDetailPoints, up to the end of the archive.
        const std::uint32_t count = std::min(e.Count, MaxDetailPoints);
        for (std::uint32_t k = 0; k < count; ++k) {
            const qint64 offset = qint64(e.Offset) + qint64(k) * RecordSize;
            // With 320 bytes, Offset 256 and Count 5, the points at 256 and 288 are taken and the
            // loop stops at 320.
            if (offset > size - RecordSize)
                break;
            points.push_back(ScanPoint{scan.Record, ArchiveRecord::FromBytes(scanArchive.data() + offset)});
        }
    }
    return points;
}
