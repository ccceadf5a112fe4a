// libFuzzer target: the table fillers. Arbitrary bytes are an archive file, or a scan index and a
// Scan archive. Every row shown is a record that passed its checksum and sits where its position
// says; every scan detail stays within its bounds.

#include "FuzzKit.h"
#include "tables/TableFill.h"

#include <QTemporaryDir>

#include <cstring>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzTableFill";

ArchiveRecord RecordAt(const QByteArray &file, std::uint64_t offset)
{
    return ArchiveRecord::FromBytes(file.constData() + offset);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir dir;
    static const QString archive = dir.filePath(QStringLiteral("ArchScan.bin"));
    static const QString index = dir.filePath(QStringLiteral("ArchScanInd.bin"));
    if (size < 2)
        return 0;
    // Byte 0, 1: length of the scan index; the rest of the input after it is the archive.
    const std::size_t indexLength =
        std::min<std::size_t>(size - 2, std::size_t(data[0]) | std::size_t(data[1]) << 8);
    const QByteArray indexBytes(reinterpret_cast<const char *>(data + 2), qsizetype(indexLength));
    const QByteArray archiveBytes(reinterpret_cast<const char *>(data + 2 + indexLength),
                                  qsizetype(size - 2 - indexLength));
    WriteFile(index, indexBytes);
    WriteFile(archive, archiveBytes);

    // The archive as table H.
    std::vector<TableRow> rows;
    const FillResult h = ReadArchiveRows(archive, LangEng, rows);
    const std::uint64_t whole = std::uint64_t(archiveBytes.size()) / 32;
    if (!h.Opened || h.Shown + h.Skipped != whole || rows.size() != h.Shown)
        Fail(Target, "the archive rows do not add up");
    for (const TableRow &row : rows)
        if (row.Position >= whole || !HasValidCrc(row.Record) ||
            !(row.Record == RecordAt(archiveBytes, 32 * row.Position)))
            Fail(Target, "a row shows a record that is not in the archive where it says");

    // The scan table and every detail.
    rows.clear();
    const FillResult s = ReadScanRows(archive, index, LangEng, rows);
    const std::uint64_t entries = std::uint64_t(indexBytes.size()) / ScanIndexEntry::Size;
    if (!s.Opened || s.Shown + s.Skipped != entries || rows.size() != s.Shown)
        Fail(Target, "the scan rows do not add up");
    for (const TableRow &row : rows) {
        if (row.Position >= entries || !HasValidCrc(row.Record))
            Fail(Target, "a scan row without its index entry or with a bad checksum");
        const ScanIndexEntry e = ScanIndexEntry::FromBytes(
            reinterpret_cast<const std::uint8_t *>(indexBytes.constData()) + 16 * row.Position);
        if (std::uint64_t(e.Offset) + 32 > std::uint64_t(archiveBytes.size()) ||
            !(RecordAt(archiveBytes, e.Offset) == row.Record))
            Fail(Target, "a scan row is not the first record of its scan");
    }
    for (std::uint32_t entry = 0; entry <= entries && entry < 64; ++entry) {
        const ScanDetail detail = ReadScanDetail(archive, index, entry, LangEng);
        if (detail.Found != (entry < entries) || detail.RowCount > MaxDetailPoints ||
            detail.Points.size() > detail.RowCount)
            Fail(Target, "a scan detail is out of bounds");
        for (const TableRow &p : detail.Points)
            if (std::uint64_t(p.Position) >= detail.RowCount)
                Fail(Target, "a detail point beyond the rows of its scan");
    }
    return 0;
}
