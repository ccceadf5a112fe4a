// The store against a disk that refuses, fills up or lies about sizes, and against files it may
// not write: nothing is lost, nothing is reported as done that was not.

#include "ProjectTestKit.h"

#include "project/ProjectCopy.h"

#include <sys/stat.h>

#include <numeric>

using namespace kit;

namespace
{

class Robustness : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project("r.expl");
        image = ProjectImage("[Note]\r\nComment=site\r\n", Bytes(Records(RecordKind::H, 1, 3)), {},
                             Bytes(Scan(3, 2)));
        OpenWith(path, "[Note]\r\nComment=site\r\n", Bytes(Records(RecordKind::H, 1, 3)), {},
                 Bytes(Scan(3, 2)));
    }
    void Read(const std::vector<ArchiveRecord> &records)
    {
        store->ClearReadSummary();
        for (const ArchiveRecord &r : records)
            store->RecordHandOver(r);
    }
    // A change that can be undone: the H archive reversed.
    void UndoableChange()
    {
        store->PushUndo(UndoTextsSort);
        std::vector<std::int32_t> order(store->CountH());
        std::iota(order.rbegin(), order.rend(), 0);
        ASSERT_EQ(store->ReorderRecords(store->ArchHPath(), order), RewriteDone);
        ASSERT_TRUE(ui.UndoEnabled);
    }
    static unsigned Mode(const QString &file)
    {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    int CountStatus(const TextPair &text) const
    {
        return int(std::count(ui.Status.begin(), ui.Status.end(), text.Text()));
    }

    QString path;
    QByteArray image;
};

} // namespace

// A write-protected project file is not replaced behind its back (a rename needs only the
// folder's permission): Save asks to retry, as when the file cannot be written in place.
TEST_F(Robustness, WriteProtectedProjectIsNotReplaced)
{
    store->RecordHandOver(Record(RecordKind::H, 50));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    ui.Answers = {MessageAnswer::Retry, MessageAnswer::Cancel};
    EXPECT_FALSE(store->SaveProject(path));
    ASSERT_EQ(ui.Boxes.size(), 2u) << "asked, retried, asked again";
    EXPECT_EQ(ui.Boxes[0].Text, "Can't save file \"" + path + "\"\nRetry write attempt?");
    EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::Cancel);
    EXPECT_EQ(ReadAll(path), image);
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(QDir(projects).entryList(QDir::Files), QStringList{"r.expl"});
}

// The saved file keeps the old file's permissions exactly, neither loosened nor tightened.
TEST_F(Robustness, SaveKeepsTheModeExactly)
{
    for (const unsigned mode : {0600u, 0640u, 0604u, 0660u, 0666u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        store->SetModified();
        ASSERT_TRUE(store->SaveProject(path));
        EXPECT_EQ(Mode(path), mode);
    }
    EXPECT_TRUE(ui.Boxes.empty());
}

// A save that fails after the file was begun (a full disk) says so, in the words of the failure
// at exit, and leaves the project marked as changed.
TEST_F(Robustness, FailedSaveIsReported)
{
    store->SetModified();
    io.Broken = [](Op op, const QString &p) { return op == Op::Write && p.endsWith(".tmp"); };
    EXPECT_FALSE(store->SaveProject(path));
    io.Broken = nullptr;
    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "Can't save file \"" + path + "\"");
    EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Warning);
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(ReadAll(path), image);

    // The save question reports it the same way once, and keeps the changes.
    ui.Boxes.clear();
    io.Broken = [](Op op, const QString &p) { return op == Op::Write && p.endsWith(".tmp"); };
    ui.Answers = {MessageAnswer::Yes};
    EXPECT_EQ(store->AskSaveProject(), MessageAnswer::Cancel);
    io.Broken = nullptr;
    ASSERT_EQ(ui.Boxes.size(), 2u);
    EXPECT_EQ(ui.Boxes[1].Text, "Can't save file \"" + path + "\"");
}

// A full working folder during a read: every record is refused. The read says so once, counts
// what it read, stores and shows nothing, and counts each scan once, not each of its points.
TEST_F(Robustness, ReadIntoAFullWorkingFolder)
{
    const QByteArray before = WorkImage();
    io.Broken = [](Op op, const QString &) { return op == Op::Write; };
    Read(Concat(Records(RecordKind::H, 10, 3), Scan(30, 4), Scan(31, 2), Records(RecordKind::D, 5, 2)));
    io.Broken = nullptr;

    EXPECT_EQ(store->ReadSummary(), (ReadSummaryCounters{3, 2, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CountStatus(ProjectText::RecordsNotStored), 1);
    EXPECT_TRUE(ui.Lines.empty());
    EXPECT_FALSE(store->Modified());
    EXPECT_EQ(WorkImage(), before);
    ExpectCountsInStep();
}

// Space that runs out and comes back within one scan: the scan gets its one row with the first
// point that is stored, and the counts say what is in the archive.
TEST_F(Robustness, ScanWhoseFirstPointsCouldNotBeStored)
{
    int refused = 0;
    io.Broken = [&](Op op, const QString &p) {
        return op == Op::Write && p == store->ArchScanPath() && refused++ < 2;
    };
    const std::vector<ArchiveRecord> scan = Scan(30, 5);
    Read(scan);
    io.Broken = nullptr;

    EXPECT_EQ(store->ReadSummary(), (ReadSummaryCounters{0, 0, 1, 0, 0, 1, 0, 0, 0}));
    ASSERT_EQ(ui.Lines.size(), 1u);
    EXPECT_EQ(ui.Lines[0].Record, scan[2]);
    EXPECT_EQ(store->CountScan(), 2u + 3u);
    EXPECT_EQ(ReadAll(store->ArchScanPath()),
              Bytes(Concat(Scan(3, 2), std::vector(scan.begin() + 2, scan.end()))));
    EXPECT_EQ(CountStatus(ProjectText::RecordsNotStored), 1);
}

// A project file of a few blocks on disk that declares gigabytes (a sparse file) is refused
// before anything is copied; the project open before stays open with its history.
TEST_F(Robustness, SparseFileThatWouldFillTheWorkingFolder)
{
    UndoableChange();
    const QString sparse = Project("sparse.expl");
    ProjectHeader h;
    h.CountH = 1u << 26; // 2 GiB of records
    QByteArray head(ProjectHeader::Size, '\0');
    h.ToBytes(reinterpret_cast<std::uint8_t *>(head.data()));
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(head), head.size());
        ASSERT_TRUE(f.resize(std::int64_t(h.ProjectFileLength())));
    }
    const QByteArray work = WorkImage();
    io.Free = std::int64_t(64) << 20;
    EXPECT_FALSE(store->OpenProject(sparse));
    io.Free.reset();

    ASSERT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ui.Boxes[0].Text, "The project is not opened: the temporary folder \"" + store->WorkFolder() +
                                    "\" has too little free space (2048.0 MB needed, 64.0 MB free).");
    EXPECT_EQ(store->ProjectFileName(), path);
    EXPECT_EQ(WorkImage(), work);
    EXPECT_TRUE(ui.UndoEnabled) << "the open project keeps its history";
    QFile::remove(sparse);
}

// A copy that fails half-way leaves no partial working files behind.
TEST_F(Robustness, FailedUnpackRemovesThePartialCopy)
{
    const QString other = Project("other.expl");
    WriteAll(other, ProjectImage("c", Bytes(Records(RecordKind::H, 7, 40)), {}, {}));
    io.Broken = [](Op op, const QString &p) { return op == Op::Write && p.endsWith("TmpArchH.arch"); };
    EXPECT_FALSE(store->OpenProject(other));
    io.Broken = nullptr;
    EXPECT_FALSE(store->IsOpen());
    for (const QString &f :
         {store->CommentPath(), store->ArchHPath(), store->ArchDPath(), store->ArchScanPath()})
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
}

// Declining to overwrite in New, or opening a damaged file, leaves the open project as it was,
// with its undo history.
TEST_F(Robustness, HistoryStaysUntilAnotherProjectReallyReplacesIt)
{
    UndoableChange();
    const QString busy = Project("busy.expl");
    WriteAll(busy, "not empty");
    ui.Answers = {MessageAnswer::No};
    EXPECT_FALSE(store->CreateProject(busy));
    EXPECT_TRUE(ui.UndoEnabled);

    const QString damaged = Project("damaged.expl");
    WriteAll(damaged, image + "x");
    EXPECT_FALSE(store->OpenProject(damaged));
    EXPECT_TRUE(ui.UndoEnabled);
    EXPECT_EQ(store->ProjectFileName(), path);

    store->UndoStep();
    EXPECT_EQ(ReadAll(store->ArchHPath()), Bytes(Records(RecordKind::H, 1, 3)));
}

// The duplicate index of an archive too large for memory: the record is not stored, the read
// says why and goes on; once memory suffices again, records merge as before.
TEST_F(Robustness, MergeIndexOutOfMemory)
{
    io.HugeSuffix = QStringLiteral("TmpArchH.arch");
    Read(Records(RecordKind::H, 20, 2));
    EXPECT_EQ(CountStatus(ProjectText::OutOfMemory), 1);
    EXPECT_EQ(store->CountH(), 3u);
    EXPECT_TRUE(ui.Lines.empty());

    io.HugeSuffix.clear();
    Read(Records(RecordKind::H, 20, 2));
    EXPECT_EQ(store->CountH(), 5u);
    EXPECT_EQ(ui.Lines.size(), 2u);
}

// A reorder that needs more memory than there is ends in a message and leaves the archive whole.
TEST_F(Robustness, ReorderOutOfMemory)
{
    const QByteArray scans = ReadAll(store->ArchScanPath());
    io.HugeSuffix = QStringLiteral("TmpArchScan.arch");
    const std::vector<std::int32_t> order{0};
    EXPECT_NE(store->ReorderScans(order), RewriteDone);
    io.HugeSuffix.clear();
    ASSERT_FALSE(ui.Boxes.empty());
    EXPECT_EQ(ui.Boxes.back().Text, ProjectText::OutOfMemory.Text());
    EXPECT_EQ(ReadAll(store->ArchScanPath()), scans);
    EXPECT_FALSE(QFileInfo::exists(store->ArchScanPath() + ".tmp"));
}
