#pragma once

#include "elements/Elements.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class TableRows;

// Choosing the rows of a table by a list of record numbers ("3,5,10-20") or by a span of date and
// time, for assigning them to an element or leaving them out at once.

// The record numbers First to Last, both included.
struct NumberRange {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    friend bool operator==(const NumberRange &, const NumberRange &) = default;
};

namespace ElementText
{
inline constexpr TextPair NumbersEmpty{"Укажите номера, например 3,5,10-20.",
                                       "Give the numbers, for example 3,5,10-20."};
inline constexpr TextPair NumbersEmptyItem{"Между запятыми нет номера.", "No number between the commas."};
inline constexpr TextPair NumbersBad{"Не номер и не диапазон номеров: ",
                                     "Not a number or range of numbers: "};
inline constexpr TextPair NumbersReversed{"Диапазон начинается с большего номера: ",
                                          "The range begins with the greater number: "};
} // namespace ElementText

// Numbers and ranges separated by commas, blanks allowed around each, as "3, 5, 10-20". Each item
// is a number or two joined by "-", the first not greater than the second. On a refusal the
// ranges are left as they were.
std::optional<ElementRefusal> ParseNumberList(const QString &text, std::vector<NumberRange> &ranges);

// The date and time a record was made, as the instrument's clock gave it (the year counted from
// 2000, no time zone: kept in UTC so that it stays as written); none for a date or time that does
// not exist.
std::optional<QDateTime> RecordTime(const ArchiveRecord &record);
// A date and time typed as the tables show them, "dd.mm.yy hh:mm:ss" (the year from 2000, blanks
// allowed around it, one digit enough for day, month, hour, minute and second); none for other
// text or a date or time that does not exist. In UTC, like RecordTime.
std::optional<QDateTime> ParseRecordTime(const QString &text);

// The record keys (RecordCommentKeyOf) of every row, in the order of the rows, whose record
// number lies in one of the ranges; all rows of such a number. With unmatched, the ranges in which
// no row lies go there, in their order.
std::vector<QString> KeysOfNumbers(const TableRows &rows, std::span<const NumberRange> ranges,
                                   std::vector<NumberRange> *unmatched = nullptr);
// The record keys of every row made from `from` to `to`, both included. The dates and times
// compare as written, whatever their time zones; rows of a date that does not exist are left out.
std::vector<QString> KeysOfTimeRange(const TableRows &rows, const QDateTime &from, const QDateTime &to);
