// Reports of table H with a comment on every row, through the window's tables and comment file:
// laid out (target: 20,000 rows in 1 s), the first page of 100,000 rows (target: 1 s), written to
// PDF while laid out (targets: 10,000 rows in 1 s, 100,000 rows in 10 s within 200 MB), and the
// report command up to its preview showing the first page (targets: 1,000 rows in 0.5 s, 100,000
// rows in 1 s), and "Statistics and charts" ticked in the preview (target: 100,000 rows in 2 s).

#include "BenchProjects.h"
#include "BenchWindow.h"
#include "app/Dialogs.h"
#include "app/FormMain.h"
#include "project/Project.h"
#include "reports/ReportComments.h"
#include "reports/ReportPainter.h"
#include "reports/ReportPreview.h"
#include "reports/ReportPreviewWindow.h"
#include "tables/CommentBoxes.h"
#include "tables/StringGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace
{

// Shows the preview until its first page is painted, then closes it.
class PreviewDialogs : public benchwindow::SilentDialogs
{
public:
    int Exec(QDialog &d) override
    {
        auto *preview = qobject_cast<ReportPreviewWindow *>(&d);
        if (!preview)
            return QDialog::Rejected;
        bool firstPage = false;
        QObject::connect(preview, &ReportPreviewWindow::PagePainted, preview,
                         [&firstPage](int page) { firstPage = firstPage || page == 0; });
        preview->show();
        const auto waitForFirstPage = [&firstPage] {
            while (!firstPage)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        };
        waitForFirstPage();
        if (auto *check =
                tick ? preview->findChild<QCheckBox *>(QString::fromLatin1(StatisticsCheckName)) : nullptr) {
            // "Statistics and charts" ticked, up to the first page shown again.
            check->setChecked(false);
            QElapsedTimer timer;
            timer.start();
            firstPage = false;
            check->setChecked(true);
            waitForFirstPage();
            tickSeconds = double(timer.nsecsElapsed()) / 1e9;
        }
        preview->hide();
        pages = preview->PageCount();
        return QDialog::Rejected;
    }
    int pages = 0;
    bool tick = false;
    double tickSeconds = 0;
};

struct Window {
    QTemporaryDir dir;
    PreviewDialogs dialogs;
    DialogBackend *previous = nullptr;
    std::unique_ptr<TForm1> form;

    // Opens a project of as many rows as the benchmark's argument; false, the benchmark skipped, when
    // it cannot.
    bool Start(benchmark::State &state)
    {
        if (Open(std::uint32_t(state.range(0))))
            return true;
        state.SkipWithError("the project could not be opened");
        return false;
    }
    bool Open(std::uint32_t count)
    {
        benchwindow::App();
        previous = Dialogs::SetBackend(&dialogs);
        const QString project = dir.filePath(QStringLiteral("report.expl"));
        if (!benchproject::WriteCommentedProject(project, count, true))
            return false;
        const ShellOptions o = benchwindow::WindowOptions(dir);
        form = std::make_unique<TForm1>(o);
        if (!form->FormCreate())
            return false;
        form->OpenProjectAtStart(project);
        form->PageControl1->setCurrentWidget(form->TabSheetH);
        return form->StringGridH->RowCount() == int(count) + 1;
    }
    // The request of table H's report, as the command makes it but for its comments.
    ReportRequest Request() const
    {
        ReportRequest request;
        request.kind = ReportKind::H;
        request.table = &form->StringGridH->Model();
        request.projectFileName = form->Store().ProjectFileName();
        return request;
    }
    ~Window()
    {
        form.reset();
        Dialogs::SetBackend(previous);
    }
};

} // namespace

// The layout alone, with the comments as the command reads them: the comment file once per report.
static void BM_ReportLayout(benchmark::State &state)
{
    Window w;
    if (!w.Start(state))
        return;
    TForm1 &f = *w.form;
    ReportRequest request = w.Request();
    std::size_t pages = 0;
    for (auto _ : state) {
        const ReportCommentReader comments(f.Comments().Editor(), f.Store().CommentPath(), CommentBox::H);
        request.comment = [&comments](std::uint32_t position) { return comments(position); };
        pages = BuildReport(request).pages.size();
        if (comments(0).isEmpty())
            state.SkipWithError("no comment was read");
    }
    state.counters["pages"] = double(pages);
}
// Target: 20,000 rows in 1 s.
BENCHMARK(BM_ReportLayout)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The first page of a long report, from the command's comment reader and source to the page laid
// out: what a preview needs before it can show anything.
static void BM_ReportFirstPage(benchmark::State &state)
{
    Window w;
    if (!w.Start(state))
        return;
    TForm1 &f = *w.form;
    ReportRequest request = w.Request();
    std::size_t rows = 0;
    for (auto _ : state) {
        const ReportCommentReader comments(f.Comments().Editor(), f.Store().CommentPath(), CommentBox::H);
        request.comment = [&comments](std::uint32_t position) { return comments(position); };
        PagedReport report(request, false);
        const ReportPage page = report.Pager().Next();
        rows = std::size_t(std::count_if(page.bands.begin(), page.bands.end(),
                                         [](const ReportBand &b) { return b.kind == BandKind::Data; }));
    }
    state.counters["rows"] = double(rows);
}
// Target: 100,000 rows in 1 s.
BENCHMARK(BM_ReportFirstPage)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The PDF as the preview's export writes it: each page painted as it is laid out.
static void BM_ReportToPdf(benchmark::State &state)
{
    Window w;
    if (!w.Start(state))
        return;
    TForm1 &f = *w.form;
    ReportRequest request = w.Request();
    request.description = QStringLiteral("Bridge over the river");
    const QString pdf = w.dir.filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    for (auto _ : state) {
        // As the command does: the comment file read once per report.
        const ReportCommentReader comments(f.Comments().Editor(), f.Store().CommentPath(), CommentBox::H);
        request.comment = [&comments](std::uint32_t position) { return comments(position); };
        PagedReport report(request, false);
        if (!WriteReportPdf(report.Pager(), pdf, QStringLiteral("report")))
            state.SkipWithError("the PDF could not be written");
        pages = report.Pager().PagesGiven();
    }
    state.counters["pages"] = double(pages);
    state.counters["pdf_kB"] = double(QFile(pdf).size()) / 1024;
    // Of the whole process: run one size alone (--benchmark_filter) to see that size's peak.
    state.counters["peak_rss_MB"] = benchproject::PeakRssMegabytes();
}
// Targets: 10,000 rows in 1 s, 100,000 rows in 10 s within 200 MB.
BENCHMARK(BM_ReportToPdf)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

static void BM_ReportCommandToPreview(benchmark::State &state)
{
    Window w;
    if (!w.Start(state))
        return;
    for (auto _ : state)
        w.form->ActionReport->trigger();
    state.counters["pages"] = double(w.dialogs.pages);
}
// Targets: 1,000 rows in 0.5 s and 100,000 rows in 1 s, from the command to the preview's first
// page painted.
BENCHMARK(BM_ReportCommandToPreview)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

static void BM_ReportStatisticsTicked(benchmark::State &state)
{
    Window w;
    if (!w.Start(state))
        return;
    w.dialogs.tick = true;
    for (auto _ : state) {
        w.form->ActionReport->trigger();
        state.SetIterationTime(w.dialogs.tickSeconds);
    }
    state.counters["pages"] = double(w.dialogs.pages);
}
// Target: 100,000 rows in 2 s, from the tick to the first page shown again.
BENCHMARK(BM_ReportStatisticsTicked)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
