// The cover map painted: cells coloured by class with the patterns that tell the classes apart in
// print, the continuous scale without a requirement, cells not measured masked, the smooth view,
// the covers printed where they fit and the proportions of the grid kept.

#include "maps/MapPaint.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

const QSize Size(900, 600);

MapFigureInput Input(const ElementGrid &grid, std::vector<double> covers,
                     const ElementRequirement &requirement, std::initializer_list<int> excluded = {})
{
    std::vector<MapReading> readings;
    for (std::size_t k = 0; k < covers.size(); ++k)
        readings.push_back(
            {covers[k], std::find(excluded.begin(), excluded.end(), int(k)) != excluded.end(), k});
    MapFigureInput in;
    in.Map = FillCoverMap(grid, readings);
    in.Requirement = requirement;
    in.Element = QStringLiteral("Wall W1");
    return in;
}

struct Rendered {
    QImage Image;
    MapFrame Frame;
    // The share of a cell's pixels of exactly this colour.
    double Share(int row, int col, const QColor &color) const
    {
        const QRect r = Frame.Cell(row, col).toAlignedRect().adjusted(2, 2, -2, -2);
        int same = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                same += Image.pixelColor(x, y).rgb() == color.rgb();
        return double(same) / double(r.width() * r.height());
    }
    QColor Centre(int row, int col) const
    {
        return Image.pixelColor(Frame.Cell(row, col).center().toPoint());
    }
};

Rendered Render(const MapFigureInput &input)
{
    Rendered r{RenderCoverMap(input, Size), {}};
    QImage probe(1, 1, QImage::Format_RGB32);
    QPainter p(&probe);
    r.Frame = MapFrameOf(input, QRectF(QPointF(0, 0), QSizeF(Size)), p.font());
    return r;
}

QColor ColorOf(const MapRgb &c)
{
    return QColor(c.R, c.G, c.B);
}

const ElementRequirement Band{25, 35, 5, 10, FitKind::Normal};

TEST(MapPaint, CellsTakeTheColourAndPatternOfTheirClass)
{
    // Row by row: below c_min, below the band, in the band, above it; excluded; not measured.
    const Rendered r = Render(Input({2, 3, 500, 500}, {20, 27, 35, 50, 33}, Band, {4}));
    ASSERT_GT(r.Frame.Cell(0, 0).width(), 40);
    EXPECT_NEAR(r.Frame.Plot.width() / r.Frame.Plot.height(), 1.5, 0.01);
    // The band's class plain, the others patterned: mostly their colour, not only.
    EXPECT_GT(r.Share(0, 2, ColorOf(CoverClassColour(CoverClass::InBand))), 0.8);
    for (const auto &[row, col, c] :
         {std::tuple{0, 0, CoverClass::BelowMin}, std::tuple{0, 1, CoverClass::BelowBand},
          std::tuple{1, 0, CoverClass::AboveBand}}) {
        SCOPED_TRACE(int(c));
        const double share = r.Share(row, col, ColorOf(CoverClassColour(c)));
        EXPECT_GT(share, 0.3);
        EXPECT_LT(share, 0.97);
    }
    // Excluded and not measured: masked, the excluded one crossed out.
    const QColor mask(228, 228, 228);
    EXPECT_GT(r.Share(1, 2, mask), 0.9);
    EXPECT_GT(r.Share(1, 1, mask), 0.6);
    EXPECT_LT(r.Share(1, 1, mask), 0.97);
}

TEST(MapPaint, WithoutARequirementTheContinuousScaleSpansTheCovers)
{
    const Rendered r = Render(Input({1, 3, 500, 500}, {20, 30, 40}, ElementRequirement{}));
    EXPECT_GT(r.Share(0, 0, ColorOf(ContinuousColour(0))), 0.6);
    EXPECT_GT(r.Share(0, 2, ColorOf(ContinuousColour(1))), 0.6);
    EXPECT_GT(r.Share(0, 1, ColorOf(ContinuousColour(0.5))), 0.6);
}

TEST(MapPaint, SmoothViewBlendsMeasuredCellsAndMasksTheOthers)
{
    MapFigureInput in = Input({2, 2, 500, 500}, {20, 40, 30}, ElementRequirement{});
    in.Smooth = true;
    const Rendered r = Render(in);
    const QColor mask(228, 228, 228);
    EXPECT_GT(r.Share(1, 1, mask), 0.95);
    // Halfway between the centres of 20 and 40 lies the middle of the scale.
    const QRectF a = r.Frame.Cell(0, 0);
    const QColor mid = r.Image.pixelColor(QPointF(a.right(), a.center().y()).toPoint());
    const QColor want = ColorOf(ContinuousColour(0.5));
    EXPECT_NEAR(mid.red(), want.red(), 12);
    EXPECT_NEAR(mid.green(), want.green(), 12);
    EXPECT_NEAR(mid.blue(), want.blue(), 12);
    // Towards the map's corner, off the printed cover, the cell's own cover.
    EXPECT_EQ(r.Image.pixelColor((a.topLeft() + QPointF(3, 3)).toPoint()), ColorOf(ContinuousColour(0)));
}

TEST(MapPaint, SvgIsVectorWithCoversInCellsLargeEnough)
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("small.svg"));
    MapFigureInput in = Input({2, 3, 500, 500}, {20.25, 27, 35, 50}, Band);
    in.Lang = LangRus; // its numbers with the language's comma
    ASSERT_TRUE(SaveCoverMapSvg(in, Size, small));
    QFile f(small);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();
    EXPECT_TRUE(svg.contains(">20,3<")) << "the cover with the language's decimal point";
    EXPECT_TRUE(svg.contains(">50,0<"));
    EXPECT_FALSE(svg.contains("<image")) << "cells are vector shapes";

    // The legend prints the band's ends as entered: 43.7 − 4.4 is 39.3 (in binary 39.300000000000004).
    const QString legend = dir.filePath(QStringLiteral("legend.svg"));
    ASSERT_TRUE(SaveCoverMapSvg(
        Input({2, 3, 500, 500}, {30, 39.3, 48.1, 50}, {30, 43.7, 4.4, 4.4, FitKind::Normal}), Size, legend));
    QFile l(legend);
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    const QByteArray legendSvg = l.readAll();
    EXPECT_TRUE(legendSvg.contains("30 … &lt; 39.3)")) << legendSvg.toStdString();
    EXPECT_TRUE(legendSvg.contains("(39.3 … 48.1)"));
    EXPECT_FALSE(legendSvg.contains("39.30000"));
    EXPECT_TRUE(legendSvg.contains("below c_min"));

    // 60 × 60 cells are too small for their covers.
    const QString large = dir.filePath(QStringLiteral("large.svg"));
    MapFigureInput many = Input({60, 60, 500, 500}, std::vector<double>(3600, 33.3), Band);
    ASSERT_TRUE(SaveCoverMapSvg(many, Size, large));
    QFile g(large);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    EXPECT_FALSE(g.readAll().contains(">33.3<"));
}

TEST(MapPaint, TheLargestGridIsOneImageInTheSvgWithItsCellsColoured)
{
    // 1000 × 1000 cells: below c_min at the top left, excluded next to it, the rest in the band
    // but for the last row, not measured.
    std::vector<double> covers(1000 * 999, 30);
    covers[0] = 20;
    const MapFigureInput in = Input({1000, 1000, 500, 500}, covers, Band, {1});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("largest.svg"));
    const QSize size = CoverMapImageSize(in.Map);
    ASSERT_TRUE(SaveCoverMapSvg(in, size, path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();
    EXPECT_LT(svg.size(), 20 << 20);
    EXPECT_EQ(svg.count("<image"), 1);
    EXPECT_FALSE(svg.contains(">30.0<")) << "no covers in cells that small";

    // Drawn large enough to see every cell: each has its own colour, pixel for pixel.
    const Rendered r = [&] {
        const QSize big(3400, 3200);
        Rendered out{RenderCoverMap(in, big), {}};
        QImage probe(1, 1, QImage::Format_RGB32);
        QPainter p(&probe);
        out.Frame = MapFrameOf(in, QRectF(QPointF(0, 0), QSizeF(big)), p.font());
        return out;
    }();
    ASSERT_GE(r.Frame.Cell(0, 0).width(), 2.5);
    EXPECT_EQ(r.Centre(0, 0), ColorOf(CoverClassColour(CoverClass::BelowMin)));
    EXPECT_EQ(r.Centre(0, 1), QColor(160, 160, 160));
    EXPECT_EQ(r.Centre(0, 2), ColorOf(CoverClassColour(CoverClass::InBand)));
    EXPECT_EQ(r.Centre(500, 500), ColorOf(CoverClassColour(CoverClass::InBand)));
    EXPECT_EQ(r.Centre(999, 0), QColor(228, 228, 228));
    EXPECT_EQ(r.Centre(999, 999), QColor(228, 228, 228));
}

TEST(MapPaint, AGridOfNoFiniteSizeIsNotPaintedAndSaysNothing)
{
    // Spacings CheckGrid refuses, should one reach the painter: an endless scale would follow.
    static int warnings = 0;
    warnings = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) { ++warnings; });
    for (const double spacing : {1e-320, 0.0, std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(spacing);
        const MapFigureInput in = Input({2, 3, spacing, 500}, {30, 31, 32}, Band);
        const QSize size = CoverMapImageSize(in.Map);
        EXPECT_GT(size.width(), 300);
        EXPECT_LT(size.width(), 2000);
        EXPECT_LT(size.height(), 2000);
        const Rendered r = Render(in);
        EXPECT_TRUE(r.Frame.Plot.isEmpty());
        EXPECT_TRUE(std::isfinite(r.Frame.Plot.width()) && std::isfinite(r.Frame.Plot.height()));
        QTemporaryDir dir;
        EXPECT_TRUE(SaveCoverMapSvg(in, size, dir.filePath(QStringLiteral("map.svg"))));
    }
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, 0);
}

TEST(MapPaint, CaptionTellsReadingsLeftOutAndCellsAreFoundUnderThePointer)
{
    const MapFigureInput in = Input({2, 2, 1000, 500}, {30, 31, 32, 33, 34, 35}, Band);
    EXPECT_EQ(MapCaption(in),
              (QStringList{QStringLiteral("Cover map: Wall W1"),
                           QStringLiteral("more readings than cells: 2 left out of the map")}));
    const Rendered r = Render(in);
    // Cells twice as wide as high, as the spacing.
    EXPECT_NEAR(r.Frame.Cell(0, 0).width() / r.Frame.Cell(0, 0).height(), 2.0, 0.01);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 2; ++col)
            EXPECT_EQ(r.Frame.CellAt(r.Frame.Cell(row, col).center()), (std::pair{row, col}));
    EXPECT_FALSE(r.Frame.CellAt(r.Frame.Plot.bottomRight() + QPointF(1, 1)));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
