// Sorting table H by each key kind (10,000 and 100,000 rows), and deleting a block of 1,000 rows
// from a project of 100,000 H records. Figures in milliseconds.

#include "project/Project.h"
#include "tables/TableSort.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

ArchiveRecord SortRecord(std::uint32_t i)
{
    // Scattered values with many equal keys, as measurements of a day's work give them.
    std::uint32_t x = i * 2654435761u;
    auto next = [&x](std::uint32_t range) {
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return x % range;
    };
    ArchiveRecord r;
    r.SetNumber(1 + next(5000));
    r.SetKind(0);
    r.SetDate(std::uint8_t(1 + next(28)), std::uint8_t(1 + next(12)), std::uint8_t(20 + next(5)));
    r.SetTime(std::uint8_t(next(24)), std::uint8_t(next(60)), std::uint8_t(next(60)));
    r.SetDiameter(std::uint16_t(8 + next(30)));
    r.SetCover(float(next(1500)) / 10.0f);
    r.SetRebar(std::uint8_t(next(4)));
    r.Seal();
    return r;
}

const char *ColumnName(int c)
{
    static const char *const names[] = {"date", "time", "number", "D", "H", "rebar", "", "date-time-number"};
    return c >= 0 && c < 8 ? names[c] : "?";
}

} // namespace

// The whole sort of table H ascending, as the command runs it: the keys, the exchange sequence
// on ranks and the one move of the rows. Arguments: rows, column (7: the combined key).
static void BM_SortTableH(benchmark::State &state)
{
    const int n = int(state.range(0));
    const int c = int(state.range(1));
    GridModel grid(TableKind::H);
    grid.SetLanguage(LangRus);
    std::vector<TableRow> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(TableRow{SortRecord(std::uint32_t(i)), std::uint32_t(i), LangRus});
    grid.AddLines(rows);
    const std::vector<std::uint32_t> positions = grid.RowPositions();
    for (auto _ : state) {
        const std::vector<std::int32_t> order = ExchangeSortOrder(
            grid.Rows(), grid.DecimalPoint(), c, 0, n - 1, SortDirection::Ascending, [](int) {});
        state.PauseTiming();
        const std::vector<std::int32_t> p = StoredOrder(positions, order, std::uint32_t(n));
        benchmark::DoNotOptimize(p.data());
        state.ResumeTiming();
        grid.ReorderRows(order, positions);
        state.PauseTiming();
        grid.Clear();
        grid.AddLines(rows);
        state.ResumeTiming();
    }
    state.SetLabel(ColumnName(c));
}
BENCHMARK(BM_SortTableH)
    ->ArgsProduct({{10000}, {0, 1, 2, 3, 4, 5, 7}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SortTableH)
    ->ArgsProduct({{100000}, {0, 1, 2, 3, 4, 5, 7}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// The worst case of the exchange sequence: 10,000 rows in descending order sorted ascending, where
// every outer step moves every row after it.
static void BM_SortTableHReversed(benchmark::State &state)
{
    const int n = int(state.range(0));
    GridModel grid(TableKind::H);
    std::vector<TableRow> rows;
    for (int i = 0; i < n; ++i) {
        ArchiveRecord r = SortRecord(std::uint32_t(i));
        r.SetNumber(std::uint32_t(n - i));
        r.Seal();
        rows.push_back(TableRow{r, std::uint32_t(i), LangRus});
    }
    grid.AddLines(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ExchangeSortOrder(grid.Rows(), grid.DecimalPoint(), 2, 0, n - 1, SortDirection::Ascending));
}
BENCHMARK(BM_SortTableHReversed)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Deleting rows 50,001 to 51,000 of an H archive of 100,000 records through the store (the
// project is opened afresh before each round, untimed).
static void BM_DeleteBlockFromLargeProject(benchmark::State &state)
{
    constexpr std::uint32_t Count = 100000;
    QTemporaryDir dir;
    const QString path = dir.path() + "/delete.expl";
    {
        ProjectHeader header;
        header.CountH = Count;
        QByteArray bytes(qsizetype(ProjectHeader::Size), '\0');
        header.ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()));
        for (std::uint32_t i = 0; i < Count; ++i) {
            ArchiveRecord r = SortRecord(i);
            r.SetNumber(i + 1);
            r.Seal();
            bytes.append(reinterpret_cast<const char *>(r.Bytes.data()), qsizetype(ArchiveRecord::Size));
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            state.SkipWithError("project not written");
            return;
        }
    }
    NullProjectUi ui;
    ProjectStore store(ui, DiskFileIo(), dir.path() + "/temp");
    for (auto _ : state) {
        state.PauseTiming();
        if (!store.OpenProject(path)) {
            state.SkipWithError("open failed");
            break;
        }
        state.ResumeTiming();
        if (store.DeleteRecords(store.ArchHPath(), 50001, 51000) != RewriteDone)
            state.SkipWithError("delete failed");
    }
}
BENCHMARK(BM_DeleteBlockFromLargeProject)->Unit(benchmark::kMillisecond)->UseRealTime();
