// libFuzzer target: the undo snapshot loader. Arbitrary bytes take the place of the newest undo
// snapshot of an open project; undo, redo and undo again run on it. Whatever is loaded, the working
// files must agree with the counts, the tables must refill from them, and the state before the
// undo must come back whole with the redo when the undo was done.

#include "FuzzKit.h"
#include "tables/TableFill.h"

#include <QTemporaryDir>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzUndo";

struct Fixture : StoreFixture {
    QString path = dir.filePath(QStringLiteral("u.expl"));
    Fixture() { WriteFile(path, SmallProject()); }
};

// The working files as one image.
QByteArray WorkImage(const ProjectStore &store)
{
    return ReadFile(store.CommentPath()) + ReadFile(store.ArchHPath()) + ReadFile(store.ArchDPath()) +
           ReadFile(store.ArchScanPath()) + ReadFile(store.ArchScanIndPath());
}

void RefillTables(const ProjectStore &store)
{
    CheckInStep(Target, store);
    std::vector<TableRow> rows;
    const FillResult h = ReadArchiveRows(store.ArchHPath(), LangEng, rows);
    const FillResult d = ReadArchiveRows(store.ArchDPath(), LangEng, rows);
    if (!h.Opened || !d.Opened || h.Shown + h.Skipped != store.CountH() ||
        d.Shown + d.Skipped != store.CountD())
        Fail(Target, "the tables H and D do not refill from the working files");
    rows.clear();
    const FillResult s = ReadScanRows(store.ArchScanPath(), store.ArchScanIndPath(), LangEng, rows);
    if (!s.Opened || s.Shown + s.Skipped != store.ScanCount() || rows.size() != s.Shown)
        Fail(Target, "the scan table does not refill from the working files");
    for (const TableRow &row : rows) {
        const ScanDetail detail =
            ReadScanDetail(store.ArchScanPath(), store.ArchScanIndPath(), row.Position, LangEng);
        if (!detail.Found || detail.Points.size() > detail.RowCount || detail.RowCount > MaxDetailPoints)
            Fail(Target, "a scan's detail is out of bounds");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Fixture f;
    if (!f.store.OpenProject(f.path))
        Fail(Target, "the fixture project does not open");
    f.store.ClearUndoRedo();
    f.store.PushUndo(UndoTextsSort);
    // A change after the snapshot: the second H record is deleted.
    if (f.store.DeleteRecords(f.store.ArchHPath(), 2, 2) != RewriteDone)
        Fail(Target, "the fixture deletion failed");
    const QByteArray current = WorkImage(f.store);
    const ProjectHeader header = f.store.Header();

    WriteFile(f.store.SnapshotPath(true, 1),
              QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    f.store.UndoStep();
    RefillTables(f.store);
    const bool undone = !QFile::exists(f.store.SnapshotPath(true, 1));
    if (!undone && WorkImage(f.store) != current)
        Fail(Target, "an undo that failed changed the working files");
    f.store.RedoStep();
    RefillTables(f.store);
    if (undone && (WorkImage(f.store) != current || f.store.CountH() != header.CountH))
        Fail(Target, "the redo does not bring back the state before the undo");
    f.store.UndoStep();
    RefillTables(f.store);
    return 0;
}
