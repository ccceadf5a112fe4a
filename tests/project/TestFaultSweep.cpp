// The k-th file operation of each command of the store fails, for every k until the command runs
// through without reaching a failure. After each failure the same four things are checked, whatever
// the command: every project file on disk is its old or its new self byte for byte; the working
// files agree with the counts and fill the tables whole; a command that did not get done told the
// user; and the next command (a save, opened again elsewhere) works.

#include "ProjectTestKit.h"

#include "tables/TableFill.h"

#include <QDirIterator>

#include <cstdio>
#include <map>

using namespace kit;

namespace
{

// What a command leaves behind that the user can see: the files of the projects folder and the
// open project with its working files.
struct Seen {
    std::map<QString, QByteArray> Files;
    QString Open;
    QByteArray Work;
    bool Modified = false;
    friend bool operator==(const Seen &, const Seen &) = default;
};

// The records of an archive file in byte order: the same records whatever their order.
std::vector<QByteArray> SortedRecords(const QByteArray &archive)
{
    std::vector<QByteArray> out;
    for (qsizetype at = 0; at + 32 <= archive.size(); at += 32)
        out.push_back(archive.mid(at, 32));
    std::sort(out.begin(), out.end());
    return out;
}

class FaultSweep : public StoreFixture
{
protected:
    const std::vector<ArchiveRecord> h = Records(RecordKind::H, 1, 5);
    const std::vector<ArchiveRecord> d = Records(RecordKind::D, 20, 2);
    const std::vector<ArchiveRecord> scans = Concat(Scan(7, 3), Scan(8, 2));
    const QByteArray comment = "[Note]\r\nComment=site\r\n[CommentH]\r\nN240601100000000002=kept\r\n";
    const QByteArray image = ProjectImage(comment, Bytes(h), Bytes(d), Bytes(scans));
    QString path;

    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project("p.expl");
    }

    Seen Look() const
    {
        Seen s;
        for (const QString &name : QDir(projects).entryList(QDir::Files))
            s.Files[name] = ReadAll(projects + QLatin1Char('/') + name);
        s.Open = store->ProjectFileName();
        if (store->IsOpen())
            s.Work = WorkImage();
        s.Modified = store->Modified();
        return s;
    }

    // The project just opened, with one change not saved yet.
    void Fresh()
    {
        for (const QString &name : QDir(projects).entryList(QDir::Files))
            QFile::remove(projects + QLatin1Char('/') + name);
        WriteAll(path, image);
        ASSERT_TRUE(store->OpenProject(path));
        store->ClearUndoRedo();
        store->ClearReadSummary();
        store->RecordHandOver(Record(RecordKind::D, 90));
    }

    // The working files fill the tables whole, and agree with the counts.
    // A scan index that could not be written is reported (the user is told to stop working with
    // the project); only the scans may then disagree with it.
    void ExpectTablesInStep(bool told)
    {
        if (!store->IsOpen())
            return;
        const bool indexReported =
            told && (ui.ShowedStarting(ProjectText::CantCreateTempFile.Text()) ||
                     ui.ShowedStarting(ProjectText::CantSaveFile.Text() + "\"" + store->ArchScanIndPath()));
        EXPECT_EQ(std::int64_t(store->CountH()) * 32, QFileInfo(store->ArchHPath()).size());
        EXPECT_EQ(std::int64_t(store->CountD()) * 32, QFileInfo(store->ArchDPath()).size());
        EXPECT_EQ(std::int64_t(store->CountScan()) * 32, QFileInfo(store->ArchScanPath()).size());
        if (!indexReported) {
            EXPECT_EQ(std::int64_t(store->ScanCount()) * 16, QFileInfo(store->ArchScanIndPath()).size());
        }
        std::vector<TableRow> rows;
        const FillResult fh = ReadArchiveRows(store->ArchHPath(), LangEng, rows);
        const FillResult fd = ReadArchiveRows(store->ArchDPath(), LangEng, rows);
        EXPECT_TRUE(fh.Opened && fd.Opened);
        EXPECT_EQ(fh.Shown, store->CountH());
        EXPECT_EQ(fd.Shown, store->CountD());
        rows.clear();
        const FillResult fs = ReadScanRows(store->ArchScanPath(), store->ArchScanIndPath(), LangEng, rows);
        EXPECT_TRUE(fs.Opened);
        if (!indexReported) {
            EXPECT_EQ(fs.Shown, store->ScanCount());
        }
        const QStringList left = QDir(store->WorkFolder()).entryList({"*.tmp", "*.new"}, QDir::Files);
        EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
    }

    // The next command works: the project saves, and the saved file opens elsewhere as it was.
    void ExpectNextSaveWorks()
    {
        if (!store->IsOpen())
            return;
        const QString next = tmp.path() + QStringLiteral("/next.expl");
        QFile::remove(next);
        const QByteArray work = WorkImage().mid(24);
        ASSERT_TRUE(store->SaveProject(next)) << "the next save fails";
        FakeUi ui2;
        ProjectStore other(ui2, DiskFileIo(), root + QStringLiteral("-other"));
        ASSERT_TRUE(other.OpenProject(next));
        EXPECT_EQ(ProjectImage(ReadAll(other.CommentPath()), ReadAll(other.ArchHPath()),
                               ReadAll(other.ArchDPath()), ReadAll(other.ArchScanPath()))
                      .mid(24),
                  work);
        other.RemoveWorkFolder();
    }

    struct Command {
        const char *Name;
        std::function<void()> Setup;
        // Runs the command; a result code other than RewriteDone is reported by the window's command.
        std::function<int()> Run;
        // Undo and redo put several files in place one by one; when one of those renames fails the
        // working files may be a mixture, which the user is warned of and which can still be saved.
        bool MixtureAllowed = false;
        // An open that fails may leave no project open.
        bool NoneAllowed = false;
        bool PartialAllowed = false;
        // Save as makes the chosen file the project's file before it writes it, so that a failed
        // Save as is tried again there.
        bool RenamedOnFailure = false;
        // An undo or redo whose snapshot cannot be read ends before anything changes, and by design
        // without a message: the step is simply still there to be tried again.
        bool SilentWhenUnchanged = false;
    };

    // Runs the sweep of one command; returns the number of fault points.
    int Sweep(const Command &c)
    {
        SCOPED_TRACE(c.Name);
        c.Setup();
        const Seen before = Look();
        EXPECT_EQ(c.Run(), RewriteDone);
        const Seen after = Look();
        std::array<QByteArray, 3> afterArchives;
        for (RecordKind kind : {RecordKind::H, RecordKind::D, RecordKind::Scan})
            afterArchives[int(kind)] = ReadAll(store->ArchivePath(kind));
        EXPECT_NE(before, after) << "the command changes something";
        int points = 0;
        for (long n = 1; n < 5000; ++n) {
            c.Setup();
            if (HasFatalFailure())
                return points;
            ui.Boxes.clear();
            ui.Status.clear();
            ui.Answers.clear();
            io.FailAt(n);
            const int code = c.Run();
            const bool failed = io.Failed();
            const std::string where = failed ? std::string(OpName(io.FailedOp())) + " " +
                                                   io.FailedPath().section('/', -1).toStdString()
                                             : std::string();
            io.FailAt(0);
            if (!failed)
                break;
            ++points;
            SCOPED_TRACE("operation " + std::to_string(n) + ": " + where);
            const Seen now = Look();
            const bool told = !ui.Boxes.empty() || !ui.Status.empty() || code != RewriteDone;
            // Project files: old or new, byte for byte.
            for (const auto &[name, bytes] : now.Files) {
                const auto b = before.Files.find(name);
                const auto a = after.Files.find(name);
                EXPECT_TRUE((b != before.Files.end() && b->second == bytes) ||
                            (a != after.Files.end() && a->second == bytes))
                    << "project file " << name.toStdString() << " is neither the old nor the new one";
            }
            for (const auto &[name, bytes] : before.Files) {
                if (!now.Files.count(name)) {
                    EXPECT_FALSE(after.Files.count(name))
                        << "project file " << name.toStdString() << " is lost";
                }
            }
            if (now == after) {
                // Done in spite of the failure.
            } else if (now == before) {
                EXPECT_TRUE(told || c.SilentWhenUnchanged) << "a command that was not done says nothing";
            } else if (c.RenamedOnFailure && now.Files == before.Files && now.Open == after.Open &&
                       now.Work == before.Work && now.Modified) {
                EXPECT_TRUE(told) << "a failed save says nothing";
            } else if (c.NoneAllowed && now.Open.isEmpty()) {
                EXPECT_TRUE(told);
            } else if (c.MixtureAllowed && now.Files == before.Files) {
                EXPECT_TRUE(!ui.Boxes.empty() && ui.Boxes.back().Icon == MessageIcon::Warning)
                    << "a mixture without a warning";
                EXPECT_TRUE(store->Modified());
            } else if (c.PartialAllowed && now.Files == before.Files && now.Open == before.Open) {
                // Records are stored one by one: those stored before the failure stay; the same
                // read again completes the project, each record once.
                c.Run();
                for (RecordKind kind : {RecordKind::H, RecordKind::D, RecordKind::Scan})
                    EXPECT_EQ(SortedRecords(ReadAll(store->ArchivePath(kind))),
                              SortedRecords(afterArchives[int(kind)]))
                        << "the read again does not complete the project";
            } else {
                ADD_FAILURE() << "the state is neither the one before nor the one after the command: files "
                              << (now.Files == before.Files) << (now.Files == after.Files) << ", open "
                              << (now.Open == before.Open) << (now.Open == after.Open) << ", work "
                              << (now.Work == before.Work) << (now.Work == after.Work) << ", modified "
                              << now.Modified;
            }
            ExpectTablesInStep(told);
            ExpectNextSaveWorks();
            if (HasFatalFailure())
                return points;
        }
        std::printf("%-12s %4d fault points\n", c.Name, points);
        return points;
    }
};

} // namespace

TEST_F(FaultSweep, EveryFileOperationOfEveryCommand)
{
    const QString other = Project("other.expl");
    const QByteArray otherImage = ProjectImage("x", Bytes(Records(RecordKind::H, 40, 2)), {}, {});
    const std::vector<ArchiveRecord> read =
        Concat(Records(RecordKind::H, 60, 2), Scan(61, 3), Records(RecordKind::D, 62, 1));
    auto fresh = [&] { Fresh(); };
    auto freshWithUndo = [&] {
        Fresh();
        store->PushUndo(UndoTextsDelete);
        ASSERT_EQ(store->DeleteRecords(store->ArchHPath(), 1, 2), RewriteDone);
        ASSERT_EQ(store->DeleteScans(2, 2), RewriteDone);
    };
    const Command commands[] = {
        {"save", fresh, [&] { return store->SaveProject(path), 0; }},
        {"save as new", fresh, [&] { return store->SaveProject(Project("new.expl")), 0; }, false, false,
         false, true},
        {"save as over",
         [&] {
             Fresh();
             WriteAll(other, otherImage);
         },
         [&] { return store->SaveProject(other), 0; }, false, false, false, true},
        {"open",
         [&] {
             Fresh();
             WriteAll(other, otherImage);
         },
         [&] { return store->OpenProject(other), 0; }, false, true},
        {"merge", fresh,
         [&] {
             store->ClearReadSummary();
             for (const ArchiveRecord &r : read)
                 store->RecordHandOver(r);
             store->RebuildScanIndex();
             return 0;
         },
         false, false, true},
        {"sort H", fresh,
         [&] {
             return store->ReorderRecords(store->ArchHPath(), std::vector<std::int32_t>{4, 2, 0, 1, 3});
         }},
        {"sort scans", fresh,
         [&] {
             return store->ReorderScans(std::vector<std::int32_t>{1, 0});
         }},
        {"delete D", fresh, [&] { return store->DeleteRecords(store->ArchDPath(), 1, 2); }},
        {"delete scan", fresh, [&] { return store->DeleteScans(1, 1); }},
        {"undo", freshWithUndo, [&] { return store->UndoStep(), 0; }, true, false, false, false, true},
        {"redo",
         [&] {
             freshWithUndo();
             store->UndoStep();
         },
         [&] { return store->RedoStep(), 0; }, true, false, false, false, true},
    };
    int total = 0;
    for (const Command &c : commands) {
        const int points = Sweep(c);
        EXPECT_GT(points, 3) << c.Name;
        total += points;
        if (HasFatalFailure())
            return;
    }
    std::printf("%d fault points in all\n", total);
    RecordProperty("FaultPoints", total);
}
