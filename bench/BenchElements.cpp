// Elements of a project of 100,000 H records, each with a comment: 10,000 of the records assigned
// to an element, stored in the comment file next to the comments (milliseconds per assignment).

#include "BenchProjects.h"
#include "elements/Elements.h"
#include "project/Project.h"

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
// snapshot for undo and 10,000 values changed.
static void BM_ReassignElementRecordsAsUndoStep(benchmark::State &state)
{
    ElementProject p;
    if (!p.Open()) {
        state.SkipWithError("the project could not be made");
        return;
    }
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
    }
    state.counters["records"] = Records;
    state.counters["assigned"] = Assigned;
}
BENCHMARK(BM_ReassignElementRecordsAsUndoStep)->Unit(benchmark::kMillisecond)->UseRealTime();
