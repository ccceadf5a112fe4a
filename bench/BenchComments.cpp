// The comment file of a project of 60,000 H records, each with a comment (a file of about 3 MB):
// the comments of a report, looked up row by row (milliseconds per report), and the comment
// that a row selection shows (microseconds per selection).

#include "project/Project.h"
#include "reports/ReportComments.h"
#include "tables/Comments.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

constexpr std::uint32_t Rows = 60000;

ArchiveRecord Record(std::uint32_t i)
{
    ArchiveRecord r;
    r.SetNumber(i);
    r.SetDate(std::uint8_t(1 + i % 28), std::uint8_t(1 + i % 12), 24);
    r.SetTime(std::uint8_t(i / 3600 % 24), std::uint8_t(i / 60 % 60), std::uint8_t(i % 60));
    r.SetDiameter(std::uint16_t(8 + i % 30));
    r.SetCover(float(i % 1000) / 10.0f);
    r.Seal();
    return r;
}

QByteArray CommentedProject()
{
    QByteArray comments = "[Note]\r\nComment=Bridge over the river\r\n[CommentH]\r\n";
    for (std::uint32_t i = 1; i <= Rows; ++i)
        comments += RecordCommentKeyOf(Record(i)).toLatin1() + "=Crack near the support, photo " +
                    QByteArray::number(i) + "\r\n";
    ProjectHeader header;
    header.CountH = Rows;
    header.CommentSize = std::uint32_t(comments.size());
    QByteArray bytes(qsizetype(ProjectHeader::Size), '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()));
    bytes += comments;
    for (std::uint32_t i = 1; i <= Rows; ++i) {
        const ArchiveRecord r = Record(i);
        bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
    }
    return bytes;
}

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
        QFile f(path);
        const QByteArray bytes = CommentedProject();
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
        f.close();
        return store.OpenProject(path);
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
