/*
 * Builds a survey report that can be painted: the logo is loaded first, because the layout is told
 * whether there is one, then the report is laid out, then each of its figures gets a closure that
 * draws it. The closures run later, when the report is paged onto a painter, so they hold copies
 * of what they draw and do not refer to the input. Charts and maps share one scaling helper. The
 * finished layout can then be written as a PDF.
 */
#include "SurveyReportPaint.h"

#include "elements/ElementSummary.h"
#include "maps/MapPaint.h"
#include "reports/ReportPainter.h"
#include "stats/CoverCharts.h"
#include "stats/StatsTexts.h"
#include "survey/LogoPicture.h"

#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace
{
// The charts are drawn in a frame of this width, scaled to their cell, so that their texts and
// ticks keep the proportions they have on the screen.
constexpr double ChartLogicalWidth = 480;
// Wider than a chart's frame, so in a cell of the same width a map's texts come out at 480 / 720,
// two thirds, of a chart's.
constexpr double MapLogicalWidth = 720;
constexpr int ChartFontPixels = 12;

// The logo in the rectangle, keeping its proportions, at its left.
void PaintLogo(QPainter &painter, const QRectF &rect, const LogoPicture &logo)
{
    // An 80 by 40 logo in a 100 by 100 rectangle becomes 100 by 50; a small logo is enlarged in
    // the same way.
    QSizeF size = logo.Size();
    size.scale(rect.size(), Qt::KeepAspectRatio);
    const QRectF target(rect.topLeft(), size);
    if (logo.Svg)
        logo.Svg->render(&painter, target);
    else
        painter.drawImage(target, logo.Image);
}

// Paints a figure laid out for a logical width into the rectangle, its font in proportion.
template <class Paint>
void PaintScaled(QPainter &painter, const QRectF &rect, double logicalWidth, Paint &&paint)
{
    // The scale follows the width alone, and the height is converted back: a chart in a 240 by 120
    // cell gets the scale 0.5 and an area of 480 by 240.
    const double scale = rect.width() / logicalWidth;
    // Moved before scaling, so that the cell's corner is not itself multiplied by the scale.
    painter.translate(rect.topLeft());
    painter.scale(scale, scale);
    QFont font = ReportQFont(ReportFont{});
    font.setPixelSize(ChartFontPixels);
    painter.setFont(font);
    paint(painter, QRectF(0, 0, logicalWidth, rect.height() / scale));
}

void PaintScaledChart(QPainter &painter, const QRectF &rect, const ChartInput &chart)
{
    PaintScaled(painter, rect, ChartLogicalWidth,
                [&chart](QPainter &p, const QRectF &area) { PaintChart(p, area, chart); });
}
} // namespace

SurveyReportDocument MakeSurveyReport(SurveyReportInput input)
{
    SurveyReportDocument doc;
    LogoPicture logo;
    if (!input.Company.Logo.isEmpty()) {
        QString fault;
        // The fault stays empty when a logo was decoded but has no size; the warning then gives no
        // reason.
        logo = LoadLogo(input.Company.Logo, input.Lang, &fault);
        // A drawing is placed by its own size.
        if (logo.Size().isEmpty())
            logo = {};
        if (logo.IsNull())
            doc.Warning = SurveyReportText::LogoUnreadable.Text(input.Lang).arg(input.Company.Logo) +
                          (fault.isEmpty() ? QString() : QLatin1Char(' ') + fault);
    }
    // Has to be set before the layout is made from this input.
    input.HasLogo = !logo.IsNull();
    FontMeasure measure;
    doc.Report = LayOutSurveyReport(input, measure);
    ReportLayout &layout = doc.Report.Layout;
    for (std::size_t f = 0; f < doc.Report.Figures.size(); ++f) {
        const SurveyFigure &what = doc.Report.Figures[f];
        if (what.Kind == SurveyFigure::What::Logo) {
            layout.figures[f] = [logo](QPainter &painter, const QRectF &rect) {
                PaintLogo(painter, rect, logo);
            };
            continue;
        }
        const SurveyElement &e = input.Elements[std::size_t(what.Element)];
        if (what.Kind == SurveyFigure::What::Map) {
            MapFigureInput map;
            map.Map = *e.Map;
            map.Requirement = e.Requirement;
            map.Element = e.Name;
            map.Lang = input.Lang;
            layout.figures[f] = [map](QPainter &painter, const QRectF &rect) {
                PaintScaled(painter, rect, MapLogicalWidth,
                            [&map](QPainter &p, const QRectF &area) { PaintCoverMap(p, area, map); });
            };
            continue;
        }
        ChartInput chart;
        chart.Kind =
            what.Kind == SurveyFigure::What::Histogram ? ChartKind::Histogram : ChartKind::Cumulative;
        // Readings 30, 34, 20 (excluded) and 38 give a chart of 30, 34 and 38.
        for (const SurveyReading &r : e.Readings)
            if (!r.Excluded)
                chart.Readings.push_back(r.Cover);
        chart.Settings = ChartSettingsOf(e.Requirement);
        chart.Lang = input.Lang;
        chart.CoverAxis = ChartText::PooledCoverAxis;
        layout.figures[f] = [chart](QPainter &painter, const QRectF &rect) {
            PaintScaledChart(painter, rect, chart);
        };
    }
    return doc;
}

QString SurveyReportPdfTitle(const SurveyReportInput &input)
{
    return SurveyReportText::Title.Text(input.Lang) + QStringLiteral(" — ") + input.ProjectName;
}

bool WriteSurveyReportPdf(const SurveyReportDocument &document, const QString &path, const QString &title,
                          QString *reason)
{
    return WriteReportPdf(document.Report.Layout, path, title, QPagedPaintDevice::PdfVersion_A1b, reason);
}
