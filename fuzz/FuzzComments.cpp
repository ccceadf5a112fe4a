// libFuzzer target: the comment file readers. Arbitrary bytes are the comment file of an open
// project. The comments a table row shows and those a report prints must be the same texts; a
// comment then written for one record reads back, and leaves every other comment as it was.

#include "FuzzKit.h"
#include "reports/ReportComments.h"
#include "tables/Comments.h"

#include <QTemporaryDir>

#include <array>

using namespace fuzzkit;

namespace
{

constexpr const char *Target = "FuzzComments";

// Holds the box texts and current rows in plain arrays indexed by the CommentBox value, so the
// target can set and read them directly. The timer is only a flag that nothing fires, which is why
// the target calls FlushPending itself.
class View : public CommentView
{
public:
    std::array<QString, 4> Boxes;
    std::array<int, 4> Rows{};
    QString BoxText(CommentBox box) override { return Boxes[std::size_t(box)]; }
    void SetBoxText(CommentBox box, const QString &text) override { Boxes[std::size_t(box)] = text; }
    int CurrentRow(CommentBox table) override { return Rows[std::size_t(table)]; }
    // Table rows count from 1 and record positions from 0: row 2 gives position 1, while row 0,
    // the initial value in Rows, gives no record.
    std::optional<std::uint32_t> RecordPosition(CommentBox, int row) override
    {
        if (row < 1)
            return std::nullopt;
        return std::uint32_t(row - 1);
    }
    bool Timer = false;
    void StartTimer(int) override { Timer = true; }
    void StopTimer() override { Timer = false; }
    bool TimerRunning() override { return Timer; }
    void StatusMessage(const QString &) override {}
};

// The member order matters: store is built from ui and dir, and editor from store and view, so
// each must be declared after what it uses.
struct Fixture {
    QTemporaryDir dir;
    NullProjectUi ui;
    ProjectStore store{ui, DiskFileIo(), dir.path() + QStringLiteral("/temp")};
    View view;
    CommentEditor editor{store, view};
    Fixture()
    {
        const QString path = dir.filePath(QStringLiteral("c.expl"));
        WriteFile(path, SmallProject());
        if (!store.OpenProject(path))
            Fail(Target, "the fixture project does not open");
    }
};

struct Table {
    CommentBox Box;
    std::uint32_t Count;
};

using AllComments = std::vector<QString>;

// Collects the texts table by table, by position within each; the caller finds a record by its
// index in this order.
AllComments ReadEvery(const Fixture &f, const Table (&tables)[3])
{
    AllComments all;
    for (const Table &t : tables) {
        const ReportCommentReader report(f.editor, f.store.CommentPath(), t.Box);
        for (std::uint32_t p = 0; p < t.Count; ++p) {
            const QString row = f.editor.ReadComment(t.Box, p);
            if (row != report(p))
                Fail(Target, "a report prints another comment than its row shows:", row + " / " + report(p));
            all.push_back(row);
        }
    }
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The project is opened once per process; each input replaces only its comment file.
    static Fixture f;
    WriteFile(f.store.CommentPath(), QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    const Table tables[3] = {{CommentBox::H, f.store.CountH()},
                             {CommentBox::D, f.store.CountD()},
                             {CommentBox::Scan, f.store.ScanCount()}};
    const AllComments before = ReadEvery(f, tables);
    f.editor.FillMemoComment();
    // Copied before ClearBoxes and the edit, for the comparison at the end.
    const QString description = f.view.Boxes[0];

    // A comment typed for the second D record is written at once and reads back.
    const QString typed = QStringLiteral("typed\r\nкомментарий");
    f.editor.ClearBoxes();
    f.view.Rows[std::size_t(CommentBox::D)] = 2;
    f.editor.SelectCell(CommentBox::D, 2);
    // Setting the text here notifies nobody, so BoxChanged has to follow.
    f.view.Boxes[std::size_t(CommentBox::D)] = typed;
    f.editor.BoxChanged(CommentBox::D);
    f.editor.FlushPending();
    if (f.editor.Pending(CommentBox::D))
        Fail(Target, "a comment to a writable file stays pending");
    AllComments after = ReadEvery(f, tables);
    // The H texts come first, so with three H records the D texts start at index 3 and the second
    // D record is at 4.
    const std::size_t changed = f.store.CountH() + 1;
    if (after[changed] != typed)
        Fail(Target, "the comment written does not read back:", after[changed]);
    // With the old text put back, comparing the whole lists tests only the other comments.
    after[changed] = before[changed];
    if (after != before)
        Fail(Target, "writing one comment changed another");
    f.editor.FillMemoComment();
    if (f.view.Boxes[0] != description)
        Fail(Target, "writing a comment changed the description");
    return 0;
}
