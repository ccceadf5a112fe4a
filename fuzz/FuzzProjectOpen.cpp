// libFuzzer target: arbitrary bytes as a project file, taken along the whole open path: the store
// opens it, the tables refill from the working files and the description is read. Whatever opens
// must have been unpacked exactly as its header describes, and saved again it must give back a
// project that opens to the same working files.

#include "FuzzKit.h"
#include "app/Profile.h"
#include "tables/TableFill.h"

#include <QTemporaryDir>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzProjectOpen";

struct Fixture : StoreFixture {
    QString path = dir.filePath(QStringLiteral("input.expl"));
    QString saved = dir.filePath(QStringLiteral("saved.expl"));
};

QByteArray WorkImage(const ProjectStore &store)
{
    return ReadFile(store.CommentPath()) + ReadFile(store.ArchHPath()) + ReadFile(store.ArchDPath()) +
           ReadFile(store.ArchScanPath()) + ReadFile(store.ArchScanIndPath());
}

void RefillTables(const ProjectStore &store)
{
    std::vector<TableRow> rows;
    const FillResult h = ReadArchiveRows(store.ArchHPath(), LangEng, rows);
    const FillResult d = ReadArchiveRows(store.ArchDPath(), LangEng, rows);
    if (!h.Opened || !d.Opened || h.Shown + h.Skipped != store.CountH() ||
        d.Shown + d.Skipped != store.CountD())
        Fail(Target, "the tables H and D do not refill from the working files");
    rows.clear();
    const FillResult s = ReadScanRows(store.ArchScanPath(), store.ArchScanIndPath(), LangEng, rows);
    if (!s.Opened || s.Shown + s.Skipped != store.ScanCount())
        Fail(Target, "the scan table does not refill from the working files");
    for (const TableRow &row : rows) {
        const ScanDetail detail =
            ReadScanDetail(store.ArchScanPath(), store.ArchScanIndPath(), row.Position, LangEng);
        if (!detail.Found || detail.Points.size() > detail.RowCount)
            Fail(Target, "a scan's detail is out of bounds");
    }
    const ProfileFile comments(store.CommentPath(), CodePage::Windows1251);
    (void)comments.Read(QStringLiteral("Note"), QStringLiteral("Comment"), {}, 511);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Fixture f;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    WriteFile(f.path, input);
    if (!f.store.OpenProject(f.path))
        return 0;
    const ProjectHeader &h = f.store.Header();
    if (h.ProjectFileLength() != size || FileSize(f.store.CommentPath()) != h.CommentSize)
        Fail(Target, "what opened is not what the header describes");
    CheckInStep(Target, f.store);
    if (ReadFile(f.store.CommentPath()) + ReadFile(f.store.ArchHPath()) + ReadFile(f.store.ArchDPath()) +
            ReadFile(f.store.ArchScanPath()) !=
        input.mid(ProjectHeader::Size))
        Fail(Target, "the working files are not the body of the project file");
    RefillTables(f.store);

    const QByteArray work = WorkImage(f.store);
    if (!f.store.SaveProject(f.saved))
        Fail(Target, "an opened project cannot be saved");
    if (!f.store.OpenProject(f.saved) || WorkImage(f.store) != work)
        Fail(Target, "the saved project does not open to the same working files");
    return 0;
}
