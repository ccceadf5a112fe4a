#include "TablesTestData.h"
#include "tables/TableOps.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tablestest;

namespace
{
ArchiveRecord Numbered(std::uint32_t number, std::uint8_t rebar = 0)
{
    RecordFields s;
    s.Number = number;
    s.Rebar = rebar;
    return MakeRecord(s);
}

std::vector<TableRow> RowsNumbered(std::uint32_t first, std::uint32_t count)
{
    std::vector<TableRow> rows;
    for (std::uint32_t i = 0; i < count; ++i)
        rows.push_back(TableRow{Numbered(first + i), first + i, LangEng});
    return rows;
}
} // namespace

TEST(GridModel, EmptyStateIsHeaderAndOneBlankRow)
{
    for (TableKind kind : {TableKind::H, TableKind::D, TableKind::Scan, TableKind::ScanDetail}) {
        GridModel grid(kind);
        grid.SetLanguage(LangEng);
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_TRUE(grid.IsEmpty());
        EXPECT_EQ(grid.rowCount(), 1); // the view's rows: the blank row 1
        EXPECT_EQ(grid.Cell(0, 1), QString());
        EXPECT_FALSE(grid.RecordPosition(1).has_value());
        EXPECT_EQ(grid.Cell(0, 0), TableHeaders(kind)[0].Text(LangEng));
    }
}

TEST(GridModel, AppendingFillsRowOneFirstThenGrows)
{
    GridModel grid(TableKind::H);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.AddLine(Numbered(11), 0), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("11"));
    EXPECT_EQ(grid.AddLine(Numbered(12), 5), 2);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("12"));
    EXPECT_EQ(grid.RecordPosition(2), 5u);
    EXPECT_EQ(grid.rowCount(), 2);

    // Emptying keeps the header and returns to two rows; appending starts at row 1 again.
    ClearStringGrid(grid);
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.Cell(2, 1), QString());
    EXPECT_FALSE(grid.Cell(0, 0).isEmpty());
    EXPECT_EQ(StringGridAddLine(grid, Numbered(13), 0), 1);
    EXPECT_EQ(grid.RowCount(), 2);
}

TEST(GridModel, BulkAppendFollowsTheSameRule)
{
    struct Case {
        int Before;   // rows appended one by one first
        int Bulk;     // rows appended at once
        int RowCount; // afterwards, header included
    };
    const Case cases[] = {{0, 0, 2}, {0, 1, 2}, {0, 3, 4}, {1, 1, 3}, {2, 4, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Before << "+" << c.Bulk);
        GridModel grid(TableKind::D);
        QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
        for (int i = 0; i < c.Before; ++i)
            grid.AddLine(Numbered(std::uint32_t(i + 1)), std::uint32_t(i));
        grid.AddLines(RowsNumbered(std::uint32_t(c.Before + 1), std::uint32_t(c.Bulk)));
        EXPECT_EQ(grid.RowCount(), c.RowCount);
        EXPECT_EQ(grid.rowCount(), c.RowCount - 1);
        for (int row = 1; row <= c.Before + c.Bulk; ++row)
            EXPECT_EQ(grid.Cell(2, row), TwoDigitText(std::uint32_t(row)));
    }
}

TEST(GridModel, HeaderOnlyAndDetailRows)
{
    GridModel detail(TableKind::ScanDetail);
    QAbstractItemModelTester tester(&detail, QAbstractItemModelTester::FailureReportingMode::Fatal);
    detail.SetHeaderOnly();
    EXPECT_EQ(detail.RowCount(), 1);
    EXPECT_FALSE(detail.IsEmpty());
    detail.SetRows(4, RowsNumbered(1, 2));
    EXPECT_EQ(detail.RowCount(), 5);
    EXPECT_TRUE(detail.RowAt(2));
    EXPECT_FALSE(detail.RowAt(3)); // blank
    EXPECT_EQ(detail.Cell(0, 4), QString());
    ClearStringGrid(detail);
    EXPECT_TRUE(detail.IsEmpty());

    // Appending to a header-only table makes a new row 1.
    detail.SetHeaderOnly();
    EXPECT_EQ(detail.AddLine(Numbered(1), 0), 1);
    EXPECT_EQ(detail.RowCount(), 2);
    EXPECT_FALSE(detail.IsEmpty());
}

TEST(GridModel, LanguageSwitchRewritesHeadersButKeepsRowTexts)
{
    GridModel grid(TableKind::H);
    grid.SetLanguage(LangRus);
    grid.AddLine(Numbered(1, 1), 0);
    QSignalSpy headers(&grid, &QAbstractItemModel::headerDataChanged);
    grid.SetLanguage(LangEng);
    EXPECT_EQ(headers.count(), 1);
    EXPECT_EQ(grid.Cell(5, 0), QStringLiteral("Rebar"));
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Date"));
    EXPECT_EQ(grid.Cell(5, 1), QStringLiteral("Проволока"));
    grid.AddLine(Numbered(2, 1), 1);
    EXPECT_EQ(grid.Cell(5, 2), QStringLiteral("Wire"));
    EXPECT_EQ(grid.Cell(5, 1), QStringLiteral("Проволока"));

    // A refill writes every row in the language of the moment.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("h.arch");
    ASSERT_TRUE(WriteBytes(path, ArchiveBytes({Numbered(1, 1), Numbered(2, 1)})));
    ClearStringGrid(grid);
    FillStringGridH(grid, path);
    EXPECT_EQ(grid.Cell(5, 1), QStringLiteral("Wire"));
    EXPECT_EQ(grid.Cell(5, 2), QStringLiteral("Wire"));
}

TEST(GridModel, DecimalSeparatorOfTheHColumn)
{
    RecordFields s;
    s.Cover = 25.25f;
    GridModel grid(TableKind::H);
    grid.AddLine(MakeRecord(s), 0);
    grid.SetDecimalPoint(QStringLiteral(","));
    EXPECT_EQ(grid.Cell(4, 1), QStringLiteral("25,3"));
    EXPECT_EQ(grid.data(grid.index(0, 4)).toString(), QStringLiteral("25,3"));
    grid.SetDecimalPoint(QStringLiteral("."));
    EXPECT_EQ(grid.Cell(4, 1), QStringLiteral("25.3"));
}

TEST(GridModel, RowsAreNotEditableAndSwapKeepsRecordWithPosition)
{
    GridModel grid(TableKind::H);
    grid.AddLines(RowsNumbered(1, 3));
    EXPECT_FALSE(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.setData(grid.index(0, 0), QStringLiteral("x")));
    grid.SwapRows(1, 3);
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("03"));
    EXPECT_EQ(grid.RecordPosition(1), 3u);
    EXPECT_EQ(grid.Cell(2, 3), QStringLiteral("01"));
    EXPECT_EQ(grid.RecordPosition(3), 1u);
    grid.SwapRows(1, 4); // no such row: nothing happens
    EXPECT_EQ(grid.RecordPosition(1), 3u);
}
