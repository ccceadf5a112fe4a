#include "ReportPreview.h"

#include "PreviewPages.h"
#include "ReportPreviewWindow.h"
#include "app/Dialogs.h"
#include "app/Profile.h"
#include "app/ReplacingFile.h"
#include "reports/ReportPainter.h"
#include "reports/ReportSource.h"
#include "stats/StatsReport.h"
#include "stats/StatsTexts.h"
#include "tables/GridModel.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QFileInfo>
#include <QFontInfo>
#include <QLocale>
#include <QPainter>
#include <QToolBar>

#include <memory>

namespace
{
const QString SettingsSection = QStringLiteral("Report");
const QString StatisticsKey = QStringLiteral("Statistics");

TableReportSource SourceOf(const ReportRequest &r)
{
    return TableReportSource(r.kind, *r.table, r.description, r.lang, r.comment, r.points);
}

// Draws a chart as vectors into a rectangle of any device: in a frame 800 units wide scaled to the
// rectangle, with the screen's font size in those units, so that it looks as its 800-pixel image does.
void PaintChartScaled(QPainter &painter, const QRectF &rect, const ChartInput &chart)
{
    constexpr double Width = 800;
    const double scale = rect.width() / Width;
    QFont font = painter.font();
    font.setPixelSize(QFontInfo(QFont()).pixelSize());
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    painter.setFont(font);
    PaintChart(painter, QRectF(0, 0, Width, rect.height() / scale), chart);
}

// The file to export to, asked beside the project under the project's name.
QString AskExportFile(QWidget *parent, const ReportRequest &r, const QString &caption, const QString &filter,
                      const QString &suffix)
{
    const QFileInfo project(r.projectFileName);
    FileRequest request;
    request.parent = parent;
    request.caption = caption;
    request.folder = project.absolutePath();
    request.fileName = ReportProjectName(r.projectFileName) + QLatin1Char('.') + suffix;
    request.filter = filter;
    return Dialogs::GetExportFileName(request, {suffix});
}

void Report(const ReportRequest &r, bool ok, const QString &file, QWidget *parent)
{
    if (!ok) {
        Dialogs::Warning(parent, ReportText::ExportFailed.Text(r.lang).arg(file));
        return;
    }
    if (r.status)
        r.status(ReportText::Exported.Text(r.lang).arg(file));
}
} // namespace

PagedReport::PagedReport(const ReportRequest &request, bool withStatistics)
    : source_(SourceOf(request)),
      pager_(TemplateOf(request.kind), source_, measure_,
             QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat),
             withStatistics && request.statistics && request.points)
{
    source_.MarkBelowLimit(true);
    if (!withStatistics || !request.statistics)
        return;
    const ReportStatistics stats = request.statistics();
    std::vector<ReportFigure> &figures = pager_.Figures();
    if (request.points) {
        // Figure k is the profile of record k, against the limits the statistics' charts show.
        for (int k = 0; k < source_.RecordCount(); ++k) {
            ChartInput chart;
            chart.Kind = ChartKind::AlongScan;
            if (!stats.charts.empty())
                chart.Settings = stats.charts.front().Settings;
            chart.Lang = request.lang;
            if (const std::optional<std::uint32_t> position = request.table->RecordPosition(k + 1))
                for (const ArchiveRecord &p : request.points(*position))
                    chart.Readings.push_back(CoverReading(p));
            figures.push_back(
                [chart](QPainter &painter, const QRectF &rect) { PaintChartScaled(painter, rect, chart); });
        }
    }
    const int first = int(figures.size());
    for (const ChartInput &chart : stats.charts)
        figures.push_back([chart](QPainter &painter, const QRectF &rect) {
            // Drawn as an image of a fixed size, so that the chart looks the same on every device.
            const QSize size(800, int(800 * rect.height() / std::max(1.0, rect.width())));
            painter.drawImage(rect, RenderChart(chart, size));
        });
    pager_.SetTrailer([kind = request.kind, heading = StatsReportHeading.Text(request.lang),
                       lines = stats.lines, first, count = int(stats.charts.size())](int firstPage) {
        return StatsBlockPages(TemplateOf(kind), heading, lines, first, count, firstPage);
    });
}

ReportLayout BuildReport(const ReportRequest &request, bool withStatistics)
{
    PagedReport report(request, withStatistics);
    ReportPager &pager = report.Pager();
    ReportLayout layout;
    layout.pageWidth = pager.PageWidth();
    layout.pageHeight = pager.PageHeight();
    while (!pager.AtEnd())
        layout.pages.push_back(pager.Next());
    layout.figures = std::move(pager.Figures());
    return layout;
}

namespace
{
// The pages of a table report as the preview asks for them, laid out afresh in place when
// "Statistics and charts" is switched, so that the window keeps showing the same object.
class TableReportPages : public PreviewPages
{
public:
    TableReportPages(const ReportRequest &request, bool withStatistics) : request_(request)
    {
        Reset(withStatistics);
    }
    void Reset(bool withStatistics)
    {
        pages_.reset();
        report_ = std::make_unique<PagedReport>(request_, withStatistics);
        pages_ = std::make_unique<PagerPages>(report_->Pager());
    }
    QSizeF PageSize() const override { return pages_->PageSize(); }
    int PageCount() const override { return pages_->PageCount(); }
    bool Complete() const override { return pages_->Complete(); }
    void LayOutMore() override { pages_->LayOutMore(); }
    void PaintPage(QPainter &painter, int page) override { pages_->PaintPage(painter, page); }

private:
    const ReportRequest &request_;
    std::unique_ptr<PagedReport> report_;
    std::unique_ptr<PagerPages> pages_;
};
} // namespace

void ShowReport(const ReportRequest &request)
{
    if (!request.table)
        return;
    // "Statistics and charts" as it was left in the last report.
    bool withStatistics = request.statistics && request.kind != ReportKind::D && request.settings &&
                          request.settings->ReadInteger(SettingsSection, StatisticsKey, 0) != 0;
    const QString title = ReportTitle(request.kind, request.lang).trimmed();

    // Page one is shown as soon as it is laid out; the rest follow in idle time.
    TableReportPages pages(request, withStatistics);
    ReportPreviewWindow dialog(pages, request.lang, title, request.parent);
    dialog.setWindowTitle(request.parent ? request.parent->windowTitle() : title);
    QToolBar *exports = dialog.ExportBar();
    QAction *pdf = exports->addAction(ReportText::ExportPdf.Text(request.lang));
    pdf->setObjectName(QString::fromLatin1(ExportPdfActionName));
    QObject::connect(pdf, &QAction::triggered, &dialog, [&] {
        const QString file = AskExportFile(&dialog, request, ReportText::ExportPdf.Text(request.lang),
                                           ReportText::PdfFilter.Text(request.lang), QStringLiteral("pdf"));
        if (file.isEmpty())
            return;
        // Laid out afresh while it is written, so that a long report is not held whole twice.
        PagedReport report(request, withStatistics);
        Report(request, WriteReportPdf(report.Pager(), file, title), file, &dialog);
    });
    QAction *csv = exports->addAction(ReportText::ExportCsv.Text(request.lang));
    csv->setObjectName(QString::fromLatin1(ExportCsvActionName));
    QObject::connect(csv, &QAction::triggered, &dialog, [&] {
        const QString file = AskExportFile(&dialog, request, ReportText::ExportCsv.Text(request.lang),
                                           ReportText::CsvFilter.Text(request.lang), QStringLiteral("csv"));
        if (file.isEmpty())
            return;
        TableReportSource source = SourceOf(request);
        Report(request,
               ReplaceFile(file, ReportCsv(TemplateOf(request.kind), source, request.table->DecimalPoint())),
               file, &dialog);
    });
    if (request.statistics && request.kind != ReportKind::D) {
        exports->addSeparator();
        auto *check = new QCheckBox(ReportStatisticsCheck.Text(request.lang), exports);
        check->setObjectName(QString::fromLatin1(StatisticsCheckName));
        check->setChecked(withStatistics);
        exports->addWidget(check);
        QObject::connect(check, &QCheckBox::toggled, &dialog, [&](bool on) {
            withStatistics = on;
            pages.Reset(on);
            if (request.settings)
                request.settings->Write(SettingsSection, StatisticsKey,
                                        on ? QStringLiteral("1") : QStringLiteral("0"));
            dialog.PagesChanged();
        });
    }

    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    Dialogs::Exec(dialog);
}
