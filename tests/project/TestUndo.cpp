// Undo and redo of the bulk changes.

#include "ProjectTestKit.h"

#include "app/CodePage.h"
#include "app/Profile.h"

#include <numeric>

using namespace kit;

namespace
{

// Opens a small project for a test: four H records, two D records and one scan of three points.
// The helpers change the working files through the store as a command would, so a test can take
// Now() before and after and compare the two.
class Undo : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        OpenWith(Project("u.expl"), "[Note]\r\nComment=start\r\n", Bytes(Records(RecordKind::H, 1, 4)),
                 Bytes(Records(RecordKind::D, 1, 2)), Bytes(Scan(3, 3)));
    }

    // The whole working state: files and the in-memory header and scan count.
    struct State {
        QByteArray Image, Index;
        std::uint32_t ScanCount;
        // The comparison goes member by member, so two states are equal only if the file bytes and
        // the scan count all agree.
        friend bool operator==(const State &, const State &) = default;
    };
    State Now() const { return {WorkImage(), ReadAll(store->ArchScanIndPath()), store->ScanCount()}; }

    void ReadRecords(const std::vector<ArchiveRecord> &records)
    {
        // The snapshot comes first, since undo has to bring back the files as they were before the
        // first record was handed over.
        store->PushUndo(UndoTextsRead);
        store->ClearReadSummary();
        for (const ArchiveRecord &r : records)
            store->RecordHandOver(r);
        // The index is rebuilt once, after the last record. Now() reads the index file and the
        // scan count, so a stale index would spoil the comparisons.
        store->RebuildScanIndex();
    }
    void SortH()
    {
        store->PushUndo(UndoTextsSort);
        std::vector<std::int32_t> order(store->CountH());
        // Filling from the back gives the reverse order: with four records it is 3, 2, 1, 0. Two
        // sorts therefore restore the first order, and an odd number of them leaves records 4, 3,
        // 2, 1.
        std::iota(order.rbegin(), order.rend(), 0);
        // A fatal assertion returns from this helper only; the test that called it goes on.
        ASSERT_EQ(store->ReorderRecords(store->ArchHPath(), order), RewriteDone);
    }
    QStringList Snapshots() const
    {
        // Plain files only, so a folder named Undo01 is not listed. Sorting by name puts the Redo
        // files before the Undo files.
        return QDir(store->WorkFolder()).entryList({"Undo*", "Redo*"}, QDir::Files, QDir::Name);
    }
};

std::vector<std::uint8_t> FileBytes(const QString &path)
{
    const QByteArray b = ReadAll(path);
    return std::vector<std::uint8_t>(b.begin(), b.end());
}

} // namespace

TEST_F(Undo, ReadSortDeleteThenBackAndForth)
{
    LangIndex = LangRus;
    const State before = Now();
    ReadRecords(Concat(Records(RecordKind::H, 10, 3), Scan(8, 2)));
    const State afterRead = Now();
    SortH();
    // DeleteRecords takes no snapshot of its own, so one is pushed before it to make the deletion
    // a separate step.
    store->PushUndo(UndoTextsDelete);
    ASSERT_EQ(store->DeleteRecords(store->ArchHPath(), 1, 3), RewriteDone);

    store->UndoStep();
    store->UndoStep();
    store->UndoStep();
    EXPECT_EQ(Now(), before);
    EXPECT_FALSE(store->Modified()) << "back at the state as opened";
    // The newest command is undone first, so the messages come in the reverse order of the
    // commands.
    EXPECT_EQ(ui.Status, (std::vector<QString>{"Удаление строк отменено", "Сортировка отменена",
                                               "Чтение из прибора отменено"}));
    EXPECT_FALSE(ui.UndoEnabled);
    EXPECT_TRUE(ui.RedoEnabled);
    EXPECT_EQ(store->RedoHintText(), QStringLiteral("Восстановление чтения из прибора"));
    EXPECT_EQ(ui.RedoHint, QStringLiteral("Восстановление чтения из прибора"));

    store->RedoStep();
    EXPECT_EQ(Now(), afterRead);
    EXPECT_EQ(ui.Status.back(), QStringLiteral("Чтение из прибора восстановлено"));
    // After one redo the read is again the last command done, and the sort is the next one to
    // redo.
    EXPECT_EQ(store->UndoHintText(), QStringLiteral("Отмена чтения из прибора"));
    EXPECT_EQ(store->RedoHintText(), QStringLiteral("Восстановление сортировки"));
    EXPECT_TRUE(ui.UndoEnabled);
    EXPECT_TRUE(ui.RedoEnabled);
    ExpectCountsInStep();
}

TEST_F(Undo, TenLevels)
{
    // Eleven sorts push eleven snapshots, one more than is kept. The one dropped dates from before
    // the first sort, so the oldest left holds the records reversed.
    for (int i = 0; i < 11; ++i)
        SortH();
    EXPECT_EQ(Snapshots().size(), 10u);
    int undone = 0;
    // The bound of 20 ends the loop should undo stay enabled for good.
    while (ui.UndoEnabled && undone < 20) {
        store->UndoStep();
        ++undone;
    }
    EXPECT_EQ(undone, 10);
    EXPECT_EQ(Snapshots().size(), 11u) << "ten undo levels and the current state";
    // The oldest state reachable is the one after the first sort.
    EXPECT_EQ(ReadAll(store->ArchHPath()), Bytes({Record(RecordKind::H, 4), Record(RecordKind::H, 3),
                                                  Record(RecordKind::H, 2), Record(RecordKind::H, 1)}));
}

TEST_F(Undo, NewCommandDropsTheRedoStack)
{
    SortH();
    SortH();
    store->UndoStep();
    EXPECT_TRUE(ui.RedoEnabled);
    SortH();
    EXPECT_FALSE(ui.RedoEnabled);
    EXPECT_TRUE(ui.UndoEnabled);
    // What remains is the snapshot of the first sort and that of the third; the undone second sort
    // has left no file behind.
    EXPECT_EQ(Snapshots(), (QStringList{"Undo01", "Undo02"}));
    EXPECT_EQ(ui.RedoHint, QStringLiteral("Redo"));
}

TEST_F(Undo, HintsKeepTheLanguageTheyWereWrittenIn)
{
    LangIndex = LangRus;
    SortH();
    LangIndex = LangEng;
    // The hint is stored with the snapshot when it is pushed, so changing the language later does
    // not translate it. Only the general texts of an empty history follow LangIndex.
    EXPECT_EQ(store->UndoHintText(), QStringLiteral("Отмена сортировки"));
    store->ClearUndoRedo();
    EXPECT_EQ(store->UndoHintText(), QStringLiteral("Undo the last action"));
    EXPECT_EQ(store->RedoHintText(), QStringLiteral("Redo"));
    EXPECT_FALSE(ui.UndoEnabled);
    EXPECT_TRUE(Snapshots().isEmpty());
}

TEST_F(Undo, SaveUndoRedoFollowsTheSavedState)
{
    SortH();
    ASSERT_TRUE(store->SaveProject(store->ProjectFileName()));
    EXPECT_FALSE(store->Modified());
    // Saving makes the sorted state the one on disk, so the state before the sort now counts as
    // changed, although it was unchanged when its snapshot was taken.
    store->UndoStep();
    EXPECT_TRUE(store->Modified());
    store->RedoStep();
    EXPECT_FALSE(store->Modified());
    store->UndoStep();
    EXPECT_TRUE(store->Modified());
}

TEST_F(Undo, FailedSaveDoesNotMarkTheSnapshots)
{
    // The project must be changed before the sort, so that the snapshot carries a set flag which a
    // wrongly marked save could clear.
    store->SetModified();
    SortH();
    store->UndoStep(); // Redo00 now holds the current, changed state
    ASSERT_TRUE(store->Modified());
    const QString redo00 = store->WorkFolder() + "/Redo00";
    // Byte 20 of a snapshot holds the modified flag.
    ASSERT_EQ(ReadAll(redo00)[20], 1);
    // Only putting the saved file in the project's place fails; the other file operations of the
    // save go through.
    io.Filter = [](Op op, const QString &p) { return op == Op::Replace && p.endsWith(".expl"); };
    io.FailAt(1);
    EXPECT_FALSE(store->SaveProject(store->ProjectFileName()));
    io.FailAt(0);
    io.Filter = nullptr;
    EXPECT_EQ(ReadAll(redo00)[20], 1) << "the current state was never saved";
    EXPECT_TRUE(store->Modified());
    // Going away and back loads the flag from the snapshot, so a mark left by the failed save
    // would show here as an unchanged project.
    store->RedoStep();
    store->UndoStep();
    EXPECT_TRUE(store->Modified());
}

TEST_F(Undo, CommentBlockComesBackWithItsLength)
{
    ProfileFile comments(store->CommentPath(), CodePage::Windows1251);
    ASSERT_EQ(comments.Write("CommentH", "N240601100000000001", QStringLiteral("трещина у опоры")),
              ProfileResult::Ok);
    const State edited = Now();
    SortH();
    // The text differs in length from the one before, so the undo must restore the comment size in
    // the header along with the file.
    ASSERT_EQ(comments.Write("Note", "Comment", QStringLiteral("другой, более длинный текст описания")),
              ProfileResult::Ok);
    store->UndoStep();
    EXPECT_EQ(Now(), edited);
    EXPECT_EQ(store->Header().CommentSize, std::uint32_t(ReadAll(store->CommentPath()).size()));
    EXPECT_EQ(comments.Read("CommentH", "N240601100000000001", "", 511), QStringLiteral("трещина у опоры"));
}

TEST_F(Undo, EditsMadeAfterAnUndoSurviveRedoAndUndo)
{
    SortH();
    store->UndoStep();
    // The description is edited in the undone state, then the sort is redone and undone again.
    ProfileFile comments(store->CommentPath(), CodePage::Windows1251);
    ASSERT_EQ(comments.Write("Note", "Comment", "edited"), ProfileResult::Ok);
    store->SetModified();
    const State edited = Now();
    // The redo has to store the current state afresh. If it kept the copy made by the first undo,
    // the edit would be lost in the next step.
    store->RedoStep();
    store->UndoStep();
    EXPECT_EQ(Now(), edited);
}

TEST_F(Undo, DeletingDRowsIsUndoneWithTheCommandBefore)
{
    SortH();
    const QByteArray d = ReadAll(store->ArchDPath());
    // No snapshot is pushed for this deletion. The one from the sort holds the D file too, so a
    // single undo takes back both.
    ASSERT_EQ(store->DeleteRecords(store->ArchDPath(), 1, 1), RewriteDone);
    EXPECT_EQ(store->CountD(), 1u);
    store->UndoStep();
    EXPECT_EQ(ReadAll(store->ArchDPath()), d);
    EXPECT_EQ(store->CountD(), 2u);
}

TEST_F(Undo, SnapshotLayout)
{
    LangIndex = LangRus;
    ui.View.Selections = {GridSelection{0, 1, 5, 3}, GridSelection{0, 2, 5, 2}, GridSelection{0, 1, 4, 1},
                          GridSelection{0, 1, 1, 1}};
    ui.View.Tab = TabD;
    store->SetModified();
    const QString longText(300, QLatin1Char('x'));
    // The four texts cover a Cyrillic one, an empty one, one over the length limit and a plain
    // one.
    ASSERT_TRUE(store->WriteSnapshot("Undo05", {QStringLiteral("раз"), "", longText, "four"}));

    const std::vector<std::uint8_t> s = FileBytes(store->WorkFolder() + "/Undo05");
    const QByteArray comment = ReadAll(store->CommentPath());
    const ProjectHeader h = ProjectHeader::FromBytes(s.data());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(s.data()), 4), "1.00");
    EXPECT_EQ(h.CommentSize, std::uint32_t(comment.size()));
    EXPECT_EQ(h.CountH, 4u);
    EXPECT_EQ(h.CountD, 2u);
    EXPECT_EQ(h.CountScan, 3u);
    EXPECT_EQ(h.Modified, 1) << "the flag as held in memory";
    EXPECT_EQ(GetLE32(&s[24]), 1u);
    // The header and the scan count take the first 28 bytes; the comment file follows.
    std::size_t pos = 28;
    // Returns the next bytes and moves pos past them, so the calls must keep the order of the
    // blocks in the file.
    auto block = [&](std::size_t len) {
        QByteArray b(reinterpret_cast<const char *>(&s[pos]), qsizetype(len));
        pos += len;
        return b;
    };
    EXPECT_EQ(block(comment.size()), comment);
    // Records take 32 bytes and index entries 16: four H records give 128, two D records 64, three
    // scan points 96 and one scan 16.
    EXPECT_EQ(block(128), ReadAll(store->ArchHPath()));
    EXPECT_EQ(block(64), ReadAll(store->ArchDPath()));
    EXPECT_EQ(block(96), ReadAll(store->ArchScanPath()));
    EXPECT_EQ(block(16), ReadAll(store->ArchScanIndPath()));
    const std::int32_t view[17] = {0, 1, 5, 3, 0, 2, 5, 2, 0, 1, 4, 1, 0, 1, 1, 1, TabD};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(std::int32_t(GetLE32(&s[pos + 4 * std::size_t(i)])), view[i]) << i;
    // Four selections of four numbers and the tab make 17 values of 4 bytes, 68 in all.
    pos += 68;
    EXPECT_EQ(GetLE32(&s[pos]), 3u);
    // The length counts encoded bytes: three letters are three bytes in Windows-1251.
    EXPECT_EQ(block(4 + 3).mid(4), EncodeWindows1251(QStringLiteral("раз")));
    EXPECT_EQ(GetLE32(&s[pos]), 0u);
    pos += 4;
    EXPECT_EQ(GetLE32(&s[pos]), 255u) << "texts are cut to 255 bytes";
    pos += 4 + 255;
    // The size is given because the literal contains zero bytes, at which a plain string would
    // end.
    EXPECT_EQ(block(8), QByteArray("\x04\0\0\0four", 8));
    EXPECT_EQ(pos, s.size());
}

TEST_F(Undo, RestoresTheViewOfTheSnapshot)
{
    ui.View.Tab = TabScan;
    ui.View.Selections[2] = {0, 1, 4, 1};
    SortH();
    // The view is wiped after the snapshot, so what is found later can only come from the undo.
    ui.View = {};
    ui.Calls.clear();
    store->UndoStep();
    EXPECT_EQ(ui.View.Tab, TabScan);
    EXPECT_EQ(ui.View.Selections[2], (GridSelection{0, 1, 4, 1}));
    // The lists fix the order of the calls as well: undo sets the view after filling the tables,
    // redo before.
    EXPECT_EQ(ui.Calls, (std::vector<std::string>{"FillMemoComment", "FillTables", "SetTablesView",
                                                  "ShowRowComments"}));
    ui.Calls.clear();
    store->RedoStep();
    EXPECT_EQ(ui.Calls, (std::vector<std::string>{"SetTablesView", "FillMemoComment", "FillTables",
                                                  "ShowRowComments"}));
}

TEST_F(Undo, PendingCommentIsWrittenBeforeTheStep)
{
    SortH();
    ui.OnFlush = [&] {
        ProfileFile(store->CommentPath(), CodePage::Windows1251).Write("Note", "Comment", "late");
    };
    store->UndoStep();
    // With the hook still set, the redo could write the same text itself and the check would prove
    // nothing.
    ui.OnFlush = nullptr;
    // The comment typed before the undo is in the state that redo brings back.
    store->RedoStep();
    EXPECT_EQ(ProfileFile(store->CommentPath(), CodePage::Windows1251).Read("Note", "Comment", "", 511),
              "late");
}

TEST_F(Undo, PendingCommentGoesIntoTheSnapshot)
{
    auto note = [this] { return ProfileFile(store->CommentPath(), CodePage::Windows1251); };
    ui.OnFlush = [&] { note().Write("Note", "Comment", "typed"); };
    SortH();
    // Cleared so that a flush during the undo cannot write "typed" again and hide a snapshot that
    // lacks it.
    ui.OnFlush = nullptr;
    // Changed by the command (or later): the undo brings back what was typed before it.
    note().Write("Note", "Comment", "later");
    store->UndoStep();
    EXPECT_EQ(note().Read("Note", "Comment", "", 511), "typed");
}

// A snapshot that cannot be trusted is refused before any working file is touched.
TEST_F(Undo, BrokenSnapshotChangesNothing)
{
    struct Case {
        const char *name;
        std::function<void(const QString &)> breakIt;
    } cases[] = {
        {"cut inside the records", [](const QString &p) { QFile::resize(p, QFileInfo(p).size() / 2); }},
        {"cut inside the selections", [](const QString &p) { QFile::resize(p, QFileInfo(p).size() - 90); }},
        {"shorter than its header", [](const QString &p) { QFile::resize(p, 20); }},
        {"counts that wrap",
         [](const QString &p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The count of H records is at byte 8. The new value is 0x08000000, and times 32
             // bytes that is 2^32, which wraps to 0 in 32 bits and would make the file look long
             // enough.
             f.seek(8);
             f.write(QByteArray("\0\0\0\x08", 4));
         }},
        {"a folder under its name",
         [](const QString &p) {
             QFile::remove(p);
             QDir().mkdir(p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SortH();
        // A second sort leaves another snapshot behind Undo01, so renaming done before the check
        // would show in the list.
        SortH();
        const QString undo01 = store->WorkFolder() + "/Undo01";
        c.breakIt(undo01);
        const State now = Now();
        const QStringList snapshots = Snapshots();
        ui.Calls.clear();
        ui.Status.clear();
        store->UndoStep();
        EXPECT_EQ(Now(), now);
        EXPECT_EQ(Snapshots(), snapshots) << "nothing renamed";
        EXPECT_TRUE(ui.Calls.empty());
        EXPECT_TRUE(ui.Status.empty());
        EXPECT_EQ(QDir(store->WorkFolder()).entryList({"*.new"}, QDir::Files), QStringList());
        // Removes the folder of the last case; on a plain file it fails and changes nothing.
        QDir().rmdir(undo01);
        store->ClearUndoRedo();
    }
}

TEST_F(Undo, NothingWithoutAWorkingFolder)
{
    FakeUi ui2;
    ProjectStore fresh(ui2, DiskFileIo(), root + "/other");
    fresh.PushUndo(UndoTextsSort);
    fresh.UndoStep();
    fresh.RedoStep();
    EXPECT_FALSE(ui2.UndoEnabled);
    EXPECT_TRUE(fresh.WorkFolder().isEmpty());
    EXPECT_FALSE(QDir(root + "/other").exists());
    EXPECT_EQ(fresh.UndoHintText(), QStringLiteral("Undo the last action"));
}

TEST_F(Undo, MarkSnapshotsForSave)
{
    SortH();
    SortH();
    SortH();
    store->UndoStep();
    // Undo01, Undo02, Redo00, Redo01.
    ASSERT_EQ(Snapshots(), (QStringList{"Redo00", "Redo01", "Undo01", "Undo02"}));
    // The states on either side differ from the file being saved, so they get the flag, even the
    // one from before the first sort, which was unchanged until now. Redo00 is the current state
    // and stays at 0.
    store->MarkSnapshotsForSave();
    EXPECT_EQ(ReadAll(store->WorkFolder() + "/Undo01")[20], 1);
    EXPECT_EQ(ReadAll(store->WorkFolder() + "/Undo02")[20], 1);
    EXPECT_EQ(ReadAll(store->WorkFolder() + "/Redo01")[20], 1);
    EXPECT_EQ(ReadAll(store->WorkFolder() + "/Redo00")[20], 0);
}

TEST_F(Undo, ClosingOrOpeningClearsTheHistory)
{
    SortH();
    store->UndoStep();
    ASSERT_FALSE(Snapshots().isEmpty());
    ASSERT_TRUE(store->OpenProject(store->ProjectFileName()));
    EXPECT_TRUE(Snapshots().isEmpty());
    EXPECT_FALSE(ui.UndoEnabled);
    EXPECT_FALSE(ui.RedoEnabled);
}
