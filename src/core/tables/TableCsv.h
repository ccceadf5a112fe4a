#pragma once

#include "tables/TableFill.h"
#include "tables/TableRows.h"

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QLocale>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// How numbers and fields are separated in a CSV file.
struct CsvFormat {
    QString decimalPoint = QStringLiteral(".");
    QChar separator = QLatin1Char(',');
};

// The separators for numbers written with the given decimal point: ";" between fields where the
// decimal point is a comma (as spreadsheets expect there), "," elsewhere.
CsvFormat CsvFormatFor(const QString &decimalPoint);

// The separators a spreadsheet of the given locale expects: CsvFormatFor its decimal point.
CsvFormat CsvFormatOf(const QLocale &locale);

// One field of a CSV file; every CSV the program writes builds its fields with this. A text that
// begins with "=", "+", "-", "@", a tab or a carriage return would be run by a spreadsheet as a
// formula: it gets a leading apostrophe. Numbers as the tables write them (-1.5, or -1,5 with a
// decimal comma) stay numbers. The field is quoted where it holds the separator, a quote or a line
// break; CR LF inside becomes LF.
QString CsvField(QString text, const CsvFormat &format);

// The header of the date column in ISO form that follows a table's own columns.
inline constexpr TextPair IsoDateHeader{"Дата и время (ISO 8601)", "Date and time (ISO 8601)"};

// A record's date and time in ISO 8601 form, for example 2026-12-15T09:05:00. Years count from 2000,
// as the instrument keeps them.
QString IsoDateTimeText(const ArchiveRecord &r);

struct ProjectElements;
class StoredComments;

// The element column of an export: the name of the element each row belongs to. It is there when
// the project has elements and the rows are those of table H, D or Scan.
class ExportElementColumn
{
public:
    ExportElementColumn(const ProjectElements *elements, TableKind kind);
    bool Present() const { return present_; }
    // The name of the element of the row's record (for table Scan: of the scan); empty when none.
    QString NameOf(const ArchiveRecord &record) const;

private:
    bool present_ = false;
    const QHash<QString, int> *assigned_ = nullptr;
    QHash<int, QString> names_;
};

inline constexpr TextPair ExcludedColumnHeader{"Исключено", "Excluded"};

// The exclusion column of an export: the reason each row is left out of the evaluation for, empty
// for a row that counts. It is there when the project has elements or excluded rows and the rows are
// those of table H, D or Scan.
class ExportExclusionColumn
{
public:
    ExportExclusionColumn(const ProjectElements *elements, TableKind kind);
    bool Present() const { return present_; }
    QString ReasonOf(const ArchiveRecord &record) const;

private:
    bool present_ = false;
    const QHash<QString, QString> *excluded_ = nullptr;
};

// The rows of a table as CSV text for spreadsheets: UTF-8 with a byte order mark, a header line in
// the given language, one line per row in display order, CR LF line ends. The table's own columns
// come first, as the table shows them (rebar names in the given language), then the date and time in
// ISO form, then the comment of each row when the table's stored comments are given, the
// element column (ExportElementColumn) when the project has elements, and last the exclusion
// column (ExportExclusionColumn). Only lists the rows to write
// (0-based, in the order given); empty means every row. Indices beyond the table are skipped.
QByteArray TableCsv(const TableRows &rows, std::uint8_t lang, const CsvFormat &format,
                    const std::vector<std::size_t> &only = {}, const ProjectElements *elements = nullptr,
                    const StoredComments *comments = nullptr);

namespace ExportScope
{
inline constexpr TextPair Project{"весь проект", "the whole project"};
inline constexpr TextPair WholeTable{"вся таблица %1", "the whole table %1"};
inline constexpr TextPair ScanTable{"сканирования", "Scan"}; // the name of table Scan after "table"
// Selected rows by the plural form of their number.
inline constexpr TextPair RowsOne{"%1 выделенная строка таблицы %2", "%1 selected row of table %2"};
inline constexpr TextPair RowsFew{"%1 выделенные строки таблицы %2", "%1 selected rows of table %2"};
inline constexpr TextPair RowsMany{"%1 выделенных строк таблицы %2", "%1 selected rows of table %2"};
} // namespace ExportScope

// What an export writes, as its file dialog says: "the whole table H", or "60 selected rows of table
// H" (with the Russian plural forms of the number), or "the whole project" (kind nullopt).
QString ExportScopeText(std::optional<TableKind> kind, std::size_t selectedRows, std::uint8_t lang);

namespace ScanPointText
{
inline constexpr TextPair Scan{"Номер скана", "Scan number"};
inline constexpr TextPair Point{"Точка", "Point"};
} // namespace ScanPointText

// The columns of a list of scan points: the scan's number, date and time, the point's number and
// cover, and the scan's comment.
enum class ScanPointColumn : std::uint8_t { Scan, Date, Time, Point, Cover, Comment };
inline constexpr ScanPointColumn ScanPointColumns[] = {ScanPointColumn::Scan,  ScanPointColumn::Date,
                                                       ScanPointColumn::Time,  ScanPointColumn::Point,
                                                       ScanPointColumn::Cover, ScanPointColumn::Comment};
// The header of a column in a language.
QString ScanPointHeader(ScanPointColumn column, std::uint8_t lang);

// The scan points as CSV text, as TableCsv writes a table: a header line, then a line per point with
// the columns of ScanPointColumns (the comment from the stored comments of table Scan, when given).
QByteArray ScanPointsCsv(const std::vector<ScanPoint> &points, std::uint8_t lang, const CsvFormat &format,
                         const StoredComments *comments = nullptr);
