#pragma once

#include "stats/Acceptance.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

// The charts of cover readings, drawn with QPainter: on the screen, into an image (PNG, clipboard)
// and into SVG alike.

enum class ChartKind : int { Histogram = 0, Cumulative = 1, AlongScan = 2 };

namespace ChartText
{
inline constexpr TextPair Histogram{"Гистограмма защитного слоя", "Histogram of cover"};
inline constexpr TextPair Cumulative{"Накопленное распределение", "Cumulative distribution"};
inline constexpr TextPair AlongScan{"Защитный слой вдоль скана", "Cover along the scan"};
inline constexpr TextPair CoverAxis{"H, мм", "H, mm"};
// The axis of readings pooled from tables H and D.
inline constexpr TextPair PooledCoverAxis{"защитный слой, мм", "cover, mm"};
inline constexpr TextPair CountAxis{"Количество", "Count"};
inline constexpr TextPair ShareAxis{"Доля, %", "Share, %"};
inline constexpr TextPair PointAxis{"Точка", "Point"};
inline constexpr TextPair Quantile05{"5 %-квантиль", "5 % quantile"};
inline constexpr TextPair NoData{"Нет данных", "No data"};
} // namespace ChartText

// Colours of the marks, also what the tests look for.
inline const QColor ChartCMinColor{200, 30, 30};
inline const QColor ChartCNomColor{30, 140, 60};
inline const QColor ChartQuantileColor{230, 120, 0};
inline const QColor ChartDataColor{70, 110, 170};

struct ChartInput {
    ChartKind Kind = ChartKind::Histogram;
    std::vector<double> Readings; // for AlongScan: the points in their order
    AcceptanceSettings Settings;
    std::uint8_t Lang = LangEng;               // its numbers too: the language's decimal point
    TextPair CoverAxis = ChartText::CoverAxis; // the name of the cover's axis
};

// Where the data land in a chart drawn into an area.
struct ChartFrame {
    QRectF Plot;
    double XMin = 0, XMax = 1, YMin = 0, YMax = 1;
    double X(double x) const { return Plot.left() + (x - XMin) / (XMax - XMin) * Plot.width(); }
    double Y(double y) const { return Plot.bottom() - (y - YMin) / (YMax - YMin) * Plot.height(); }
};
ChartFrame ChartFrameOf(const ChartInput &input, const QRectF &area);

// Where the axes of a chart have their ticks and grid lines: at round steps, about one per 70
// pixels across and 40 up; the count axis of a histogram at whole numbers only.
struct ChartTicks {
    double XStep = 1, YStep = 1;
    std::vector<double> X, Y;
};
ChartTicks ChartTicksOf(const ChartInput &input, const ChartFrame &frame);

// The title of a chart in the input's language.
QString ChartTitle(ChartKind kind, std::uint8_t lang);
void PaintChart(QPainter &painter, const QRectF &area, const ChartInput &input);
QImage RenderChart(const ChartInput &input, const QSize &size);
// False when the file could not be written whole; an earlier file of that name is then left as it was.
bool SaveChartPng(const ChartInput &input, const QSize &size, const QString &path, QString *reason = nullptr);
bool SaveChartSvg(const ChartInput &input, const QSize &size, const QString &path, QString *reason = nullptr);
