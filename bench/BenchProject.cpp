// The project store with a project of 100,000 records: open, merge of a read, undo snapshots and
// the rewrite of a sort. Figures in milliseconds (merge: microseconds per record).

#include "project/Project.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

namespace
{

constexpr int BigCount = 100000;

ArchiveRecord MakeRecord(RecordKind kind, std::uint32_t number, std::uint8_t point = 0)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetKind(std::uint8_t(kind));
    r.SetDate(std::uint8_t(1 + number % 28), std::uint8_t(1 + number % 12), 24);
    r.SetTime(std::uint8_t(number % 24), std::uint8_t(number % 60), std::uint8_t(point));
    r.SetDiameter(std::uint16_t(8 + number % 30));
    r.SetCover(10.0f + float(number % 500) / 10.0f);
    r.SetPoint(point);
    r.Seal();
    return r;
}

void Append(QByteArray &out, const ArchiveRecord &r)
{
    out.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
}

// A project file: h H records, d D records and scans of ten points making up scanPoints records.
QByteArray ProjectBytes(int h, int d, int scanPoints)
{
    QByteArray body;
    const QByteArray comment = "[Note]\r\nComment=bench\r\n";
    body += comment;
    for (int i = 0; i < h; ++i)
        Append(body, MakeRecord(RecordKind::H, std::uint32_t(i + 1)));
    for (int i = 0; i < d; ++i)
        Append(body, MakeRecord(RecordKind::D, std::uint32_t(i + 1)));
    for (int i = 0; i < scanPoints; ++i)
        Append(body, MakeRecord(RecordKind::Scan, std::uint32_t(i / 10 + 1), std::uint8_t(i % 10 + 1)));
    ProjectHeader hdr;
    hdr.CommentSize = std::uint32_t(comment.size());
    hdr.CountH = std::uint32_t(h);
    hdr.CountD = std::uint32_t(d);
    hdr.CountScan = std::uint32_t(scanPoints);
    QByteArray head(qsizetype(ProjectHeader::Size), '\0');
    hdr.ToBytes(reinterpret_cast<std::uint8_t *>(head.data()));
    return head + body;
}

// A store with its own temporary folder and a project file written into it.
struct Bench {
    explicit Bench(const QByteArray &project) : store(ui, DiskFileIo(), dir.path() + "/temp")
    {
        path = dir.path() + "/bench.expl";
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(project);
    }
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store;
    QString path;
};

void Milliseconds(benchmark::State &state)
{
    state.counters["records"] = BigCount;
}

} // namespace

// A read of 1,500 new records into a project of 100,000 H records, right after opening it
// (the first record of the read pays for reading the archive once).
static void BM_MergeReadIntoLargeProject(benchmark::State &state)
{
    Bench b(ProjectBytes(BigCount, 0, 0));
    std::uint32_t next = BigCount + 1;
    constexpr int ReadSize = 1500;
    for (auto _ : state) {
        state.PauseTiming();
        b.store.OpenProject(b.path);
        std::vector<ArchiveRecord> read;
        for (int i = 0; i < ReadSize; ++i)
            read.push_back(MakeRecord(RecordKind::H, next++));
        state.ResumeTiming();
        b.store.ClearReadSummary();
        for (const ArchiveRecord &r : read)
            b.store.RecordHandOver(r);
    }
    if (b.store.ReadSummary().AddedH != ReadSize)
        state.SkipWithError("records were not added");
    // Seconds per record handed over ("u" = microseconds).
    state.counters["per_record"] = benchmark::Counter(
        double(state.iterations()) * ReadSize, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MergeReadIntoLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Opening a project of 100,000 records (unpacking and rebuilding the scan index).
static void BM_OpenLargeProject(benchmark::State &state)
{
    Bench b(ProjectBytes(60000, 20000, 20000));
    for (auto _ : state) {
        if (!b.store.OpenProject(b.path))
            state.SkipWithError("open failed");
    }
    Milliseconds(state);
}
BENCHMARK(BM_OpenLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Taking an undo snapshot of a project of 100,000 records.
static void BM_PushUndoLargeProject(benchmark::State &state)
{
    Bench b(ProjectBytes(60000, 20000, 20000));
    b.store.OpenProject(b.path);
    for (auto _ : state)
        b.store.PushUndo(UndoTextsSort);
    Milliseconds(state);
}
BENCHMARK(BM_PushUndoLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Undoing a step of a project of 100,000 records.
static void BM_UndoLargeProject(benchmark::State &state)
{
    Bench b(ProjectBytes(60000, 20000, 20000));
    b.store.OpenProject(b.path);
    for (auto _ : state) {
        state.PauseTiming();
        b.store.PushUndo(UndoTextsSort);
        state.ResumeTiming();
        b.store.UndoStep();
    }
    Milliseconds(state);
}
BENCHMARK(BM_UndoLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Storing a new order of an H archive of 100,000 records.
static void BM_ReorderLargeArchive(benchmark::State &state)
{
    Bench b(ProjectBytes(BigCount, 0, 0));
    b.store.OpenProject(b.path);
    std::vector<std::int32_t> order(BigCount);
    std::iota(order.rbegin(), order.rend(), 0);
    for (auto _ : state) {
        if (b.store.ReorderRecords(b.store.ArchHPath(), order) != RewriteDone)
            state.SkipWithError("reorder failed");
    }
    Milliseconds(state);
}
BENCHMARK(BM_ReorderLargeArchive)->Unit(benchmark::kMillisecond)->UseRealTime();

// Storing a new order of 10,000 scans (100,000 points).
static void BM_ReorderLargeScanArchive(benchmark::State &state)
{
    Bench b(ProjectBytes(0, 0, BigCount));
    b.store.OpenProject(b.path);
    std::vector<std::int32_t> order(b.store.ScanCount());
    std::iota(order.rbegin(), order.rend(), 0);
    for (auto _ : state) {
        if (b.store.ReorderScans(order) != RewriteDone)
            state.SkipWithError("reorder failed");
    }
    Milliseconds(state);
}
BENCHMARK(BM_ReorderLargeScanArchive)->Unit(benchmark::kMillisecond)->UseRealTime();
