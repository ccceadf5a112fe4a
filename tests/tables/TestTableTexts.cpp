/*
 * Checks the texts the tables show for a record, comparing them with literal strings so that a
 * change in padding, rounding or language shows up as a failure. Record values are turned into an
 * ArchiveRecord by MakeRecord and then read back, first through the single text functions and then
 * through TableRows, which picks the text for a column by the kind of table. The remaining tests
 * cover rebar names, column headers and the percentage hint of a splitter. Each test builds its
 * own data, so they can run in any order.
 */
#include "TablesTestData.h"
#include "tables/TableRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tablestest;

namespace
{

// One record and the texts expected from it. Values are listed as number, day, month, year, hour,
// minute, second, diameter and cover; the cover has two expected texts, one per decimal separator.
struct RowCase {
    const char *Name;
    RecordFields Values;
    const char *Date, *Time, *Number, *Diameter, *CoverDot, *CoverComma;
};

// Two digits are a minimum width, not a limit: number 7 gives "07" and 123 stays "123". Impossible
// dates and times such as day 255 or second 99 are printed as stored, neither clipped nor
// rejected. The diameter gets no leading zero.
const RowCase RowCases[] = {
    {"example", RecordFields{7, 5, 3, 21, 9, 5, 7, 12, 25.25f}, "05.03.21", "09:05:07", "07", "12", "25.3",
     "25,3"},
    {"two digits", RecordFields{123, 15, 12, 99, 23, 59, 58, 8, 25.5f}, "15.12.99", "23:59:58", "123", "8",
     "25.5", "25,5"},
    {"zero date", RecordFields{1, 0, 0, 0, 0, 0, 0, 0, 0.0f}, "00.00.00", "00:00:00", "01", "0", "0.0",
     "0,0"},
    {"wide values", RecordFields{0xFFFFFFFEu, 255, 100, 200, 255, 60, 99, 65535, 1000000.0f}, "255.100.200",
     "255:60:99", "4294967294", "65535", "1000000.0", "1000000,0"},
    {"number not tested", RecordFields{0, 1, 2, 3, 4, 5, 6, 40, 99.96f}, "01.02.03", "04:05:06", "00", "40",
     "100.0", "100,0"},
};

} // namespace

TEST(TableTexts, CellTextsOfARecord)
{
    for (const RowCase &c : RowCases) {
        SCOPED_TRACE(c.Name);
        const ArchiveRecord r = MakeRecord(c.Values);
        EXPECT_EQ(DateText(r), QString::fromLatin1(c.Date));
        EXPECT_EQ(TimeText(r), QString::fromLatin1(c.Time));
        EXPECT_EQ(NumberText(r), QString::fromLatin1(c.Number));
        EXPECT_EQ(DiameterText(r), QString::fromLatin1(c.Diameter));
        EXPECT_EQ(CoverText(r.Cover(), QStringLiteral(".")), QString::fromLatin1(c.CoverDot));
        EXPECT_EQ(CoverText(r.Cover(), QStringLiteral(",")), QString::fromLatin1(c.CoverComma));
    }
}

TEST(TableTexts, CoverRoundsToOneDecimalHalvesAwayFromZero)
{
    struct Case {
        float Cover;
        const char *Text;
    };
    // 0.25, 0.75 and 2.25 are exact in binary, so they are true halves and go away from zero on
    // both sides: 2.25 below zero gives "-2.3". A small negative that rounds to zero loses its
    // sign, so -0.04 gives "0.0".
    const Case cases[] = {{25.25f, "25.3"}, {25.35f, "25.4"}, // 25.35f is slightly above the half
                          {2.35f, "2.3"},                     // 2.35f is slightly below the half
                          {0.25f, "0.3"},   {0.75f, "0.8"},   {-0.25f, "-0.3"}, {-2.25f, "-2.3"},
                          {-0.04f, "0.0"},  {0.04f, "0.0"},   {0.05f, "0.1"},   {12.0f, "12.0"},
                          {99.94f, "99.9"}, {99.95f, "99.9"}, // 99.95f is slightly below the half
                          {99.96f, "100.0"}};
    for (const Case &c : cases)
        EXPECT_EQ(CoverText(c.Cover, QStringLiteral(".")), QString::fromLatin1(c.Text)) << c.Cover;
    // Damaged but checksummed values still give some text instead of a crash.
    EXPECT_FALSE(CoverText(std::numeric_limits<float>::quiet_NaN(), QStringLiteral(".")).isEmpty());
    EXPECT_FALSE(CoverText(std::numeric_limits<float>::infinity(), QStringLiteral(".")).isEmpty());
}

TEST(TableTexts, RowTextsPerTableAndLanguage)
{
    RecordFields s{7, 5, 3, 21, 9, 5, 7, 12, 25.25f};
    s.Rebar = 1;
    s.Point = 4;
    const ArchiveRecord r = MakeRecord(s);

    TableRows h(TableKind::H);
    // The same record goes in twice with different languages. CellText takes no language, so each
    // row must keep the one it was appended with.
    h.Append(r, 0, LangRus);
    h.Append(r, 1, LangEng);
    const QString dot = QStringLiteral(".");
    const QStringList rusRow{"05.03.21", "09:05:07", "07", "12", "25.3", QStringLiteral("Проволока")};
    for (int col = 0; col < 6; ++col)
        EXPECT_EQ(h.CellText(col, 0, dot), rusRow[col]) << col;
    EXPECT_EQ(h.CellText(5, 1, dot), QStringLiteral("Wire"));
    // Rows and columns count from 0, so column 6 and row 2 are each one past the end and must give
    // an empty text.
    EXPECT_EQ(h.CellText(6, 0, dot), QString());
    EXPECT_EQ(h.CellText(0, 2, dot), QString());

    TableRows scan(TableKind::Scan);
    scan.Append(r, 0, LangEng);
    EXPECT_EQ(scan.ColumnCount(), 5);
    EXPECT_EQ(scan.CellText(3, 0, dot), QStringLiteral("12"));
    EXPECT_EQ(scan.CellText(4, 0, dot), QStringLiteral("Wire")); // no H column in the scan table

    TableRows detail(TableKind::ScanDetail);
    detail.Append(r, 0, LangEng);
    EXPECT_EQ(detail.ColumnCount(), 2);
    EXPECT_EQ(detail.CellText(0, 0, dot), QStringLiteral("4")); // the point, no leading zero
    // The separator is passed on each read, so the same rows can be shown with either one.
    EXPECT_EQ(detail.CellText(1, 0, QStringLiteral(",")), QStringLiteral("25,3"));
}

TEST(TableTexts, RebarOutsideTheTableIsShownAsItsValue)
{
    for (std::uint8_t lang : {LangRus, LangEng}) {
        EXPECT_EQ(RebarText(0, lang), RebarTypes[0].Text(lang));
        EXPECT_EQ(RebarText(3, lang), RebarTypes[3].Text(lang));
        // Index 3 is the last one with a name; from 4 up to the byte's maximum of 255 the value
        // itself is shown after a question mark.
        EXPECT_EQ(RebarText(4, lang), QStringLiteral("?4"));
        EXPECT_EQ(RebarText(255, lang), QStringLiteral("?255"));
    }
}

TEST(TableTexts, Headers)
{
    EXPECT_EQ(TableHeaders(TableKind::H).size(), 6u);
    // Index 4 is the cover in table D but the rebar in the scan table, which has no cover column.
    EXPECT_EQ(TableHeaders(TableKind::D)[4].Text(LangEng), QStringLiteral("H, mm"));
    EXPECT_EQ(TableHeaders(TableKind::Scan)[4].Text(LangRus), QStringLiteral("Арматура"));
    EXPECT_EQ(TableHeaders(TableKind::ScanDetail)[0].Text(LangRus), QStringLiteral("Номер"));
    EXPECT_EQ(TableHeaders(TableKind::ScanDetail)[1].Text(LangEng), QStringLiteral("H, mm"));
}

TEST(TableTexts, SplitterHint)
{
    struct Case {
        int First, Second;
        const char *Sep, *Text;
    };
    // The hint is First's share of the sum: 120 / (120 + 80) gives 60.0%. With both sizes 0 the
    // sum is 0 too, and the text must still be "0.0%".
    const Case cases[] = {
        {120, 80, ".", "60.0%"}, {120, 80, ",", "60,0%"}, {1, 2, ".", "33.3%"},
        {2, 1, ".", "66.7%"},    {1, 15, ".", "6.3%"}, // 6.25 exactly: away from zero
        {0, 50, ".", "0.0%"},    {50, 0, ".", "100.0%"},  {0, 0, ".", "0.0%"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitterHintText(c.First, c.Second, QString::fromLatin1(c.Sep)),
                  QString::fromLatin1(c.Text))
            << c.First << "/" << c.Second;
}
