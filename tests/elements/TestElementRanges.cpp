// Rows chosen by a list of record numbers or by a span of date and time, for assigning them to an
// element at once.

#include "TablesTestData.h"

#include "elements/ElementRanges.h"
#include "tables/TableRows.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using tablestest::MakeRecord;
using tablestest::RecordFields;

namespace
{

// Checks the two ways of picking table rows: text is parsed into number ranges or into a date and
// time, and the ranges, or the two ends of a span, then select rows whose comment keys come back
// in table order. Small builders make a table from a few fields per record, a row's index being
// its place in the list. Expected results are therefore written as row indexes and turned into
// keys from the same table. The tests share no state, but the selection tests rely on the parsers
// to prepare their input.
constexpr std::uint32_t Max = std::numeric_limits<std::uint32_t>::max();

TEST(ElementRanges, NumberListsAreParsedOrRefusedWithTheItem)
{
    // Refused is null where the list must parse. Detail is the offending item with the blanks
    // around it trimmed, so "3, a5" reports "a5". Blanks do not separate items: "3 5" is one bad
    // item.
    const struct {
        const char *Text;
        std::vector<NumberRange> Ranges;
        const TextPair *Refused;
        const char *Detail;
    } cases[] = {
        {"3,5,10-20", {{3, 3}, {5, 5}, {10, 20}}, nullptr, ""},
        {" 03 ,\t5 , 10 - 20 ", {{3, 3}, {5, 5}, {10, 20}}, nullptr, ""},
        {"7-7,4294967295", {{7, 7}, {Max, Max}}, nullptr, ""},
        {"", {}, &ElementText::NumbersEmpty, ""},
        {"  ", {}, &ElementText::NumbersEmpty, ""},
        {"3,,5", {}, &ElementText::NumbersEmptyItem, ""},
        {"3,", {}, &ElementText::NumbersEmptyItem, ""},
        {"3, a5", {}, &ElementText::NumbersBad, "a5"},
        {"3 5", {}, &ElementText::NumbersBad, "3 5"},
        {"+5", {}, &ElementText::NumbersBad, "+5"},
        {"-5", {}, &ElementText::NumbersBad, "-5"},
        {"5-", {}, &ElementText::NumbersBad, "5-"},
        {"1-2-3", {}, &ElementText::NumbersBad, "1-2-3"},
        {"4294967296", {}, &ElementText::NumbersBad, "4294967296"},
        {"1, 20-10", {}, &ElementText::NumbersReversed, "20-10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // Starts non-empty so that a parse which appended to the old ranges, or a refusal which
        // cleared them, would show.
        std::vector<NumberRange> ranges{{1, 1}};
        const auto refusal = ParseNumberList(QString::fromUtf8(c.Text), ranges);
        // Must stop the case on a mismatch, because the lines below dereference both the refusal
        // and c.Refused.
        ASSERT_EQ(refusal.has_value(), c.Refused != nullptr);
        if (!refusal) {
            EXPECT_EQ(ranges, c.Ranges);
            continue;
        }
        EXPECT_STREQ(refusal->Message.Eng, c.Refused->Eng);
        EXPECT_EQ(refusal->Detail, QString::fromUtf8(c.Detail));
        EXPECT_EQ(ranges, (std::vector<NumberRange>{{1, 1}})); // left as it was
    }
}

TableRows Rows(std::initializer_list<RecordFields> fields)
{
    TableRows rows(TableKind::H);
    std::uint32_t position = 0;
    for (const RecordFields &f : fields)
        rows.Append(MakeRecord(f), position++, LangRus);
    return rows;
}

// Month and year keep the defaults of RecordFields; the time span test counts on these being
// January 2024.
RecordFields At(std::uint32_t number, std::uint8_t day, std::uint8_t hour, std::uint8_t minute = 0,
                std::uint8_t second = 0)
{
    RecordFields f;
    f.Number = number;
    f.Day = day;
    f.Hour = hour;
    f.Minute = minute;
    f.Second = second;
    return f;
}

// The keys follow the order of the indexes and are compared as vectors, so callers list the
// indexes in ascending order to match table order.
std::vector<QString> KeysOfRows(const TableRows &rows, std::initializer_list<std::size_t> indexes)
{
    std::vector<QString> keys;
    for (const std::size_t i : indexes)
        keys.push_back(RecordCommentKeyOf(rows.At(i).Record));
    return keys;
}

TEST(ElementRanges, RowsOfTheNumbersInTheirOrderEveryRowOfANumber)
{
    // Number 3 twice (a later read of the instrument after its numbering started again).
    const TableRows rows = Rows({At(21, 1, 10), At(3, 1, 11), At(10, 1, 12), At(1, 1, 13), At(3, 2, 9),
                                 At(15, 2, 10), At(Max, 2, 11), At(9, 2, 12)});
    // Rows holds table indexes, not record numbers: "10-20,1-2" finds numbers 10, 1 and 15 at
    // indexes 2, 3 and 5, although 1-2 comes last in the list.
    const struct {
        const char *List;
        std::initializer_list<std::size_t> Rows;
        std::vector<NumberRange> Unmatched; // the ranges in which no row lies, in their order
    } cases[] = {
        {"3", {1, 4}, {}},
        // Out of order, overlapping and touching ranges; 14 lies in a joined range, yet no row has it.
        {"12-30, 3, 10-13, 14", {0, 1, 2, 4, 5}, {{14, 14}}},
        {"10-20,1-2", {2, 3, 5}, {}},
        {"4294967290-4294967295, 9", {6, 7}, {}},
        {"16-20, 4-8, 100, 2", {}, {{16, 20}, {4, 8}, {100, 100}, {2, 2}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.List);
        std::vector<NumberRange> ranges;
        ASSERT_FALSE(ParseNumberList(QString::fromUtf8(c.List), ranges));
        // The leftover range must be gone afterwards, even when every requested range finds a row.
        std::vector<NumberRange> unmatched{{7, 7}};
        EXPECT_EQ(KeysOfNumbers(rows, ranges, &unmatched), KeysOfRows(rows, c.Rows));
        EXPECT_EQ(unmatched, c.Unmatched);
        // The list of unmatched ranges is optional, and leaving it out must not alter the
        // selection.
        EXPECT_EQ(KeysOfNumbers(rows, ranges), KeysOfRows(rows, c.Rows));
    }
}

TEST(ElementRanges, RecordTimesAreReadAsTheTablesShowThem)
{
    // Day comes before month, so 01.02.24 is 1 February. QDateTime equality compares instants,
    // hence the explicit UTC.
    const QDateTime expected(QDate(2024, 2, 1), QTime(9, 5, 7), QTimeZone::utc());
    const struct {
        const char *Text;
        bool Valid;
    } cases[] = {
        {"01.02.24 09:05:07", true},    {" 1.2.24  9:5:7 ", true},
        {"01.02.2024 09:05:07", false}, {"01.02.24", false},
        {"01.02.24 09:05", false},      {"31.02.24 09:05:07", false},
        {"01.02.24 24:00:00", false},   {"", false},
        {"01/02/24 09:05:07", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const auto t = ParseRecordTime(QString::fromUtf8(c.Text));
        ASSERT_EQ(t.has_value(), c.Valid);
        if (t) {
            EXPECT_EQ(*t, expected);
        }
    }
    // A record's time as a table shows it reads back to the record's time.
    RecordFields f = At(1, 29, 23, 59, 58);
    f.Month = 2;
    f.Year = 0;
    const ArchiveRecord r = MakeRecord(f);
    // Without this check two empty results would compare equal on the next line, and the one after
    // would dereference an empty optional.
    ASSERT_TRUE(RecordTime(r));
    EXPECT_EQ(RecordTime(r), ParseRecordTime(DateText(r) + QLatin1Char(' ') + TimeText(r)));
    EXPECT_EQ(RecordTime(r)->date(), QDate(2000, 2, 29));
    f.Year = 1; // no 29 February in 2001
    EXPECT_FALSE(RecordTime(MakeRecord(f)));
}

TEST(ElementRanges, RowsOfATimeSpanBothEndsIncluded)
{
    // Stands at index 3, between rows that are chosen, so a row without a valid date must be
    // skipped without ending the selection.
    RecordFields noDate = At(5, 31, 10);
    noDate.Month = 4; // 31 April
    const TableRows rows =
        Rows({At(1, 1, 9, 59, 59), At(2, 1, 10), At(3, 1, 11, 30), noDate, At(4, 1, 12), At(6, 1, 12, 0, 1)});
    // Dereferences both results unchecked, so it may be given only texts that parse.
    const auto span = [](const char *from, const char *to) {
        return std::pair{*ParseRecordTime(QString::fromUtf8(from)), *ParseRecordTime(QString::fromUtf8(to))};
    };
    // The rows at 10:00:00 and 12:00:00 lie exactly on the ends, while those at 09:59:59 and
    // 12:00:01 miss by one second.
    const auto [from, to] = span("01.01.24 10:00:00", "01.01.24 12:00:00");
    EXPECT_EQ(KeysOfTimeRange(rows, from, to), KeysOfRows(rows, {1, 2, 4}));
    // The same date and time given in another zone chooses the same rows.
    const QTimeZone east(3 * 3600);
    EXPECT_EQ(KeysOfTimeRange(rows, QDateTime(from.date(), from.time(), east),
                              QDateTime(to.date(), to.time(), east)),
              KeysOfRows(rows, {1, 2, 4}));
    EXPECT_EQ(KeysOfTimeRange(rows, to, to), KeysOfRows(rows, {4}));
    // Reversed ends give an empty selection; they are not swapped.
    EXPECT_TRUE(KeysOfTimeRange(rows, to, from).empty());
    // Two-digit years run from 2000 to 2099; were 99 read as 1999, the span would be reversed and
    // select nothing.
    const auto [allFrom, allTo] = span("01.01.00 00:00:00", "31.12.99 23:59:59");
    EXPECT_EQ(KeysOfTimeRange(rows, allFrom, allTo).size(), 5u); // all but the one of no date
}

} // namespace
