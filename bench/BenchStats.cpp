#include "BenchWindow.h"

#include "stats/Acceptance.h"
#include "stats/CoverCharts.h"
#include "stats/CoverStats.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <random>

namespace
{

// 100,000 H records with covers spread around 30 mm, in no order.
std::vector<ArchiveRecord> CoverRecords(std::size_t n)
{
    std::mt19937 gen(7);
    std::normal_distribution<float> cover(30.0f, 4.0f);
    std::vector<ArchiveRecord> v(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i].SetNumber(std::uint32_t(i + 1));
        v[i].SetCover(cover(gen));
        v[i].Seal();
    }
    return v;
}

// Target: at most 20 ms for the statistics and the evaluation of 100,000 readings, from the rows'
// records on (what the statistics pane does after every change).
void BM_StatsOf100000Readings(benchmark::State &state)
{
    const std::vector<ArchiveRecord> records = CoverRecords(100000);
    const AcceptanceSettings settings{25.0, 30.0, 5.0, FitKind::Normal};
    for (auto _ : state) {
        const std::vector<double> readings = CoverReadings(records);
        const SampleStats stats = ComputeSampleStats(readings);
        const AcceptanceResult r = EvaluateAcceptance(readings, stats, settings);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_StatsOf100000Readings)->Unit(benchmark::kMillisecond);

// Target: at most 50 ms for the histogram of 100,000 readings drawn as the pane and the saved
// image draw it (binning, axes, bars and the c_min and c_nom lines).
void BM_HistogramOf100000Readings(benchmark::State &state)
{
    benchwindow::App();
    ChartInput in;
    in.Kind = ChartKind(state.range(0));
    in.Readings = CoverReadings(CoverRecords(100000));
    in.Settings = AcceptanceSettings{25.0, 30.0, 5.0, FitKind::Normal};
    QImage image(800, 500, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        PaintChart(p, QRectF(0, 0, 800, 500), in);
    }
}
BENCHMARK(BM_HistogramOf100000Readings)
    ->Arg(int(ChartKind::Histogram))
    ->Arg(int(ChartKind::Cumulative))
    ->Unit(benchmark::kMillisecond);

} // namespace
