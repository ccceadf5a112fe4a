#pragma once

#include "reports/ReportLayout.h"
#include "reports/ReportPainter.h"
#include "reports/ReportSource.h"
#include "stats/CoverCharts.h"
#include "stats/StatsTexts.h"

#include <QString>

#include <cstdint>
#include <functional>

class GridModel;
class ProfileFile;
class QWidget;

// The statistics block that may close a report: its lines and its charts.
struct ReportStatistics {
    std::vector<StatsLine> lines;
    std::vector<ChartInput> charts;
};

inline constexpr TextPair ReportStatisticsCheck{"Статистика и диаграммы", "Statistics and charts"};
inline constexpr TextPair ReportPrintFailed{
    "Отчет не удалось напечатать: принтер недоступен или не принял задание.",
    "The report could not be printed: the printer is not available or did not accept the job."};

// What one report run needs from the window.
struct ReportRequest {
    QWidget *parent = nullptr;
    ReportKind kind = ReportKind::H;
    const GridModel *table = nullptr;
    QString description;                                    // the project description (MemoComment)
    std::uint8_t lang = 0;                                  // language of the title
    QString projectFileName;                                // names the exported files
    std::function<QString(std::uint32_t position)> comment; // stored comment of a record (scan)
    // The points of the scan at a position (Scan report): listed under each scan, and drawn as its
    // cover profile with the statistics.
    std::function<std::vector<ArchiveRecord>(std::uint32_t position)> points;
    std::function<void(const QString &)> status; // status line and history
    // The statistics of the report's table; when given, the preview offers to add them at the end
    // (off at first, then as left last time).
    std::function<ReportStatistics()> statistics;
    // Program settings: the preview keeps the choice of "Statistics and charts" there.
    ProfileFile *settings = nullptr;
};

// The report of a table laid out page by page, with the source and the measure its pager reads: the
// variables asked from the table, the description, the comment reader and the scans' points; the
// title date in the system's short date format. withStatistics: each scan's cover profile follows
// its points, and the statistics block follows the table. Readings below the table's cover limit
// are marked.
class PagedReport
{
public:
    PagedReport(const ReportRequest &request, bool withStatistics);
    ReportPager &Pager() { return pager_; }

private:
    TableReportSource source_;
    FontMeasure measure_;
    ReportPager pager_;
};

// The report of a table laid out afresh, all its pages at once (see PagedReport).
ReportLayout BuildReport(const ReportRequest &request, bool withStatistics = false);

// Lays the report out and shows it in the print preview (modal, maximized, 100 %), with print,
// page navigation, zoom, and a row of "Export PDF...", "Export CSV..." and (where the
// report has statistics) "Statistics and charts", as it was left last time. The
// exports are asked for beside the project; a print that cannot start and a file that cannot be
// written whole are told in a message box.
void ShowReport(const ReportRequest &request);

// Object names of the preview and its export actions.
inline constexpr const char *ReportPreviewName = "frmReportPreview";
inline constexpr const char *ExportPdfActionName = "ActionExportPdf";
inline constexpr const char *ExportCsvActionName = "ActionExportCsv";
inline constexpr const char *PrintActionName = "ActionPrint";
inline constexpr const char *PrintDialogName = "PrintDialog";
inline constexpr const char *StatisticsCheckName = "CheckReportStatistics";
inline constexpr const char *ExportBarName = "ReportExportBar";
