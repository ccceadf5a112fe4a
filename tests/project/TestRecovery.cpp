// The recovery copy of unsaved work: what it holds, when it is written and removed, that a crash
// in the middle of its write leaves the one before it usable, and the save that finds its project
// file changed behind the program's back.

#include "ProjectTestKit.h"

#include "project/Recovery.h"
#include "project/RecoveryKeeper.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace kit;

namespace
{

// The keeper's timers need an event loop on this thread.
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "test_project";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the test program
    return *QCoreApplication::instance();
}

// The project's bytes of a copy, read where its head says they lie.
QByteArray RecoveryData(const RecoveryCopy &copy)
{
    QFile in(copy.File);
    if (!in.open(QIODevice::ReadOnly) || !in.seek(copy.DataOffset))
        return {};
    return in.read(copy.DataLength);
}

// Runs the events until the condition holds; false when it never did within a generous time.
bool EventsUntil(const std::function<bool()> &done)
{
    App();
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

class Recovery : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        App();
        folder = tmp.path() + QStringLiteral("/userdata/Recovery");
        keeper = std::make_unique<RecoveryKeeper>(*store, folder, 10);
        store->SetChangeListener(keeper.get());
    }
    void TearDown() override
    {
        store->SetChangeListener(nullptr);
        keeper.reset();
        StoreFixture::TearDown();
    }

    std::vector<FoundRecoveryCopy> Copies() const { return FindRecoveryCopies(folder); }

    QString folder;
    std::unique_ptr<RecoveryKeeper> keeper;
};

} // namespace

TEST_F(Recovery, AReadIsKeptAndTheCopyRecoversToWhatASaveWrites)
{
    const QString path = Project(QStringLiteral("site.expl"));
    OpenWith(path, "[Note]\r\nComment=kept\r\n", Bytes(Records(RecordKind::H, 1, 2)), {}, {});
    const QByteArray saved = ReadAll(path);
    EXPECT_TRUE(Copies().empty()) << "nothing unsaved, no copy";

    // A read of 40 results, and two comments written, as the program does them.
    store->PushUndo(UndoTextsRead);
    for (const ArchiveRecord &r : Records(RecordKind::H, 10, 25))
        store->MergeH(r);
    for (const ArchiveRecord &r : Records(RecordKind::D, 50, 15))
        store->MergeD(r);
    store->NoteCommentWritten();
    store->NoteCommentWritten();

    // The copy follows by itself, without a save.
    ASSERT_TRUE(EventsUntil([&] {
        const auto c = Copies();
        return c.size() == 1 && c[0].Copy.Changes.ResultsRead == 40 && c[0].Copy.Changes.Comments == 2;
    }));
    keeper->WaitIdle();
    const FoundRecoveryCopy found = Copies().at(0);
    EXPECT_EQ(found.State, RecoveryState::Running) << "this program keeps it";
    EXPECT_EQ(found.Copy.ProjectPath, QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(found.Copy.Changes.Other, 0);
    EXPECT_TRUE(found.Copy.Changes.Since.isValid());
    EXPECT_EQ(found.Copy.Pid, qint64(::getpid()));
    EXPECT_FALSE(ProjectFileChangedSince(found.Copy));
    EXPECT_EQ(ReadAll(path), saved) << "the project file is not touched";
    EXPECT_EQ(UnsavedChangesText(found.Copy.Changes, LangEng), QStringLiteral("40 results read, 2 comments"));

    // Its bytes are those of the project file a save writes, but for the changed mark.
    const QByteArray copied = RecoveryData(found.Copy);
    ASSERT_FALSE(copied.isEmpty());
    EXPECT_EQ(std::uint8_t(copied[20]), 1) << "the copy says it is changed";
    ASSERT_TRUE(store->SaveProject(path));
    QByteArray expected = ReadAll(path);
    expected[20] = 1;
    EXPECT_EQ(copied, expected);
    // 2 + 25 records of H and 15 of D.
    EXPECT_EQ(ProjectHeader::FromBytes(reinterpret_cast<const std::uint8_t *>(copied.constData())).CountH,
              27u);
    EXPECT_TRUE(Copies().empty()) << "saved: the copy has done its work";
}

TEST_F(Recovery, ARecoveredCopyOpensChangedAndTheFileWaitsForTheSave)
{
    const QString path = Project(QStringLiteral("site.expl"));
    OpenWith(path, {}, Bytes(Records(RecordKind::H, 1, 3)), {}, {});
    const QByteArray saved = ReadAll(path);
    store->PushUndo(UndoTextsRead);
    for (const ArchiveRecord &r : Records(RecordKind::H, 20, 5))
        store->MergeH(r);
    store->PushUndo(UndoTextsSort); // one more change of another kind
    ASSERT_TRUE(keeper->WriteNow());
    const QString copyFile = keeper->CopyFile();
    const RecoveryCopy written = *ReadRecoveryCopy(copyFile);
    EXPECT_EQ(written.Changes.ResultsRead, 5);
    EXPECT_EQ(written.Changes.Other, 1);

    // The program ends without saving: its claim goes with it, the copy stays (a crash skips the
    // keeper's normal end, which is stood in for by giving up the listener and the claim).
    store->SetChangeListener(nullptr);
    const QByteArray image = ReadAll(copyFile);
    keeper.reset(); // removes its copy, as at a normal end
    EXPECT_FALSE(QFileInfo::exists(copyFile));
    WriteAll(copyFile, image); // what a crash would have left
    store->CloseProject();
    const std::vector<FoundRecoveryCopy> left = FindRecoveryCopies(folder, path);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].State, RecoveryState::Ended);

    // A new program recovers it: changed, counts kept, file untouched until the save.
    keeper = std::make_unique<RecoveryKeeper>(*store, folder, 10);
    store->SetChangeListener(keeper.get());
    ASSERT_TRUE(store->RecoverProject(left[0].Copy));
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(store->ProjectFileName(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(store->CountH(), 8u);
    EXPECT_EQ(store->Unsaved().ResultsRead, 5);
    EXPECT_EQ(ReadAll(path), saved);
    EXPECT_EQ(FindRecoveryCopies(folder, path).at(0).State, RecoveryState::Running)
        << "the recovering program keeps the copy from now on";
    ASSERT_TRUE(store->SaveProject(store->ProjectFileName()));
    EXPECT_EQ(ReadAll(path).size(), qsizetype(ProjectHeader::Size + 8 * 32));
    EXPECT_TRUE(Copies().empty());
}

TEST_F(Recovery, StatesFollowTheClaim)
{
    const QString path = Project(QStringLiteral("a.expl"));
    WriteAll(path, ProjectImage({}, {}, {}, {}));
    RecoveryCopy c;
    c.ProjectPath = QFileInfo(path).absoluteFilePath();
    c.Host = ProjectLock::Me().Host;
    c.Written = QDateTime::currentDateTimeUtc();
    c.ProjectFile = FileIdentity::Of(path);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/") + RecoveryKeyOf(path) + QStringLiteral("-1.zrec");
    ASSERT_TRUE(WriteRecoveryFile(file, c, ProjectImage({}, {}, {}, {}, 1)));

    struct Case {
        const char *what;
        bool claimed;
        QString host;
        RecoveryState state;
    };
    const Case cases[] = {
        {"nobody holds it", false, c.Host, RecoveryState::Ended},
        {"a running program holds it", true, c.Host, RecoveryState::Running},
        {"another computer wrote it", false, QStringLiteral("elsewhere.example"), RecoveryState::OtherHost},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        RecoveryCopy copy = *ReadRecoveryCopy(file);
        copy.Host = k.host;
        RecoveryClaim claim;
        if (k.claimed) {
            ASSERT_TRUE(claim.Claim(file));
        }
        EXPECT_EQ(StateOf(copy), k.state);
    }
    // Only the project's copies are found for it.
    EXPECT_EQ(FindRecoveryCopies(folder, path).size(), 1u);
    EXPECT_TRUE(FindRecoveryCopies(folder, Project(QStringLiteral("b.expl"))).empty());

    // The project file saved by another program since: told, never taken for the same file.
    EXPECT_FALSE(ProjectFileChangedSince(c));
    WriteAll(path, ProjectImage("[Note]\r\nComment=other\r\n", {}, {}, {}));
    EXPECT_TRUE(ProjectFileChangedSince(c));
    QFile::remove(path);
    EXPECT_TRUE(ProjectFileChangedSince(c));
}

TEST_F(Recovery, DamagedOrCutCopiesAreNotOffered)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = Project(QStringLiteral("a.expl"));
    RecoveryCopy c;
    c.ProjectPath = path;
    const QByteArray data = ProjectImage({}, Bytes(Records(RecordKind::H, 1, 3)), {}, {}, 1);
    const QString file = folder + QStringLiteral("/x.zrec");
    ASSERT_TRUE(WriteRecoveryFile(file, c, data));
    const QByteArray whole = ReadAll(file);
    ASSERT_TRUE(ReadRecoveryCopy(file).has_value());
    EXPECT_EQ(RecoveryData(*ReadRecoveryCopy(file)), data);

    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut in its records", whole.left(whole.size() - 1)},
        {"a byte too many", whole + 'x'},
        {"cut in its head", whole.left(20)},
        {"no head at all", data},
        {"empty", QByteArray()},
        {"a number that is none", QByteArray(whole).replace("Pid=0", "Pid=x")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        WriteAll(file, k.bytes);
        EXPECT_FALSE(ReadRecoveryCopy(file).has_value());
        EXPECT_TRUE(FindRecoveryCopies(folder).empty());
    }
    // A pipe planted under a copy's name is never read (the read would wait for ever).
    QFile::remove(file);
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_FALSE(ReadRecoveryCopy(file).has_value());
}

// A program killed at random moments of its copy's write leaves a copy that reads whole: the one
// before or the new one, never a mixture.
TEST_F(Recovery, AKillDuringTheWriteLeavesTheCopyBeforeUsable)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/k.zrec");
    RecoveryCopy c;
    c.ProjectPath = Project(QStringLiteral("k.expl"));
    const QByteArray small = ProjectImage({}, Bytes(Records(RecordKind::H, 1, 2)), {}, {}, 1);
    ASSERT_TRUE(WriteRecoveryFile(file, c, small));
    // Big enough that a kill often lands in the middle of the write.
    const QByteArray big = ProjectImage({}, Bytes(Records(RecordKind::H, 1, 200000)), {}, {}, 1);

    int older = 0, newer = 0;
    for (int i = 0; i < 12; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const char b = 1;
            (void)!::write(ready[1], &b, 1);
            for (;;)
                WriteRecoveryFile(file, c, big);
        }
        ::close(ready[1]);
        char b = 0;
        ASSERT_EQ(::read(ready[0], &b, 1), 1);
        ::close(ready[0]);
        ::usleep(useconds_t(2000 + 8000 * i));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        const std::optional<RecoveryCopy> left = ReadRecoveryCopy(file);
        ASSERT_TRUE(left.has_value()) << "kill " << i;
        const QByteArray bytes = RecoveryData(*left);
        ASSERT_TRUE(bytes == small || bytes == big) << "kill " << i;
        (bytes == small ? older : newer) += 1;
        WriteRecoveryFile(file, c, small);
    }
    std::printf("12 kills: %d times the copy before, %d times the new one\n", older, newer);
    // The temporary files of the cut writes go with the copy.
    RemoveRecoveryFiles(file);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());
}

// A save over a project file that another program wrote since it was opened asks first; No keeps
// the other program's file.
TEST_F(Recovery, ASaveOverAFileChangedBehindTheProgramAsks)
{
    const QString path = Project(QStringLiteral("site.expl"));
    OpenWith(path, {}, Bytes(Records(RecordKind::H, 1, 2)), {}, {});
    store->PushUndo(UndoTextsSort);
    store->SetModified();
    // Another program (a command-line element edit, with the lock file deleted) writes the file.
    const QByteArray theirs =
        ProjectImage("[Elements]\r\nCount=1\r\n", Bytes(Records(RecordKind::H, 1, 2)), {}, {});
    WriteAll(path, theirs);

    ui.Answers = {MessageAnswer::No};
    EXPECT_FALSE(store->SaveProject(path));
    EXPECT_EQ(ReadAll(path), theirs) << "nothing of theirs is lost";
    ASSERT_FALSE(ui.Boxes.empty());
    const MessageBox &asked = ui.Boxes.back();
    EXPECT_TRUE(asked.Text.startsWith(QStringLiteral("The project file \"%1\" was changed by another program")
                                          .arg(QDir::toNativeSeparators(path))))
        << asked.Text.toStdString();
    EXPECT_EQ(asked.Buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked.Default, MessageAnswer::No);
    EXPECT_TRUE(store->Modified());

    // Yes saves; the next save finds the file as this program left it and asks nothing.
    ui.Answers = {MessageAnswer::Yes};
    ASSERT_TRUE(store->SaveProject(path));
    EXPECT_NE(ReadAll(path), theirs);
    const std::size_t boxes = ui.Boxes.size();
    store->SetModified();
    ASSERT_TRUE(store->SaveProject(path));
    EXPECT_EQ(ui.Boxes.size(), boxes);
}

TEST(RecoveryTexts, WhatIsUnsavedInBothLanguages)
{
    const struct {
        UnsavedChanges changes;
        const char *eng;
        const char *rus;
    } cases[] = {
        {{40, 2, 0, {}}, "40 results read, 2 comments", "прочитано результатов: 40, комментариев: 2"},
        {{1, 1, 1, {}},
         "1 result read, 1 comment, 1 other change",
         "прочитано результатов: 1, комментариев: 1, других изменений: 1"},
        {{0, 0, 3, {}}, "3 other changes", "других изменений: 3"},
        {{0, 0, 0, {}}, "changes", "изменения"},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(UnsavedChangesText(k.changes, LangEng), QString::fromUtf8(k.eng));
        EXPECT_EQ(UnsavedChangesText(k.changes, LangRus), QString::fromUtf8(k.rus));
    }
}
