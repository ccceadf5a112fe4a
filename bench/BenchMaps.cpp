// The cover map of a 100 × 100 grid drawn into a 1000 × 1000 image by class against a requirement
// (target: 50 ms) and in the smooth view (target: 200 ms); a few cells not measured and excluded.
// The largest grid, 1000 × 1000, written as SVG at its image size (target: 1 s, the file under
// 20 MB, reported as the counter "bytes").

#include "BenchWindow.h"
#include "maps/MapPaint.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace
{
MapFigureInput Input(bool smooth, int side = 100)
{
    std::mt19937 random(11);
    std::normal_distribution<double> cover(35, 6);
    std::vector<MapReading> readings;
    for (int k = 0; k < side * side - 37; ++k)
        readings.push_back({std::round(cover(random) * 10) / 10, k % 97 == 0, std::size_t(k)});
    MapFigureInput in;
    in.Map = FillCoverMap({side, side, 500, 500, GridOrigin::TopLeft, GridPath::Serpentine, GridAlong::X},
                          readings);
    in.Requirement = ElementRequirement{25, 35, 5, 10, FitKind::Normal};
    in.Element = QStringLiteral("Slab");
    in.Smooth = smooth;
    return in;
}

void BM_CoverMap100x100(benchmark::State &state)
{
    benchwindow::App();
    const MapFigureInput input = Input(state.range(0) != 0);
    for (auto _ : state) {
        const QImage image = RenderCoverMap(input, QSize(1000, 1000));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_CoverMap1000x1000Svg(benchmark::State &state)
{
    benchwindow::App();
    const MapFigureInput input = Input(false, 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("map.svg"));
    for (auto _ : state) {
        if (!SaveCoverMapSvg(input, CoverMapImageSize(input.Map), path)) {
            state.SkipWithError("the SVG could not be written");
            break;
        }
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}
} // namespace

BENCHMARK(BM_CoverMap1000x1000Svg)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK(BM_CoverMap100x100)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("smooth")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
