#pragma once

#include "app/TextPair.h"
#include "project/ArchiveRecord.h"
#include "reports/ReportLayout.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class GridModel;

namespace ReportText
{
inline constexpr TextPair TitleH{
    "ZARNEX. Отчет о записанных измерениях толщины защитного слоя. ",
    "ZARNEX. Report on recorded measurements of the thickness of the protective layer. "};
inline constexpr TextPair TitleD{
    "ZARNEX. Отчет о записанных измерениях диаметра арматуры. ",
    "ZARNEX. Report on recorded measurements of the diameter of the reinforcement. "};
inline constexpr TextPair TitleScan{"ZARNEX. Отчет о записанных измерениях в режиме сканирования. ",
                                    "ZARNEX. Report on recorded measurements in scan mode. "};
inline constexpr TextPair Generated{"Сформирован отчет по проекту \"",
                                    "Generated a report on the project \""};
inline constexpr TextPair GeneratedTab{"\". Вкладка \"", "\". Tab \""};
inline constexpr TextPair ExportPdf{"Экспорт в PDF...", "Export PDF..."};
inline constexpr TextPair ExportCsv{"Экспорт в CSV...", "Export CSV..."};
inline constexpr TextPair PdfFilter{"Документ PDF (*.pdf)|*.pdf", "PDF document (*.pdf)|*.pdf"};
inline constexpr TextPair CsvFilter{"Текст CSV (*.csv)|*.csv", "CSV text (*.csv)|*.csv"};
inline constexpr TextPair ExportFailed{"Не удалось записать файл \"%1\"",
                                       "The file \"%1\" could not be written"};
inline constexpr TextPair Exported{"Отчет записан в файл \"%1\"", "The report was written to \"%1\""};
// The printed mark of a reading below c_min: a sign beside the cover and a note before the comment,
// so that it reads without colour.
inline constexpr const char16_t *BelowMinSign = u" \u25BC";
inline constexpr TextPair BelowMinNote{"[Ниже c_min %1 мм]", "[Below c_min %1 mm]"};
} // namespace ReportText

// The title of a report in the language.
QString ReportTitle(ReportKind kind, std::uint8_t lang);

// The project name of the status message: the file name without its folder and without its last
// five characters (the extension ".expl").
QString ReportProjectName(const QString &projectFileName);

// The status message after the preview: the project name and the caption of the report's tab.
QString ReportStatusText(const QString &projectName, const QString &tabCaption, std::uint8_t lang);

// The variables of a report answered from a table: the title in the language, the description,
// the table's header and cell texts, and the stored comments of the records. Record k is data row
// k + 1 of the table; there are (row count - 1) records, so an empty table gives one blank record.
// Nothing is kept: every value comes from the table and the comment reader when it is asked for.
class TableReportSource : public ReportSource
{
public:
    // comment: the stored comment of the record (scan) at a position. points: the points of the scan
    // at a position (Scan report), as the scan detail shows them.
    TableReportSource(ReportKind kind, const GridModel &table, QString description, std::uint8_t lang,
                      std::function<QString(std::uint32_t position)> comment,
                      std::function<std::vector<ArchiveRecord>(std::uint32_t position)> points = {});

    int RecordCount() override;
    // The value of a variable; an empty text for names the report does not know.
    QString Value(const QString &name, int record) override;
    // Readings below the table's cover limit get the printed mark (not in the CSV of the rows).
    void MarkBelowLimit(bool on) { markBelow_ = on; }
    // The points of a scan: their numbers and their covers with the table's decimal point.
    ReportPoints Points(int record) override;

private:
    enum class What { Title, Description, Header, Cell, CommentHeader, Comment };
    bool Marked(int row) const;
    struct Variable {
        What what;
        int column;
    };

    ReportKind kind_;
    const GridModel &table_;
    QString description_;
    std::uint8_t lang_;
    std::function<QString(std::uint32_t)> comment_;
    std::function<std::vector<ArchiveRecord>(std::uint32_t)> points_;
    QHash<QString, Variable> variables_;
    int coverColumn_ = -1;
    bool markBelow_ = false;
};

// The report's rows as CSV text for spreadsheets: UTF-8 with a byte order mark, a header line,
// one line per record, CR LF line ends, fields as CsvField makes them (a comment that a spreadsheet
// would run as a formula gets a leading apostrophe). The separator is ";" where the decimal point
// is a comma (as spreadsheets expect there), "," elsewhere; line breaks inside a comment stay inside
// its quoted field.
QByteArray ReportCsv(const ReportTemplate &tpl, ReportSource &source, const QString &decimalPoint);
