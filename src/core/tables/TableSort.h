#pragma once

#include "app/TextPair.h"
#include "tables/GridModel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Sorting a measurement table by one column, or by the combined date-time-number key.
//
// The order that results is the one of the exchange sort below, equal keys included: for i = s to
// e - 1, for m = i + 1 to e, rows i and m are exchanged when row i's key compares as w with row
// m's (w = greater for ascending, less for descending). Equal keys are never exchanged, and the
// sequence of exchanges decides where they end up, so the stored order depends on it. Each row's
// key is computed once and becomes a rank; the order that the sequence gives is worked out from the
// ranks in n log n steps (the sequence itself runs on the keys only when some number texts do not
// convert), and the rows move once.

namespace SortText
{
inline constexpr TextPair ProgressTable{"Сортировка таблицы...", "Table sorting..."};
inline constexpr TextPair ProgressBlock{"Сортировка выделенного блока...", "Block sorting..."};
inline constexpr TextPair SortedTable{"Таблица отсортирована по столбцу \"",
                                      "The table is sorted by the column \""};
inline constexpr TextPair SortedBlock{"Блок отсортирован по столбцу \"",
                                      "The block is sorted by the column \""};
inline constexpr TextPair SortedCombined{"Блок отсортирован по столбцам \"Дата-Время-Номер\"",
                                         "The block is sorted by the columns \"Date-Time-Number\""};
} // namespace SortText

// What RowComparsion answers: the first row's key equals, is less than or greater than the second's.
enum : int { KeyEqual = 0, KeyLess = 1, KeyGreater = 2 };

enum class SortDirection { Ascending, Descending };

// How a column compares its texts.
enum class SortKeyKind {
    Date,     // year, month and day characters of dd.mm.yy, compared as text
    Text,     // ordinal over the Windows-1251 bytes
    Integer,  // as whole numbers; a pair where either text is no number compares as text
    Real,     // the first "." becomes the decimal separator, then as real numbers, else as text
    Combined, // year, month, day characters, time and number joined, compared as text
};

// The key kind of column c of a table; a c that is not one of the table's columns selects the
// combined key.
SortKeyKind KeyKindOf(TableKind kind, int c);

// The comparison text of a cell: its Windows-1251 bytes.
QByteArray SortBytes(const QString &text);
// The six date characters in the order year, month, day (characters 7-8, 4-5 and 1-2); a
// character missing from a short text counts as code 0.
QByteArray DateKeyBytes(const QByteArray &date);
// Conversions of the number and H texts; false when the text is no number.
bool SortTextToInteger(const QString &text, std::int64_t &value);
bool SortTextToReal(const QString &text, const QString &decimalPoint, double &value);

// The comparison of two cell texts of a column of the given kind (not the combined key, which
// takes three columns).
int CompareCellTexts(SortKeyKind kind, const QString &a, const QString &b, const QString &decimalPoint);

// The comparison of two rows (grid rows, 1 = first data row) by column c of their table.
int RowComparsion(const GridModel &grid, int c, int rowA, int rowB);

// Called once per outer step of the exchange sort with the share done, 0 to 100.
using SortProgress = std::function<void(int percent)>;

// The order of the rows s to e (0-based data rows, s <= e) after the exchange sort by column c:
// element i is the data row, before the sort, that ends at row i. The result covers every data
// row; rows outside [s, e] keep their place.
std::vector<std::int32_t> ExchangeSortOrder(const TableRows &rows, const QString &decimalPoint, int c, int s,
                                            int e, SortDirection direction,
                                            const SortProgress &progress = {});

// The outer steps' share done as the status line shows it: (i - s) * 100 / (e - s), rounded half
// away from zero.
int SortPercent(int i, int s, int e);

// The order to store: given the stored positions of the rows before the sort (in row order) and
// the rows' order (from ExchangeSortOrder), the array p over count stored positions with p[k] the
// position, before the sort, of the record that is to stand at k. The rows keep the places the
// table had: row j's record goes to the position row j had. Positions not shown by any row (records
// that failed their checksum) keep their place. Empty when a position lies outside count or
// appears twice.
std::vector<std::int32_t> StoredOrder(std::span<const std::uint32_t> positionsBefore,
                                      std::span<const std::int32_t> rowOrder, std::uint32_t count);

// Runs of consecutive stored positions, for deletion: first position and length, highest first,
// so that deleting them one after the other never moves a run still to be deleted.
struct PositionRun {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
    friend bool operator==(const PositionRun &, const PositionRun &) = default;
};
std::vector<PositionRun> PositionRunsDescending(std::vector<std::uint32_t> positions);

// The clipboard text of the grid rows first to last (grid rows, 1 = first data row): the texts of
// columns 0 to colCount - 1 as shown, joined by TAB, each line ended by CR LF; no header.
QString CopyGridText(const GridModel &grid, int firstRow, int lastRow, int colCount);
