// The comment file of a project of 60,000 H records, each with a comment (a file of about 3 MB):
// the comments of a report, looked up row by row (milliseconds per report), and the comment
// that a row selection shows (microseconds per selection).

#include "BenchProjects.h"
#include "project/Project.h"
#include "reports/ReportComments.h"
#include "tables/Comments.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

constexpr std::uint32_t Rows = 60000;

// The table's rows show the records in stored order.
class View : public CommentView
{
public:
    QString BoxText(CommentBox) override { return {}; }
    void SetBoxText(CommentBox, const QString &text) override { shown = text; }
    int CurrentRow(CommentBox) override { return 0; }
    std::optional<std::uint32_t> RecordPosition(CommentBox, int row) override
    {
        return row >= 1 ? std::optional<std::uint32_t>(std::uint32_t(row - 1)) : std::nullopt;
    }
    void StartTimer(int) override {}
    void StopTimer() override {}
    bool TimerRunning() override { return false; }
    void StatusMessage(const QString &) override {}
    QString shown;
};

struct Commented {
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
    View view;
    CommentEditor editor{store, view};

    bool Open()
    {
        const QString path = dir.filePath(QStringLiteral("commented.expl"));
        return benchproject::WriteCommentedProject(path, Rows, false) && store.OpenProject(path);
    }
};

} // namespace

// A report's comments: the comment file read once, then each row's comment looked up by its key.
static void BM_ReportCommentLookups(benchmark::State &state)
{
    Commented c;
    if (!c.Open()) {
        state.SkipWithError("the project could not be opened");
        return;
    }
    for (auto _ : state) {
        const ReportCommentReader comments(c.editor, c.store.CommentPath(), CommentBox::H);
        for (std::uint32_t position = 0; position < Rows; ++position)
            benchmark::DoNotOptimize(comments(position));
    }
    state.counters["rows"] = Rows;
    state.counters["comment_kB"] = double(QFile(c.store.CommentPath()).size()) / 1024;
}
BENCHMARK(BM_ReportCommentLookups)->Unit(benchmark::kMillisecond)->UseRealTime();

// Selecting one row after another: each shows its row's comment.
static void BM_CommentRowSelection(benchmark::State &state)
{
    Commented c;
    if (!c.Open()) {
        state.SkipWithError("the project could not be opened");
        return;
    }
    int row = 0;
    for (auto _ : state) {
        row = row % int(Rows) + 1;
        c.editor.SelectCell(CommentBox::H, row);
    }
    if (c.view.shown.isEmpty())
        state.SkipWithError("no comment was shown");
}
BENCHMARK(BM_CommentRowSelection)->Unit(benchmark::kMicrosecond)->UseRealTime();
