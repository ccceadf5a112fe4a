// The survey report laid out with its charts and written as PDF/A: 10 elements of 200 readings
// with the readings tables (target: 2 s), and 100 elements of 1,000 readings without them (target:
// 10 s and 300 MB peak memory; the counter is the process's peak so far).

#include "BenchProjects.h"
#include "BenchWindow.h"
#include "survey/SurveyReportPaint.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Builds the same report input on each call: the date is a constant and the covers come from a
// generator with a fixed seed. That one generator runs on through the elements, so their readings
// differ from one another.
SurveyReportInput Input(int elements, int readings, bool withReadings)
{
    SurveyReportInput in;
    in.Details.Client = QStringLiteral("Client");
    in.Details.Object = QStringLiteral("Object");
    in.ProjectName = QStringLiteral("bench");
    in.ReportDate = QDate(2026, 12, 1);
    in.Options.WithReadings = withReadings;
    std::mt19937 random(7);
    std::normal_distribution<double> cover(35, 5);
    for (int e = 0; e < elements; ++e) {
        SurveyElement element;
        element.Id = e + 1;
        element.Name = QStringLiteral("Element %1").arg(e + 1);
        element.Requirement.CMin = 25;
        element.Requirement.CNom = 35;
        element.Requirement.DevMinus = 5;
        element.Requirement.DevPlus = 10;
        // Readings 1, 11, 21 and so on get a remark and the others an empty one, so an element of
        // 200 readings has 20 remarks.
        for (int r = 0; r < readings; ++r)
            element.Readings.push_back(
                {QStringLiteral("H %1").arg(r + 1), QStringLiteral("01.06.24"), QStringLiteral("10:00:00"),
                 cover(random), r % 10 == 0 ? QStringLiteral("near the joint") : QString(), std::nullopt});
        in.Elements.push_back(std::move(element));
    }
    return in;
}

// The arguments are elements, readings per element, and 1 or 0 for the readings tables. The input
// is made before the loop, so a round times only the layout and the PDF writing.
void BM_SurveyReportToPdf(benchmark::State &state)
{
    benchwindow::App();
    const SurveyReportInput input = Input(int(state.range(0)), int(state.range(1)), state.range(2) != 0);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("survey.pdf"));
    std::size_t pages = 0;
    for (auto _ : state) {
        const SurveyReportDocument doc = MakeSurveyReport(input);
        if (!WriteSurveyReportPdf(doc, pdf, SurveyReportPdfTitle(input))) {
            state.SkipWithError("the PDF could not be written");
            return;
        }
        pages = doc.Report.Layout.pages.size();
    }
    state.counters["pages"] = double(pages);
    // Read while `dir` still exists, since the temporary directory and the PDF in it go when the
    // function returns.
    state.counters["pdf_kB"] = double(QFile(pdf).size()) / 1024;
    state.counters["peak_rss_MB"] = benchproject::PeakRssMegabytes();
}
} // namespace

// The second size has 100,000 readings in all against 2,000 in the first.
BENCHMARK(BM_SurveyReportToPdf)
    ->Args({10, 200, 1})
    ->Args({100, 1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
