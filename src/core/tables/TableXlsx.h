#pragma once

#include "stats/Acceptance.h"
#include "tables/TableFill.h"
#include "tables/TableRows.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows of tables as an XLSX workbook, one sheet per table: a header line in the given
// language, then one line per row in display order. Numbers are stored as numbers (the cover with
// one decimal shown), the date and the time as a date and a time, and the date and time together
// as one date-and-time column, then the comment column when the table's stored comments are given,
// then the element column when the project has elements and the exclusion column (the reason a row
// is left out of the evaluation for) when it has elements or excluded rows; rebar names and comments as text
// (so that no text is ever taken for a formula). Column widths fit the texts.

struct ProjectElements;
class StoredComments;

struct XlsxSheet {
    QString Name; // at most 31 characters, none of []:*?/\ (they are replaced)
    const TableRows *Rows = nullptr;
    // Rows to write (0-based, in the order given); empty means every row.
    std::vector<std::size_t> Only;
    // The project's elements: when it has any, the name of each row's element follows the columns,
    // then (also when rows are excluded without elements) the reason each row is excluded for.
    const ProjectElements *Elements = nullptr;
    // The table's stored comments: when given, each row's comment follows the date and time.
    const StoredComments *Comments = nullptr;
};

// The sheet of the scan points that follows the tables' sheets: the columns of ScanPointColumns, the
// comment from the stored comments of table Scan when they are given.
struct XlsxScanPointsSheet {
    const std::vector<ScanPoint> *Points = nullptr;
    const StoredComments *Comments = nullptr;
};

// The sheet of the elements' verdicts that ends a project's workbook when it has elements: a line per
// element of table H with kind, location, n, mean, s, minimum, the 5 % quantile of the fitted
// distribution, c_min, the share below c_min (%) and the verdict, then one for the readings without
// element; the same for table D after it when any of its readings belongs to an element. The first
// column names the table. Numbers are numbers; what is not known is an empty cell.
struct XlsxElementsSheet {
    const ProjectElements *Elements = nullptr;
    AcceptanceSettings Project; // the required cover of elements without one of their own
    const TableRows *H = nullptr;
    const TableRows *D = nullptr;
    QString DecimalPoint = QStringLiteral("."); // of the numbers within the verdicts' texts
};

namespace XlsxText
{
inline constexpr TextPair SheetH{"Толщина слоя", "Cover"};
inline constexpr TextPair SheetD{"Диаметр", "Diameter"};
inline constexpr TextPair SheetScan{"Сканирование", "Scanning"};
inline constexpr TextPair SheetScanPoints{"Точки сканов", "Scan points"};
inline constexpr TextPair SheetElements{"Элементы", "Elements"};
inline constexpr TextPair Table{"Таблица", "Table"};
inline constexpr TextPair Kind{"Вид", "Kind"};
inline constexpr TextPair Location{"Расположение", "Location"};
inline constexpr TextPair Count{"n", "n"};
inline constexpr TextPair StdDev{"s, мм", "s, mm"};
inline constexpr TextPair Quantile{"5 %-квантиль, мм", "5 % quantile, mm"};
inline constexpr TextPair BelowMinShare{"Ниже c_min, %", "Below c_min, %"};
inline constexpr TextPair Verdict{"Оценка", "Verdict"};
} // namespace XlsxText

// The most characters (UTF-16 units) a cell of a workbook holds.
inline constexpr int XlsxCellMaxLength = 32767;
// The text as a cell keeps it: a longer one cut to XlsxCellMaxLength characters, the last of them
// "…" (a character made of two units is never split).
QString XlsxCellText(const QString &text);

// The cells whose text was longer than a cell holds and was cut (XlsxCellText): how many, and the
// first of them (sheet, row and column from 1).
struct XlsxCutCells {
    std::size_t Count = 0;
    QString Sheet;
    int Row = 0;
    int Column = 0;
};

// The sheet name of a table in a language.
QString XlsxSheetName(TableKind kind, std::uint8_t lang);

// Writes the workbook to path: the tables' sheets, the scan points' sheet when it is given, and the
// elements' sheet last when it is given and the project has elements; false, with the library's
// reason in *error, when it cannot. With cut, the cells cut to what a cell holds are told there.
bool WriteTableXlsx(const QString &path, const std::vector<XlsxSheet> &sheets, std::uint8_t lang,
                    QString *error = nullptr, const XlsxElementsSheet *elements = nullptr,
                    const XlsxScanPointsSheet *scanPoints = nullptr, XlsxCutCells *cut = nullptr);
