// Merging records read from the instrument into the open project.

#include "ProjectTestKit.h"

#include <thread>

using namespace kit;

namespace
{

// Each test starts with no project open in this body; it opens or creates one at path, then plays
// reads from the instrument through Read and checks counters, archive files and the lines shown.
class Merge : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        path = Project("m.expl");
    }
    // Clearing the summary first makes the counters stand for this one read. The lines and boxes
    // kept by ui are not cleared, so a test that counts them after a second read empties them
    // itself.
    void Read(const std::vector<ArchiveRecord> &records)
    {
        store->ClearReadSummary();
        for (const ArchiveRecord &r : records)
            store->RecordHandOver(r);
    }
    QString path;
};

} // namespace

TEST_F(Merge, NewRecordsAreAppendedShownAndCounted)
{
    OpenWith(path, {}, Bytes(Records(RecordKind::H, 1, 100)), {}, {});
    // Zeroed after opening, so that the single refresh expected below belongs to the read: three
    // added records, one refresh.
    ui.TitleRefreshes = 0;
    Read(Records(RecordKind::H, 101, 3));

    // The counters run in threes, each in the order H, D, scans: first read, then added, then
    // matched.
    const ReadSummaryCounters expected{3, 0, 0, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(store->ReadSummary(), expected);
    EXPECT_EQ(store->CountH(), 103u);
    EXPECT_EQ(ReadAll(store->ArchHPath()), Bytes(Records(RecordKind::H, 1, 103)));
    ASSERT_EQ(ui.Lines.size(), 3u);
    EXPECT_EQ(ui.Lines[2].Kind, RecordKind::H);
    EXPECT_EQ(ui.Lines[2].Record, Record(RecordKind::H, 103));
    EXPECT_TRUE(store->Modified());
    EXPECT_EQ(ui.TitleRefreshes, 1);
    EXPECT_TRUE(store->ApplicationTitle().endsWith(" *"));
}

TEST_F(Merge, TheSameReadTwiceAddsNothing)
{
    ASSERT_TRUE(store->CreateProject(path));
    const std::vector<ArchiveRecord> read =
        Concat(Records(RecordKind::H, 1, 4), Records(RecordKind::D, 1, 2), Scan(5, 3), Scan(6, 2));
    Read(read);
    EXPECT_EQ(store->ReadSummary(), (ReadSummaryCounters{4, 2, 2, 4, 2, 2, 0, 0, 0}));
    const QByteArray after = WorkImage();
    const std::size_t lines = ui.Lines.size();
    // Scans give one line each, not one per point: the 3 + 2 points read here add two lines.
    EXPECT_EQ(lines, 4u + 2u + 2u);

    Read(read);
    // Matched records still count as read, so read is again 4, 2, 2, while added drops to zero and
    // matched takes the same numbers.
    EXPECT_EQ(store->ReadSummary(), (ReadSummaryCounters{4, 2, 2, 0, 0, 0, 4, 2, 2}));
    EXPECT_EQ(WorkImage(), after);
    EXPECT_EQ(ui.Lines.size(), lines);
    ExpectCountsInStep();
}

TEST_F(Merge, ScanOfTwelvePoints)
{
    OpenWith(path, {}, {}, {}, Bytes(Scan(1, 4)));
    store->ClearReadSummary();
    ui.Lines.clear();
    Read(Scan(2, 12));
    EXPECT_EQ(store->ReadSummary().ReadScans, 1);
    EXPECT_EQ(store->ReadSummary().AddedScans, 1);
    EXPECT_EQ(store->ReadSummary().MatchedScans, 0);
    ASSERT_EQ(ui.Lines.size(), 1u);
    EXPECT_EQ(ui.Lines[0].Record, Scan(2, 12)[0]) << "the line stands for the scan's first point";
    // CountScan counts point records, here 4 + 12 = 16, while ScanCount below counts whole scans,
    // 2.
    EXPECT_EQ(store->CountScan(), 16u);
    EXPECT_TRUE(store->Modified());
    store->RebuildScanIndex();
    EXPECT_EQ(store->ScanCount(), 2u);
}

TEST_F(Merge, InvalidRecordsAreNotStoredAndBadChecksumsCounted)
{
    ASSERT_TRUE(store->CreateProject(path));
    ArchiveRecord badCrc = Record(RecordKind::H, 1);
    // Changed without sealing again, so the checksum no longer fits. The record of kind 3 is
    // sealed after its change, which leaves the kind as the only reason to refuse it.
    badCrc.Bytes[16] ^= 1;
    ArchiveRecord zero = Record(RecordKind::H, 0);
    ArchiveRecord ones = Record(RecordKind::D, 0xFFFFFFFF);
    ArchiveRecord kind3 = Record(RecordKind::H, 4);
    kind3.SetKind(3);
    kind3.Seal();
    ArchiveRecord crcOnly = Record(RecordKind::Scan, 4);
    crcOnly.Bytes[30] ^= 0x80;
    for (const ArchiveRecord &r : {badCrc, zero, ones, kind3, crcOnly})
        store->RecordHandOver(r);
    // Only the two results with a wrong checksum are told; empty slots (numbers 0 and 0xFFFFFFFF)
    // and a kind the program does not know are not.
    EXPECT_EQ(store->ReadSummary(), ReadSummaryCounters{.DroppedBadChecksum = 2});
    EXPECT_EQ(WorkImage(), ProjectImage({}, {}, {}, {}));
    EXPECT_TRUE(ui.Lines.empty());
    EXPECT_FALSE(store->Modified());
}

TEST_F(Merge, DuplicateTestUsesAllThirtyTwoBytes)
{
    ASSERT_TRUE(store->CreateProject(path));
    const ArchiveRecord a = Record(RecordKind::H, 7);
    ArchiveRecord b = a;
    b.Bytes[25] = 0x5A; // a byte nobody interprets
    // Without a new seal b would be dropped for its checksum and never reach the comparison with
    // a.
    b.Seal();
    Read({a, a, b});
    EXPECT_EQ(store->ReadSummary().ReadH, 3);
    EXPECT_EQ(store->ReadSummary().AddedH, 2);
    EXPECT_EQ(store->ReadSummary().MatchedH, 1) << "delivered twice in one read: matched the second time";
    EXPECT_EQ(ReadAll(store->ArchHPath()), Bytes({a, b}));
}

TEST_F(Merge, EveryReadCountsItsFirstScan)
{
    ASSERT_TRUE(store->CreateProject(path));
    Read(Scan(9, 3));
    EXPECT_EQ(store->ReadSummary().ReadScans, 1);

    // The next read starts with a new scan that carries the same number as the last one read.
    ui.Lines.clear();
    // Same number 9 but different records. Between the two reads the store is told of the new one
    // only by ClearReadSummary inside Read; going by the last number alone, this scan would pass
    // for more points of the previous one and not be counted.
    const std::vector<ArchiveRecord> next = Scan(9, 2, 14);
    Read(next);
    EXPECT_EQ(store->LastScanNumber(), 9u);
    EXPECT_EQ(store->ReadSummary().ReadScans, 1);
    EXPECT_EQ(store->ReadSummary().AddedScans, 1);
    ASSERT_EQ(ui.Lines.size(), 1u);
    EXPECT_EQ(ui.Lines[0].Record, next[0]);

    // And a read of an already stored scan with that number counts it as matched.
    Read(next);
    EXPECT_EQ(store->ReadSummary().ReadScans, 1);
    EXPECT_EQ(store->ReadSummary().MatchedScans, 1);
}

TEST_F(Merge, TheRecordSetFollowsTheArchiveFile)
{
    OpenWith(path, {}, Bytes(Records(RecordKind::H, 1, 5)), {}, {});
    Read({Record(RecordKind::H, 3)});
    EXPECT_EQ(store->ReadSummary().MatchedH, 1);

    // Deleted by a rewrite: the record is new again.
    ASSERT_EQ(store->DeleteRecords(store->ArchHPath(), 3, 3), RewriteDone);
    // The deleted range counts positions from 1 and includes both ends, so 3, 3 removed just
    // record 3. Had the set kept its key, this read would match it instead of adding it.
    Read({Record(RecordKind::H, 3)});
    EXPECT_EQ(store->ReadSummary().AddedH, 1);

    // Restored by undo: found again.
    store->PushUndo(UndoTextsRead);
    Read({Record(RecordKind::H, 50)});
    // Undo takes record 50 out of the archive again, so the set has to forget it too: the next
    // read counts it as added, not matched.
    store->UndoStep();
    Read({Record(RecordKind::H, 50)});
    EXPECT_EQ(store->ReadSummary().AddedH, 1);

    // A project opened anew.
    OpenWith(Project("other.expl"), {}, Bytes({Record(RecordKind::H, 1)}), {}, {});
    // Record 2 was in the project open before but is not in this one. It counts as added only if
    // the set was filled afresh from the newly opened archive.
    Read({Record(RecordKind::H, 2), Record(RecordKind::H, 1)});
    EXPECT_EQ(store->ReadSummary().AddedH, 1);
    EXPECT_EQ(store->ReadSummary().MatchedH, 1);
}

TEST_F(Merge, ATornRecordAtTheEndIsOverwritten)
{
    OpenWith(path, {}, {}, Bytes(Records(RecordKind::D, 1, 2)), {});
    QFile f(store->ArchDPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Five bytes after two whole records make 69. The next record belongs at 2 * 32 = 64, over the
    // torn bytes, and the file ends at 96; appending at the end of the file would shift it by five
    // bytes.
    f.write("torn!");
    f.close();
    Read({Record(RecordKind::D, 3)});
    EXPECT_EQ(ReadAll(store->ArchDPath()), Bytes(Records(RecordKind::D, 1, 3)));
    EXPECT_EQ(store->CountD(), 3u);
}

TEST_F(Merge, ArchiveThatCannotBeWritten)
{
    OpenWith(path, {}, Bytes(Records(RecordKind::H, 1, 2)), {}, {});
    const QByteArray before = ReadAll(store->ArchHPath());

    struct Case {
        const char *name;
        Op op;
        // The expected ReadH: a record counts as read only once the archive could be opened for
        // reading, so the later failures leave 1 and the first leaves 0.
        int readH;
    } cases[] = {
        {"cannot be opened for reading", Op::Open, 0},
        {"cannot be opened for writing", Op::Open, 1},
        {"short write", Op::Write, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The archive is opened first for reading, then for writing, so the second open is the one
        // to fail in the writing case.
        const int openCall = c.readH == 0 ? 1 : 2;
        // Only this operation on the H archive is counted, so the number given to FailAt does not
        // depend on other file work of the store.
        io.Filter = [&](Op op, const QString &p) { return op == c.op && p == store->ArchHPath(); };
        io.FailAt(c.op == Op::Open ? openCall : 1);
        ui.Boxes.clear();
        Read({Record(RecordKind::H, 77)});
        EXPECT_TRUE(io.Failed());
        EXPECT_EQ(store->ReadSummary().ReadH, c.readH);
        EXPECT_EQ(store->ReadSummary().AddedH, 0);
        // Holds for the short write too: nothing of the partly written record stays in the file.
        EXPECT_EQ(ReadAll(store->ArchHPath()), before);
        EXPECT_EQ(store->CountH(), 2u);
        EXPECT_TRUE(ui.Boxes.empty()) << "no message";
    }
    io.FailAt(0);
    io.Filter = nullptr;
    // The failed attempts must not have left record 77 in the set, or it would be matched here and
    // never stored.
    Read({Record(RecordKind::H, 77)});
    EXPECT_EQ(store->ReadSummary().AddedH, 1);
}

TEST_F(Merge, HandOverFromAnotherThread)
{
    ASSERT_TRUE(store->CreateProject(path));
    store->ClearReadSummary();
    std::thread usb([&] {
        for (const ArchiveRecord &r : Records(RecordKind::H, 1, 50))
            store->RecordHandOver(r);
        for (const ArchiveRecord &r : Scan(3, 5))
            store->RecordHandOver(r);
    });
    // The checks follow the join directly, with no event loop run between, so each hand over has
    // to take full effect, lines included, within the other thread's calls.
    usb.join();
    EXPECT_EQ(store->ReadSummary().AddedH, 50);
    EXPECT_EQ(store->ReadSummary().AddedScans, 1);
    EXPECT_EQ(ui.Lines.size(), 51u);
    ExpectCountsInStep();
}

TEST(RecordSet, FindsWhatWasInsertedAndNothingElse)
{
    RecordSet set;
    std::vector<RecordSet::Key> keys(20000);
    // A fixed seed gives the same keys in every run. It must not be zero, since the xorshift steps
    // below would then yield only zeros.
    std::uint64_t s = 88172645463325252ull;
    for (RecordSet::Key &k : keys)
        for (std::uint8_t &b : k) {
            s ^= s << 13;
            s ^= s >> 7;
            s ^= s << 17;
            b = std::uint8_t(s);
        }
    for (std::size_t i = 0; i < keys.size(); i += 2)
        set.Insert(keys[i].data());
    // Inserting a key again must not raise the size, which stays at 10000, the even half of the
    // keys.
    set.Insert(keys[0].data());
    EXPECT_EQ(set.Size(), keys.size() / 2);
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(set.Contains(keys[i].data()), i % 2 == 0) << i;
    // Keys that differ in one byte only.
    RecordSet::Key k = keys[0];
    // The change is in byte 31, so a comparison that stopped short of it would wrongly find the
    // key.
    k[31] ^= 1;
    EXPECT_FALSE(set.Contains(k.data()));
    set.Clear();
    EXPECT_FALSE(set.Contains(keys[0].data()));
}
