/*
 * Times how archive files become table rows and cell texts: filling the bare row store, refilling
 * one item model, filling the tables of a mixed project, and reading screens of text while moving
 * through a long table. The archives are written once into a temporary directory and shared by the
 * benchmarks, which only read them. Each benchmark fetches them before its loop, so writing them
 * is not part of the figures. Cell texts are asked for explicitly, because no view is attached to
 * the models.
 */
#include "BenchProjects.h"
#include "tables/TableOps.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace
{

// Derives the fields from the number so that neighbouring rows differ: number 61 with minute 0
// gets the time 01:00:01, rebar 1, diameter 9 and cover 6.35. The minute also gives the point,
// which is one higher.
ArchiveRecord BenchRecord(std::uint32_t number, std::uint8_t kind, std::uint8_t minute)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetDate(15, 3, 21);
    r.SetTime(std::uint8_t(number / 60 % 24), minute, std::uint8_t(number % 60));
    r.SetKind(kind);
    r.SetRebar(std::uint8_t(number % 4));
    r.SetDiameter(std::uint16_t(8 + number % 30));
    r.SetCover(float(number % 1000) / 10.0f + 0.25f);
    r.SetPoint(std::uint8_t(minute + 1));
    r.Seal();
    return r;
}

// Replaces what the file held with the records alone, in the vector's order and with no header
// before them.
void WriteRecords(const QString &path, const std::vector<ArchiveRecord> &records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (const ArchiveRecord &r : records)
        f.write(reinterpret_cast<const char *>(r.Bytes.data()), qint64(ArchiveRecord::Size));
}

// A project's working files: 100,000 H records alone, and a mixed project of 100,000 records
// (40,000 H, 30,000 D and 3,000 scans of 10 points).
struct BenchFiles {
    // Owns the directory on disk, so the paths below are good only as long as this object lives.
    QTemporaryDir Dir;
    QString H100k, H, D, Scan, ScanIndex;

    BenchFiles()
    {
        H100k = Dir.filePath("TmpArchH100k.arch");
        H = Dir.filePath("TmpArchH.arch");
        D = Dir.filePath("TmpArchD.arch");
        Scan = Dir.filePath("TmpArchScan.arch");
        ScanIndex = Dir.filePath("TmpArchScanInd.arch");
        std::vector<ArchiveRecord> h, d, scan;
        for (std::uint32_t i = 1; i <= 100000; ++i)
            h.push_back(BenchRecord(i, 0, 0));
        WriteRecords(H100k, h);
        // The mixed project's H archive is thus the first 40,000 records of the large one.
        h.resize(40000);
        WriteRecords(H, h);
        for (std::uint32_t i = 1; i <= 30000; ++i)
            d.push_back(BenchRecord(i, 1, 0));
        WriteRecords(D, d);
        // The ten records of a scan share its number and lie next to each other, with minutes 0 to
        // 9 and points 1 to 10.
        for (std::uint32_t s = 1; s <= 3000; ++s)
            for (std::uint8_t p = 0; p < 10; ++p)
                scan.push_back(BenchRecord(s, 2, p));
        WriteRecords(Scan, scan);
        QFile index(ScanIndex);
        if (index.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            // BuildScanIndex takes one unbroken block of bytes, so the records are first copied
            // together in file order.
            std::vector<std::uint8_t> bytes(scan.size() * ArchiveRecord::Size);
            for (std::size_t i = 0; i < scan.size(); ++i)
                std::memcpy(&bytes[i * ArchiveRecord::Size], scan[i].Bytes.data(), ArchiveRecord::Size);
            for (const ScanIndexEntry &e : BuildScanIndex(bytes.data(), bytes.size())) {
                std::uint8_t b[ScanIndexEntry::Size];
                e.ToBytes(b);
                index.write(reinterpret_cast<const char *>(b), qint64(ScanIndexEntry::Size));
            }
        }
    }
};

// The static object is built at the first call and kept until the process ends, so whichever
// benchmark runs first causes the files to be written.
const BenchFiles &Files()
{
    static const BenchFiles files;
    return files;
}

// The texts of one screen of rows, as a view asks for them after a fill.
void ReadFirstScreen(const GridModel &grid)
{
    // Stops at the last row when the table has fewer than 40, so a short or empty table is no
    // error.
    for (int row = 0; row < 40 && row < grid.rowCount(); ++row)
        for (int col = 0; col < grid.columnCount(); ++col)
            benchmark::DoNotOptimize(grid.data(grid.index(row, col)));
}

} // namespace

// Reading a 100,000-record H archive into the row store.
static void BM_TableRowStoreFill100k(benchmark::State &state)
{
    const BenchFiles &files = Files();
    for (auto _ : state) {
        // A new store in each round means that its growth from empty, and its release at the end
        // of the round, are both timed.
        TableRows rows(TableKind::H);
        std::vector<TableRow> read;
        ReadArchiveRows(files.H100k, LangEng, read);
        rows.Append(read);
        benchmark::DoNotOptimize(rows.Size());
    }
    state.counters["rows"] = 100000;
}
BENCHMARK(BM_TableRowStoreFill100k)->Unit(benchmark::kMillisecond);

// Emptying and refilling table H of 100,000 records through its item model.
static void BM_TableModelRefill100k(benchmark::State &state)
{
    const BenchFiles &files = Files();
    // One model serves all rounds, so from the second round on the emptying works on a full table,
    // while the first finds it empty.
    GridModel grid(TableKind::H);
    for (auto _ : state) {
        ClearStringGrid(grid);
        FillStringGridH(grid, files.H100k);
        ReadFirstScreen(grid);
    }
    state.counters["rows"] = double(grid.DataRowCount());
    state.counters["peak_rss_MB"] = benchproject::PeakRssMegabytes();
}
BENCHMARK(BM_TableModelRefill100k)->Unit(benchmark::kMillisecond);

// The tables' part of opening a project of 100,000 records: tables H, D and Scan filled in this
// order and the first scan's detail shown. Target for the whole open: 300 ms, peak 150 MB.
static void BM_TablesOfProjectOpen100k(benchmark::State &state)
{
    const BenchFiles &files = Files();
    GridModel h(TableKind::H), d(TableKind::D), scan(TableKind::Scan), detail(TableKind::ScanDetail);
    for (auto _ : state) {
        ClearStringGrid(h);
        ClearStringGrid(d);
        ClearStringGrid(scan);
        ClearStringGrid(detail);
        FillStringGridH(h, files.H);
        FillStringGridD(d, files.D);
        // Table Scan has to be filled before the detail, which is looked up through the `scan`
        // model as well as the two files.
        FillStringGridScan(scan, files.Scan, files.ScanIndex);
        ShowScanDetail(detail, scan, 1, files.Scan, files.ScanIndex);
        ReadFirstScreen(h);
        ReadFirstScreen(d);
        ReadFirstScreen(scan);
    }
    state.counters["rows"] = double(h.DataRowCount() + d.DataRowCount() + scan.DataRowCount());
    state.counters["peak_rss_MB"] = benchproject::PeakRssMegabytes();
}
BENCHMARK(BM_TablesOfProjectOpen100k)->Unit(benchmark::kMillisecond);

// Cell texts of a full screen of a large table (what scrolling costs).
static void BM_TableScreenTexts(benchmark::State &state)
{
    const BenchFiles &files = Files();
    GridModel grid(TableKind::H);
    FillStringGridH(grid, files.H100k);
    int first = 0;
    for (auto _ : state) {
        for (int row = first; row < first + 40; ++row)
            for (int col = 0; col < 6; ++col)
                benchmark::DoNotOptimize(grid.data(grid.index(row, col)));
        // Jumps 997 rows a round so that the same rows are not read again at once: 0, 997, up to
        // 98,703, then 700. The start stays below 99,000, so the last row asked for is at most
        // 99,038, inside the 100,000.
        first = (first + 997) % 99000;
    }
}
BENCHMARK(BM_TableScreenTexts)->Unit(benchmark::kMicrosecond);
