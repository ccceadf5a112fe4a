// Each file operation of the store's commands made to fail in turn: no project file or archive is
// lost or damaged, and the command reports what it is meant to report.

#include "ProjectTestKit.h"

#include <algorithm>
#include <numeric>
#include <set>

using namespace kit;

namespace
{

// Replays one command with a different file operation failing in each run. A test hands
// EachFailure three callbacks: one that brings the store to a known state, one that runs the
// command, and one that checks files, counts and messages afterwards. All runs of a test share one
// store, so the setup callback must undo whatever the run before left behind.
class Faults : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project("f.expl");
        h = Records(RecordKind::H, 1, 5);
        scans = Concat(Scan(7, 3), Scan(8, 2));
        // The sizes add up to 430 bytes: 24 of header, 22 of comment, 160 for five H, 64 for two D
        // and 160 for five scan points.
        image = ProjectImage(comment, Bytes(h), Bytes(Records(RecordKind::D, 1, 2)), Bytes(scans));
    }

    // Runs the command with the 1st, 2nd, 3rd ... counted file operation failing, until a run
    // passes without reaching the failing operation. setup prepares each run; check sees each.
    template <class Setup, class Body, class Check> int EachFailure(Setup setup, Body body, Check check)
    {
        // The result counts the last, undisturbed run too: if operations 1 to 8 fail in turn and
        // the ninth run passes, it is 9. The lower bounds in the tests therefore prove that enough
        // operations were really reached.
        int runs = 0;
        for (long n = 1; n < 2000; ++n) {
            setup();
            // Cleared after setup, so the check sees just the messages of the command. Answers are
            // cleared as well, which means a test has to script them in body, not in setup.
            ui.Boxes.clear();
            ui.Status.clear();
            ui.Answers.clear();
            // Armed after setup, so that counting starts with the command's own operations.
            io.FailAt(n);
            body();
            // The outcome is read first and the injection then switched off, because the check
            // works with the same store and must not meet a failure itself.
            const bool failed = io.Failed();
            const Op op = io.FailedOp();
            const QString where = io.FailedPath();
            io.FailAt(0);
            SCOPED_TRACE(failed ? std::string("operation ") + std::to_string(n) + ": " + OpName(op) + " " +
                                      where.toStdString()
                                : std::string("no failure"));
            check(failed);
            ++runs;
            // An ASSERT in a callback returns from that callback only. Without the test for a
            // fatal failure the loop would go on with a broken state, for up to 1999 runs.
            if (!failed || HasFatalFailure())
                break;
        }
        return runs;
    }

    void OpenFresh()
    {
        // The run before may have saved over the project file, so it is written anew. Undo steps
        // and logged calls are dropped for the same reason.
        WriteAll(path, image);
        ASSERT_TRUE(store->OpenProject(path));
        store->ClearUndoRedo();
        ui.Calls.clear();
    }

    // The project file opens in a store of its own and holds whole records.
    void ExpectOpens(const QString &file)
    {
        // A separate FakeUi keeps the messages of this check out of ui.Boxes, and DiskFileIo keeps
        // its operations away from the injected failures.
        FakeUi ui2;
        ProjectStore other(ui2, DiskFileIo(), root);
        ASSERT_TRUE(other.OpenProject(file)) << "the project file must open";
        // The length worked out from the header must equal the file size, so a cut-off file or
        // surplus bytes at the end show up here.
        EXPECT_EQ(QFileInfo(file).size(), std::int64_t(other.Header().ProjectFileLength()));
        other.RemoveWorkFolder();
    }

    QStringList ProjectFolder() const { return QDir(projects).entryList(QDir::Files); }

    QString path;
    const QByteArray comment = "[Note]\r\nComment=site\r\n";
    std::vector<ArchiveRecord> h, scans;
    QByteArray image;
};

} // namespace

TEST_F(Faults, Create)
{
    // A project without data is the 24-byte header alone: four characters of version and 20 zero
    // bytes, so all counts are zero.
    const QByteArray empty = QByteArray("1.00") + QByteArray(20, '\0');
    bool created = false;
    const int runs = EachFailure(
        [&] {
            OpenFresh();
            store->SetModified();
        },
        [&] {
            ui.Answers = {MessageAnswer::Yes};
            created = store->CreateProject(path);
        },
        [&](bool failed) {
            const QByteArray now = ReadAll(path);
            // This holds for a failed creation too: the command may report failure after the new
            // file is already in place, but a half-written file is not accepted.
            EXPECT_TRUE(now == image || now == empty) << "the file is the old project or the new one";
            EXPECT_EQ(ProjectFolder(), QStringList{"f.expl"}) << "nothing is left beside it";
            // Success is allowed even when an operation failed, as long as the result is complete.
            // The reverse is not: without an injected failure the command has to succeed.
            if (created) {
                EXPECT_EQ(now, empty);
                EXPECT_EQ(store->ProjectFileName(), path);
                ExpectCountsInStep();
            } else {
                EXPECT_TRUE(failed);
                EXPECT_FALSE(store->IsOpen());
                EXPECT_FALSE(ui.Boxes.empty()) << "a failure is reported";
            }
            ExpectOpens(path);
        });
    EXPECT_GT(runs, 8);
}

TEST_F(Faults, Open)
{
    const QString other = Project("other.expl");
    const QByteArray otherImage = ProjectImage("x", Bytes(Records(RecordKind::H, 40, 2)), {}, {});
    std::vector<QString> texts;
    bool opened = false;
    const int runs = EachFailure(
        [&] {
            WriteAll(other, otherImage);
            ASSERT_TRUE(store->OpenProject(other));
            // Another project is open with unsaved changes, so a failed opening shows whether that
            // work survives.
            store->SetModified();
            WriteAll(path, image);
        },
        [&] { opened = store->OpenProject(path); },
        [&](bool failed) {
            EXPECT_EQ(ReadAll(path), image) << "the project file is only read";
            if (opened) {
                EXPECT_EQ(store->ProjectFileName(), path);
                EXPECT_EQ(WorkImage(), image);
                // The project may open and still show a message. Then its data must be complete,
                // but the scan count and the index are not checked.
                if (ui.Boxes.empty()) {
                    EXPECT_EQ(store->ScanCount(), 2u);
                    ExpectCountsInStep();
                }
            } else {
                ASSERT_TRUE(failed);
                ASSERT_EQ(ui.Boxes.size(), 1u);
                texts.push_back(ui.Boxes[0].Text);
                // Either the project open before is untouched, or none is open.
                if (store->IsOpen()) {
                    EXPECT_EQ(store->ProjectFileName(), other);
                    // The first 24 bytes are left out because the header holds the modified flag:
                    // 0 in otherImage, but set in the store by setup.
                    EXPECT_EQ(WorkImage().mid(24), otherImage.mid(24));
                    EXPECT_TRUE(store->Modified());
                } else {
                    for (const QString &f : {store->ArchHPath(), store->ArchDPath(), store->ArchScanPath()})
                        EXPECT_FALSE(QFileInfo::exists(f)) << "no partial copy is left: " << f.toStdString();
                }
            }
        });
    EXPECT_GT(runs, 10);
    // Each message belongs to a different stage of opening. Finding all three among the texts of
    // the failed runs proves that the injection reached every one of these stages.
    auto seen = [&](const char *t) {
        return std::find(texts.begin(), texts.end(), QString::fromUtf8(t)) != texts.end();
    };
    EXPECT_TRUE(seen("Can't open project file.\nThe program cannot continue."));
    EXPECT_TRUE(seen("Can't create temporary file to work with project.\nThe program cannot continue."));
    EXPECT_TRUE(seen("Can't copy project file data to temporary file.\nThe program cannot continue."));
}

TEST_F(Faults, Save)
{
    const ArchiveRecord added = Record(RecordKind::H, 99);
    const QByteArray newComment = "[Note]\r\nComment=changed\r\n";
    // The record handed over is expected after the five old ones, so the saved file has six H
    // records and, with the longer comment, 465 bytes.
    const QByteArray saved = ProjectImage(newComment, Bytes(Concat(h, std::vector{added})),
                                          Bytes(Records(RecordKind::D, 1, 2)), Bytes(scans));
    bool result = false;
    const int runs = EachFailure(
        [&] {
            OpenFresh();
            store->RecordHandOver(added);
            // Written straight to the working file, past the store, so the save has to pick the
            // comment up from disk.
            WriteAll(store->CommentPath(), newComment);
        },
        [&] { result = store->SaveProject(path); },
        [&](bool failed) {
            EXPECT_EQ(ProjectFolder(), QStringList{"f.expl"}) << "nothing is left beside it";
            if (result) {
                EXPECT_EQ(ReadAll(path), saved);
                EXPECT_FALSE(store->Modified());
            } else {
                EXPECT_TRUE(failed);
                EXPECT_TRUE(ui.ShowedStarting("Can't save file \"" + path + "\""))
                    << "a failed save is reported";
                EXPECT_EQ(ReadAll(path), image) << "a failed save leaves the old file as it was";
                // Still modified, so the user's changes are not taken for saved.
                EXPECT_TRUE(store->Modified());
            }
            ExpectOpens(path);
        });
    EXPECT_GT(runs, 8);
}

TEST_F(Faults, Merge)
{
    // Number 99 and scan 30 do not occur in the opened project, so each of these records counts as
    // new.
    const ArchiveRecord newH = Record(RecordKind::H, 99);
    const std::vector<ArchiveRecord> newScan = Scan(30, 2);
    const int runs = EachFailure(
        [&] {
            OpenFresh();
            store->ClearReadSummary();
        },
        [&] {
            store->RecordHandOver(newH);
            for (const ArchiveRecord &r : newScan)
                store->RecordHandOver(r);
        },
        [&](bool) {
            EXPECT_TRUE(ui.Boxes.empty());
            const QByteArray nowH = ReadAll(store->ArchHPath());
            // The H archive is 160 or 192 bytes long: the record is stored whole or not at all.
            EXPECT_TRUE(nowH == Bytes(h) || nowH == Bytes(Concat(h, std::vector{newH})));
            EXPECT_EQ(store->ReadSummary().AddedH, nowH.size() > Bytes(h).size() ? 1 : 0);
            EXPECT_LE(store->ReadSummary().AddedH, store->ReadSummary().ReadH);
            ExpectCountsInStep();
            // The same records handed over again in the next read, without failures: each is
            // stored exactly once.
            store->ClearReadSummary();
            store->RecordHandOver(newH);
            for (const ArchiveRecord &r : newScan)
                store->RecordHandOver(r);
            EXPECT_EQ(ReadAll(store->ArchHPath()), Bytes(Concat(h, std::vector{newH})));
            // A point that failed the first time comes after the one that did not.
            const QByteArray nowScan = ReadAll(store->ArchScanPath());
            // If point 1 failed and point 2 was stored, the repeat adds point 1 at the end, giving
            // the order 2, 1. If point 2 failed, the order stays 1, 2.
            EXPECT_TRUE(nowScan == Bytes(Concat(scans, newScan)) ||
                        nowScan == Bytes(Concat(scans, std::vector{newScan[1], newScan[0]})));
            // Five points from the image and two new ones: a point stored in the first pass is not
            // stored again.
            EXPECT_EQ(store->CountScan(), 7u);
        });
    EXPECT_GT(runs, 6);
}

TEST_F(Faults, Snapshot)
{
    QByteArray s0, s1;
    const int runs = EachFailure(
        [&] {
            OpenFresh();
            s0 = WorkImage();
            store->PushUndo(UndoTextsSort);
            // Reversing the five H records makes s1 differ from s0, so the check can tell which
            // snapshot an undo went back to.
            ASSERT_EQ(store->ReorderRecords(store->ArchHPath(), std::vector<std::int32_t>{4, 3, 2, 1, 0}),
                      RewriteDone);
            s1 = WorkImage();
        },
        [&] { store->PushUndo(UndoTextsDelete); },
        [&](bool) {
            EXPECT_EQ(WorkImage(), s1) << "taking a snapshot changes nothing";
            // The snapshot taken in setup is still there, so undo stays available even when the
            // second one fails.
            EXPECT_TRUE(ui.UndoEnabled);
            EXPECT_TRUE(ui.Boxes.empty());
            // Undo goes back to a whole state: the one just saved, or the one before.
            store->UndoStep();
            const QByteArray back = WorkImage();
            EXPECT_TRUE(back == s1 || back == s0);
            ExpectCountsInStep();
        });
    EXPECT_GT(runs, 10);
}

TEST_F(Faults, UndoAndRedo)
{
    QByteArray s0, s1;
    int mixtures = 0;
    auto prepare = [&] {
        OpenFresh();
        s0 = WorkImage();
        store->PushUndo(UndoTextsSort);
        // Rows are counted from 1 with both ends included. This and the scan deletion change two
        // archives, so an undo that restores just one of them shows up as neither s0 nor s1.
        ASSERT_EQ(store->DeleteRecords(store->ArchHPath(), 1, 2), RewriteDone);
        ASSERT_EQ(store->DeleteScans(1, 1), RewriteDone);
        s1 = WorkImage();
    };
    // The states are passed by reference because check is called before EachFailure starts, when
    // prepare has not yet filled s0 and s1. Copies would hold empty images.
    auto check = [&](const QByteArray &from, const QByteArray &to) {
        return [&](bool) {
            const QByteArray now = WorkImage();
            if (now != from && now != to) {
                // Only a working file that could not be put in place may leave a mixture, and then
                // the user is told, and the counts follow the files so that the data can be saved.
                ASSERT_EQ(ui.Boxes.size(), 1u);
                EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Warning);
                EXPECT_TRUE(store->Modified());
                ++mixtures;
                ASSERT_TRUE(store->SaveProject(Project("check.expl")));
                ExpectOpens(Project("check.expl"));
            }
            ExpectCountsInStep();
        };
    };
    int runs = EachFailure(
        prepare, [&] { store->UndoStep(); }, check(s1, s0));
    EXPECT_GT(runs, 15);
    // The undo belongs to setup, so the failures hit the redo alone.
    runs = EachFailure(
        [&] {
            prepare();
            store->UndoStep();
            ASSERT_EQ(WorkImage(), s0);
        },
        [&] { store->RedoStep(); }, check(s0, s1));
    EXPECT_GT(runs, 15);
    EXPECT_GT(mixtures, 0) << "the renames that put the restored files in place were reached";
}

TEST_F(Faults, Rewrite)
{
    // One rewriting command with the archive it changes and that file's bytes before and after.
    // The store comes in as an argument because the paths are asked for when the case runs.
    struct Case {
        const char *name;
        std::function<int(ProjectStore &)> run;
        std::function<QString(ProjectStore &)> archive;
        QByteArray before, after;
    } cases[] = {
        {"delete H rows", [](ProjectStore &s) { return s.DeleteRecords(s.ArchHPath(), 2, 3); },
         [](ProjectStore &s) { return s.ArchHPath(); }, Bytes(h), Bytes({h[0], h[3], h[4]})},
        {"reorder H",
         [](ProjectStore &s) {
             // The list gives old positions, counted from 0, in their new order: 4 first puts the
             // last record at the top.
             return s.ReorderRecords(s.ArchHPath(), std::vector<std::int32_t>{4, 0, 1, 2, 3});
         },
         [](ProjectStore &s) { return s.ArchHPath(); }, Bytes(h), Bytes({h[4], h[0], h[1], h[2], h[3]})},
        {"delete a scan", [](ProjectStore &s) { return s.DeleteScans(1, 1); },
         [](ProjectStore &s) { return s.ArchScanPath(); }, Bytes(scans), Bytes(Scan(8, 2))},
        {"reorder scans",
         [](ProjectStore &s) {
             // Here the positions are those of whole scans, not of points: the two points of scan
             // 8 move ahead of the three of scan 7.
             return s.ReorderScans(std::vector<std::int32_t>{1, 0});
         },
         [](ProjectStore &s) { return s.ArchScanPath(); }, Bytes(scans),
         Bytes(Concat(Scan(8, 2), Scan(7, 3)))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int result = -1;
        // Collects the codes of all runs, because one run shows a single outcome. The checks after
        // the loop require that reading, writing and replacing each failed at least once.
        std::set<int> codes;
        const int runs = EachFailure([&] { OpenFresh(); }, [&] { result = c.run(*store); },
                                     [&](bool failed) {
                                         codes.insert(result);
                                         const QByteArray now = ReadAll(c.archive(*store));
                                         if (result == RewriteDone) {
                                             EXPECT_EQ(now, c.after);
                                             EXPECT_TRUE(store->Modified());
                                         } else {
                                             EXPECT_TRUE(failed);
                                             EXPECT_EQ(now, c.before) << "code " << result;
                                             EXPECT_FALSE(store->Modified());
                                         }
                                         // The counts go unchecked in one case: the rewrite is
                                         // done, but a message was shown.
                                         if (ui.Boxes.empty() || result != RewriteDone)
                                             ExpectCountsInStep();
                                     });
        EXPECT_GT(runs, 5);
        EXPECT_TRUE(codes.count(RewriteReadFailed));
        EXPECT_TRUE(codes.count(RewriteWriteFailed));
        EXPECT_TRUE(codes.count(RewriteReplaceFailed));
        EXPECT_TRUE(codes.count(RewriteDone));
    }
}
