// Opening a large project through the main window's Open command, until its tables are filled.

#include "BenchProjects.h"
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

#include <sys/resource.h>

namespace
{

// Builds a synthetic project file in a temporary folder and times a main window opening it.
// Records are derived from their number alone, so each run gets the same data. The file is
// assembled in memory and written in one go; settings, the dialog backend and the window are
// prepared before the timed loop, and the tables are checked after it.
ArchiveRecord Record(std::uint32_t number, std::uint8_t kind, std::uint8_t point)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetDate(15, 3, 21);
    // Number 1501 gives 01:01, as 1501 / 60 = 25 wraps to hour 1; the point as the last argument
    // tells a scan's points apart.
    r.SetTime(std::uint8_t(number / 60 % 24), std::uint8_t(number % 60), point);
    r.SetKind(kind);
    r.SetRebar(std::uint8_t(number % 4));
    r.SetDiameter(std::uint16_t(8 + number % 30));
    r.SetCover(float(number % 1000) / 10.0f + 0.25f);
    r.SetPoint(point);
    r.Seal();
    return r;
}

// A project file of 100,000 records: 40,000 H, 30,000 D and 3,000 scans of 10 points.
bool WriteLargeProject(const QString &path)
{
    ProjectHeader header;
    header.CountH = 40000;
    header.CountD = 30000;
    // Counts points, not scans: it must equal the 3,000 × 10 records appended below.
    header.CountScan = 30000;
    QByteArray bytes(int(ProjectHeader::Size), '\0');
    header.ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()));
    // Room for the whole file up front, so that 100,000 appends do not regrow the buffer.
    bytes.reserve(int(header.ProjectFileLength()));
    auto add = [&bytes](const ArchiveRecord &r) {
        bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
    };
    for (std::uint32_t i = 1; i <= header.CountH; ++i)
        add(Record(i, 0, 0));
    for (std::uint32_t i = 1; i <= header.CountD; ++i)
        add(Record(i, 1, 0));
    for (std::uint32_t s = 1; s <= 3000; ++s)
        for (std::uint8_t p = 1; p <= 10; ++p)
            add(Record(s, 2, p));
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void BM_OpenProjectWindow100k(benchmark::State &state)
{
    benchwindow::App();
    QTemporaryDir dir;
    const QString project = dir.filePath(QStringLiteral("large.expl"));
    if (!WriteLargeProject(project)) {
        state.SkipWithError("cannot write the project file");
        return;
    }
    {
        QFile ini(dir.filePath(QStringLiteral("ZARNEX.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Config]\nLangId=Eng\n");
    }
    benchwindow::SilentDialogs dialogs;
    // Installed before the window exists and put back on each way out, since the backend set here
    // is a local object.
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
            form.OpenProjectAtStart(project);
            benchmark::DoNotOptimize(form.StringGridH->RowCount());
        }
        // One row more than the records, and in the scan table one row per scan: 30,000 points
        // give 3,001 rows.
        if (form.StringGridH->RowCount() != 40001 || form.StringGridD->RowCount() != 30001 ||
            form.StringGridScan->RowCount() != 3001)
            state.SkipWithError("the tables were not filled");
    }
    Dialogs::SetBackend(previous);
    state.counters["peak_rss_MB"] = benchproject::PeakRssMegabytes();
}

} // namespace

// Target: 300 ms for the whole open, at most 150 MB peak for the process.
BENCHMARK(BM_OpenProjectWindow100k)->Unit(benchmark::kMillisecond);
