// The recovery copy of a project of 100,000 records with 20,000 comments: what the window thread
// pays to pack the state, and the whole write (packed, written, forced onto the disk and put in
// place). Target: the whole write at most 100 ms.

#include "BenchProjects.h"

#include "project/Project.h"
#include "project/RecoveryKeeper.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

constexpr std::uint32_t RecoveryRecords = 100000;
constexpr std::uint32_t RecoveryCommented = 20000;

struct RecoveryBench {
    RecoveryBench() : store(ui, DiskFileIo(), dir.path() + "/temp")
    {
        path = dir.path() + "/bench.expl";
        ok = benchproject::WriteCommentedProject(path, RecoveryRecords, false, RecoveryCommented) &&
             store.OpenProject(path);
        store.SetModified();
    }
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store;
    QString path;
    bool ok = false;
};

} // namespace

// Packing the working state: the part the window thread does.
static void BM_RecoveryPackLargeProject(benchmark::State &state)
{
    RecoveryBench o;
    if (!o.ok)
        state.SkipWithError("no project");
    for (auto _ : state) {
        const QByteArray bytes = o.store.PackState();
        if (bytes.isEmpty())
            state.SkipWithError("nothing packed");
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.counters["records"] = RecoveryRecords;
    state.counters["comments"] = RecoveryCommented;
}
BENCHMARK(BM_RecoveryPackLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole recovery write, waited for: at most 100 ms.
static void BM_RecoveryWriteLargeProject(benchmark::State &state)
{
    RecoveryBench o;
    RecoveryKeeper keeper(o.store, o.dir.path() + "/Recovery");
    if (!o.ok)
        state.SkipWithError("no project");
    for (auto _ : state)
        if (!keeper.WriteNow())
            state.SkipWithError("the copy was not written");
    state.counters["records"] = RecoveryRecords;
    state.counters["comments"] = RecoveryCommented;
    state.counters["copy_MB"] = double(QFile(keeper.CopyFile()).size()) / 1e6;
}
BENCHMARK(BM_RecoveryWriteLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();
