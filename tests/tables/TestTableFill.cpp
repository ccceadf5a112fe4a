/*
 * Fills table grids from archive files written to a temporary directory and checks which records
 * appear and which archive position each row remembers. Tables H and D read one archive of 32-byte
 * records. The scan table reads an index whose entries give number, byte offset and record count,
 * and the detail grid then follows a row's index position back into both files. That position
 * links the grids, so it must survive skipped records.
 */
#include "TablesTestData.h"
#include "tables/TableOps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tablestest;

namespace
{

class TableFill : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    static RecordFields Numbered(std::uint32_t number)
    {
        RecordFields s;
        s.Number = number;
        return s;
    }

    QTemporaryDir dir_;
};

// Positions of the data rows of a grid, top to bottom.
std::vector<std::uint32_t> Positions(const GridModel &grid)
{
    // Starts at 1 to pass the header. A row without a record has no position and is left out, as
    // with the blank row an empty table keeps, so that table gives an empty list.
    std::vector<std::uint32_t> out;
    for (int row = 1; row < grid.RowCount(); ++row)
        if (auto p = grid.RecordPosition(row))
            out.push_back(*p);
    return out;
}

} // namespace

TEST_F(TableFill, SkipsRecordsFailingTheChecksumAndKeepsArchivePositions)
{
    struct Case {
        const char *Name;
        std::vector<bool> Damaged; // per record of the archive
        std::vector<std::uint32_t> Positions;
    };
    const Case cases[] = {
        {"second damaged", {false, true, false}, {0, 2}},
        {"first damaged", {true, false, false}, {1, 2}},
        {"all damaged", {true, true}, {}},
        {"none damaged", {false, false, false, false}, {0, 1, 2, 3}},
        {"empty archive", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<ArchiveRecord> records;
        for (std::size_t i = 0; i < c.Damaged.size(); ++i) {
            const ArchiveRecord r = MakeRecord(Numbered(std::uint32_t(100 + i)));
            records.push_back(c.Damaged[i] ? Damaged(r) : r);
        }
        ASSERT_TRUE(WriteBytes(Path("h.arch"), ArchiveBytes(records)));

        GridModel grid(TableKind::H);
        const FillResult result = FillStringGridH(grid, Path("h.arch"));
        EXPECT_TRUE(result.Opened);
        EXPECT_EQ(result.Shown, c.Positions.size());
        EXPECT_EQ(result.Skipped, c.Damaged.size() - c.Positions.size());
        EXPECT_EQ(Positions(grid), c.Positions);
        // An empty table still has two rows, the header and a blank one; otherwise there is one
        // row per shown record plus the header.
        EXPECT_EQ(grid.RowCount(), c.Positions.empty() ? 2 : int(c.Positions.size()) + 1);
        // Each row shows the record at its position.
        for (int row = 1; row <= int(c.Positions.size()); ++row)
            EXPECT_EQ(grid.Cell(2, row), QString::number(100 + *grid.RecordPosition(row)));
    }
}

TEST_F(TableFill, NumberZeroIsShownAndAPartialLastRecordEndsTheFill)
{
    QByteArray bytes = ArchiveBytes({MakeRecord(Numbered(0)), MakeRecord(Numbered(0xFFFFFFFFu))});
    // 31 bytes is one short of a record, so number 5 must not appear, while the two complete
    // records before it stay.
    bytes.append(ArchiveBytes({MakeRecord(Numbered(5))}).left(31));
    ASSERT_TRUE(WriteBytes(Path("d.arch"), bytes));
    GridModel grid(TableKind::D);
    const FillResult result = FillStringGridD(grid, Path("d.arch"));
    EXPECT_EQ(result.Shown, 2u);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("00"));
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("4294967295"));
}

TEST_F(TableFill, PositionsStayRightAcrossReadChunks)
{
    // Large enough to be read in several pieces; damaged records at and around piece borders.
    const std::uint32_t n = 5000;
    const std::vector<std::uint32_t> damaged{0, 2047, 2048, 4095, 4999};
    std::vector<ArchiveRecord> records;
    // Numbers from 1 make each record unique, so a position off by one fails the record comparison
    // below. Position 0 is damaged, so row 1 shows position 1; 2047 and 2048 are damaged too, so
    // row 2046 shows position 2046 and row 2047 shows 2049.
    for (std::uint32_t i = 0; i < n; ++i) {
        const ArchiveRecord r = MakeRecord(Numbered(i + 1));
        records.push_back(std::find(damaged.begin(), damaged.end(), i) != damaged.end() ? Damaged(r) : r);
    }
    ASSERT_TRUE(WriteBytes(Path("h.arch"), ArchiveBytes(records)));
    GridModel grid(TableKind::H);
    const FillResult result = FillStringGridH(grid, Path("h.arch"));
    EXPECT_EQ(result.Shown, n - damaged.size());
    ASSERT_EQ(grid.DataRowCount(), int(n - damaged.size()));
    for (int row = 1; row < grid.RowCount(); ++row) {
        const std::uint32_t pos = *grid.RecordPosition(row);
        ASSERT_EQ(grid.RowAt(row)->Record, records[pos]) << row;
        ASSERT_EQ(std::find(damaged.begin(), damaged.end(), pos), damaged.end());
    }
}

TEST_F(TableFill, MissingFileLeavesTheTableAsItIs)
{
    GridModel grid(TableKind::H);
    // An empty grid also has two rows, so the row count alone could not tell a kept row from a
    // cleared table; the cell text 09 does.
    grid.AddLine(MakeRecord(Numbered(9)), 0);
    const FillResult result = FillStringGridH(grid, Path("absent.arch"));
    EXPECT_FALSE(result.Opened);
    EXPECT_EQ(result.Shown, 0u);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("09"));

    GridModel scan(TableKind::Scan);
    ASSERT_TRUE(WriteBytes(Path("scan.arch"), ArchiveBytes(MakeScan(1, 2))));
    EXPECT_FALSE(FillStringGridScan(scan, Path("scan.arch"), Path("absent.ind")).Opened);
    // scan.arch stands in the index argument only as a file that exists, so the absent archive is
    // what makes this call fail.
    EXPECT_FALSE(FillStringGridScan(scan, Path("absent.arch"), Path("scan.arch")).Opened);
    EXPECT_TRUE(scan.IsEmpty());
}

class ScanTables : public TableFill
{
protected:
    // Scans 7 (3 points), 8 (first record damaged), 9 (20 points), an entry beyond the archive's end
    // and scan 11 (2 points).
    void SetUp() override
    {
        TableFill::SetUp();
        std::vector<ArchiveRecord> archive;
        std::vector<ScanIndexEntry> index;
        // The byte offset is taken from the archive's size before the scan is appended, so it
        // marks the scan's first record. Scan 7 starts at 0, scan 8 at 3 * 32 = 96 and scan 9 at 5
        // * 32 = 160.
        auto add = [&](std::vector<ArchiveRecord> scan) {
            index.push_back(ScanIndexEntry{scan[0].Number(), std::uint32_t(archive.size() * 32),
                                           std::uint32_t(scan.size())});
            archive.insert(archive.end(), scan.begin(), scan.end());
        };
        add(MakeScan(7, 3));
        std::vector<ArchiveRecord> eight = MakeScan(8, 2);
        eight[0] = Damaged(eight[0]);
        add(eight);
        add(MakeScan(9, 20));
        // Remembers slot 3, so that the entry for scan 10 can be put in front of scan 11
        // afterwards. Its offset of 1000 records lies far past the 27 stored, and scan 11 moves to
        // index position 4.
        const std::size_t beyond = index.size();
        add(MakeScan(11, 2));
        index.insert(index.begin() + std::ptrdiff_t(beyond), ScanIndexEntry{10, 1000 * 32, 1});
        ASSERT_TRUE(WriteBytes(Path("scan.arch"), ArchiveBytes(archive)));
        ASSERT_TRUE(WriteBytes(Path("scan.ind"), IndexBytes(index)));
    }
    FillResult Fill() { return FillStringGridScan(scan_, Path("scan.arch"), Path("scan.ind")); }
    // Takes the index position from the row of scan_, so Fill has to run first for a row to have a
    // scan behind it.
    void Show(int row) { ShowScanDetail(detail_, scan_, row, Path("scan.arch"), Path("scan.ind")); }

    GridModel scan_{TableKind::Scan};
    GridModel detail_{TableKind::ScanDetail};
};

TEST_F(ScanTables, OneRowPerReadableScanWithItsIndexPosition)
{
    const FillResult result = Fill();
    EXPECT_TRUE(result.Opened);
    EXPECT_EQ(result.Shown, 3u);
    EXPECT_EQ(result.Skipped, 2u);
    EXPECT_EQ(Positions(scan_), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_EQ(scan_.Cell(2, 1), QStringLiteral("07"));
    EXPECT_EQ(scan_.Cell(2, 2), QStringLiteral("09"));
    EXPECT_EQ(scan_.Cell(2, 3), QStringLiteral("11"));
}

TEST_F(ScanTables, DetailShowsThePointsOfTheScanInTheRow)
{
    Fill();
    struct Case {
        int Row;
        int DetailRows; // the header included
        const char *LastPoint, *LastCover;
    };
    // Row 2 is scan 9 (index entry 2, after the skipped scan 8): 20 points, 15 shown.
    const Case cases[] = {{1, 4, "3", "12.0"}, {2, 16, "15", "24.0"}, {3, 3, "2", "11.0"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Row);
        Show(c.Row);
        ASSERT_EQ(detail_.RowCount(), c.DetailRows);
        EXPECT_EQ(detail_.Cell(0, 1), QStringLiteral("1"));
        EXPECT_EQ(detail_.Cell(0, c.DetailRows - 1), QString::fromLatin1(c.LastPoint));
        // The decimal point is turned into a full stop so that the check holds whichever sign the
        // grid uses.
        EXPECT_EQ(detail_.Cell(1, c.DetailRows - 1).replace(detail_.DecimalPoint(), QStringLiteral(".")),
                  QString::fromLatin1(c.LastCover));
    }
    // A row with no scan behind it, and the header row: header only.
    Show(4);
    EXPECT_EQ(detail_.RowCount(), 1);
    // Fills the detail again first, so that the header row is seen to clear it and not merely to
    // leave it empty.
    Show(1);
    Show(0);
    EXPECT_EQ(detail_.RowCount(), 1);
}

TEST_F(ScanTables, EmptyIndexGivesHeaderOnlyDetail)
{
    ASSERT_TRUE(WriteBytes(Path("scan.ind"), QByteArray()));
    EXPECT_TRUE(Fill().Opened);
    EXPECT_TRUE(scan_.IsEmpty());
    // Row 1 is the blank row of an empty table and has no scan behind it.
    Show(1);
    EXPECT_EQ(detail_.RowCount(), 1);
    EXPECT_EQ(detail_.Cell(0, 0), TableHeaders(TableKind::ScanDetail)[0].Text(detail_.Language()));
}

TEST(ScanDetail, CountIsCappedAsAnUnsignedNumber)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath("scan.arch"), index = dir.filePath("scan.ind");
    ASSERT_TRUE(WriteBytes(archive, ArchiveBytes(MakeScan(3, 20))));
    struct Case {
        std::uint32_t Count, Rows, Read;
    };
    // At most 15 points are shown, though 20 are stored. 0x80000000 would be negative as a signed
    // number, slip under the cap and give no rows. A count of 0 is still a scan that was found.
    const Case cases[] = {{1, 1, 1},    {15, 15, 15},          {16, 15, 15},
                          {20, 15, 15}, {0x80000000u, 15, 15}, {0xFFFFFFFFu, 15, 15},
                          {0, 0, 0}};
    for (const Case &c : cases) {
        ASSERT_TRUE(WriteBytes(index, IndexBytes({ScanIndexEntry{3, 0, c.Count}})));
        const ScanDetail d = ReadScanDetail(archive, index, 0, LangEng);
        EXPECT_TRUE(d.Found);
        EXPECT_EQ(d.RowCount, c.Rows) << c.Count;
        EXPECT_EQ(d.Points.size(), c.Read) << c.Count;
    }
    // Fewer points stored than counted: the missing ones are blank rows, not texts of another scan.
    ASSERT_TRUE(WriteBytes(index, IndexBytes({ScanIndexEntry{3, 18 * 32, 5}})));
    GridModel scan(TableKind::Scan), detail(TableKind::ScanDetail);
    scan.AddLine(MakeScan(3, 1)[0], 0);
    ShowScanDetail(detail, scan, 1, archive, index);
    // The entry starts at the 19th of 20 points and claims 5: the header, points 19 and 20 and
    // three blank rows make 6.
    EXPECT_EQ(detail.RowCount(), 6);
    EXPECT_EQ(detail.Cell(0, 1), QStringLiteral("19"));
    EXPECT_EQ(detail.Cell(0, 2), QStringLiteral("20"));
    EXPECT_EQ(detail.Cell(0, 3), QString());
    EXPECT_EQ(detail.Cell(1, 5), QString());
    // Points are shown without a checksum test.
    std::vector<ArchiveRecord> damaged = MakeScan(3, 2);
    damaged[1] = Damaged(damaged[1]);
    ASSERT_TRUE(WriteBytes(archive, ArchiveBytes(damaged)));
    ASSERT_TRUE(WriteBytes(index, IndexBytes({ScanIndexEntry{3, 0, 2}})));
    ShowScanDetail(detail, scan, 1, archive, index);
    // Both points appear although the second is damaged, unlike in the tables above, and nothing
    // remains of the six rows shown before.
    EXPECT_EQ(detail.RowCount(), 3);
    EXPECT_EQ(detail.Cell(0, 2), QStringLiteral("2"));
}
