// The project's description and the comments of its records: keys, the comment file, and the
// editing of the four boxes with their 5-second write timer (driven by a test clock).

#include "../project/ProjectTestKit.h"

#include "app/CodePage.h"
#include "app/Profile.h"
#include "tables/Comments.h"

#include <numeric>

using namespace kit;

namespace
{

// The boxes and tables of the window, with a clock of its own for the write timer. Like a real
// text box, a box reports every change of its text, also one the program makes.
class FakeView : public CommentView
{
public:
    CommentEditor *Editor = nullptr;
    std::array<QString, 4> Text;
    std::array<int, 4> Row{};
    std::array<int, 4> Loads{};
    // Record positions of the rows; when empty, row r shows record r - 1.
    std::array<std::vector<std::uint32_t>, 4> Positions;
    std::vector<QString> Status;
    std::int64_t Now = 0;
    std::optional<std::int64_t> Due;

    QString BoxText(CommentBox box) override { return Text[std::size_t(box)]; }
    void SetBoxText(CommentBox box, const QString &text) override
    {
        ++Loads[std::size_t(box)];
        Text[std::size_t(box)] = text;
        Editor->BoxChanged(box);
    }
    int CurrentRow(CommentBox table) override { return Row[std::size_t(table)]; }
    std::optional<std::uint32_t> RecordPosition(CommentBox table, int row) override
    {
        const auto &p = Positions[std::size_t(table)];
        if (p.empty())
            return std::uint32_t(row - 1);
        if (row < 1 || std::size_t(row) > p.size())
            return std::nullopt;
        return p[std::size_t(row - 1)];
    }
    void StartTimer(int ms) override { Due = Now + ms; }
    void StopTimer() override { Due.reset(); }
    bool TimerRunning() override { return Due.has_value(); }
    void StatusMessage(const QString &text) override { Status.push_back(text); }

    // The user types into a box.
    void Type(CommentBox box, const QString &text)
    {
        Text[std::size_t(box)] = text;
        Editor->BoxChanged(box);
    }
    // Time passes in steps of 100 ms; the timer fires when due.
    void Advance(std::int64_t ms)
    {
        for (const std::int64_t end = Now + ms; Now < end;) {
            Now += 100;
            if (Due && Now >= *Due)
                Editor->TimerWriteCommentTimer();
        }
    }
};

ArchiveRecord At(RecordKind kind, std::uint32_t number, std::uint8_t minute, std::uint8_t second = 0)
{
    ArchiveRecord r = Record(kind, number, minute);
    r.SetTime(10, minute, second);
    r.Seal();
    return r;
}

class Comments : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        editorHolder = std::make_unique<CommentEditor>(*store, view);
        view.Editor = editorHolder.get();
        for (std::uint8_t i = 0; i < 6; ++i)
            h.push_back(At(RecordKind::H, 10u + i, i));
        OpenWith(Project("c.expl"), {}, Bytes(h), Bytes({At(RecordKind::D, 3, 1), At(RecordKind::D, 3, 1)}),
                 Bytes(Concat(Scan(7, 3), Scan(8, 2))));
    }
    QByteArray CommentFile() const { return ReadAll(store->CommentPath()); }
    QString Stored(const char *section, const ArchiveRecord &r) const
    {
        return ProfileFile(store->CommentPath(), CodePage::Windows1251)
            .Read(QString::fromLatin1(section), RecordCommentKeyOf(r), QStringLiteral("<none>"), 2000);
    }
    void Select(CommentBox table, int row)
    {
        view.Row[std::size_t(table)] = row;
        editor().SelectCell(table, row);
    }

    FakeView view;
    std::unique_ptr<CommentEditor> editorHolder;
    CommentEditor &editor() { return *editorHolder; }
    std::vector<ArchiveRecord> h;
};

} // namespace

TEST(CommentKeys, KeysAndEncoding)
{
    ArchiveRecord r;
    r.SetNumber(7);
    r.SetDate(15, 3, 21);
    r.SetTime(9, 5, 7);
    EXPECT_EQ(RecordCommentKeyOf(r), QStringLiteral("N210315090507000007"));
    r.SetNumber(12345678);
    EXPECT_EQ(RecordCommentKeyOf(r), QStringLiteral("N210315090507") + "12345678");
    // Fields out of their range keep all their digits; the largest number too.
    r.SetDate(0, 200, 255);
    r.SetTime(99, 100, 0);
    r.SetNumber(0xFFFFFFFF);
    EXPECT_EQ(RecordCommentKeyOf(r), QStringLiteral("N2552000099100004294967295"));

    const struct {
        const char *memo, *stored, *shown;
    } cases[] = {
        {"ab\ncd",
         "ab\x01"
         "cd",
         "ab\r\ncd"},
        {"ab\r\ncd",
         "ab\x01"
         "cd",
         "ab\r\ncd"},
        {"\r\n", "\x01", "\r\n"},
        {"plain", "plain", "plain"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.memo);
        EXPECT_EQ(EncodeCommentText(QString::fromLatin1(c.memo)), QString::fromLatin1(c.stored));
        EXPECT_EQ(DecodeCommentText(QString::fromLatin1(c.stored)), QString::fromLatin1(c.shown));
    }
}

// Stored as the bytes a, b, 1, c, d under the record's key; cleared, the key goes.
TEST_F(Comments, TwoLinesStoredAsOneValueAndClearingRemovesTheKey)
{
    Select(CommentBox::H, 2);
    view.Type(CommentBox::H, "ab\ncd");
    EXPECT_TRUE(store->Modified());
    editor().FlushPending();
    EXPECT_TRUE(CommentFile().contains(RecordCommentKeyOf(h[1]).toLatin1() + "=ab\x01"
                                                                             "cd\r\n"));
    EXPECT_EQ(editor().ReadCommentH(1), QStringLiteral("ab\r\ncd"));

    view.Type(CommentBox::H, "");
    editor().FlushPending();
    EXPECT_EQ(Stored("CommentH", h[1]), QStringLiteral("<none>"));
}

// An edit belongs to the row it was typed for, even when another row is chosen before the write.
TEST_F(Comments, EditIsStoredUnderItsRowWhenTheRowChanges)
{
    Select(CommentBox::H, 5);
    view.Type(CommentBox::H, "five");
    editor().FlushPending();
    Select(CommentBox::H, 3);
    view.Type(CommentBox::H, "three");
    view.Advance(2000);
    Select(CommentBox::H, 5);
    EXPECT_EQ(Stored("CommentH", h[2]), QStringLiteral("three"));
    EXPECT_EQ(view.Text[1], QStringLiteral("five"));
    EXPECT_FALSE(view.TimerRunning());
    EXPECT_FALSE(editor().Pending(CommentBox::H)) << "the box's own load is not an edit";

    const int loads = view.Loads[1];
    Select(CommentBox::H, 5);
    EXPECT_EQ(view.Loads[1], loads) << "the same row again does not reload";
}

// The write comes 5 s after the first change since the last write, with the text as it is then.
TEST_F(Comments, TypingWithoutPauseWritesEveryFiveSeconds)
{
    Select(CommentBox::H, 1);
    std::vector<std::int64_t> writes;
    QString last;
    for (int tick = 0; tick <= 120; ++tick) { // a key every 100 ms for 12 s
        view.Type(CommentBox::H, QString(tick + 1, QLatin1Char('x')));
        view.Advance(100);
        const QString now = Stored("CommentH", h[0]);
        if (now != last && now != QStringLiteral("<none>"))
            writes.push_back(view.Now);
        last = now;
    }
    view.Advance(6000);
    if (Stored("CommentH", h[0]) != last)
        writes.push_back(view.Now);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_NEAR(writes[0], 5000, 200);
    EXPECT_NEAR(writes[1], 10100, 300);
    EXPECT_GE(writes[2], 15000);
    EXPECT_EQ(Stored("CommentH", h[0]), QString(121, QLatin1Char('x')));
}

// What reading gives back: 510 characters at most, no leading blanks, one comment for records of
// equal number, date and time.
TEST_F(Comments, ReadingBack)
{
    ProfileFile file(store->CommentPath(), CodePage::Windows1251);
    ASSERT_EQ(file.Write("CommentH", RecordCommentKeyOf(h[0]), QString(600, QLatin1Char('y'))),
              ProfileResult::Ok);
    EXPECT_EQ(editor().ReadCommentH(0), QString(510, QLatin1Char('y')));

    Select(CommentBox::H, 2);
    view.Type(CommentBox::H, "   blanks first");
    editor().FlushPending();
    EXPECT_EQ(editor().ReadCommentH(1), QStringLiteral("blanks first"));

    // The two D records share number, date and time: editing one is editing both.
    Select(CommentBox::D, 1);
    view.Type(CommentBox::D, "shared");
    editor().FlushPending();
    Select(CommentBox::D, 2);
    EXPECT_EQ(view.Text[2], QStringLiteral("shared"));
    EXPECT_EQ(editor().ReadCommentD(1), editor().ReadCommentD(0));

    // Scans are keyed by their first record.
    Select(CommentBox::Scan, 2);
    view.Type(CommentBox::Scan, "second scan");
    editor().FlushPending();
    EXPECT_EQ(Stored("CommentScan", Scan(8, 2)[0]), QStringLiteral("second scan"));
    EXPECT_EQ(editor().ReadCommentScan(0), QString());
}

// A comment follows its record through a sort, because its key comes from the record.
TEST_F(Comments, CommentFollowsItsRecordThroughASort)
{
    Select(CommentBox::H, 1);
    view.Type(CommentBox::H, "first record");
    editor().FlushPending();
    std::vector<std::int32_t> order(h.size());
    std::iota(order.rbegin(), order.rend(), 0);
    ASSERT_EQ(store->ReorderRecords(store->ArchHPath(), order), RewriteDone);
    editor().ShowRowComment(CommentBox::H);
    EXPECT_EQ(view.Text[1], QString());
    view.Row[1] = int(h.size());
    editor().ShowRowComment(CommentBox::H);
    EXPECT_EQ(view.Text[1], QStringLiteral("first record"));
    EXPECT_EQ(editor().CommentRow(CommentBox::H), int(h.size()));
}

// A comment file written by hand in Windows-1251 with CR LF reads back, and a save and an open
// keep every byte of it.
TEST_F(Comments, HandWrittenFileAndRoundTrip)
{
    const QByteArray file =
        EncodeWindows1251(QStringLiteral("[Note]\r\nComment=Объект: мост\x01секция 2\r\n"
                                         "[CommentH]\r\n") +
                          RecordCommentKeyOf(h[0]) + QStringLiteral("=\"Защитный слой мал\"\r\n"));
    WriteAll(store->CommentPath(), file);
    editor().FillMemoComment();
    EXPECT_EQ(view.Text[0], QStringLiteral("Объект: мост\r\nсекция 2"));
    EXPECT_EQ(editor().ReadCommentH(0), QStringLiteral("Защитный слой мал"));

    ASSERT_TRUE(store->SaveProject(store->ProjectFileName()));
    ASSERT_TRUE(store->OpenProject(store->ProjectFileName()));
    EXPECT_EQ(CommentFile(), file);
}

// Characters the 8-bit file cannot hold are named in the status line, not turned into "?".
TEST_F(Comments, CharactersTheFileCannotHold)
{
    Select(CommentBox::H, 1);
    view.Type(CommentBox::H, QStringLiteral("ok 中😀 да 中"));
    editor().FlushPending();
    EXPECT_EQ(Stored("CommentH", h[0]), QStringLiteral("ok  да"));
    ASSERT_EQ(view.Status.size(), 1u);
    EXPECT_EQ(view.Status[0], CommentText::CharsLeftOut.Text() + QStringLiteral("中😀"));
}

// A comment that cannot be written is said once and stays pending; the next write stores it.
TEST_F(Comments, WriteFailureKeepsTheEditPending)
{
    ASSERT_TRUE(QFile::remove(store->CommentPath()));
    ASSERT_TRUE(QDir().mkdir(store->CommentPath())); // a folder where the file should be
    Select(CommentBox::H, 1);
    view.Type(CommentBox::H, "kept");
    view.Advance(5000);
    view.Advance(5000);
    EXPECT_TRUE(editor().Pending(CommentBox::H));
    EXPECT_TRUE(view.TimerRunning());
    EXPECT_EQ(view.Status, std::vector<QString>{CommentText::NotStored.Text()});

    ASSERT_TRUE(QDir().rmdir(store->CommentPath()));
    view.Advance(5000);
    EXPECT_FALSE(editor().Pending(CommentBox::H));
    EXPECT_EQ(Stored("CommentH", h[0]), QStringLiteral("kept"));
}

// Without a project nothing is stored and the flags stay for a later write.
TEST_F(Comments, NothingWithoutAProject)
{
    store->CloseProject();
    view.Type(CommentBox::Description, "x");
    editor().TimerWriteCommentTimer();
    EXPECT_TRUE(editor().Pending(CommentBox::Description));
    EXPECT_EQ(editor().ReadCommentH(0), QString());
}
