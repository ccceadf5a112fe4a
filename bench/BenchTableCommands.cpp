// Deleting a block of 1,000 rows of table H through the window's command, in a project of 100,000
// H records: the undo snapshot, the rewrite of the archive and the refill of the table.

#include "BenchWindow.h"
#include "app/Dialogs.h"
#include "app/FormMain.h"
#include "project/Project.h"
#include "tables/StringGrid.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

// Writes the header and then the records back to back in number order. Returns false when the file
// cannot be opened or takes fewer bytes than were built.
bool WriteHProject(const QString &path, std::uint32_t count)
{
    ProjectHeader header;
    header.CountH = count;
    QByteArray bytes(qsizetype(ProjectHeader::Size), '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()));
    for (std::uint32_t i = 1; i <= count; ++i) {
        ArchiveRecord r;
        r.SetNumber(i);
        r.SetDate(std::uint8_t(1 + i % 28), std::uint8_t(1 + i % 12), 24);
        // The number is read as seconds of a day: record 3661 gets 01:01:01. The hours wrap at 24,
        // so times repeat from record 86,400 on.
        r.SetTime(std::uint8_t(i / 3600 % 24), std::uint8_t(i / 60 % 60), std::uint8_t(i % 60));
        r.SetDiameter(std::uint16_t(8 + i % 30));
        r.SetCover(float(i % 1000) / 10.0f);
        r.Seal();
        bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

static void BM_DeleteRowsThroughWindow(benchmark::State &state)
{
    benchwindow::App();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("delete.expl"));
    if (!WriteHProject(project, 100000)) {
        state.SkipWithError("cannot write the project file");
        return;
    }
    benchwindow::SilentDialogs dialogs;
    // `dialogs` is a local object, so the former backend has to be put back on each way out of the
    // function. The inner block ends the window's life before the normal restore.
    DialogBackend *previous = Dialogs::SetBackend(&dialogs);
    {
        const ShellOptions o = benchwindow::WindowOptions(dir);
        TForm1 form(o);
        if (!form.FormCreate()) {
            state.SkipWithError("the window could not start");
            Dialogs::SetBackend(previous);
            return;
        }
        for (auto _ : state) {
            state.PauseTiming();
            // The round before took 1,000 rows out, so the project is opened again, untimed, to
            // start from the full table. Only the triggered command falls between the two timer
            // calls.
            form.OpenProjectAtStart(project);
            form.StringGridH->SelectRows(50001, 51000);
            state.ResumeTiming();
            form.ActionDeleteSelectH->trigger();
            state.PauseTiming();
            // Rows 50,001 to 51,000 inclusive are 1,000 rows, and the row count includes the
            // heading: 100,000 - 1,000 + 1 = 99,001.
            if (form.StringGridH->RowCount() != 99001)
                state.SkipWithError("the rows were not deleted");
            state.ResumeTiming();
        }
    }
    Dialogs::SetBackend(previous);
}
// Target: 100 ms.
BENCHMARK(BM_DeleteRowsThroughWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
