// The working folder and the project file: create, open, save, close, erase.

#include "ProjectTestKit.h"

#include <QFileInfo>

#include <sys/stat.h>

using namespace kit;

namespace
{

class ProjectFile : public StoreFixture
{
};

// Gives a bare 24-byte header with chosen sizes and no data behind it, so a case can claim counts
// that the file does not hold. Version text, modified byte and reserved bytes stay as a default
// ProjectHeader has them.
QByteArray Header(std::uint32_t comment, std::uint32_t h, std::uint32_t d, std::uint32_t scan)
{
    ProjectHeader hdr;
    hdr.CommentSize = comment;
    hdr.CountH = h;
    hdr.CountD = d;
    hdr.CountScan = scan;
    // ToBytes writes through a raw pointer and cannot grow the array, so the 24 bytes must exist
    // before the call.
    QByteArray out(24, '\0');
    hdr.ToBytes(reinterpret_cast<std::uint8_t *>(out.data()));
    return out;
}

} // namespace

TEST_F(ProjectFile, NewProjectIsHeaderOnly)
{
    const QString path = Project("site7.expl");
    ASSERT_TRUE(store->CreateProject(path));
    // The text 1.00 fills bytes 0 to 3. The 20 zero bytes behind it are the four 32-bit sizes (16
    // bytes), the modified byte at 20 and three reserved bytes.
    EXPECT_EQ(ReadAll(path), QByteArray("1.00") + QByteArray(20, '\0'));
    EXPECT_EQ(store->ProjectFileName(), path);
    EXPECT_FALSE(store->Modified());
    // An empty project still has its five working files on disk, each of size 0, and not just
    // paths that turn into files with the first record.
    for (const QString &p : {store->CommentPath(), store->ArchHPath(), store->ArchDPath(),
                             store->ArchScanPath(), store->ArchScanIndPath()}) {
        EXPECT_TRUE(QFileInfo(p).isFile()) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).size(), 0);
    }
    EXPECT_EQ(store->ApplicationTitle(), QStringLiteral("ZARNEX - site7"));
    store->SetModified();
    EXPECT_EQ(store->ApplicationTitle(), QStringLiteral("ZARNEX - site7 *"));
    EXPECT_EQ(ui.TitleRefreshes, 1);
    store->SetModified();
    EXPECT_EQ(ui.TitleRefreshes, 1) << "a second change does not rebuild the title";
}

// Whether the user is asked depends on content, not on mere existence: an empty file is replaced
// unasked, as nothing is lost. A caller that passes agreed = true skips the question even for a
// file with content.
TEST_F(ProjectFile, CreateOverExistingFile)
{
    struct Case {
        const char *name;
        bool exists;
        QByteArray content;
        MessageAnswer answer;
        bool asked;
        bool created;
        bool agreed = false; // the caller has asked already
    } cases[] = {
        {"no file", false, {}, MessageAnswer::No, false, true},
        {"empty file", true, {}, MessageAnswer::No, false, true},
        {"file, Yes", true, "previous", MessageAnswer::Yes, true, true},
        {"file, No", true, "previous", MessageAnswer::No, true, false},
        {"file, agreed", true, "previous", MessageAnswer::No, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Project(QString::fromLatin1(c.name) + QStringLiteral(".expl"));
        if (c.exists)
            WriteAll(path, c.content);
        ui.Boxes.clear();
        // The cases that expect no question carry the answer No, so a question asked by mistake
        // would be declined and the check of created would fail as well.
        ui.Answers = {c.answer};
        EXPECT_EQ(store->CreateProject(path, c.agreed), c.created);
        EXPECT_EQ(ui.Showed(QStringLiteral("File exists. Overwrite?")), c.asked);
        if (c.asked) {
            EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::YesNo);
            // With No as the default, a stray Enter keeps the existing file.
            EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::No);
            EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Question);
        }
        // After a No the old bytes must be untouched. After a creation the 24 header bytes are the
        // whole file, so nothing of the previous content may trail behind them.
        EXPECT_EQ(ReadAll(path), c.created ? QByteArray("1.00") + QByteArray(20, '\0') : c.content);
        ui.Answers.clear();
    }
}

// A file opens when its length is exactly 24 + CommentSize + 32 * (CountH + CountD + CountScan).
// For the good image that is 24 + 10 + 32 * (2 + 0 + 1) = 130, and 129 or 131 bytes are refused.
TEST_F(ProjectFile, LengthTestOfTheOpener)
{
    const QByteArray comment = "[Note]\r\nab";
    ASSERT_EQ(comment.size(), 10);
    const QByteArray h = Bytes(Records(RecordKind::H, 1, 2));
    const QByteArray scan = Bytes(Scan(3, 1));
    const QByteArray good = ProjectImage(comment, h, {}, scan);
    ASSERT_EQ(good.size(), 130);
    QByteArray otherVersion = good;
    // Bytes 0 to 3 change while the length stays 130. The case expects the file to open, so the
    // version text is no reason to refuse it.
    otherVersion.replace(0, 4, "9.99");

    // The sum needs more than 32 bits. 0x08000000 * 32 is 2^32, which would wrap to 0 and make 24
    // bytes look right; 0xFFFFFFE0 + 32 wraps the same way. 0x08000001 * 32 would wrap to 32 and
    // fit a file of 24 + 32 = 56 bytes.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"130 bytes as the header says", good, true},
        {"one byte more", good + QByteArray(1, '\0'), false},
        {"one byte less", good.left(129), false},
        {"23 bytes", QByteArray(23, '\0'), false},
        {"empty file", QByteArray(), false},
        {"other version text", otherVersion, true},
        {"empty project", Header(0, 0, 0, 0), true},
        // Counts whose bytes wrap around 32 bits must not pass for an empty project.
        {"CountH 0x08000000, 24 bytes", Header(0, 0x08000000, 0, 0), false},
        {"CountD 0x08000000, 24 bytes", Header(0, 0, 0x08000000, 0), false},
        {"CountScan 0x08000000, 24 bytes", Header(0, 0, 0, 0x08000000), false},
        {"counts summing to 2^27", Header(0, 0x04000000, 0x02000000, 0x02000000), false},
        {"comment wraps with one record", Header(0xFFFFFFE0, 1, 0, 0), false},
        {"CountH 0x08000001 and 32 bytes", Header(0, 0x08000001, 0, 0) + QByteArray(32, '\0'), false},
        {"all counts maximal", Header(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so from the second case on the store still has a project open
        // from an earlier one while it judges the next file.
        const QString path = Project(QStringLiteral("case.expl"));
        WriteAll(path, c.bytes);
        ui.Boxes.clear();
        EXPECT_EQ(store->OpenProject(path), c.opens);
        if (!c.opens) {
            // Exactly one message per refusal. The fatal check also keeps Boxes[0] below from
            // being read in an empty list.
            ASSERT_EQ(ui.Boxes.size(), 1u);
            EXPECT_EQ(ui.Boxes[0].Text,
                      QStringLiteral("Project file is damaged.\nThe program cannot continue."));
            EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Question);
            EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::Ok);
        } else {
            EXPECT_TRUE(ui.Boxes.empty());
        }
        EXPECT_EQ(ReadAll(path), c.bytes) << "the opener never writes the project file";
    }
}

TEST_F(ProjectFile, DamagedFileLeavesTheOpenProjectAlone)
{
    const QByteArray h = Bytes(Records(RecordKind::H, 1, 3));
    OpenWith(Project("a.expl"), "note", h, {}, {});
    // Set by hand so that an opener which resets the store's state before it has checked the new
    // file is caught by the Modified check below.
    store->SetModified();
    // Taken before the refused open and compared after it: the new file's length has to be judged
    // before the first working file of a.expl is overwritten.
    const QByteArray before = WorkImage();

    WriteAll(Project("bad.expl"), Header(0, 0x08000000, 0, 0));
    EXPECT_FALSE(store->OpenProject(Project("bad.expl")));
    EXPECT_EQ(store->ProjectFileName(), Project("a.expl"));
    EXPECT_EQ(store->CountH(), 3u);
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(WorkImage(), before);
}

TEST_F(ProjectFile, OpenUnpacksAndRebuildsTheScanIndex)
{
    const QByteArray comment = "[Note]\r\nComment=x\r\n";
    const QByteArray h = Bytes(Records(RecordKind::H, 1, 2));
    const QByteArray d = Bytes(Records(RecordKind::D, 1, 1));
    // Five records of number 7, then three of number 8. The project file carries the records but
    // no index, so the opener has to derive the two index entries itself.
    std::vector<ArchiveRecord> points = Scan(7, 5);
    for (const ArchiveRecord &r : Scan(8, 3))
        points.push_back(r);
    // The last argument sets byte 20, the modified byte, to 1. The file thus claims unsaved
    // changes, and the store must still start out unmodified.
    QByteArray image = ProjectImage(comment, h, d, Bytes(points), 1);
    image[21] = 'r'; // bytes 21 to 23 are kept as read
    const QString path = Project("open.expl");
    WriteAll(path, image);

    ASSERT_TRUE(store->OpenProject(path));
    EXPECT_EQ(ReadAll(store->CommentPath()), comment);
    EXPECT_EQ(ReadAll(store->ArchHPath()), h);
    EXPECT_EQ(ReadAll(store->ArchDPath()), d);
    EXPECT_EQ(ReadAll(store->ArchScanPath()), Bytes(points));
    EXPECT_FALSE(store->Modified()) << "a project file's modified byte is not taken over";
    EXPECT_EQ(store->Header().Reserved[0], 'r');

    const QByteArray index = ReadAll(store->ArchScanIndPath());
    ASSERT_EQ(index.size(), 32);
    const auto *ix = reinterpret_cast<const std::uint8_t *>(index.constData());
    // An entry holds the number, the byte offset of its first record and the count of records.
    // Number 8 starts behind five records of 32 bytes, so its offset is 5 * 32 = 160.
    EXPECT_EQ(ScanIndexEntry::FromBytes(ix), (ScanIndexEntry{7, 0, 5}));
    EXPECT_EQ(ScanIndexEntry::FromBytes(ix + 16), (ScanIndexEntry{8, 160, 3}));
    // Three values fill the first 12 bytes of a 16-byte entry; the last four are written as zero.
    EXPECT_EQ(GetLE32(ix + 12), 0u);
    EXPECT_EQ(store->ScanCount(), 2u);
    EXPECT_EQ(store->ReadSummary().ReadScans, 2);
    // The whole list is compared, so the order counts too: rows are selected last, once the tables
    // have been filled.
    EXPECT_EQ(ui.Calls, (std::vector<std::string>{"FillMemoComment", "FillTables", "SelectFirstRows"}));
    ExpectCountsInStep();

    // Saving gives the same file back, with the modified byte 0.
    store->SetModified();
    ASSERT_TRUE(store->SaveProject(path));
    // Byte 20 is the one difference allowed. The 'r' at byte 21 has to survive both the open and
    // the save.
    QByteArray expected = image;
    expected[20] = 0;
    EXPECT_EQ(ReadAll(path), expected);
    EXPECT_FALSE(store->Modified());
}

TEST_F(ProjectFile, OpenFailures)
{
    // A file that is not there.
    EXPECT_FALSE(store->OpenProject(Project("missing.expl")));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, QStringLiteral("Can't open project file.\nThe program cannot continue."));
    EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Question);
    // No project was open before, so the failed attempt must not leave the store half open under
    // the missing file's name.
    EXPECT_FALSE(store->IsOpen());

    // A folder under the project's name.
    ASSERT_TRUE(QDir().mkpath(Project("folder.expl")));
    // A folder passes a plain test for existence, so the opener has to refuse it on its own
    // account.
    EXPECT_FALSE(store->OpenProject(Project("folder.expl")));
}

TEST_F(ProjectFile, SaveWritesTheWorkingFilesAndSaveAsMovesTheProject)
{
    ASSERT_TRUE(store->CreateProject(Project("a.expl")));
    // No archive is named in the call: the record's kind decides whether it joins the H or the
    // Scan file.
    for (const ArchiveRecord &r : Records(RecordKind::H, 1, 3))
        store->RecordHandOver(r);
    for (const ArchiveRecord &r : Scan(4, 2))
        store->RecordHandOver(r);
    // Written straight into the working file, past the store. Its length is therefore first picked
    // up by the save: 8 bytes for the first line and 15 for the second, line ends included, give
    // the 23 checked below.
    WriteAll(store->CommentPath(), "[Note]\r\nComment=hello\r\n");
    EXPECT_TRUE(store->Modified());

    ASSERT_TRUE(store->SaveProject(Project("b.expl")));
    EXPECT_EQ(store->ProjectFileName(), Project("b.expl"));
    EXPECT_FALSE(store->Modified());
    const QByteArray expected = ProjectImage("[Note]\r\nComment=hello\r\n",
                                             Bytes(Records(RecordKind::H, 1, 3)), {}, Bytes(Scan(4, 2)));
    EXPECT_EQ(ReadAll(Project("b.expl")), expected);
    EXPECT_EQ(store->Header().CommentSize, 23u);
    // The records went into the working files, so a.expl is still the bare header from its
    // creation. Saving under another name must not bring the old file up to date.
    EXPECT_EQ(ReadAll(Project("a.expl")), QByteArray("1.00") + QByteArray(20, '\0'));
    EXPECT_EQ(QDir(projects).entryList(QDir::Files), (QStringList{"a.expl", "b.expl"}))
        << "no file is left over";

    // A second store opens it again.
    FakeUi ui2;
    // It shares the root folder with the first store, so the two have to end up in differently
    // numbered work folders or they would overwrite each other's working files.
    ProjectStore other(ui2, DiskFileIo(), root);
    ASSERT_TRUE(other.OpenProject(Project("b.expl")));
    EXPECT_EQ(other.CountH(), 3u);
    EXPECT_EQ(other.CountScan(), 2u);
    // CountScan counts records, ScanCount index entries: the two records share number 4 and form a
    // single run.
    EXPECT_EQ(other.ScanCount(), 1u);
    EXPECT_NE(other.WorkFolder(), store->WorkFolder());
}

TEST_F(ProjectFile, SaveThroughALinkReplacesTheFileItNames)
{
    ASSERT_TRUE(store->CreateProject(Project("real.expl")));
    ASSERT_TRUE(QFile::link(Project("real.expl"), Project("link.expl")));
    store->RecordHandOver(Record(RecordKind::H, 5));
    ASSERT_TRUE(store->SaveProject(Project("link.expl")));
    // Putting the new file in place under the link's own name would turn the link into a plain
    // file and leave real.expl old. The save has to resolve the link first; real.expl then holds
    // the header and one record, 56 bytes.
    EXPECT_TRUE(QFileInfo(Project("link.expl")).isSymLink());
    EXPECT_EQ(ReadAll(Project("real.expl")).size(), 24 + 32);
}

TEST_F(ProjectFile, SaveCreateFailureAsksRetryOrCancel)
{
    ASSERT_TRUE(store->CreateProject(Project("p.expl")));
    store->RecordHandOver(Record(RecordKind::H, 5));
    const QByteArray before = ReadAll(Project("p.expl"));

    // The new file beside the project file cannot be made: the question, Cancel gives up.
    io.Filter = [](Op op, const QString &) { return op == Op::Open; };
    io.FailAt(1);
    ui.Boxes.clear();
    ui.Answers = {MessageAnswer::Cancel};
    EXPECT_FALSE(store->SaveProject(Project("p.expl")));
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, QStringLiteral("Can't save file \"") + Project("p.expl") +
                                    QStringLiteral("\"\nRetry write attempt?"));
    EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::Cancel);
    // The box carries the application title, and its star shows that the changes are still
    // unsaved.
    EXPECT_EQ(ui.Boxes[0].Caption, QStringLiteral("ZARNEX - p *"));
    // The new content goes into a separate file first, so a save given up at this point has not
    // touched a byte of the project file.
    EXPECT_EQ(ReadAll(Project("p.expl")), before);
    EXPECT_TRUE(store->Modified());

    // Retry after the failure succeeds.
    io.FailAt(1);
    // One answer is enough, because the second attempt no longer meets the fault.
    ui.Answers = {MessageAnswer::Retry};
    EXPECT_TRUE(store->SaveProject(Project("p.expl")));
    EXPECT_EQ(ReadAll(Project("p.expl")).size(), 24 + 32);
    EXPECT_FALSE(store->Modified());
}

// The result tells the caller how to go on: Yes means the changes are in the file, No that it may
// proceed without saving, Cancel that it must stop. With nothing to save the result is No, without
// a question.
TEST_F(ProjectFile, AskSaveProject)
{
    struct Case {
        const char *name;
        bool open;
        bool modified;
        MessageAnswer answer;
        bool failSave;
        MessageAnswer result;
        bool asked;
        bool saved;
    } cases[] = {
        {"no project", false, true, MessageAnswer::Yes, false, MessageAnswer::No, false, false},
        {"unchanged", true, false, MessageAnswer::Yes, false, MessageAnswer::No, false, false},
        {"Yes", true, true, MessageAnswer::Yes, false, MessageAnswer::Yes, true, true},
        {"No", true, true, MessageAnswer::No, false, MessageAnswer::No, true, false},
        {"Cancel", true, true, MessageAnswer::Cancel, false, MessageAnswer::Cancel, true, false},
        // A save that fails must not let the caller throw the changes away.
        {"Yes, save fails", true, true, MessageAnswer::Yes, true, MessageAnswer::Cancel, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Project(QString::fromLatin1(c.name) + QStringLiteral(".expl"));
        ASSERT_TRUE(store->CreateProject(path));
        // The new record marks the project as modified. The unchanged case then saves, which
        // clears the mark again.
        store->RecordHandOver(Record(RecordKind::D, 9));
        if (!c.modified) {
            ASSERT_TRUE(store->SaveProject(path));
        }
        // A marker in place of the saved project: if it is still there at the end, no save reached
        // the file.
        WriteAll(path, "old");
        if (!c.open)
            store->CloseProject();
        ui.Boxes.clear();
        ui.Flushes = 0;
        // "old" was written behind the store's back: the save asks before it replaces it, and is
        // told Yes.
        ui.Answers = {c.answer, MessageAnswer::Yes};
        if (c.failSave) {
            // Strikes at the last step of the save, where the finished new file is to take the
            // place of the .expl file. The earlier steps run normally.
            io.Filter = [](Op op, const QString &p) { return op == Op::Replace && p.endsWith(".expl"); };
            io.FailAt(1);
        }
        EXPECT_EQ(store->AskSaveProject(), c.result);
        // The fault must be gone before the next turn, whose CreateProject and save use the same
        // io object.
        io.FailAt(0);
        io.Filter = nullptr;
        ASSERT_EQ(!ui.Boxes.empty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(ui.Boxes[0].Text, QStringLiteral("Data has changed. Do you want to save changes?"));
            EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::YesNoCancel);
            EXPECT_EQ(ui.Flushes, 1) << "the pending comment is written before the question";
        }
        if (c.failSave) {
            EXPECT_TRUE(ui.Showed(QStringLiteral("Can't save file \"") + path + QStringLiteral("\"")));
            // The failed save must leave the mark set, or the next call of AskSaveProject would
            // find nothing to save and let the changes go.
            EXPECT_TRUE(store->Modified());
        }
        EXPECT_EQ(ReadAll(path) != "old", c.saved);
        ui.Answers.clear();
    }
}

TEST_F(ProjectFile, CloseEraseAndRemove)
{
    ASSERT_TRUE(store->CreateProject(Project("e.expl")));
    store->PushUndo(UndoTextsSort);
    EXPECT_TRUE(ui.UndoEnabled);
    const QString folder = store->WorkFolder();

    store->CloseProject();
    EXPECT_FALSE(store->IsOpen());
    // Closing drops the undo history on both sides: the user interface no longer offers it, and
    // its file is not left in the work folder.
    EXPECT_FALSE(ui.UndoEnabled);
    EXPECT_FALSE(QFile::exists(folder + "/Undo01"));
    EXPECT_TRUE(QFile::exists(store->ArchHPath())) << "the working files stay until the next project";
    EXPECT_EQ(store->AskSaveProject(), MessageAnswer::No);
    const QByteArray saved = ReadAll(Project("e.expl"));
    EXPECT_FALSE(store->SaveProject(Project("e.expl"))) << "nothing to save without a project";
    EXPECT_EQ(ReadAll(Project("e.expl")), saved);

    ASSERT_TRUE(store->OpenProject(Project("e.expl")));
    ASSERT_TRUE(QDir(folder).mkdir("sub"));
    store->EraseProject();
    EXPECT_FALSE(store->IsOpen());
    EXPECT_FALSE(QFile::exists(Project("e.expl")));
    // Hidden and System are part of the filter so that a leftover with a dot name or a broken link
    // would show up as well.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    EXPECT_TRUE(QDir(folder + "/sub").exists()) << "folders inside are left";

    // EraseProject emptied the folder but kept it. RemoveWorkFolder is now tried with a file that
    // the store did not write, which must not stop the folder from going.
    ASSERT_TRUE(QDir(folder).rmdir("sub"));
    WriteAll(folder + "/stray", "x");
    store->RemoveWorkFolder();
    EXPECT_FALSE(QDir(folder).exists());
    // An empty path is how the store says that it has no work folder.
    EXPECT_TRUE(store->WorkFolder().isEmpty());
}

// ---- Working folder

class WorkFolder : public StoreFixture
{
};

TEST_F(WorkFolder, MadeOncePrivateAndNumbered)
{
    store->EnsureWorkFolder();
    EXPECT_EQ(store->WorkFolder(), root + "/Zarnex_0") << "a missing base is made first";
    struct stat st;
    // lstat does not follow links, so a link to a folder under this name would fail the S_ISDIR
    // check instead of passing for a folder.
    ASSERT_EQ(::lstat(QFile::encodeName(store->WorkFolder()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Owner only, with no bits for group or others, as the working files hold the project's data
    // in plain form.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ASSERT_TRUE(store->CreateProject(Project("x.expl")));
    EXPECT_EQ(store->WorkFolder(), root + "/Zarnex_0") << "kept for every project of the run";

    // A second copy of the program at the same time.
    FakeUi ui2;
    ProjectStore second(ui2, DiskFileIo(), root);
    second.EnsureWorkFolder();
    EXPECT_EQ(second.WorkFolder(), root + "/Zarnex_1");
}

TEST_F(WorkFolder, NeverTakesAnExistingName)
{
    ASSERT_TRUE(QDir().mkpath(root));
    const QString elsewhere = tmp.path() + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Zarnex_0: a link to a folder; Zarnex_1: a dangling link; Zarnex_2: a file; Zarnex_3: a folder.
    ASSERT_TRUE(QFile::link(elsewhere, root + "/Zarnex_0"));
    // QFile::exists follows links and reports false for this one, so a search built on it would
    // take Zarnex_1 for free. The name counts as taken although nothing is behind it.
    ASSERT_TRUE(QFile::link(tmp.path() + "/nothing", root + "/Zarnex_1"));
    WriteAll(root + "/Zarnex_2", "x");
    ASSERT_TRUE(QDir().mkpath(root + "/Zarnex_3"));

    store->EnsureWorkFolder();
    // Four kinds of entry block the numbers 0 to 3, so the search goes on to 4 without reusing or
    // removing one of them.
    EXPECT_EQ(store->WorkFolder(), root + "/Zarnex_4");
    ASSERT_TRUE(store->CreateProject(Project("x.expl")));
    EXPECT_EQ(QDir(elsewhere).entryList(QDir::Files), QStringList()) << "nothing is written through the link";
    EXPECT_FALSE(QFile::exists(tmp.path() + "/nothing"));
}

TEST_F(WorkFolder, TemporaryFolderThatIsALink)
{
    const QString real = tmp.path() + "/real-temp";
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, root));
    store->EnsureWorkFolder();
    // The base itself may be a link, unlike the numbered names in it. The path keeps the root as
    // it was given, while the folder is made in the link's target.
    EXPECT_EQ(store->WorkFolder(), root + "/Zarnex_0");
    EXPECT_TRUE(QFileInfo(real + "/Zarnex_0").isDir());
    EXPECT_TRUE(ui.Boxes.empty());
}

TEST_F(WorkFolder, CountsOnPast999)
{
    // A disk on which Zarnex_0 to Zarnex_999 exist already.
    class Taken : public FaultyFileIo
    {
    public:
        MakeDirResult MakeDir(const QString &path, bool privateDir) override
        {
            const QString name = QFileInfo(path).fileName();
            // Seven characters make up the prefix, so mid(7) is the number. Numbers up to 999 are
            // reported as existing without touching the disk; 1000 and the base folder go on to
            // the real call.
            if (name.startsWith("Zarnex_") && name.mid(7).toInt() < 1000)
                return MakeDirResult::Exists;
            return FaultyFileIo::MakeDir(path, privateDir);
        }
    } taken;
    ProjectStore other(ui, taken, root);
    other.EnsureWorkFolder();
    EXPECT_EQ(other.WorkFolder(), root + "/Zarnex_1000");
    EXPECT_TRUE(QFileInfo(root + "/Zarnex_1000").isDir());
}

TEST_F(WorkFolder, FailureAsksAndCancelLeavesNoFolder)
{
    io.Filter = [](Op op, const QString &) { return op == Op::MakeDir; };
    // The base cannot be made: Retry once, then it works.
    io.FailAt(1);
    ui.Answers = {MessageAnswer::Retry};
    store->EnsureWorkFolder();
    ASSERT_GE(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, QStringLiteral("Can't create folder \"") + root + "\"");
    EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::Cancel);
    EXPECT_EQ(store->WorkFolder(), root + "/Zarnex_0");

    // A candidate that cannot be made: Cancel; New then tells that no folder could be made.
    FakeUi ui2;
    ProjectStore second(ui2, io, root);
    io.FailAt(1);
    // The failing call is the one for Zarnex_0, since the base exists by now. A name that exists
    // would just lead to the next number, but a call that fails brings up the question, and Cancel
    // ends the search.
    EXPECT_FALSE(second.CreateProject(Project("y.expl")));
    EXPECT_TRUE(second.WorkFolder().isEmpty());
    ASSERT_EQ(ui2.Boxes.size(), 2u);
    EXPECT_EQ(ui2.Boxes[0].Text, QStringLiteral("Can't create folder \"") + root + "/Zarnex_0\"");
    EXPECT_EQ(ui2.Boxes[1].Text, QStringLiteral("Can't create temp folder.\nThe program cannot continue."));
    EXPECT_TRUE(ui2.Boxes[1].Plain);
    EXPECT_FALSE(QFile::exists(Project("y.expl")));
    EXPECT_FALSE(second.OpenProject(Project("y.expl")));
}

TEST(ProjectTexts, RussianTexts)
{
    LangIndex = LangRus;
    // Text() looks at LangIndex when it is called, so the switch above takes effect on texts that
    // already exist.
    EXPECT_EQ(ProjectText::DataChanged.Text(), QStringLiteral("Данные были изменены. Сохранить изменения?"));
    EXPECT_EQ(ProjectText::CantRenameFile.Text(), QStringLiteral("Не могу переименовать файл "));
    EXPECT_EQ(UndoTextsRead.RedoHint.Text(), QStringLiteral("Восстановление чтения из прибора"));
}

// The index written while the Scan archive is read block by block is the one the grouping rule
// gives for the whole archive, also across the blocks' borders.
TEST_F(ProjectFile, ScanIndexOfALargeArchive)
{
    std::vector<ArchiveRecord> points;
    // A fixed seed gives the same archive on each run of a build, so a failure can be repeated.
    // The arithmetic is unsigned and wraps at 2^32 by definition.
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        // The result is taken from the upper half, because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    std::uint32_t number = 1;
    while (points.size() < 7000) {
        // A new number now and then; within a number the hour changes too, which splits a run.
        if (next(4) == 0)
            ++number;
        ArchiveRecord r = Record(RecordKind::Scan, number, std::uint8_t(next(60)), std::uint8_t(8 + next(3)));
        points.push_back(r);
    }
    const QByteArray scan = Bytes(points);
    // 7000 records of 32 bytes are 224000 bytes, more than the 196608 asked for here. With a
    // smaller archive the test could pass without a run ever meeting a border.
    ASSERT_GT(scan.size(), 3 * 64 * 1024);
    OpenWith(Project("big.expl"), "c", {}, {}, scan);

    // The reference is built in one go from the whole archive in memory, then put into bytes at 16
    // per entry and compared with the index file.
    const std::vector<ScanIndexEntry> expected =
        BuildScanIndex(reinterpret_cast<const std::uint8_t *>(scan.constData()), std::size_t(scan.size()));
    QByteArray bytes(qsizetype(expected.size() * 16), '\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i].ToBytes(reinterpret_cast<std::uint8_t *>(bytes.data()) + 16 * i);
    EXPECT_EQ(ReadAll(store->ArchScanIndPath()), bytes);
    EXPECT_EQ(store->ScanCount(), expected.size());
    // Keeps the comparison from passing on a trivial index. A record continues the run with a
    // chance of about 3/4 * 1/3 = 1/4, so some 5000 entries are to be expected.
    EXPECT_GT(expected.size(), 1000u);
}
