// Elements of a project of 100,000 H records, each with a comment: 10,000 of the records assigned
// to an element, stored in the comment file next to the comments (milliseconds per assignment).

#include "BenchProjects.h"
#include "elements/ElementSummary.h"
#include "elements/Elements.h"
#include "project/Project.h"
#include "tables/GridModel.h"
#include "tables/TableOps.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{

constexpr std::uint32_t Records = 100000;
constexpr std::uint32_t Assigned = 10000;

struct ElementProject {
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
    ProjectElements elements;
    std::vector<QString> keys; // of the records to assign
    int slab = 0, wall = 0;

    // The project open with two elements stored, none of its records assigned.
    bool Open()
    {
        const QString path = dir.filePath(QStringLiteral("elements.expl"));
        if (!benchproject::WriteCommentedProject(path, Records, false) || !store.OpenProject(path))
            return false;
        Element e;
        e.Name = QStringLiteral("Slab");
        if (AddElement(elements, e, &slab))
            return false;
        e.Name = QStringLiteral("Wall");
        if (AddElement(elements, e, &wall))
            return false;
        for (std::uint32_t i = 1; i <= Assigned; ++i)
            keys.push_back(RecordCommentKeyOf(benchproject::CommentedRecord(i * (Records / Assigned))));
        return WriteElements(store.CommentPath(), elements);
    }
};

// 100,000 rows of table H; with elements > 0, that many elements share them in runs of rows.
std::vector<TableRow> HundredThousandRows()
{
    std::vector<TableRow> rows;
    rows.reserve(Records);
    for (std::uint32_t i = 1; i <= Records; ++i)
        rows.push_back(TableRow{benchproject::CommentedRecord(i), i - 1, LangEng});
    return rows;
}

std::shared_ptr<ProjectElements> ElementsOver(const std::vector<TableRow> &rows, int count)
{
    auto e = std::make_shared<ProjectElements>();
    std::vector<int> ids;
    for (int i = 1; i <= count; ++i) {
        Element el;
        el.Name = QStringLiteral("Element %1").arg(i);
        int id = 0;
        AddElement(*e, el, &id);
        ids.push_back(id);
    }
    const std::size_t run = (rows.size() + std::size_t(count) - 1) / std::size_t(count);
    std::vector<QString> keys;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        keys.push_back(RecordCommentKeyOf(rows[i].Record));
        if (keys.size() == run || i + 1 == rows.size()) {
            AssignRecords(*e, CommentBox::H, keys, ids[i / run]);
            keys.clear();
        }
    }
    return e;
}
} // namespace

// Records without element assigned to one: 10,000 keys added to the file.
static void BM_AssignElementRecords(benchmark::State &state)
{
    ElementProject p;
    if (!p.Open()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    QByteArray unassigned;
    {
        QFile f(p.store.CommentPath());
        if (!f.open(QIODevice::ReadOnly)) {
            state.SkipWithError("the comment file could not be read");
            return;
        }
        unassigned = f.readAll();
    }
    ProjectElements wanted = p.elements;
    AssignRecords(wanted, CommentBox::H, p.keys, p.slab);
    for (auto _ : state) {
        state.PauseTiming();
        QFile f(p.store.CommentPath());
        const bool restored =
            f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(unassigned) == unassigned.size();
        f.close();
        state.ResumeTiming();
        if (!restored || !WriteElements(p.store.CommentPath(), wanted)) {
            state.SkipWithError("the elements could not be stored");
            return;
        }
    }
    state.counters["records"] = Records;
    state.counters["assigned"] = Assigned;
    state.counters["comment_kB"] = double(QFile(p.store.CommentPath()).size()) / 1024;
}
BENCHMARK(BM_AssignElementRecords)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same records moved from one element to the other as an undo step of the open project: the
// snapshot for undo and 10,000 values changed. With the argument 1 also as the context menu does it
// on the screen: the elements read back and the 100,000-row table shown anew.
static void BM_ReassignElementRecordsAsUndoStep(benchmark::State &state)
{
    ElementProject p;
    if (!p.Open()) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const bool refill = state.range(0) != 0;
    GridModel grid(TableKind::H);
    if (refill)
        grid.AddLines(HundredThousandRows());
    ProjectElements toSlab = p.elements, toWall = p.elements;
    AssignRecords(toSlab, CommentBox::H, p.keys, p.slab);
    AssignRecords(toWall, CommentBox::H, p.keys, p.wall);
    bool slab = false;
    for (auto _ : state) {
        slab = !slab;
        if (ChangeElements(p.store, slab ? toSlab : toWall, UndoTextsElementAssign) !=
            ElementsChange::Changed) {
            state.SkipWithError("the elements could not be stored");
            return;
        }
        if (refill)
            grid.SetElements(std::make_shared<ProjectElements>(ReadElements(p.store.CommentPath())),
                             CommentBox::H);
    }
    state.counters["records"] = Records;
    state.counters["assigned"] = Assigned;
}
BENCHMARK(BM_ReassignElementRecordsAsUndoStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Switching the element filter of a 100,000-row table between an element, "without element" and
// all rows (milliseconds per switch).
static void BM_SwitchElementFilter(benchmark::State &state)
{
    GridModel grid(TableKind::H);
    const std::vector<TableRow> rows = HundredThousandRows();
    grid.AddLines(rows);
    const auto elements = ElementsOver(rows, 20);
    grid.SetElements(elements, CommentBox::H);
    const RowFilter filters[] = {
        {RowFilter::OfElement, elements->List[3].Id}, {RowFilter::WithoutElement, 0}, {}};
    std::size_t i = 0;
    for (auto _ : state)
        grid.SetFilter(filters[i++ % 3]);
    state.counters["rows"] = Records;
}
BENCHMARK(BM_SwitchElementFilter)->Unit(benchmark::kMillisecond)->UseRealTime();

// The summary of 200 elements over 100,000 readings, as the statistics pane shows it.
static void BM_SummaryOfElements(benchmark::State &state)
{
    const std::vector<TableRow> list = HundredThousandRows();
    TableRows rows(TableKind::H);
    rows.Append(list);
    const auto elements = ElementsOver(list, 200);
    const AcceptanceSettings project{20, 30, 5, FitKind::Normal};
    for (auto _ : state)
        benchmark::DoNotOptimize(SummarizeElements(*elements, project, CommentBox::H, rows));
    state.counters["elements"] = 200;
    state.counters["readings"] = Records;
}
BENCHMARK(BM_SummaryOfElements)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opening a project of 100,000 H records, 1,000 elements and every row assigned: the project
// unpacked, its elements read and the table filled (milliseconds; peak memory in the counter).
static void BM_OpenProjectWithElements(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("elements.expl"));
    {
        NullProjectUi ui;
        ProjectStore store(ui, DiskFileIo(), dir.path() + QStringLiteral("/make"));
        if (!benchproject::WriteCommentedProject(path, Records, false) || !store.OpenProject(path)) {
            state.SkipWithError("the project could not be made");
            return;
        }
        const auto elements = ElementsOver(HundredThousandRows(), 1000);
        if (ChangeElements(store, *elements, UndoTextsElementAssign) != ElementsChange::Changed ||
            !store.SaveProject(path)) {
            state.SkipWithError("the elements could not be stored");
            return;
        }
    }
    for (auto _ : state) {
        NullProjectUi ui;
        ProjectStore store(ui, DiskFileIo(), dir.path() + QStringLiteral("/open"));
        GridModel grid(TableKind::H);
        if (!store.OpenProject(path)) {
            state.SkipWithError("the project could not be opened");
            return;
        }
        auto elements = std::make_shared<ProjectElements>(ReadElements(store.CommentPath()));
        grid.SetElements(elements, CommentBox::H);
        FillStringGridH(grid, store.ArchHPath());
        benchmark::DoNotOptimize(grid.DataRowCount());
    }
    state.counters["records"] = Records;
    state.counters["elements"] = 1000;
    state.counters["peak_MB"] = benchproject::PeakRssMegabytes();
}
BENCHMARK(BM_OpenProjectWithElements)->Unit(benchmark::kMillisecond)->UseRealTime();

// The elements section of a project of 100,000 elements, each with one record: read (the list,
// the assignments) and summarised as element list does (rows of each element by table).
static void BM_ReadHundredThousandElements(benchmark::State &state)
{
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
    const QString path = dir.filePath(QStringLiteral("many.expl"));
    if (!benchproject::WriteElementProject(path, std::uint32_t(state.range(0))) || !store.OpenProject(path)) {
        state.SkipWithError("the project could not be made");
        return;
    }
    for (auto _ : state) {
        const ProjectElements elements = ReadElements(store.CommentPath());
        benchmark::DoNotOptimize(elements.List.size());
    }
    state.counters["elements"] = double(state.range(0));
    state.counters["peak_MB"] = benchproject::PeakRssMegabytes();
}
BENCHMARK(BM_ReadHundredThousandElements)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_SummariseHundredThousandElements(benchmark::State &state)
{
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
    const QString path = dir.filePath(QStringLiteral("many.expl"));
    const auto count = std::uint32_t(state.range(0));
    if (!benchproject::WriteElementProject(path, count) || !store.OpenProject(path)) {
        state.SkipWithError("the project could not be made");
        return;
    }
    const ProjectElements elements = ReadElements(store.CommentPath());
    std::vector<ArchiveRecord> records;
    for (std::uint32_t i = 1; i <= count; ++i)
        records.push_back(benchproject::CommentedRecord(i));
    for (auto _ : state) {
        // As element list counts them: the element of each record, looked up by its id.
        std::size_t assigned = 0;
        for (const ArchiveRecord &r : records)
            if (elements.ElementOf(CommentBox::H, RecordCommentKeyOf(r)))
                ++assigned;
        const auto rows = SummarizeElements(elements, AcceptanceSettings{}, CommentBox::H, records);
        benchmark::DoNotOptimize(assigned + rows.size());
    }
    state.counters["elements"] = double(count);
}
BENCHMARK(BM_SummariseHundredThousandElements)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
