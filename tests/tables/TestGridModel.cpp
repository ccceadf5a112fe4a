/*
 * Drives a GridModel through its life as a table: blank start, appending one row or many,
 * header-only and padded states, language and decimal separator, swapping, and the element column
 * with its row filter. Helpers build records that differ in number and rebar, so a test can
 * recognise a row by the number in column 2. Two ways of counting meet here: the grid's own
 * Cell(column, row) and RowCount() include the header as row 0, while Qt's index(row, column) and
 * rowCount() start at the first data row. In the filter tests, elements are tied to rows through
 * record keys, so they can be prepared without the grid.
 */
#include "TablesTestData.h"
#include "tables/TableOps.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tablestest;

namespace
{
// Fields not set here keep the defaults of RecordFields, so two calls with the same number give
// the same date, time and number and therefore the same comment key. ElementRows relies on this to
// reach the grid's rows.
ArchiveRecord Numbered(std::uint32_t number, std::uint8_t rebar = 0)
{
    RecordFields s;
    s.Number = number;
    s.Rebar = rebar;
    return MakeRecord(s);
}

// The record position is set equal to the number, not to row - 1: RowsNumbered(1, 3) gives
// positions 1, 2, 3. Position checks after a swap count on that.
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
    // The tester follows the model's signals and aborts on the first one that disagrees with its
    // row counts. Declared after the grid, it is destroyed before it.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The result is the row that was filled. The first record takes over the blank row 1, so the
    // count stays at 2; the second one has to insert a row.
    EXPECT_EQ(grid.AddLine(Numbered(11), 0), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_FALSE(grid.IsEmpty());
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("11"));
    EXPECT_EQ(grid.AddLine(Numbered(12), 5), 2);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(2, 2), QStringLiteral("12"));
    // The position is the one handed to AddLine, independent of the row: row 2 holds position 5.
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
    // The blank row is used up by the first record, whichever way it arrives: 0+3 gives the header
    // and 3 rows, 4 in all, and 2+4 gives 1+2+4 = 7. Adding nothing to an empty grid leaves the
    // blank row, hence 2.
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
    // IsEmpty() stands for the state with one blank row, not for a lack of records, so a table
    // with a header alone does not count as empty.
    EXPECT_FALSE(detail.IsEmpty());
    // Four data rows are asked for and two supplied: rows 3 and 4 stay blank, and the header makes
    // the count 5.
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
    // Attached after the first language was set, so the count covers the switch to English alone.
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
    // 25.25 is exact in binary, a true tie at one decimal; the expected 25.3 pins rounding
    // upwards, where rounding half to even would give 25.2.
    s.Cover = 25.25f;
    GridModel grid(TableKind::H);
    grid.AddLine(MakeRecord(s), 0);
    // Set after the row was added: unlike the language, the separator also changes rows already in
    // the table.
    grid.SetDecimalPoint(QStringLiteral(","));
    EXPECT_EQ(grid.Cell(4, 1), QStringLiteral("25,3"));
    // The same cell as Cell(4, 1): Qt takes the row first and counts it without the header.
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
    // The record and its position move together, so a row still leads to its own record in the
    // file after the swap.
    grid.SwapRows(1, 3);
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("03"));
    EXPECT_EQ(grid.RecordPosition(1), 3u);
    EXPECT_EQ(grid.Cell(2, 3), QStringLiteral("01"));
    EXPECT_EQ(grid.RecordPosition(3), 1u);
    grid.SwapRows(1, 4); // no such row: nothing happens
    EXPECT_EQ(grid.RecordPosition(1), 3u);
}

// Rows 1..10 of table H; 1-4 on the slab, 5-6 on the wall, 3 excluded.
struct ElementRows {
    std::shared_ptr<ProjectElements> elements = std::make_shared<ProjectElements>();
    int slab = 0, wall = 0;
    ElementRows()
    {
        Element e;
        e.Name = QStringLiteral("Slab");
        // A false result means the element was added; its number comes back through the pointer.
        EXPECT_FALSE(AddElement(*elements, e, &slab));
        e.Name = QStringLiteral("Wall");
        EXPECT_FALSE(AddElement(*elements, e, &wall));
        for (std::uint32_t n = 1; n <= 6; ++n) {
            const QString key = RecordCommentKeyOf(Numbered(n));
            EXPECT_TRUE(AssignRecords(*elements, CommentBox::H, std::span(&key, 1), n <= 4 ? slab : wall));
        }
        // Exclusion is kept apart from assignment: record 3 remains on the slab and still appears
        // under the slab's filter.
        SetExcluded(*elements, CommentBox::H, RecordCommentKeyOf(Numbered(3)), QStringLiteral("tie wire"));
    }
};

std::vector<int> NumbersShown(const GridModel &grid)
{
    std::vector<int> numbers;
    // toInt() reads the two-digit text as decimal, so "05" becomes 5.
    for (int row = 1; row <= grid.DataRowCount(); ++row)
        numbers.push_back(grid.Cell(2, row).toInt());
    return numbers;
}

TEST(GridModel, ElementColumnOnlyWhileTheProjectHasElements)
{
    GridModel grid(TableKind::H);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.SetLanguage(LangEng);
    grid.AddLines(RowsNumbered(1, 10));
    // Also the index of the element column once it appears, because that column is appended last.
    const int plain = grid.ColumnCount();
    // Elements without a list (exclusions alone) add no column.
    auto none = std::make_shared<ProjectElements>();
    grid.SetElements(none, CommentBox::H);
    EXPECT_EQ(grid.ColumnCount(), plain);

    ElementRows e;
    grid.SetElements(e.elements, CommentBox::H);
    ASSERT_EQ(grid.ColumnCount(), plain + 1);
    EXPECT_EQ(grid.Cell(plain, 0), QStringLiteral("Element"));
    EXPECT_EQ(grid.Cell(plain, 1), QStringLiteral("Slab"));
    EXPECT_EQ(grid.Cell(plain, 5), QStringLiteral("Wall"));
    EXPECT_EQ(grid.Cell(plain, 7), QString());
    // Row 3 is excluded: marked, with its reason as tool tip, and not judged against c_min.
    grid.SetCoverLimit(1000);
    EXPECT_TRUE(grid.data(grid.index(2, 0), GridModel::ExcludedRole).toBool());
    EXPECT_EQ(grid.data(grid.index(2, 1), Qt::ToolTipRole).toString(),
              QStringLiteral("Excluded from the evaluation: tie wire"));
    EXPECT_FALSE(grid.BelowLimit(3));
    EXPECT_TRUE(grid.BelowLimit(4));
    EXPECT_FALSE(grid.data(grid.index(3, 0), GridModel::ExcludedRole).toBool());

    grid.SetElements(none, CommentBox::H);
    EXPECT_EQ(grid.ColumnCount(), plain);
}

TEST(GridModel, FilterShowsOneElementsRowsAndKeepsTheWholeTable)
{
    GridModel grid(TableKind::H);
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    grid.AddLines(RowsNumbered(1, 10));
    ElementRows e;
    grid.SetElements(e.elements, CommentBox::H);

    struct Case {
        RowFilter filter;
        std::vector<int> shown;
    };
    const auto n = [](std::initializer_list<int> v) { return std::vector<int>(v); };
    for (const Case &c : {Case{{RowFilter::OfElement, e.wall}, n({5, 6})},
                          Case{{RowFilter::WithoutElement, 0}, n({7, 8, 9, 10})},
                          Case{{RowFilter::OfElement, e.slab}, n({1, 2, 3, 4})},
                          Case{{RowFilter::All, 0}, n({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})}}) {
        grid.SetFilter(c.filter);
        EXPECT_EQ(NumbersShown(grid), c.shown);
        EXPECT_EQ(grid.Rows().Size(), c.shown.size());
        EXPECT_EQ(grid.AllRows().Size(), 10u);
    }

    // Rows read while a filter applies go into the whole table; the shown ones appear.
    grid.SetFilter({RowFilter::WithoutElement, 0});
    // Records 11 and 12 belong to no element, so they pass the current filter: 4 rows shown become
    // 6, and the whole table grows from 10 to 12.
    grid.AddLines(RowsNumbered(11, 2));
    EXPECT_EQ(NumbersShown(grid), n({7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(grid.AllRows().Size(), 12u);
    // The whole table is sorted, never the rows shown alone.
    EXPECT_FALSE(grid.ReorderRows({0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}));

    // A filter with nothing to show looks like an empty table.
    grid.SetFilter({RowFilter::OfElement, e.wall});
    // Edits go into a copy, and the grid is given a fresh object through SetElements, so the set
    // it already shares does not change underneath it.
    ProjectElements emptied = *e.elements;
    const QString five = RecordCommentKeyOf(Numbered(5)), six = RecordCommentKeyOf(Numbered(6));
    // Assigning to 0 takes the records off their element; the wall stays in the list without any.
    AssignRecords(emptied, CommentBox::H, std::vector<QString>{five, six}, 0);
    grid.SetElements(std::make_shared<ProjectElements>(emptied), CommentBox::H);
    EXPECT_TRUE(grid.IsEmpty());
    EXPECT_EQ(grid.RowCount(), 2);

    // The element of the filter deleted: every row shows again.
    RemoveElement(emptied, e.wall);
    grid.SetElements(std::make_shared<ProjectElements>(emptied), CommentBox::H);
    EXPECT_EQ(grid.Filter(), RowFilter{});
    // The 10 original rows and the 2 added under the filter; RowCount() adds the header.
    EXPECT_EQ(grid.DataRowCount(), 12);
    EXPECT_EQ(grid.RowCount(), 13);
}
