/*
 * Draws a chart of cover readings with QPainter, as a histogram, a cumulative curve or the
 * readings in their order. ChartFrameOf picks the plot rectangle and the value range of both axes,
 * ChartTicksOf takes the tick positions from that frame, and PaintChart calls the two in this
 * order before drawing anything that depends on them. It paints in layers: title, grid and labels,
 * data, marks, and the plot's border last. The image, PNG and SVG functions all hand PaintChart to
 * the picture helpers, so a change to it shows in every output.
 */
#include "CoverCharts.h"

#include "Picture.h"
#include "stats/StatsSample.h"
#include "stats/StatsTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace
{

constexpr double Margin = 8;

// Round steps for about `wanted` ticks over the span.
double TickStep(double span, int wanted)
{
    // At least one tick is assumed, because a plot narrower than one tick's spacing gives wanted =
    // 0 and would divide by zero.
    return RoundBinWidth(span / std::max(wanted, 1));
}

// Whole steps for about `wanted` ticks over a span of counts: 1, 2 or 5 times a power of ten, at
// least 1.
double CountTickStep(double span, int wanted)
{
    const double raw = span / std::max(wanted, 1);
    // Written as a negation so that NaN also ends here. Counts are whole, so no step goes below 1.
    if (!(raw > 1) || !std::isfinite(raw))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // f lies from 1 up to 10 and is rounded down to 1, 2 or 5, so there can be more ticks than
    // wanted. A span of 137.5 with 5 wanted gives raw 27.5, power 10, f 2.75 and a step of 20,
    // hence seven ticks from 0 to 120.
    const double f = raw / power;
    return (f >= 5 ? 5 : f >= 2 ? 2 : 1) * power;
}

// The multiples of the step from lo to hi, each computed from its index so that no error adds up.
std::vector<double> Multiples(double lo, double hi, double step)
{
    // The tolerance of 1e-9 keeps a multiple that lies on either end but misses it by a rounding
    // error. From 12.3 to 31 with step 5, k starts at 3 and the result is 15, 20, 25, 30.
    std::vector<double> v;
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi + 1e-9; ++k)
        v.push_back(k * step);
    return v;
}

// Starts inverted, so the first finite value sets both ends. Infinite and NaN values are skipped,
// as are unset optionals, and a range that got nothing stays Empty. A single value is not empty,
// though its width is zero.
struct Range {
    double Lo = INFINITY, Hi = -INFINITY;
    void Add(double v)
    {
        if (std::isfinite(v)) {
            Lo = std::min(Lo, v);
            Hi = std::max(Hi, v);
        }
    }
    void Add(const std::optional<double> &v)
    {
        if (v)
            Add(*v);
    }
    bool Empty() const { return !(Hi >= Lo); }
};

// Cover range of the chart: the readings (bins) and the lines of c_min and c_nom, a little wider.
Range CoverRange(const ChartInput &in, const Histogram *h)
{
    Range r;
    // The outer edges of the bins count here, not the readings, so that the first and last bars
    // fit whole.
    if (h && !h->Counts.empty()) {
        r.Add(h->Start);
        r.Add(h->Start + h->Width * double(h->Counts.size()));
    } else {
        for (const double x : in.Readings)
            r.Add(x);
    }
    r.Add(in.Settings.CMin);
    r.Add(in.Settings.CNom);
    if (r.Empty())
        return {0, 1};
    // The pad of at least 0.5 keeps the range from having zero width: readings all equal to 30,
    // with no limits set, give 29.5 to 30.5. From 20 to 60 the pad is 2.
    const double pad = std::max((r.Hi - r.Lo) * 0.05, 0.5);
    return {r.Lo - pad, r.Hi + pad};
}

double AxisText(const QFontMetricsF &fm)
{
    return fm.height() + 4;
}

QString Num(double v, double step, const QString &dp)
{
    // Decimals follow the step, not the value, so the labels of one axis all have the same number:
    // step 20 gives none, 0.5 one, 0.25 two.
    const auto whole = [](double x) { return std::abs(x - std::round(x)) < 1e-9; };
    const int decimals = whole(step) ? 0 : whole(step * 10) ? 1 : 2;
    return StatsNumberText(v, decimals, dp);
}

} // namespace

QString ChartTitle(ChartKind kind, std::uint8_t lang)
{
    switch (kind) {
    case ChartKind::Histogram:
        return ChartText::Histogram.Text(lang);
    case ChartKind::Cumulative:
        return ChartText::Cumulative.Text(lang);
    case ChartKind::AlongScan:
        return ChartText::AlongScan.Text(lang);
    }
    return {};
}

ChartFrame ChartFrameOf(const ChartInput &in, const QRectF &area)
{
    // Room for the title above, the tick labels and axis name below and at the left.
    const QFont font;
    const QFontMetricsF fm(font);
    const double line = AxisText(fm);
    ChartFrame f;
    // Only the top left corner is set here; setRight and setBottom then move the other edges and
    // leave it in place. The left side holds the turned axis name and five digits, the bottom a
    // line of tick labels and a line for the axis name. A small area can make the size negative,
    // which PaintChart checks for.
    f.Plot = QRectF(area.left() + Margin + line + fm.horizontalAdvance(QStringLiteral("00000")),
                    area.top() + Margin + line, 0, 0);
    f.Plot.setRight(area.right() - Margin - fm.horizontalAdvance(QStringLiteral("00")));
    f.Plot.setBottom(area.bottom() - Margin - 2 * line);
    switch (in.Kind) {
    case ChartKind::Histogram: {
        const Histogram h = MakeHistogram(in.Readings);
        const Range r = CoverRange(in, &h);
        f.XMin = r.Lo;
        f.XMax = r.Hi;
        f.YMin = 0;
        // A tenth of headroom above the tallest bar: 20 readings in it give an axis up to 22. The
        // minimum of 1 keeps the axis from collapsing without readings.
        f.YMax = std::max<double>(1, double(h.Largest) * 1.1);
        break;
    }
    case ChartKind::Cumulative: {
        const Range r = CoverRange(in, nullptr);
        f.XMin = r.Lo;
        f.XMax = r.Hi;
        f.YMin = 0;
        f.YMax = 100;
        break;
    }
    case ChartKind::AlongScan: {
        Range r;
        for (const double x : in.Readings)
            r.Add(x);
        r.Add(in.Settings.CMin);
        if (r.Empty())
            r = {0, 1};
        const double pad = std::max((r.Hi - r.Lo) * 0.1, 1.0);
        // Readings are numbered from 1 and get half a place on either side, so four of them span
        // 0.5 to 4.5.
        f.XMin = 0.5;
        f.XMax = std::max<double>(1, double(in.Readings.size())) + 0.5;
        f.YMin = std::max(0.0, r.Lo - pad);
        f.YMax = r.Hi + pad;
        break;
    }
    }
    return f;
}

ChartTicks ChartTicksOf(const ChartInput &in, const ChartFrame &f)
{
    ChartTicks t;
    // About one tick per 70 units of width, or per 50 for point numbers, where a step below 1
    // would mark places between readings.
    t.XStep = in.Kind != ChartKind::AlongScan
                  ? TickStep(f.XMax - f.XMin, int(f.Plot.width() / 70))
                  : std::max(1.0, TickStep(f.XMax - f.XMin, int(f.Plot.width() / 50)));
    const int wantedY = int(f.Plot.height() / 40);
    t.YStep = in.Kind == ChartKind::Histogram ? CountTickStep(f.YMax - f.YMin, wantedY)
                                              : TickStep(f.YMax - f.YMin, wantedY);
    t.X = Multiples(f.XMin, f.XMax, t.XStep);
    t.Y = Multiples(f.YMin, f.YMax, t.YStep);
    return t;
}

void PaintChart(QPainter &p, const QRectF &area, const ChartInput &in)
{
    p.save();
    p.fillRect(area, Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetricsF fm(p.font());
    const ChartFrame f = ChartFrameOf(in, area);
    const double line = AxisText(fm);

    p.setPen(Qt::black);
    p.drawText(QRectF(area.left(), area.top() + Margin / 2, area.width(), line), Qt::AlignCenter,
               ChartTitle(in.Kind, in.Lang));
    // Checked before the ticks are worked out, so the code below can rely on a plot of some size
    // and at least one reading. This exit needs its own restore to match the save above.
    if (in.Readings.empty() || f.Plot.width() < 10 || f.Plot.height() < 10) {
        p.drawText(area, Qt::AlignCenter, ChartText::NoData.Text(in.Lang));
        p.restore();
        return;
    }

    // Grid, ticks and their labels.
    const bool coverOnX = in.Kind != ChartKind::AlongScan;
    const ChartTicks ticks = ChartTicksOf(in, f);
    QPen gridPen(QColor(225, 225, 225));
    for (const double x : ticks.X) {
        p.setPen(gridPen);
        p.drawLine(QPointF(f.X(x), f.Plot.top()), QPointF(f.X(x), f.Plot.bottom()));
        p.setPen(Qt::black);
        const QString t = Num(x, ticks.XStep, LangDecimalPoint(in.Lang));
        p.drawText(QRectF(f.X(x) - 40, f.Plot.bottom() + 2, 80, line), Qt::AlignHCenter | Qt::AlignTop, t);
    }
    for (const double y : ticks.Y) {
        p.setPen(gridPen);
        p.drawLine(QPointF(f.Plot.left(), f.Y(y)), QPointF(f.Plot.right(), f.Y(y)));
        p.setPen(Qt::black);
        p.drawText(QRectF(area.left(), f.Y(y) - line / 2, f.Plot.left() - area.left() - 4, line),
                   Qt::AlignRight | Qt::AlignVCenter, Num(y, ticks.YStep, LangDecimalPoint(in.Lang)));
    }
    const QString xName = coverOnX ? in.CoverAxis.Text(in.Lang) : ChartText::PointAxis.Text(in.Lang);
    const QString yName = in.Kind == ChartKind::Histogram    ? ChartText::CountAxis.Text(in.Lang)
                          : in.Kind == ChartKind::Cumulative ? ChartText::ShareAxis.Text(in.Lang)
                                                             : in.CoverAxis.Text(in.Lang);
    p.drawText(QRectF(f.Plot.left(), f.Plot.bottom() + line, f.Plot.width(), line), Qt::AlignCenter, xName);
    p.save();
    // With the origin at the middle of the left side and a quarter turn back, the name reads
    // upwards, and the width of its rectangle runs along the plot's height.
    p.translate(area.left() + Margin, f.Plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-f.Plot.height() / 2, -line / 2, f.Plot.height(), line), Qt::AlignCenter, yName);
    p.restore();

    // The data.
    p.setClipRect(f.Plot.adjusted(0, -1, 1, 1));
    if (in.Kind == ChartKind::Histogram) {
        // Binned again from the same readings as in ChartFrameOf; both must use the same bins, or
        // the bars would not match the axes.
        const Histogram h = MakeHistogram(in.Readings);
        p.setPen(QPen(ChartDataColor.darker(130), 1));
        p.setBrush(ChartDataColor.lighter(150));
        for (std::size_t i = 0; i < h.Counts.size(); ++i) {
            // An empty bin would still leave its outline as a line on the axis.
            if (h.Counts[i] == 0)
                continue;
            const double x0 = h.Start + h.Width * double(i);
            p.drawRect(
                QRectF(QPointF(f.X(x0), f.Y(double(h.Counts[i]))), QPointF(f.X(x0 + h.Width), f.Y(0))));
        }
    } else if (in.Kind == ChartKind::Cumulative) {
        // Sorted in a copy, since the input is const and its order is that of the scan.
        std::vector<double> v = in.Readings;
        std::sort(v.begin(), v.end());
        QPainterPath path(QPointF(f.Plot.left(), f.Y(0)));
        const double n = double(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            // Equal readings make one step.
            if (i + 1 < v.size() && v[i + 1] == v[i])
                continue;
            // Across at the old height, then up to the share of readings not above this one. For
            // 20, 25, 25, 30 the curve rises to 25 % at 20, straight to 75 % at 25, and to 100 %
            // at 30.
            path.lineTo(f.X(v[i]), path.currentPosition().y());
            path.lineTo(f.X(v[i]), f.Y(100.0 * double(i + 1) / n));
        }
        path.lineTo(f.Plot.right(), f.Y(100));
        p.setPen(QPen(ChartDataColor, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else {
        QPolygonF points;
        for (std::size_t i = 0; i < in.Readings.size(); ++i)
            points << QPointF(f.X(double(i + 1)), f.Y(in.Readings[i]));
        p.setPen(QPen(ChartDataColor, 2));
        p.drawPolyline(points);
        p.setBrush(ChartDataColor);
        for (const QPointF &pt : points)
            p.drawEllipse(pt, 3, 3);
    }

    // The marks: c_min (solid), c_nom (dashed) and the 5 % quantile of the fit (dotted).
    // A label that would run into one drawn before goes a line lower.
    std::vector<QRectF> labels;
    // Draws one upright mark over the plot's full height, with its label to the right of the line
    // at the top. The label moves down a line at a time until it meets none in labels, so the
    // order of the calls decides which one keeps the top place.
    auto vertical = [&](double x, const QColor &c, Qt::PenStyle style, const QString &label) {
        p.setPen(QPen(c, 2, style));
        p.drawLine(QPointF(f.X(x), f.Plot.top()), QPointF(f.X(x), f.Plot.bottom()));
        if (label.isEmpty())
            return;
        QRectF box(f.X(x) + 3, f.Plot.top(), fm.horizontalAdvance(label) + 3, fm.height());
        while (std::any_of(labels.begin(), labels.end(), [&](const QRectF &r) { return r.intersects(box); }))
            box.translate(0, fm.height());
        labels.push_back(box);
        p.drawText(QPointF(box.left(), box.top() + fm.ascent()), label);
    };
    const AcceptanceSettings &s = in.Settings;
    if (coverOnX) {
        if (in.Kind == ChartKind::Cumulative) {
            const SampleStats st = ComputeSampleStats(in.Readings);
            // The quantile comes from the fit chosen in the settings, not from the stepped curve,
            // so the dotted lines may cross away from it. One that is not finite is left out.
            const double q = s.Fit == FitKind::LogNormal ? st.Q05LogNormal : st.Q05Normal;
            if (std::isfinite(q)) {
                // No label here: the text with the value goes beside the crossing at 5 % instead,
                // and so takes no place in labels.
                vertical(q, ChartQuantileColor, Qt::DotLine, QString());
                p.setPen(QPen(ChartQuantileColor, 1, Qt::DotLine));
                p.drawLine(QPointF(f.Plot.left(), f.Y(5)), QPointF(f.Plot.right(), f.Y(5)));
                p.drawText(QPointF(f.X(q) + 3, f.Y(5) - 3), ChartText::Quantile05.Text(in.Lang) +
                                                                QLatin1Char(' ') +
                                                                Num(q, 0.01, LangDecimalPoint(in.Lang)));
            }
        }
        if (s.CNom)
            vertical(*s.CNom, ChartCNomColor, Qt::DashLine, QStringLiteral("c_nom"));
        if (s.CMin)
            vertical(*s.CMin, ChartCMinColor, Qt::SolidLine, QStringLiteral("c_min"));
    } else if (s.CMin) {
        p.setPen(QPen(ChartCMinColor, 2));
        p.drawLine(QPointF(f.Plot.left(), f.Y(*s.CMin)), QPointF(f.Plot.right(), f.Y(*s.CMin)));
        p.drawText(QPointF(f.Plot.left() + 3, f.Y(*s.CMin) - 3), QStringLiteral("c_min"));
    }
    // The clip goes first so that the border is drawn whole, and the brush is cleared because the
    // one left from the bars or points would fill the plot and hide the chart.
    p.setClipping(false);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(f.Plot);
    p.restore();
}

QImage RenderChart(const ChartInput &input, const QSize &size)
{
    // The lambda holds input by reference, so it must not be kept beyond this call.
    return RenderPicture([&input](QPainter &p, const QRectF &r) { PaintChart(p, r, input); }, size);
}

bool SaveChartPng(const ChartInput &input, const QSize &size, const QString &path, QString *reason)
{
    return SavePicturePng([&input](QPainter &p, const QRectF &r) { PaintChart(p, r, input); }, size, path,
                          reason);
}

bool SaveChartSvg(const ChartInput &input, const QSize &size, const QString &path, QString *reason)
{
    return SavePictureSvg([&input](QPainter &p, const QRectF &r) { PaintChart(p, r, input); }, size,
                          ChartTitle(input.Kind, input.Lang), path, reason);
}
