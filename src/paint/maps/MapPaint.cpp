/*
 * Draws the cover map of an element: caption, coloured cells, axes in metres and a legend.
 * LayoutOf divides the area, and both PaintCoverMap and MapFrameOf use it, so a caller can turn a
 * point of the picture back into a cell with MapFrame::CellAt, provided it passes the same area
 * and a font measuring like the painter's. Colouring decides the colours for the cells, and
 * whether the legend lists classes or shows a continuous scale. The image and file functions at
 * the end all run PaintCoverMap through the Picture functions.
 */
#include "MapPaint.h"

#include "Picture.h"
#include "stats/CoverCharts.h"
#include "stats/StatsSample.h"
#include "stats/StatsTexts.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

// Margin and Gap are in the painter's units; the cell thresholds below are compared with sizes on
// the device.
constexpr double Margin = 8;
constexpr double Gap = 6;
// Patterns and grid lines only where cells are big enough to show them.
constexpr double PatternMinCell = 8;
constexpr double GridLineMinCell = 4;
// The most samples of the smooth view along a side of the map.
constexpr int SmoothMaxSide = 1000;
// Beyond this many cells the cells are painted as one image of a pixel each, not as a shape each:
// an SVG or PDF of a large grid keeps to the size of the image, and cells that small show neither
// pattern nor cross. Excluded cells are a darker grey there.
constexpr int CellImageMinCells = 40000;

// Fills cells that are not measured and, in the cell by cell drawing, excluded ones too, which the
// cross then tells apart. ExcludedColor serves only the one pixel per cell image, which has no
// crosses.
const QColor MaskColor{228, 228, 228};
const QColor ExcludedColor{160, 160, 160};
// Partly transparent, so the class colour stays visible under the pattern.
const QColor PatternColor{0, 0, 0, 120};

QColor ColorOf(const MapRgb &c)
{
    return QColor(c.R, c.G, c.B);
}

// The classes outside the band get a pattern each, so they can be told apart without colour;
// InBand stays plain. The legend uses the same patterns as the cells.
Qt::BrushStyle PatternOf(CoverClass c)
{
    switch (c) {
    case CoverClass::BelowMin:
        return Qt::DiagCrossPattern;
    case CoverClass::BelowBand:
        return Qt::BDiagPattern;
    case CoverClass::InBand:
        return Qt::NoBrush;
    case CoverClass::AboveBand:
        return Qt::Dense6Pattern;
    }
    return Qt::NoBrush;
}

// How a measured cover is coloured: by class, or on the continuous scale over the map's range.
struct Colouring {
    bool Classes = false;
    ElementRequirement Requirement;
    // Ends of the continuous scale. They keep 0 and 1 when the map has no cover range, so a drawer
    // of the scale has to ask CoverRange as well.
    double Lo = 0, Hi = 1;

    explicit Colouring(const MapFigureInput &input) : Classes(HasCoverClasses(input.Requirement))
    {
        Requirement = input.Requirement;
        if (const auto range = CoverRange(input.Map)) {
            Lo = range->first;
            Hi = range->second;
        }
    }
    MapRgb Rgb(double cover) const
    {
        if (Classes)
            return CoverClassColour(CoverClassOf(cover, Requirement));
        // The position on the scale from 0 to 1: with a range of 20 to 40 a cover of 25 gives
        // 0.25. When all covers are equal the middle is taken, which also avoids dividing by zero.
        return ContinuousColour(Hi > Lo ? (cover - Lo) / (Hi - Lo) : 0.5);
    }
};

struct LegendEntry {
    QColor Fill;
    Qt::BrushStyle Pattern = Qt::NoBrush;
    bool Cross = false;
    QString Text;
};

// Both LayoutOf, to measure, and PaintLegend, to draw, build the entries here, so the room
// reserved matches what is painted. The last two entries, for cells not measured and excluded, are
// there in either colouring.
std::vector<LegendEntry> LegendOf(const MapFigureInput &input, const Colouring &colouring)
{
    std::vector<LegendEntry> entries;
    const std::uint8_t lang = input.Lang;
    const QString dp = LangDecimalPoint(lang);
    // Limits as the user gave them; the band's ends as decimals: 43.7 − 4.4 is printed 39.3.
    const auto given = [&](double v) { return GivenNumberText(v, dp); };
    // With a minimum of 25 and a band from 30 to 40 the ranges read "< 25", "25 … < 30", "30 … 40"
    // and "> 40"; without the minimum the first is dropped and the second becomes "< 30". With the
    // minimum alone they are "< 25" and "≥ 25". The last case reads CMin unchecked, so classes
    // must imply a minimum or a band.
    if (colouring.Classes) {
        const ElementRequirement &r = input.Requirement;
        const auto add = [&](CoverClass c, const QString &range) {
            entries.push_back(
                {ColorOf(CoverClassColour(c)), PatternOf(c), false,
                 CoverClassName(c, r).Text(lang) + QStringLiteral(" (") + range + QLatin1Char(')')});
        };
        if (r.CMin)
            add(CoverClass::BelowMin, QStringLiteral("< ") + given(*r.CMin));
        if (const std::optional<CoverBand> band = BandOf(r)) {
            add(CoverClass::BelowBand, r.CMin ? given(*r.CMin) + QStringLiteral(" … < ") + given(band->Low)
                                              : QStringLiteral("< ") + given(band->Low));
            add(CoverClass::InBand, given(band->Low) + QStringLiteral(" … ") + given(band->High));
            add(CoverClass::AboveBand, QStringLiteral("> ") + given(band->High));
        } else {
            add(CoverClass::InBand, QStringLiteral("≥ ") + given(*r.CMin));
        }
    }
    entries.push_back({MaskColor, Qt::NoBrush, false, MapText::NotMeasured.Text(lang)});
    entries.push_back({MaskColor, Qt::NoBrush, true, MapText::Excluded.Text(lang)});
    return entries;
}

// The decimals a tick step needs.
int DecimalsOf(double step)
{
    // Tries 0 to 3 decimals until the scaled step is whole: 0.25 fails as 0.25 and 2.5, passes as
    // 25 and gives 2. The tolerance absorbs the binary error of steps such as 0.1.
    int d = 0;
    while (d < 3 && std::abs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6)
        ++d;
    return d;
}

// Where the parts of the figure go, in the painter's units. The plot in Frame is empty when the
// grid cannot be drawn.
struct Layout {
    MapFrame Frame;
    QRectF Legend;
    double CaptionTop = 0;
};

Layout LayoutOf(const MapFigureInput &input, const QRectF &area, const QFontMetricsF &fm)
{
    Layout l;
    const ElementGrid &g = input.Map.Grid;
    const double line = fm.height();
    const QStringList caption = MapCaption(input);
    const Colouring colouring(input);
    const std::vector<LegendEntry> entries = LegendOf(input, colouring);
    double legendWidth = fm.horizontalAdvance(ChartText::CoverAxis.Text(input.Lang));
    // The 1.4 line heights are the width of the colour box in PaintLegend; the two must change
    // together.
    for (const LegendEntry &e : entries)
        legendWidth = std::max(legendWidth, 1.4 * line + Gap + fm.horizontalAdvance(e.Text));
    if (!colouring.Classes)
        legendWidth = std::max(legendWidth, 1.4 * line + Gap + fm.horizontalAdvance(QStringLiteral("000.0")));
    // Some room to spare: glyphs of fallback fonts (Δ, −, …) may come out wider than measured.
    legendWidth *= 1.1;
    // Its heading, its entries and, on the continuous scale, the bar.
    const double legendHeight = line * 1.3 * double(entries.size() + 1) + (colouring.Classes ? 0 : line * 10);
    const double axisLeft = fm.horizontalAdvance(QStringLiteral("000.00")) + Gap;
    // The 1.5 lines under the caption hold the title of the y axis, which PaintAxis draws above
    // the plot.
    const double top = Margin + double(caption.size()) * line + line * 1.5 + Gap;
    // Room under the plot for the tick labels and the title of the x axis, a line each.
    const double axisBelow = 2 * line + Gap;
    const double w = double(g.Cols) * g.Dx;
    const double h = double(g.Rows) * g.Dy;
    // A grid CheckGrid refuses (a spacing of 1e-320 mm, say) gets no plot rather than an endless
    // scale.
    const bool drawable = !CheckGrid(g);
    // Pixels per millimetre at which the whole grid fits, the same both ways so that cells keep
    // their shape: 4000 by 2000 mm in 400 by 300 gives min(0.1, 0.15) = 0.1, a plot of 400 by 200.
    // An area too small for the margins has a negative size and yields 0.
    const auto scaleIn = [w, h, drawable](const QRectF &r) {
        const double s = drawable ? std::min(r.width() / w, r.height() / h) : 0;
        return std::isfinite(s) ? std::max(0.0, s) : 0.0;
    };
    // The legend beside the grid, or under it where the area is narrow and tall enough for the grid
    // to come out clearly larger that way.
    const double besideWidth = std::min(legendWidth, area.width() * 0.45);
    const QRectF beside =
        area.adjusted(Margin + axisLeft, top, -(Margin + Gap * 2 + besideWidth), -(Margin + axisBelow));
    // The last label of the x axis stands half out of the grid.
    const double labelOut = fm.horizontalAdvance(QStringLiteral("00.0")) / 2;
    const QRectF below = area.adjusted(Margin + axisLeft, top, -(Margin + labelOut),
                                       -(Margin + axisBelow + Gap * 2 + legendHeight));
    // If the grid gets a scale of 0.10 with the legend beside it, the legend moves below only when
    // that gives more than 0.12.
    const bool legendBelow = scaleIn(below) > 1.2 * scaleIn(beside);
    const QRectF avail = legendBelow ? below : beside;
    const double scale = scaleIn(avail);
    // The plot sits at the top left of its space, and the legend follows the plot's real edge, not
    // that of the space.
    l.Frame.Plot = QRectF(avail.topLeft(), drawable ? QSizeF(w * scale, h * scale) : QSizeF(0, 0));
    l.Frame.Rows = g.Rows;
    l.Frame.Cols = g.Cols;
    l.Legend = legendBelow ? QRectF(area.left() + Margin, l.Frame.Plot.bottom() + axisBelow + Gap * 2,
                                    area.width() - 2 * Margin, legendHeight)
                           : QRectF(l.Frame.Plot.right() + Gap * 2, avail.top(), besideWidth, avail.height());
    l.CaptionTop = area.top() + Margin;
    return l;
}

void PaintCells(QPainter &p, const MapFrame &f, const MapFigureInput &input, const Colouring &colouring)
{
    const CoverMap &map = input.Map;
    const ElementGrid &g = map.Grid;
    const QSizeF cellSize = f.Cell(0, 0).size();
    // The size of a cell in device pixels decides on patterns and grid lines. The lengths of the
    // transform's rows give the scale even under rotation: a cell of 3 units at a scale of 2 has 6
    // pixels, enough for grid lines but not for patterns.
    const QTransform &t = p.deviceTransform();
    const double deviceCell = std::min(cellSize.width() * std::hypot(t.m11(), t.m12()),
                                       cellSize.height() * std::hypot(t.m21(), t.m22()));
    p.setPen(Qt::NoPen);
    const bool asImage = g.CellCount() > CellImageMinCells;
    if (input.Smooth) {
        // The mask underneath, the interpolated cover of the measured cells above it: the image is
        // clear exactly where a cell is not measured.
        p.fillRect(f.Plot, MaskColor);
        // About a sample per pixel of the device, at most SmoothMaxSide along a side.
        const double devicePlot = std::max(f.Plot.width() * std::hypot(t.m11(), t.m12()),
                                           f.Plot.height() * std::hypot(t.m21(), t.m22()));
        const int side = std::max(g.Rows, g.Cols);
        // Samples along one side of a cell. A grid of 20 by 50 cells, 600 pixels wide, gives 600 /
        // 50 = 12 and an image of 600 by 240; the limit there is 1000 / 50 = 20. A side over 1000
        // cells would make the limit 0, so it is raised to one sample per cell.
        const int k = std::clamp(int(std::ceil(std::min(devicePlot, double(SmoothMaxSide)) / side)), 1,
                                 std::max(1, SmoothMaxSide / side));
        QImage image(g.Cols * k, g.Rows * k, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                // Samples are taken at the middle of each image pixel, in units of cells: with k =
                // 2 the first two lie at 0.25 and 0.75 of the first cell.
                const auto v = SmoothCover(map, (x + 0.5) / k, (y + 0.5) / k);
                if (!v) {
                    // Zero is fully transparent in ARGB32 and lets the mask colour show through;
                    // qRgb below gives an opaque pixel.
                    line[x] = 0;
                    continue;
                }
                const MapRgb c = colouring.Rgb(*v);
                line[x] = qRgb(c.R, c.G, c.B);
            }
        }
        p.drawImage(f.Plot, image);
    } else if (asImage) {
        QImage image(g.Cols, g.Rows, QImage::Format_RGB32);
        const QRgb mask = MaskColor.rgb();
        const QRgb excluded = ExcludedColor.rgb();
        for (int r = 0; r < g.Rows; ++r) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(r));
            for (int c = 0; c < g.Cols; ++c) {
                const MapCell &cell = map.At(r, c);
                if (cell.State == CellState::Measured) {
                    const MapRgb rgb = colouring.Rgb(cell.Cover);
                    line[c] = qRgb(rgb.R, rgb.G, rgb.B);
                } else {
                    line[c] = cell.State == CellState::Excluded ? excluded : mask;
                }
            }
        }
        p.save();
        // Without smoothing each pixel is enlarged to a sharp cell; otherwise neighbouring colours
        // would run into each other. Save and restore keep the hint from reaching later drawing.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(f.Plot, image);
        p.restore();
    } else {
        const bool patterns = colouring.Classes && deviceCell >= PatternMinCell;
        for (int r = 0; r < g.Rows; ++r) {
            for (int c = 0; c < g.Cols; ++c) {
                const MapCell &cell = map.At(r, c);
                const QRectF rect = f.Cell(r, c);
                if (cell.State != CellState::Measured) {
                    p.fillRect(rect, MaskColor);
                    continue;
                }
                // The colour goes first and the pattern over it, as the pattern brush leaves the
                // gaps between its marks unpainted.
                p.fillRect(rect, ColorOf(colouring.Rgb(cell.Cover)));
                if (patterns)
                    if (const Qt::BrushStyle s = PatternOf(CoverClassOf(cell.Cover, colouring.Requirement));
                        s != Qt::NoBrush)
                        p.fillRect(rect, QBrush(PatternColor, s));
            }
        }
        if (deviceCell >= GridLineMinCell) {
            std::vector<QLineF> lines;
            // Only the lines between cells are drawn; PaintCoverMap adds the outer frame. The pen
            // width 0 is one device pixel at any scale.
            for (int r = 1; r < g.Rows; ++r)
                lines.emplace_back(f.Plot.left(), f.Cell(r, 0).top(), f.Plot.right(), f.Cell(r, 0).top());
            for (int c = 1; c < g.Cols; ++c)
                lines.emplace_back(f.Cell(0, c).left(), f.Plot.top(), f.Cell(0, c).left(), f.Plot.bottom());
            p.setPen(QPen(Qt::white, 0));
            p.drawLines(lines.data(), int(lines.size()));
        }
    }
    // A grid drawn as an image ends here. The test looks at the number of cells only, so a smooth
    // map of that many cells gets no crosses and no numbers either.
    if (asImage)
        return;
    // Excluded cells crossed out.
    std::vector<QLineF> crosses;
    for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Cols; ++c)
            if (map.At(r, c).State == CellState::Excluded) {
                // The cross keeps 20% of the cell free on every side, and its pen grows with the
                // cell, at 6% of the shorter side.
                const QRectF rect = f.Cell(r, c).adjusted(cellSize.width() * 0.2, cellSize.height() * 0.2,
                                                          -cellSize.width() * 0.2, -cellSize.height() * 0.2);
                crosses.emplace_back(rect.topLeft(), rect.bottomRight());
                crosses.emplace_back(rect.topRight(), rect.bottomLeft());
            }
    p.setPen(QPen(QColor(90, 90, 90), std::min(cellSize.width(), cellSize.height()) * 0.06));
    p.drawLines(crosses.data(), int(crosses.size()));

    // The covers where they fit.
    const QFontMetricsF fm(p.font(), p.device());
    // All cells have one size, so a single test decides for the whole map: either every measured
    // cell shows its cover or none does.
    if (cellSize.width() < fm.horizontalAdvance(QStringLiteral("188.8")) + 2 ||
        cellSize.height() < fm.height())
        return;
    for (int r = 0; r < g.Rows; ++r)
        for (int c = 0; c < g.Cols; ++c) {
            const MapCell &cell = map.At(r, c);
            if (cell.State != CellState::Measured)
                continue;
            const QColor fill = ColorOf(colouring.Rgb(cell.Cover));
            // White text on dark fills, black on light ones, so that the number stays readable on
            // every colour.
            p.setPen(fill.lightnessF() < 0.45 ? Qt::white : Qt::black);
            p.drawText(f.Cell(r, c), Qt::AlignCenter,
                       StatsNumberText(cell.Cover, 1, LangDecimalPoint(input.Lang)));
        }
}

// Draws the ticks, labels and title of one axis: along the bottom when x is true, otherwise down
// the left side.
void PaintAxis(QPainter &p, const MapFrame &f, const MapFigureInput &input, bool x)
{
    const QFontMetricsF fm(p.font(), p.device());
    const ElementGrid &g = input.Map.Grid;
    // The grid's spacings are in millimetres, the labels in metres.
    const double metres = (x ? double(g.Cols) * g.Dx : double(g.Rows) * g.Dy) / 1000;
    const double length = x ? f.Plot.width() : f.Plot.height();
    const double labelSpace = x ? fm.horizontalAdvance(QStringLiteral("000.00")) * 1.5 : fm.height() * 2;
    // One step per label that fits, then rounded: 4 m over 400 units with 50 per label gives 8
    // labels and 0.5 m before rounding. At least one label is assumed, so the division holds on a
    // very short axis.
    const double step = RoundBinWidth(metres / std::max(1.0, std::floor(length / labelSpace)));
    // Written as a negation so that a step that is not a number also ends here; a step of 0 would
    // make the loop below endless.
    if (!(step > 0) || length <= 0)
        return;
    const int decimals = DecimalsOf(step);
    p.setPen(QPen(Qt::black, 0));
    // Each tick is computed from its index, so rounding errors do not add up, and the small
    // tolerance keeps the tick at the far end, where i * step may come out a trace above the
    // length.
    for (int i = 0; double(i) * step <= metres * (1 + 1e-9); ++i) {
        const double v = double(i) * step;
        const QString text = StatsNumberText(v, decimals, LangDecimalPoint(input.Lang));
        if (x) {
            const double px = f.Plot.left() + v / metres * length;
            p.drawLine(QPointF(px, f.Plot.bottom()), QPointF(px, f.Plot.bottom() + 3));
            p.drawText(QRectF(px - labelSpace / 2, f.Plot.bottom() + 3, labelSpace, fm.height()),
                       Qt::AlignCenter, text);
        } else {
            // The y axis counts downwards from the top edge, in the order of the rows.
            const double py = f.Plot.top() + v / metres * length;
            p.drawLine(QPointF(f.Plot.left() - 3, py), QPointF(f.Plot.left(), py));
            // The 200 units are only room to the left; the text is aligned right and so ends one
            // gap before its tick.
            p.drawText(QRectF(f.Plot.left() - 3 - Gap - 200, py - fm.height() / 2, 200, fm.height()),
                       Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    if (x)
        p.drawText(QRectF(f.Plot.left(), f.Plot.bottom() + 3 + fm.height(), f.Plot.width(), fm.height()),
                   Qt::AlignCenter, MapPaintText::XAxis.Text(input.Lang));
    else
        p.drawText(QRectF(f.Plot.left() - 200, f.Plot.top() - fm.height() * 1.5 - 2, 200, fm.height()),
                   Qt::AlignRight | Qt::AlignBottom, MapPaintText::YAxis.Text(input.Lang));
}

// Works down from the top of its area, with y as the top of the next line: heading, then the bar
// on the continuous scale, then the entries.
void PaintLegend(QPainter &p, const QRectF &area, const MapFigureInput &input, const Colouring &colouring)
{
    const QFontMetricsF fm(p.font(), p.device());
    const double line = fm.height();
    double y = area.top();
    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), y, area.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               ChartText::CoverAxis.Text(input.Lang));
    y += line * 1.3;
    const double swatch = line;
    // The range is asked for again because Lo and Hi keep their defaults on a map without one, and
    // the bar would then show a scale from 0 to 1 that no cell has.
    if (!colouring.Classes && colouring.Hi >= colouring.Lo && CoverRange(input.Map)) {
        // The scale from the highest cover at the top to the lowest at the bottom.
        const double barHeight = std::min(area.bottom() - y - 3 * line, line * 8);
        if (barHeight > line) {
            const QRectF bar(area.left(), y + line / 2, swatch, barHeight);
            // The gradient runs from bottom to top, so position 0 is the lowest cover. Nine stops
            // taken from ContinuousColour make it follow the colours of the cells.
            QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
            for (int i = 0; i <= 8; ++i)
                gradient.setColorAt(i / 8.0, ColorOf(ContinuousColour(i / 8.0)));
            p.fillRect(bar, gradient);
            p.setPen(QPen(Qt::black, 0));
            p.drawRect(bar);
            const QRectF text(bar.right() + Gap, 0, area.width() - swatch - Gap, line);
            // Half a line up centres each label on its end of the bar.
            p.drawText(text.translated(0, bar.top() - line / 2), Qt::AlignLeft | Qt::AlignVCenter,
                       StatsNumberText(colouring.Hi, 1, LangDecimalPoint(input.Lang)));
            p.drawText(text.translated(0, bar.bottom() - line / 2), Qt::AlignLeft | Qt::AlignVCenter,
                       StatsNumberText(colouring.Lo, 1, LangDecimalPoint(input.Lang)));
            y = bar.bottom() + line;
        }
    }
    for (const LegendEntry &e : LegendOf(input, colouring)) {
        const QRectF box(area.left(), y + (line - swatch) / 2, swatch * 1.4, swatch);
        p.fillRect(box, e.Fill);
        if (e.Pattern != Qt::NoBrush)
            p.fillRect(box, QBrush(PatternColor, e.Pattern));
        p.setPen(QPen(QColor(90, 90, 90), 0));
        if (e.Cross) {
            const QRectF c = box.adjusted(box.width() * 0.25, box.height() * 0.2, -box.width() * 0.25,
                                          -box.height() * 0.2);
            p.drawLine(c.topLeft(), c.bottomRight());
            p.drawLine(c.topRight(), c.bottomLeft());
        }
        p.drawRect(box);
        p.setPen(Qt::black);
        p.drawText(QRectF(box.right() + Gap, y, area.right() - box.right() - Gap, line),
                   Qt::AlignLeft | Qt::AlignVCenter, e.Text);
        y += line * 1.3;
    }
}

} // namespace

// For a plot of 400 by 200 at (50, 30) with 2 rows and 4 columns, cell (1, 2) is 100 by 100 at
// (250, 130). Indexes are not checked, and Rows and Cols must not be 0.
QRectF MapFrame::Cell(int row, int col) const
{
    const double w = Plot.width() / Cols;
    const double h = Plot.height() / Rows;
    return QRectF(Plot.left() + w * col, Plot.top() + h * row, w, h);
}

std::optional<std::pair<int, int>> MapFrame::CellAt(const QPointF &point) const
{
    // An empty plot is refused, because the divisions below would be by zero.
    if (!Plot.contains(point) || Plot.isEmpty())
        return std::nullopt;
    // The reverse of Cell: in a plot 400 wide with 4 columns, a point 200 from the left gives
    // column 2. A point on the right or bottom edge still counts as inside and would give one
    // column or row too many, so it is held at the last.
    const int col = std::min(int((point.x() - Plot.left()) / Plot.width() * Cols), Cols - 1);
    const int row = std::min(int((point.y() - Plot.top()) / Plot.height() * Rows), Rows - 1);
    return std::pair{row, col};
}

MapFrame MapFrameOf(const MapFigureInput &input, const QRectF &area, const QFont &font)
{
    return LayoutOf(input, area, QFontMetricsF(font)).Frame;
}

// LayoutOf reserves one line for each string returned here, and the first string also becomes the
// title of the SVG, so the list must never be empty.
QStringList MapCaption(const MapFigureInput &input)
{
    QStringList lines{MapPaintText::Title.Text(input.Lang).arg(input.Element)};
    if (input.Map.Extra > 0)
        lines << MapText::ExtraReadings.Text(input.Lang).arg(input.Map.Extra);
    return lines;
}

void PaintCoverMap(QPainter &p, const QRectF &area, const MapFigureInput &input)
{
    p.save();
    // Measured with the painter's font on its own device, so that the layout fits the text as it
    // will be drawn there.
    const QFontMetricsF fm(p.font(), p.device());
    const Layout l = LayoutOf(input, area, fm);
    const Colouring colouring(input);
    double y = l.CaptionTop;
    p.setPen(Qt::black);
    for (const QString &text : MapCaption(input)) {
        p.drawText(QRectF(area.left() + Margin, y, area.width() - 2 * Margin, fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        y += fm.height();
    }
    // Without a plot the caption and the legend are still painted; PaintCells and PaintAxis are
    // not called.
    if (!l.Frame.Plot.isEmpty()) {
        PaintCells(p, l.Frame, input, colouring);
        p.setPen(QPen(Qt::black, 0));
        // The frame is drawn after the cells, so they cannot cover it, and without a brush, so it
        // does not cover them.
        p.setBrush(Qt::NoBrush);
        p.drawRect(l.Frame.Plot);
        PaintAxis(p, l.Frame, input, true);
        PaintAxis(p, l.Frame, input, false);
    }
    PaintLegend(p, l.Legend, input, colouring);
    p.restore();
}

QSize CoverMapImageSize(const CoverMap &map)
{
    const ElementGrid &g = map.Grid;
    const double w = double(g.Cols) * g.Dx;
    const double h = double(g.Rows) * g.Dy;
    // A grid CheckGrid refuses gets a square.
    if (CheckGrid(g))
        return QSize(700 + 330, 700 + 110);
    // The longer side becomes 700 pixels, and 330 by 110 are added for what stands around the
    // grid. A grid of 6000 by 2000 mm gives 700 by 234; the height is raised to 240, and the image
    // is 1030 by 350. The inner minimum stops a rounding error above 700 from becoming 701.
    const double scale = 700 / std::max(w, h);
    return QSize(int(std::ceil(std::min(w * scale, 700.0))) + 330,
                 std::max(int(std::ceil(std::min(h * scale, 700.0))), 240) + 110);
}

QImage RenderCoverMap(const MapFigureInput &input, const QSize &size)
{
    // The input is captured by reference, which holds because RenderPicture calls the function
    // before it returns; the two savers below rely on the same.
    return RenderPicture([&input](QPainter &p, const QRectF &r) { PaintCoverMap(p, r, input); }, size);
}

bool SaveCoverMapPng(const MapFigureInput &input, const QSize &size, const QString &path, QString *reason)
{
    return SavePicturePng([&input](QPainter &p, const QRectF &r) { PaintCoverMap(p, r, input); }, size, path,
                          reason);
}

bool SaveCoverMapSvg(const MapFigureInput &input, const QSize &size, const QString &path, QString *reason)
{
    return SavePictureSvg([&input](QPainter &p, const QRectF &r) { PaintCoverMap(p, r, input); }, size,
                          MapCaption(input).constFirst(), path, reason);
}
