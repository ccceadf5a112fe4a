/*
 * Checks the row order that sorting gives, down to how rows with equal keys end up, against a
 * plain reference written out here. The reference sorts copies of the cell texts by exchange, and
 * a random test demands the same permutation from ExchangeSortOrder. Other tests fix the
 * comparison rules of each column by hand-made pairs. The rest covers what surrounds a sort:
 * progress, mapping to stored records, runs for deletion and copied text.
 */
#include "TablesTestData.h"
#include "app/CodePage.h"
#include "tables/TableSort.h"

#include <gtest/gtest.h>

#include <random>

using namespace tablestest;

namespace
{

std::unique_ptr<GridModel> MakeGrid(TableKind kind, const std::vector<ArchiveRecord> &records,
                                    std::uint8_t lang = LangEng,
                                    const QString &decimalPoint = QStringLiteral("."))
{
    auto grid = std::make_unique<GridModel>(kind);
    grid->SetLanguage(lang);
    grid->SetDecimalPoint(decimalPoint);
    for (std::size_t i = 0; i < records.size(); ++i)
        grid->AddLine(records[i], std::uint32_t(i));
    return grid;
}

// ---- The reference: the exchange sequence as written, over the cell texts of a copy of the rows.

int RefCompareBytes(const QByteArray &a, const QByteArray &b)
{
    const int n = int(std::min(a.size(), b.size()));
    for (int k = 0; k < n; ++k) {
        // Compared as unsigned bytes: where char is signed, Cyrillic letters from 0xC0 up would be
        // negative and sort before Latin ones.
        const auto x = static_cast<unsigned char>(a[k]), y = static_cast<unsigned char>(b[k]);
        if (x != y)
            return x < y ? 1 : 2;
    }
    // When one text is the start of the other, the shorter is the lesser. The results are 0 for
    // equal, 1 for less and 2 for greater.
    return a.size() == b.size() ? 0 : a.size() < b.size() ? 1 : 2;
}

QByteArray RefDate(const QString &date)
{
    const QByteArray d = EncodeWindows1251(date);
    QByteArray k;
    for (int pos : {7, 8, 4, 5, 1, 2})
        k += pos <= d.size() ? d[pos - 1] : '\0';
    return k;
}

int RefCompare(TableKind kind, int c, const QStringList &a, const QStringList &b, const QString &dp)
{
    // The scan table has no H column, so its rebar stands in column 4. That case must be caught as
    // text before the real-number branch for column 4.
    const int cols = kind == TableKind::Scan ? 5 : 6;
    if (c == 0)
        return RefCompareBytes(RefDate(a[0]), RefDate(b[0]));
    if (c == 1 || (c == 4 && kind == TableKind::Scan) || (c == 5 && cols == 6))
        return RefCompareBytes(EncodeWindows1251(a[c]), EncodeWindows1251(b[c]));
    if (c == 2 || c == 3) {
        bool okA = false, okB = false;
        const qlonglong x = a[c].toLongLong(&okA), y = b[c].toLongLong(&okB);
        // Numbers count only if both texts convert; otherwise both are compared as text. 64 bits
        // hold every unsigned 32-bit record number.
        if (okA && okB)
            return x == y ? 0 : x < y ? 1 : 2;
        return RefCompareBytes(EncodeWindows1251(a[c]), EncodeWindows1251(b[c]));
    }
    if (c == 4) {
        auto real = [&](QString t, bool &ok) {
            const qsizetype dot = t.indexOf(QLatin1Char('.'));
            if (dot >= 0)
                t.replace(dot, 1, dp);
            t.replace(dp, QStringLiteral("."));
            return t.toDouble(&ok);
        };
        bool okA = false, okB = false;
        const double x = real(a[c], okA), y = real(b[c], okB);
        if (okA && okB)
            return x == y ? 0 : x < y ? 1 : 2;
        return RefCompareBytes(EncodeWindows1251(a[c]), EncodeWindows1251(b[c]));
    }
    // Any column beyond the table sorts by date, time and number joined as one text. The number is
    // thus compared by characters, and 100 comes before 99.
    const QByteArray ka = RefDate(a[0]) + EncodeWindows1251(a[1] + a[2]);
    const QByteArray kb = RefDate(b[0]) + EncodeWindows1251(b[1] + b[2]);
    return RefCompareBytes(ka, kb);
}

// Rows s to e (0-based) of the grid sorted by the plain sequence; returns the rows' former indexes.
std::vector<std::int32_t> ReferenceOrder(const GridModel &grid, int c, int s, int e, bool ascending)
{
    std::vector<QStringList> rows;
    std::vector<std::int32_t> p;
    for (int r = 1; r <= grid.DataRowCount(); ++r) {
        QStringList cells;
        for (int col = 0; col < grid.ColumnCount(); ++col)
            cells << grid.Cell(col, r);
        rows.push_back(cells);
        p.push_back(r - 1);
    }
    const int w = ascending ? 2 : 1;
    // Each position is compared with all later ones and exchanged at once, so after a pass it
    // holds the least or greatest of the rest. Equal keys are not exchanged with each other, yet
    // they can change places when another row moves past them. Rows outside s to e stay put.
    for (int i = s; i <= e - 1; ++i)
        for (int m = i + 1; m <= e; ++m)
            if (RefCompare(grid.Kind(), c, rows[std::size_t(i)], rows[std::size_t(m)], grid.DecimalPoint()) ==
                w) {
                // Texts and indexes move together, because later comparisons must see the rows
                // where they now stand.
                std::swap(rows[std::size_t(i)], rows[std::size_t(m)]);
                std::swap(p[std::size_t(i)], p[std::size_t(m)]);
            }
    return p;
}

std::vector<std::int32_t> SortOrder(const GridModel &grid, int c, int s, int e, bool ascending)
{
    return ExchangeSortOrder(grid.Rows(), grid.DecimalPoint(), c, s, e,
                             ascending ? SortDirection::Ascending : SortDirection::Descending);
}

// The order counts data rows from 0, while row 0 of the grid is the header, hence the + 1.
QStringList Column(const GridModel &grid, const std::vector<std::int32_t> &order, int col)
{
    QStringList out;
    for (const std::int32_t r : order)
        out << grid.Cell(col, r + 1);
    return out;
}

ArchiveRecord Rec(std::uint8_t day, std::uint8_t month, std::uint8_t year, std::uint32_t number,
                  std::uint8_t hour = 10, std::uint16_t diameter = 12, float cover = 25.5f,
                  std::uint8_t rebar = 0)
{
    RecordFields f;
    f.Day = day;
    f.Month = month;
    f.Year = year;
    f.Number = number;
    f.Hour = hour;
    f.Diameter = diameter;
    f.Cover = cover;
    f.Rebar = rebar;
    return MakeRecord(f);
}

} // namespace

TEST(TableSort, WorkedExampleByDiameter)
{
    // D = 12, 10, 12, 8 ascending: 8, 10, 12, 12 with p = 3, 1, 2, 0; the two 12s change places.
    std::vector<ArchiveRecord> records;
    for (std::uint16_t d : {12, 10, 12, 8})
        records.push_back(Rec(1, 1, 24, std::uint32_t(records.size() + 1), 10, d));
    const auto gridOwner = MakeGrid(TableKind::H, records);
    const GridModel &grid = *gridOwner;
    // The first pass gives 10, 12, 12, 8 and then 8, 12, 12, 10; the second swaps positions 1 and
    // 3. That carries the first 12 behind the other, so p ends in 2, 0 where a stable sort would
    // end in 0, 2.
    const auto order = SortOrder(grid, 3, 0, 3, true);
    EXPECT_EQ(order, (std::vector<std::int32_t>{3, 1, 2, 0}));
    EXPECT_EQ(Column(grid, order, 3), (QStringList{"8", "10", "12", "12"}));
}

TEST(TableSort, KeyRulesOfTheColumns)
{
    struct Case {
        const char *name;
        TableKind kind;
        int column;
        std::vector<ArchiveRecord> records;
        QString decimalPoint;
        int expected; // RowComparsion of row 1 with row 2
    };
    // Keys come from the shown text, not the stored value: 25.25 and 25.3 both show 25,3 and are
    // equal. Columns 7 of table H and 5 of Scan lie past the last column and use the combined key.
    const Case cases[] = {
        {"year compared as two characters: 31.12.99 after 01.01.00",
         TableKind::H,
         0,
         {Rec(31, 12, 99, 1), Rec(1, 1, 0, 2)},
         ".",
         KeyGreater},
        {"date by year, then month, then day",
         TableKind::D,
         0,
         {Rec(2, 1, 24, 1), Rec(1, 2, 24, 1)},
         ".",
         KeyLess},
        {"equal dates", TableKind::Scan, 0, {Rec(5, 3, 21, 1), Rec(5, 3, 21, 9)}, ".", KeyEqual},
        {"time as text", TableKind::H, 1, {Rec(1, 1, 24, 1, 9), Rec(1, 1, 24, 1, 10)}, ".", KeyLess},
        {"number as integer: 09 before 10",
         TableKind::H,
         2,
         {Rec(1, 1, 24, 9), Rec(1, 1, 24, 10)},
         ".",
         KeyLess},
        {"number as integer: 100 after 99",
         TableKind::Scan,
         2,
         {Rec(1, 1, 24, 100), Rec(1, 1, 24, 99)},
         ".",
         KeyGreater},
        {"number beyond 31 bits still a number",
         TableKind::H,
         2,
         {Rec(1, 1, 24, 3000000000u), Rec(1, 1, 24, 99)},
         ".",
         KeyGreater},
        {"D as integer",
         TableKind::D,
         3,
         {Rec(1, 1, 24, 1, 10, 100), Rec(1, 1, 24, 1, 10, 8)},
         ".",
         KeyGreater},
        {"H as real with a point",
         TableKind::H,
         4,
         {Rec(1, 1, 24, 1, 10, 12, 9.5f), Rec(1, 1, 24, 1, 10, 12, 10.0f)},
         ".",
         KeyLess},
        {"H as real with a comma",
         TableKind::D,
         4,
         {Rec(1, 1, 24, 1, 10, 12, 100.25f), Rec(1, 1, 24, 1, 10, 12, 99.5f)},
         ",",
         KeyGreater},
        {"H equal after rounding",
         TableKind::H,
         4,
         {Rec(1, 1, 24, 1, 10, 12, 25.25f), Rec(1, 1, 24, 1, 10, 12, 25.3f)},
         ",",
         KeyEqual},
        {"rebar as text",
         TableKind::H,
         5,
         {Rec(1, 1, 24, 1, 10, 12, 1, 0), Rec(1, 1, 24, 1, 10, 12, 1, 2)},
         ".",
         KeyGreater},
        {"rebar of the scan table in column 4",
         TableKind::Scan,
         4,
         {Rec(1, 1, 24, 1, 10, 12, 1, 3), Rec(1, 1, 24, 1, 10, 12, 1, 1)},
         ".",
         KeyGreater},
        {"combined: equal date and time, 100 before 99",
         TableKind::H,
         7,
         {Rec(1, 1, 24, 100), Rec(1, 1, 24, 99)},
         ".",
         KeyLess},
        {"combined: the date first", TableKind::D, 7, {Rec(31, 12, 99, 1), Rec(1, 1, 0, 5)}, ".", KeyGreater},
        {"combined: the time before the number",
         TableKind::Scan,
         6,
         {Rec(1, 1, 24, 1, 11), Rec(1, 1, 24, 2, 10)},
         ".",
         KeyGreater},
        {"combined for any column beyond the table",
         TableKind::Scan,
         5,
         {Rec(1, 1, 24, 100), Rec(1, 1, 24, 99)},
         ".",
         KeyLess},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The Russian words matter for the rebar cases: Стержни sorts after Канаты, whereas Rod
        // and Rope would compare the other way round.
        const auto gridOwner = MakeGrid(c.kind, c.records, LangRus, c.decimalPoint);
        const GridModel &grid = *gridOwner;
        EXPECT_EQ(RowComparsion(grid, c.column, 1, 2), c.expected);
        // Swapping the rows must turn less into greater; 3 - x does so because the two values add
        // up to 3.
        const int mirrored = c.expected == KeyEqual ? KeyEqual : 3 - c.expected;
        EXPECT_EQ(RowComparsion(grid, c.column, 2, 1), mirrored);
    }
}

TEST(TableSort, TextRulesAndConversionFallbacks)
{
    struct Case {
        const char *name;
        SortKeyKind kind;
        QString a, b, decimalPoint;
        int expected;
    };
    // A failed conversion on either side sends both texts to the byte comparison: 9 against 10x is
    // greater, since '9' is above '1'. A date uses just two year characters, so 01.01.100 counts
    // as year 10 and sorts before 99.
    const Case cases[] = {
        // Ordinal over Windows-1251: capitals (0xC0-0xDF) before small letters (0xE0-0xFF), and
        // "ё" (0xB8) before "А" (0xC0), unlike Unicode order or a locale's collation.
        {"Cyrillic capital before small", SortKeyKind::Text, "Бетон", "арматура", ".", KeyLess},
        {"yo before A", SortKeyKind::Text, "ёж", "Арка", ".", KeyLess},
        {"Latin before Cyrillic", SortKeyKind::Text, "Rod", "Канаты", ".", KeyLess},
        {"a prefix is the lesser", SortKeyKind::Text, "Пря", "Пряди", ".", KeyLess},
        {"integer both ways", SortKeyKind::Integer, "09", "10", ".", KeyLess},
        {"integer fails: text", SortKeyKind::Integer, "9", "10x", ".", KeyGreater},
        {"integer fails on both: text", SortKeyKind::Integer, "x9", "x10", ".", KeyGreater},
        {"negative integer", SortKeyKind::Integer, "-5", "3", ".", KeyLess},
        {"real with the first point replaced", SortKeyKind::Real, "9.5", "10,0", ",", KeyLess},
        {"real fails: text", SortKeyKind::Real, "9.5", "1a", ".", KeyGreater},
        {"second point is no number: text", SortKeyKind::Real, "1.2.3", "1.5", ",", KeyLess},
        {"empty text is no number", SortKeyKind::Real, "", "1.5", ".", KeyLess},
        {"date with a year in full", SortKeyKind::Date, "01.01.100", "01.01.99", ".", KeyLess},
        {"short date counts missing characters as 0", SortKeyKind::Date, "01.01.2", "01.01.20", ".", KeyLess},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompareCellTexts(c.kind, c.a, c.b, c.decimalPoint), c.expected);
    }
}

TEST(TableSort, BlockLeavesRowsOutsideInPlace)
{
    std::vector<ArchiveRecord> records;
    for (std::uint32_t n : {50, 40, 30, 20, 10, 5, 1})
        records.push_back(Rec(1, 1, 24, n));
    const auto gridOwner = MakeGrid(TableKind::H, records);
    const GridModel &grid = *gridOwner;
    // Rows 3 to 5 of the table are positions 2 to 4.
    const auto order = SortOrder(grid, 2, 2, 4, true);
    // The block holds 30, 20, 10 and goes through 20, 30, 10 and 10, 30, 20 to 10, 20, 30, while
    // 50, 40, 5 and 1 keep their places.
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 4, 3, 2, 5, 6}));
    const auto desc = SortOrder(grid, 2, 0, 6, false);
    EXPECT_EQ(Column(grid, desc, 2), (QStringList{"50", "40", "30", "20", "10", "05", "01"}));
}

TEST(TableSort, OneRowAndEmptyRangesChangeNothing)
{
    const auto oneOwner = MakeGrid(TableKind::D, {Rec(1, 1, 24, 7)});
    const GridModel &one = *oneOwner;
    EXPECT_EQ(SortOrder(one, 2, 0, 0, true), (std::vector<std::int32_t>{0}));
    const auto noneOwner = MakeGrid(TableKind::D, {});
    const GridModel &none = *noneOwner;
    // An end of -1 is what "last row" gives for an empty table, and it must be accepted.
    EXPECT_TRUE(SortOrder(none, 2, 0, -1, true).empty());
}

TEST(TableSort, ProgressOncePerOuterStep)
{
    std::vector<ArchiveRecord> records;
    for (std::uint32_t n = 1; n <= 5; ++n)
        records.push_back(Rec(1, 1, 24, 6 - n));
    const auto gridOwner = MakeGrid(TableKind::H, records);
    const GridModel &grid = *gridOwner;
    std::vector<int> seen;
    ExchangeSortOrder(grid.Rows(), ".", 2, 0, 4, SortDirection::Ascending, [&](int p) { seen.push_back(p); });
    // Five rows need four outer steps, each reported as its share of e - s: 0/4, 1/4, 2/4 and 3/4.
    // So 100 is not reported.
    EXPECT_EQ(seen, (std::vector<int>{0, 25, 50, 75}));
    EXPECT_EQ(SortPercent(1, 0, 8), 13); // 12.5 rounds away from zero
    EXPECT_EQ(SortPercent(2, 0, 3), 67);
}

TEST(TableSort, MatchesTheExchangeSequenceOnRandomTables)
{
    // The fixed seed repeats the same tables from run to run. Another compiler or standard library
    // may draw others, since distributions and the order of argument evaluation are left to them.
    std::mt19937 rng(20261215);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // Some values differ but show the same text, such as 10.0 and 10.04, or 25.25 and 25.3, which
    // adds equal keys.
    const float covers[] = {9.95f, 10.0f, 10.04f, 25.25f, 25.3f, 100.0f};
#ifdef ZARNEX_TEST_SANITIZED
    // The reference is quadratic and many times slower under the sanitizers: fewer rounds there,
    // still every kind of table with both decimal points, and a long table of each kind.
    constexpr int Rounds = 24;
#else
    constexpr int Rounds = 60;
#endif
    // Long tables come at rounds 7, 15 and 23, which are H, Scan and D. Fewer than 24 rounds would
    // therefore lose the long table of kind D.
    for (int round = 0; round < Rounds; ++round) {
        const TableKind kind = round % 3 == 0   ? TableKind::Scan
                               : round % 3 == 1 ? TableKind::H
                                                : TableKind::D;
        std::vector<ArchiveRecord> records;
        // Mostly small tables; every eighth (of each kind in turn) is long enough for long runs of
        // equal keys.
        const int n = round % 8 == 7 ? pick(300, 400) : pick(2, 120);
        // The narrow ranges make many equal keys, where only the exact exchange sequence gives the
        // expected permutation. Numbers of one, two and three digits separate integer from text
        // order.
        for (int i = 0; i < n; ++i)
            records.push_back(
                Rec(std::uint8_t(pick(30, 31)), std::uint8_t(pick(11, 12)), std::uint8_t(pick(0, 1) ? 99 : 0),
                    std::uint32_t(pick(8, 12) * (pick(0, 1) ? 10 : 1)), std::uint8_t(pick(9, 10)),
                    std::uint16_t(pick(8, 12)), covers[pick(0, 5)], std::uint8_t(pick(0, 4))));
        const auto gridOwner = MakeGrid(kind, records, std::uint8_t(round % 2), round % 4 < 2 ? "." : ",");
        const GridModel &grid = *gridOwner;
        const int cols = grid.ColumnCount();
        // Runs two columns past the table, so the combined key is tested as well.
        for (int c = 0; c <= cols + 1; ++c) {
            const int s = pick(0, n - 1), e = pick(s, n - 1);
            for (const bool ascending : {true, false}) {
                SCOPED_TRACE(testing::Message() << "round " << round << " column " << c << " rows " << s
                                                << "-" << e << (ascending ? " up" : " down"));
                const auto order = SortOrder(grid, c, s, e, ascending);
                ASSERT_EQ(order, ReferenceOrder(grid, c, s, e, ascending));
                const auto whole = SortOrder(grid, c, 0, n - 1, ascending);
                ASSERT_EQ(whole, ReferenceOrder(grid, c, 0, n - 1, ascending));
            }
        }
    }
}

TEST(TableSort, StoredOrderKeepsHiddenRecordsInPlace)
{
    // Records 0 to 5 stored; 2 and 4 fail their checksum, so the rows show 0, 1, 3, 5.
    const std::vector<std::uint32_t> positions{0, 1, 3, 5};
    // The rows reversed.
    const std::vector<std::int32_t> rows{3, 2, 1, 0};
    // Visible slots 0, 1, 3 and 5 receive records 5, 3, 1 and 0 in turn, while slots 2 and 4 keep
    // their hidden records.
    EXPECT_EQ(StoredOrder(positions, rows, 6), (std::vector<std::int32_t>{5, 3, 2, 1, 4, 0}));
    // Without hidden records the stored order is the rows' order.
    EXPECT_EQ(StoredOrder(std::vector<std::uint32_t>{0, 1, 2}, std::vector<std::int32_t>{2, 0, 1}, 3),
              (std::vector<std::int32_t>{2, 0, 1}));
    // An empty result means the positions were refused: here 7 lies outside three records, and
    // below 1 occurs twice.
    EXPECT_TRUE(StoredOrder(std::vector<std::uint32_t>{0, 7}, std::vector<std::int32_t>{1, 0}, 3).empty());
    EXPECT_TRUE(StoredOrder(std::vector<std::uint32_t>{1, 1}, std::vector<std::int32_t>{1, 0}, 3).empty());
}

TEST(TableSort, DeletionRunsHighestFirst)
{
    // Each run is a first position and a length; the input need not be sorted. Removing the
    // highest run first leaves the lower positions valid.
    EXPECT_EQ(PositionRunsDescending({4, 1, 2, 7, 8, 9}), (std::vector<PositionRun>{{7, 3}, {4, 1}, {1, 2}}));
    EXPECT_EQ(PositionRunsDescending({3}), (std::vector<PositionRun>{{3, 1}}));
    EXPECT_TRUE(PositionRunsDescending({}).empty());
}

TEST(TableSort, CopyTextIsTabsAndCrLfWithoutHeader)
{
    std::vector<ArchiveRecord> records;
    for (std::uint32_t n = 1; n <= 5; ++n)
        records.push_back(Rec(std::uint8_t(n), 3, 21, n, 9, 12, 25.25f, 2));
    const auto gridOwner = MakeGrid(TableKind::H, records, LangRus, ",");
    const GridModel &grid = *gridOwner;
    const QByteArray all = EncodeWindows1251(CopyGridText(grid, 1, 2, grid.ColumnCount()));
    EXPECT_EQ(all, EncodeWindows1251(QStringLiteral("01.03.21\t09:00:00\t01\t12\t25,3\tКанаты\r\n"
                                                    "02.03.21\t09:00:00\t02\t12\t25,3\tКанаты\r\n")));
    const QString sel = CopyGridText(grid, 3, 4, grid.ColumnCount());
    EXPECT_TRUE(sel.startsWith(QStringLiteral("03.03.21\t")));
    EXPECT_EQ(sel.count(QStringLiteral("\r\n")), 2);
    EXPECT_TRUE(sel.endsWith(QStringLiteral("Канаты\r\n")));
    // Two rows of six columns have five tabs each; none follows the last cell.
    EXPECT_EQ(sel.count(QLatin1Char('\t')), 10);
}
