// Deleting rows and storing a new order of the archive files.

#include "ProjectTestKit.h"

#include <numeric>

using namespace kit;

namespace
{

// Each test opens its own small project through Open, whose records carry running numbers, so the
// expected bytes of an archive can be built again from a list of numbers.
class Rewrite : public StoreFixture
{
protected:
    // H gets records 1 to h and D gets 1 to d; a count of 0 leaves that archive empty. Tests call
    // it again inside their loops to start each case from fresh, unmodified archives.
    void Open(int h, int d, const std::vector<ArchiveRecord> &scan = {})
    {
        OpenWith(Project("r.expl"), {}, Bytes(Records(RecordKind::H, 1, h)),
                 Bytes(Records(RecordKind::D, 1, d)), Bytes(scan));
        ui.TitleRefreshes = 0;
    }
    // Decodes the scan index from disk, 16 bytes per entry, so the tests compare what was really
    // written and not the store's own view. A trailing piece shorter than 16 bytes would be
    // dropped without notice.
    std::vector<ScanIndexEntry> Index() const
    {
        const QByteArray b = ReadAll(store->ArchScanIndPath());
        std::vector<ScanIndexEntry> v;
        for (qsizetype i = 0; i + 16 <= b.size(); i += 16)
            v.push_back(ScanIndexEntry::FromBytes(reinterpret_cast<const std::uint8_t *>(b.constData() + i)));
        return v;
    }
    // A rewrite builds the new archive in a file named after it plus ".tmp"; whatever is listed
    // here was not renamed or removed at the end.
    QStringList Leftovers() const { return QDir(store->WorkFolder()).entryList({"*.tmp"}, QDir::Files); }
};

// Builds records in exactly the order given, gaps included, where Records makes an unbroken run.
// That expresses both what a deletion keeps and what a reorder produces.
std::vector<ArchiveRecord> Pick(RecordKind kind, std::initializer_list<std::uint32_t> numbers)
{
    std::vector<ArchiveRecord> v;
    for (std::uint32_t n : numbers)
        v.push_back(Record(kind, n));
    return v;
}

} // namespace

TEST_F(Rewrite, DeleteRowsOfHAndD)
{
    struct Case {
        const char *name;
        RecordKind kind;
        int records;
        // Rows count from 1 and both ends are included. The first row may lie at most one past the
        // end, and a last row beyond the end is cut back: rows 5 to 9 of 7 remove 5, 6 and 7. Row
        // 4 of 3 is accepted and removes nothing, while row 5 of 3 is refused.
        int first, last;
        int result;
        // The list does not own its numbers. They live as long as the array because the braces
        // initialize its elements directly; a Case copied to somewhere that outlives the array
        // would point at dead storage.
        std::initializer_list<std::uint32_t> kept;
    } cases[] = {
        {"H rows 2 to 3 of 5", RecordKind::H, 5, 2, 3, RewriteDone, {1, 4, 5}},
        {"H row 1 of an empty table", RecordKind::H, 0, 1, 1, RewriteDone, {}},
        {"D rows 5 to 9 of 7", RecordKind::D, 7, 5, 9, RewriteDone, {1, 2, 3, 4}},
        {"D all rows", RecordKind::D, 3, 1, 3, RewriteDone, {}},
        {"H the last row", RecordKind::H, 3, 3, 3, RewriteDone, {1, 2}},
        {"H one past the end", RecordKind::H, 3, 4, 6, RewriteDone, {1, 2, 3}},
        {"H beyond one past the end", RecordKind::H, 3, 5, 6, RewriteReadFailed, {1, 2, 3}},
        {"H rows reversed", RecordKind::H, 3, 3, 2, RewriteReadFailed, {1, 2, 3}},
        {"H row 0", RecordKind::H, 3, 0, 1, RewriteReadFailed, {1, 2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool h = c.kind == RecordKind::H;
        // The archive under test gets the case's record count and the other one two records, which
        // must come through unchanged.
        Open(h ? c.records : 2, h ? 2 : c.records);
        const QString path = h ? store->ArchHPath() : store->ArchDPath();
        EXPECT_EQ(store->DeleteRecords(path, c.first, c.last), c.result);
        EXPECT_EQ(ReadAll(path), Bytes(Pick(c.kind, c.kept)));
        EXPECT_EQ(h ? store->CountH() : store->CountD(), std::uint32_t(c.kept.size()));
        // Success marks the project even when no row was removed, as with row 1 of an empty table;
        // a refused range leaves it unmarked.
        EXPECT_EQ(store->Modified(), c.result == RewriteDone);
        EXPECT_EQ(ReadAll(h ? store->ArchDPath() : store->ArchHPath()),
                  Bytes(Records(h ? RecordKind::D : RecordKind::H, 1, 2)));
        EXPECT_TRUE(Leftovers().isEmpty());
        EXPECT_TRUE(ui.Boxes.empty());
    }
}

TEST_F(Rewrite, PathThatNamesNoArchive)
{
    Open(3, 0);
    EXPECT_EQ(store->DeleteRecords(store->CommentPath(), 1, 1), RewriteNotArchive);
    EXPECT_EQ(store->DeleteRecords(Project("x.arch"), 1, 1), RewriteNotArchive);
    // The Scan path is accepted by DeleteRecords but not here: scans are put in order as whole
    // scans, through ReorderScans.
    EXPECT_EQ(store->ReorderRecords(store->ArchScanPath(), std::vector<std::int32_t>{}), RewriteNotArchive);
    EXPECT_FALSE(store->Modified());
}

TEST_F(Rewrite, DeleteScans)
{
    const std::vector<ArchiveRecord> scans = Concat(Scan(1, 4), Scan(2, 6), Scan(3, 2));
    Open(0, 0, scans);
    ASSERT_EQ(store->ScanCount(), 3u);
    // Through DeleteRecords with the Scan archive's path.
    EXPECT_EQ(store->DeleteRecords(store->ArchScanPath(), 2, 2), RewriteDone);
    EXPECT_EQ(ReadAll(store->ArchScanPath()), Bytes(Concat(Scan(1, 4), Scan(3, 2))));
    EXPECT_EQ(store->CountScan(), 6u);
    // The index holds scan number, byte offset and point count. With 32 bytes per record, scan 3
    // now begins right after the four points of scan 1, at 4 * 32 = 128.
    EXPECT_EQ(Index(), (std::vector<ScanIndexEntry>{{1, 0, 4}, {3, 128, 2}}));
    EXPECT_EQ(store->ScanCount(), 2u);
    EXPECT_TRUE(store->Modified());

    // Rows are positions in the table and not scan numbers: after the first deletion row 2 is scan
    // 3, so rows 1 to 2 empty the archive.
    EXPECT_EQ(store->DeleteScans(1, 2), RewriteDone);
    EXPECT_EQ(store->CountScan(), 0u);
    EXPECT_TRUE(Index().empty());

    // A row of an empty table: nothing changes.
    EXPECT_EQ(store->DeleteScans(1, 1), RewriteReadFailed);
    EXPECT_EQ(ReadAll(store->ArchScanPath()), QByteArray());
    ExpectCountsInStep();
}

TEST_F(Rewrite, DeleteScanRowBeyondTheLast)
{
    Open(0, 0, Concat(Scan(1, 2), Scan(2, 2)));
    // Stricter than for H and D: a last row past the end is not cut back to the table, so the
    // whole call is refused and scan 2 stays too.
    EXPECT_EQ(store->DeleteScans(2, 3), RewriteReadFailed);
    EXPECT_EQ(store->CountScan(), 4u);
    EXPECT_FALSE(store->Modified());
}

TEST_F(Rewrite, ReorderRecords)
{
    Open(5, 3);
    const QByteArray before = ReadAll(store->ArchHPath());
    std::vector<std::int32_t> identity(5);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(store->ReorderRecords(store->ArchHPath(), identity), RewriteDone);
    EXPECT_EQ(ReadAll(store->ArchHPath()), before);
    EXPECT_TRUE(store->Modified()) << "even an unchanged order marks the project";

    // Entry i names, counting from 0, the old record that moves to place i. So {2, 0, 1} puts
    // record 3 first, then 1, then 2.
    EXPECT_EQ(store->ReorderRecords(store->ArchDPath(), std::vector<std::int32_t>{2, 0, 1}), RewriteDone);
    EXPECT_EQ(ReadAll(store->ArchDPath()), Bytes(Pick(RecordKind::D, {3, 1, 2})));
    EXPECT_EQ(store->CountD(), 3u);

    // Orders that would lose or double records are refused and leave the archive alone.
    const QByteArray d = ReadAll(store->ArchDPath());
    // In turn: an index given twice, one past the end, a negative one, a list too short and a list
    // too long for three records.
    for (const std::vector<std::int32_t> &bad :
         std::vector<std::vector<std::int32_t>>{{0, 0, 1}, {0, 1, 3}, {-1, 0, 1}, {0, 1}, {0, 1, 2, 3}}) {
        EXPECT_EQ(store->ReorderRecords(store->ArchDPath(), bad), RewriteReadFailed);
        EXPECT_EQ(ReadAll(store->ArchDPath()), d);
    }
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(Rewrite, ReorderScans)
{
    // Scans 5, 6, 5 of one hour: brought together, the two scans numbered 5 become one.
    Open(0, 0, Concat(Scan(5, 2), Scan(6, 3), Scan(5, 1)));
    // The two scans numbered 5 are separate rows here because scan 6 lies between them.
    ASSERT_EQ(store->ScanCount(), 3u);
    EXPECT_EQ(store->ReorderScans(std::vector<std::int32_t>{0, 2, 1}), RewriteDone);
    EXPECT_EQ(ReadAll(store->ArchScanPath()), Bytes(Concat(Scan(5, 2), Scan(5, 1), Scan(6, 3))));
    // The joined scan 5 has 2 + 1 points, so scan 6 starts at 3 * 32 = 96.
    EXPECT_EQ(Index(), (std::vector<ScanIndexEntry>{{5, 0, 3}, {6, 96, 3}}));
    EXPECT_EQ(store->ScanCount(), 2u);
    EXPECT_EQ(store->CountScan(), 6u);
    EXPECT_TRUE(store->Modified());

    // Two scans are left after the merge, so one entry is too few; the next call has the right
    // length but names row 1 twice.
    EXPECT_EQ(store->ReorderScans(std::vector<std::int32_t>{1}), RewriteReadFailed) << "one entry per scan";
    EXPECT_EQ(store->ReorderScans(std::vector<std::int32_t>{1, 1}), RewriteReadFailed);
}

TEST_F(Rewrite, WriteProtectedArchive)
{
    Open(3, 0);
    const QString path = store->ArchHPath();
    const QByteArray before = ReadAll(path);
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    // Two answers for two questions: Retry meets the same protection and asks again, then Cancel
    // gives up.
    ui.Answers = {MessageAnswer::Retry, MessageAnswer::Cancel};
    EXPECT_EQ(store->DeleteRecords(path, 1, 1), RewriteReplaceFailed);
    ASSERT_EQ(ui.Boxes.size(), 2u);
    EXPECT_EQ(ui.Boxes[0].Text, QStringLiteral("Can not delete file \"") + path + "\"");
    EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::RetryCancel);
    EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::Cancel);
    EXPECT_EQ(ui.Boxes[0].Icon, MessageIcon::Question);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(store->CountH(), 3u);
    EXPECT_FALSE(store->Modified());

    // The user lifts the protection and tries again.
    ui.Boxes.clear();
    ui.Answers = {MessageAnswer::Retry};
    FakeUi *fake = &ui;
    QString protectedPath = path;
    // The file is still protected from the first half. Clearing the boxes makes the first check
    // fail as before; once the question has been shown, the next check finds the file writable.
    // Returning false keeps the filter from selecting an operation to fail.
    io.Filter = [fake, protectedPath](Op op, const QString &) {
        if (op == Op::IsReplaceable && !fake->Boxes.empty())
            QFile::setPermissions(protectedPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return false;
    };
    EXPECT_EQ(store->DeleteRecords(path, 1, 1), RewriteDone);
    io.Filter = nullptr;
    EXPECT_EQ(ui.Boxes.size(), 1u);
    EXPECT_EQ(ReadAll(path), Bytes(Pick(RecordKind::H, {2, 3})));
    EXPECT_EQ(store->CountH(), 2u);
}

// Every file operation of the frame that the user can give up on: its question and its code.
TEST_F(Rewrite, QuestionsAndCodes)
{
    struct Case {
        const char *name;
        Op op;
        bool onTmp;
        const char *text; // %1 archive, %2 temporary file
        int result;
    } cases[] = {
        {"archive cannot be opened", Op::Open, false, "Can not open file \"%1\"", RewriteReadFailed},
        {"temporary file cannot be made", Op::Open, true, "Can not open file \"%2\"", RewriteWriteFailed},
        {"archive cannot be replaced", Op::IsReplaceable, false, "Can not delete file \"%1\"",
         RewriteReplaceFailed},
        {"temporary file cannot be renamed", Op::Replace, false, "Can not rename file \"%2\" to \"%1\"",
         RewriteReplaceFailed},
    };
    for (const Case &c : cases) {
        for (const bool retry : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (retry ? ", Retry" : ", Cancel"));
            Open(4, 0);
            const QString path = store->ArchHPath(), tmpPath = path + ".tmp";
            const QByteArray before = ReadAll(path);
            // The filter picks the operation to fail by kind and path. A rename involves two
            // paths, so Replace matches whichever one is passed. It refers to locals of this loop
            // pass and must be cleared before they go.
            io.Filter = [&](Op op, const QString &p) {
                return op == c.op && (c.op == Op::Replace || p == (c.onTmp ? tmpPath : path));
            };
            io.FailAt(1);
            ui.Boxes.clear();
            ui.Answers = {retry ? MessageAnswer::Retry : MessageAnswer::Cancel};
            const int r = store->DeleteRecords(path, 2, 3);
            io.Filter = nullptr;
            io.FailAt(0);
            ASSERT_EQ(ui.Boxes.size(), 1u);
            // Replaced by name because chained QString::arg calls fill the lowest marker present:
            // in a text with just %2, the first call would put the archive's path there.
            EXPECT_EQ(ui.Boxes[0].Text,
                      QString::fromLatin1(c.text).replace("%1", path).replace("%2", tmpPath));
            EXPECT_EQ(ui.Boxes[0].Buttons, MessageButtons::RetryCancel);
            EXPECT_EQ(ui.Boxes[0].Default, MessageAnswer::Cancel);
            // The failure strikes once, so Retry completes the deletion of rows 2 to 3 and leaves
            // 1 and 4.
            if (retry) {
                EXPECT_EQ(r, RewriteDone);
                EXPECT_EQ(ReadAll(path), Bytes(Pick(RecordKind::H, {1, 4})));
                EXPECT_EQ(store->CountH(), 2u);
            } else {
                EXPECT_EQ(r, c.result);
                EXPECT_EQ(ReadAll(path), before) << "the records stay in the archive";
                EXPECT_EQ(store->CountH(), 4u);
                EXPECT_FALSE(store->Modified());
            }
            ui.Answers.clear();
        }
    }
}

TEST_F(Rewrite, ShortReadsAndWrites)
{
    struct Case {
        const char *name;
        Op op;
        bool onTmp;
        int result;
    } cases[] = {
        {"short read", Op::Read, false, RewriteReadFailed},
        {"short write", Op::Write, true, RewriteWriteFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Open(6, 0);
        const QString path = store->ArchHPath();
        const QByteArray before = ReadAll(path);
        // A short read is provoked on the archive and a short write on its temporary file. Unlike
        // a failed open or rename, neither asks the user; the code returned is the sole report.
        io.Filter = [&](Op op, const QString &p) {
            return op == c.op && p == (c.onTmp ? path + ".tmp" : path);
        };
        io.FailAt(1);
        EXPECT_EQ(store->ReorderRecords(path, std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}), c.result);
        io.Filter = nullptr;
        // Shows that the planned failure was really reached, so the checks below do not pass for
        // another reason.
        EXPECT_TRUE(io.Failed());
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_TRUE(Leftovers().isEmpty()) << "the temporary file is removed";
        EXPECT_TRUE(ui.Boxes.empty());
        EXPECT_FALSE(store->Modified());
    }
}
