#include "CommandsFixture.h"

#include "project/ProjectLock.h"

#include "app/CodePage.h"
#include "app/CommandTexts.h"
#include "tables/CommentBoxes.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

using namespace commandstest;
using tablestest::Damaged;
using tablestest::MakeRecord;
using tablestest::MakeScan;
using tablestest::RecordFields;

namespace
{

ArchiveRecord H(std::uint32_t number, float cover = 25.5f)
{
    RecordFields s;
    s.Number = number;
    s.Minute = std::uint8_t(number % 60);
    s.Cover = cover;
    return MakeRecord(s);
}

ArchiveRecord D(std::uint32_t number)
{
    RecordFields s;
    s.Number = number;
    s.Kind = 1;
    s.Minute = std::uint8_t(number % 60);
    s.Diameter = 16;
    return MakeRecord(s);
}

std::vector<ArchiveRecord> Concat(std::vector<ArchiveRecord> a, const std::vector<ArchiveRecord> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const QByteArray EmptyProject = QByteArray("1.00") + QByteArray(20, '\0');

} // namespace

class TestProjectCommands : public QObject
{
    Q_OBJECT
private slots:
    void countText_data();
    void countText();
    void recentListRules();
    void newProjectAsksForTheExtensionAndBeforeOverwriting();
    void noInNewNeverSavesTheEmptiedFolder();
    void openGoodDamagedAndMissing();
    void saveAndSaveAs();
    void closeAndDelete();
    void recentListInTheSettings();
    void tableTexts();
    void projectOfTheCommandLine();
    void summaryDialogLayout();
    void secondCopyOnALockedProject();
    void lockOfAnEndedCopyIsTakenOver();
    void commentBoxesInTheWindow();
    void commentsStopWhereTheFileCutsThem();
    void commandsNeedAProject();
    void projectNameCheck_data();
    void projectNameCheck();
};

void TestProjectCommands::countText_data()
{
    QTest::addColumn<quint64>("n");
    QTest::addColumn<QString>("rus");
    QTest::addColumn<QString>("eng");
    const struct {
        quint64 n;
        const char *rus;
    } cases[] = {{0, " записей"},  {1, " запись"},    {2, " записи"},    {3, " записи"},
                 {4, " записи"},   {5, " записей"},   {11, " записей"},  {12, " записей"},
                 {20, " записей"}, {21, " запись"},   {25, " записей"},  {34, " записи"},
                 {101, " запись"}, {111, " записей"}, {114, " записей"}, {122, " записи"}};
    for (const auto &c : cases)
        QTest::addRow("%llu", c.n) << c.n << QString::number(c.n) + QString::fromUtf8(c.rus)
                                   << QString::number(c.n) + QStringLiteral(" records");
}

void TestProjectCommands::countText()
{
    QFETCH(quint64, n);
    QFETCH(QString, rus);
    QFETCH(QString, eng);
    QCOMPARE(RecordCountText(n, LangRus), rus);
    QCOMPARE(RecordCountText(n, LangEng), eng);
}

void TestProjectCommands::recentListRules()
{
    using RecentList::Slots;
    auto make = [](std::initializer_list<const char *> paths) {
        Slots s;
        std::size_t i = 0;
        for (const char *p : paths)
            s[i++] = QString::fromLatin1(p);
        return s;
    };
    // Gaps close up; a path stored twice is kept once, where it came first.
    QCOMPARE(RecentList::Fold(make({"", "a", "", "b", "a", "c", "", "b"})), make({"a", "b", "c"}));

    Slots s = make({"1", "2", "3", "4", "5", "6", "7", "8"});
    RecentList::PutOnTop(s, QStringLiteral("3"));
    QCOMPARE(s, make({"3", "1", "2", "4", "5", "6", "7", "8"}));
    RecentList::PutOnTop(s, QStringLiteral("9"));
    QCOMPARE(s, make({"9", "3", "1", "2", "4", "5", "6", "7"}));
    // The comparison is exact: another case is another path.
    RecentList::PutOnTop(s, QStringLiteral("7"));
    QCOMPARE(s, make({"7", "9", "3", "1", "2", "4", "5", "6"}));
    RecentList::TakeOut(s, QStringLiteral("1"));
    QCOMPARE(s, make({"7", "9", "3", "2", "4", "5", "6", ""}));
    RecentList::TakeOut(s, QStringLiteral("x"));
    QCOMPARE(s, make({"7", "9", "3", "2", "4", "5", "6", ""}));
    Slots one = make({"only"});
    RecentList::TakeOut(one, QStringLiteral("only"));
    QCOMPARE(one, Slots{});
    Slots few = make({"a", "b"});
    RecentList::PutOnTop(few, QStringLiteral("c"));
    QCOMPARE(few, make({"c", "a", "b"}));
}

void TestProjectCommands::newProjectAsksForTheExtensionAndBeforeOverwriting()
{
    Program p;
    TForm1 &f = p.Start();
    const QString site7 = p.ProjectPath(QStringLiteral("site7.expl"));

    const QString startFolder = f.LastProjectDir();
    QVERIFY(!startFolder.isEmpty());
    // The name typed without its extension is taken with it at once.
    p.dialogs.files = {p.ProjectPath(QStringLiteral("site7"))};
    f.ActionNewFile->trigger();
    QCOMPARE(p.dialogs.fileRequests.size(), 1);
    const FileRequest &first = p.dialogs.fileRequests[0];
    QCOMPARE(first.folder, startFolder);
    QCOMPARE(first.fileName, startFolder + QStringLiteral("*.expl"));
    QCOMPARE(first.filter, QStringLiteral("Project files (*.expl)|*.expl|All files (*.*)|*.*"));
    QCOMPARE(ReadAll(site7), EmptyProject);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - site7"));
    QCOMPARE(Dialogs::ApplicationTitle(), QStringLiteral("ZARNEX - site7"));
    QCOMPARE(p.Status(), QStringLiteral("New project created \"site7\""));
    QCOMPARE(f.RecentProject(1), site7);
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile1", "", 511), site7);
    QCOMPARE(f.LastProjectDir(), p.Projects() + QLatin1Char('/'));
    QCOMPARE(f.Settings().Read("Projects", "LastProjectDir", "", 511), p.Projects() + QLatin1Char('/'));
    QVERIFY(p.dialogs.messages.isEmpty());
    QVERIFY(f.StringGridH->IsEmpty());

    // The open project is unchanged: no save question. Onto a file that exists, typed without
    // its extension: the replace question; No brings the dialog back with the name, and a
    // cancelled dialog leaves the file alone and the open project open.
    const QString other = p.ProjectPath(QStringLiteral("other.expl"));
    const QByteArray otherBytes = ProjectBytes("note", {H(1)}, {}, {});
    QVERIFY(p.WriteFile(other, otherBytes));
    p.dialogs.answers = {DialogButton::No};
    p.dialogs.files = {p.ProjectPath(QStringLiteral("other")), QString()};
    f.ActionNewFile->trigger();
    QCOMPARE(p.dialogs.messages.size(), 1);
    const MessageRequest &overwrite = p.dialogs.messages[0];
    QCOMPARE(overwrite.text, QStringLiteral("The file \"%1\" already exists.\nDo you want to replace it?")
                                 .arg(QDir::toNativeSeparators(other)));
    QCOMPARE(overwrite.defaultButton, DialogButton::No);
    QCOMPARE(p.dialogs.fileRequests.last().fileName, other);
    QCOMPARE(ReadAll(other), otherBytes);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - site7"));
    QCOMPARE(f.Store().ProjectFileName(), site7);

    // Yes replaces it, with no second question.
    p.dialogs.answers = {DialogButton::Yes};
    p.dialogs.files = {other};
    f.ActionNewFile->trigger();
    QCOMPARE(p.dialogs.messages.size(), 2);
    QCOMPARE(ReadAll(other), EmptyProject);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - other"));
    QCOMPARE(f.RecentProject(1), other);
    QCOMPARE(f.RecentProject(2), site7);

    // A changed project: the save question of Open and Close; Cancel ends the command with
    // nothing asked further.
    f.Store().RecordHandOver(H(2));
    p.dialogs.answers = {DialogButton::Cancel};
    const qsizetype asked = p.dialogs.fileRequests.size();
    f.ActionNewFile->trigger();
    QCOMPARE(p.dialogs.messages.size(), 3);
    const MessageRequest &save = p.dialogs.messages[2];
    QCOMPARE(save.text, QStringLiteral("Data has changed. Do you want to save changes?"));
    QCOMPARE(save.icon, DialogIcon::Question);
    QCOMPARE(save.buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
    QCOMPARE(save.caption, QStringLiteral("ZARNEX - other *"));
    QCOMPARE(p.dialogs.fileRequests.size(), asked);
    QCOMPARE(f.Store().ProjectFileName(), other);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::noInNewNeverSavesTheEmptiedFolder()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("kept.expl"));
    const QByteArray bytes = ProjectBytes("", {H(1), H(2)}, {D(3)}, {});
    QVERIFY(p.WriteFile(path, bytes));
    p.Open(path);
    QCOMPARE(f.StringGridH->RowCount(), 3);

    // No discards the changed working data; the new project is then not made (dialog cancelled).
    f.Store().RecordHandOver(H(5));
    p.dialogs.answers = {DialogButton::No};
    p.dialogs.files = {QString()};
    f.ActionNewFile->trigger();
    QVERIFY(!f.Store().IsOpen());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));
    QVERIFY(f.StringGridH->IsEmpty());
    QVERIFY(f.StringGridD->IsEmpty());
    f.ActionSave->trigger();
    f.ActionSaveAs->trigger();
    QCOMPARE(ReadAll(path), bytes);

    // The same with the replace question declined and the dialog then cancelled.
    p.Open(path);
    f.Store().RecordHandOver(H(5));
    const QString other = p.ProjectPath(QStringLiteral("busy.expl"));
    QVERIFY(p.WriteFile(other, "x"));
    p.dialogs.answers = {DialogButton::No, DialogButton::No};
    p.dialogs.files = {other, QString()};
    f.ActionNewFile->trigger();
    QVERIFY(!f.Store().IsOpen());
    f.ActionSave->trigger();
    QCOMPARE(ReadAll(path), bytes);
    QCOMPARE(ReadAll(other), QByteArray("x"));

    // Unchanged, nothing is asked; Yes to a changed one saves first. Either way a cancelled
    // dialog then leaves that project open with its rows.
    p.Open(path);
    p.dialogs.files = {QString()};
    f.ActionNewFile->trigger();
    QVERIFY(p.dialogs.answers.empty());
    QCOMPARE(f.Store().ProjectFileName(), path);
    QCOMPARE(f.StringGridH->RowCount(), 3);
    f.Store().RecordHandOver(H(5));
    p.dialogs.answers = {DialogButton::Yes};
    p.dialogs.files = {QString()};
    f.ActionNewFile->trigger();
    QCOMPARE(f.Store().ProjectFileName(), path);
    QCOMPARE(f.StringGridH->RowCount(), 4);
    QCOMPARE(f.StringGridD->RowCount(), 2);
    const QByteArray saved = ReadAll(path);
    QVERIFY(saved != bytes);

    // Yes, but the save fails (the file is write-protected): New stops there, before it asks for
    // a name, and the working data, the only copy of the changes, is kept.
    f.Store().RecordHandOver(H(7));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
    p.dialogs.answers = {DialogButton::Yes, DialogButton::Cancel};
    const qsizetype asked = p.dialogs.fileRequests.size();
    f.ActionNewFile->trigger();
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(p.dialogs.fileRequests.size(), asked);
    QCOMPARE(f.Store().ProjectFileName(), path);
    QCOMPARE(f.StringGridH->RowCount(), 5);
    QVERIFY(f.Store().Modified());
    QCOMPARE(ReadAll(path), saved);
    QVERIFY(p.dialogs.answers.empty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::openGoodDamagedAndMissing()
{
    Program p;
    const QString good = p.ProjectPath(QStringLiteral("good.expl"));
    // Eight remembered projects, the good one in slot 3.
    QByteArray ini = "[Projects]\n";
    for (int k = 1; k <= 8; ++k)
        ini += QStringLiteral("ProjectFile%1=%2\n")
                   .arg(k)
                   .arg(k == 3 ? good : p.ProjectPath(QStringLiteral("p%1.expl").arg(k)))
                   .toUtf8();
    TForm1 &f = p.Start(ini);
    QCOMPARE(f.RecentProject(3), good);

    // Three H records, the second damaged; two D records; a scan of 5 points and one of 3.
    const std::vector<ArchiveRecord> h = {H(1, 25.25f), Damaged(H(2)), H(3)};
    const std::vector<ArchiveRecord> d = {D(4), D(5)};
    const std::vector<ArchiveRecord> s = Concat(MakeScan(7, 5), MakeScan(8, 3));
    const QByteArray bytes = ProjectBytes("[Note]\nC=1\n", h, d, s);
    QVERIFY(p.WriteFile(good, bytes));

    p.ExpectSummary();
    f.itmProject[2]->trigger();
    QCOMPARE(f.Store().ProjectFileName(), good);
    QCOMPARE(p.summaries, QStringList{QStringLiteral("2 0 0 / 2 0 0 / 2 0 0")});
    QCOMPARE(p.titles, QStringList{QStringLiteral("Project opened")});
    QCOMPARE(p.Status(), QStringLiteral("Opened project \"good\" (13 records)"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - good"));
    // It moves to slot 1; slots 1 and 2 move down; 4 to 8 stay.
    QCOMPARE(f.RecentProject(1), good);
    QCOMPARE(f.RecentProject(2), p.ProjectPath(QStringLiteral("p1.expl")));
    QCOMPARE(f.RecentProject(3), p.ProjectPath(QStringLiteral("p2.expl")));
    for (int k = 4; k <= 8; ++k)
        QCOMPARE(f.RecentProject(k), p.ProjectPath(QStringLiteral("p%1.expl").arg(k)));
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile3", "", 511),
             p.ProjectPath(QStringLiteral("p2.expl")));
    // The rows keep their records' places in the archive.
    QCOMPARE(f.StringGridH->RowCount(), 3);
    QCOMPARE(f.StringGridH->RecordPosition(1), std::optional<std::uint32_t>(0));
    QCOMPARE(f.StringGridH->RecordPosition(2), std::optional<std::uint32_t>(2));
    QCOMPARE(f.StringGridD->RowCount(), 3);
    QCOMPARE(f.StringGridScan->RowCount(), 3);
    QCOMPARE(f.StringGridScan->Cell(2, 2), QStringLiteral("08"));
    QCOMPARE(f.StringGridH->SelectionTop(), 1);
    // A record stored now goes to the archive's end, which its row remembers.
    f.Store().RecordHandOver(H(50));
    QCOMPARE(f.StringGridH->RowCount(), 4);
    QCOMPARE(f.StringGridH->RecordPosition(3), std::optional<std::uint32_t>(3));
    QCOMPARE(f.StringGridH->Cell(2, 3), QStringLiteral("50"));
    // Dropped again: closed without saving, opened anew.
    p.dialogs.answers = {DialogButton::No};
    f.ActionClose->trigger();
    p.Open(good);
    QCOMPARE(f.StringGridH->RowCount(), 3);
    p.dialogs.messages.clear();
    p.summaries.removeLast();

    // A damaged file: the store's message, nothing opened, the list untouched. The project open
    // before stays open and keeps its rows.
    const QString damaged = p.ProjectPath(QStringLiteral("damaged.expl"));
    QVERIFY(p.WriteFile(damaged, bytes + "x"));
    p.dialogs.files = {damaged};
    p.dialogs.answers = {DialogButton::Ok};
    f.ActionOpen->trigger();
    QCOMPARE(p.dialogs.messages.size(), 1);
    QCOMPARE(p.dialogs.messages[0].text,
             QStringLiteral("Project file is damaged.\nThe program cannot continue."));
    QCOMPARE(p.dialogs.messages[0].caption, QStringLiteral("ZARNEX - good"));
    QCOMPARE(f.RecentProject(1), good);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - good"));
    QCOMPARE(f.StringGridH->RowCount(), 3);
    QCOMPARE(p.summaries.size(), 1);

    // Without a project open before, the tables stay empty.
    f.ActionClose->trigger();
    p.dialogs.files = {damaged};
    p.dialogs.answers = {DialogButton::Ok};
    f.ActionOpen->trigger();
    QCOMPARE(p.dialogs.messages.size(), 2);
    QVERIFY(!f.Store().IsOpen());
    QVERIFY(f.StringGridH->IsEmpty());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));

    // A recent entry whose file is gone: the Open dialog with that path; cancelled, nothing
    // happens and the entry stays.
    const QString gone = f.RecentProject(2);
    QVERIFY(!QFile::exists(gone));
    p.dialogs.files = {QString()};
    f.itmProject[1]->trigger();
    QCOMPARE(p.dialogs.fileRequests.last().fileName, gone);
    QCOMPARE(p.dialogs.fileRequests.last().filter,
             QStringLiteral("Project files (*.expl)|*.expl|All files (*.*)|*.*"));
    QVERIFY(!f.Store().IsOpen());
    QCOMPARE(f.RecentProject(2), gone);
    // Choosing a file there opens it.
    p.dialogs.files = {good};
    p.ExpectSummary();
    f.itmProject[1]->trigger();
    QCOMPARE(f.Store().ProjectFileName(), good);
    QCOMPARE(f.RecentProject(1), good);
    QCOMPARE(f.RecentProject(2), gone);
    QCOMPARE(p.summaries.size(), 2);

    // In Russian the count takes its word.
    f.ActionLangRus->trigger();
    p.Open(good);
    QCOMPARE(p.Status(), QStringLiteral("Открыт проект \"good\" (13 записей)"));
    QCOMPARE(p.dialogs.unexpected, 0);
    f.ActionLangEng->trigger();
}

void TestProjectCommands::saveAndSaveAs()
{
    Program p;
    TForm1 &f = p.Start();
    const QString a = p.ProjectPath(QStringLiteral("a.expl"));
    p.NewProject(QStringLiteral("a.expl"));

    // A record stored the way a read stores it: a row, and the title marks the change.
    f.Store().RecordHandOver(H(9));
    QCOMPARE(f.StringGridH->Cell(2, 1), QStringLiteral("09"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - a *"));
    QCOMPARE(Dialogs::ApplicationTitle(), QStringLiteral("ZARNEX - a *"));

    f.ActionSave->trigger();
    QCOMPARE(ReadAll(a), ProjectBytes("", {H(9)}, {}, {}));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - a"));
    QCOMPARE(p.Status(), QStringLiteral("Project saved"));

    // Save as: a name typed without the extension is taken with it; the copy becomes the
    // project's file.
    p.dialogs.files = {p.ProjectPath(QStringLiteral("b"))};
    f.ActionSaveAs->trigger();
    QCOMPARE(p.dialogs.fileRequests.size(), 2);
    QCOMPARE(p.dialogs.fileRequests[1].fileName, a);
    QVERIFY(p.dialogs.messages.isEmpty());
    QCOMPARE(p.Status(), QStringLiteral("Project \"a\" saved as \"b\""));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - b"));
    QCOMPARE(ReadAll(p.ProjectPath(QStringLiteral("b.expl"))), ReadAll(a));
    QCOMPARE(f.RecentProject(1), p.ProjectPath(QStringLiteral("b.expl")));
    QCOMPARE(f.RecentProject(2), a);

    // Onto a file that exists only after the replace question; No brings the dialog back.
    f.Store().RecordHandOver(H(10));
    p.dialogs.answers = {DialogButton::No, DialogButton::Yes};
    p.dialogs.files = {p.ProjectPath(QStringLiteral("a")), p.ProjectPath(QStringLiteral("a"))};
    f.ActionSaveAs->trigger();
    QCOMPARE(p.dialogs.messages.size(), 2);
    QCOMPARE(p.dialogs.messages[1].text, p.dialogs.messages[0].text);
    QVERIFY(p.dialogs.messages[0].text.contains(QDir::toNativeSeparators(a)));
    QCOMPARE(p.dialogs.fileRequests.last().fileName, a);
    QCOMPARE(ReadAll(a), ProjectBytes("", {H(9), H(10)}, {}, {}));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - a"));

    // Saving with no project open does nothing.
    f.ActionClose->trigger();
    const qsizetype asked = p.dialogs.fileRequests.size();
    f.ActionSave->trigger();
    f.ActionSaveAs->trigger();
    QCOMPARE(p.dialogs.fileRequests.size(), asked);
    QCOMPARE(p.Status(), QStringLiteral("Project closed"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::closeAndDelete()
{
    Program p;
    TForm1 &f = p.Start();

    // Close is greyed out with nothing open; its handler, run anyway, still says so.
    QVERIFY(!f.ActionClose->isEnabled());
    f.ActionCloseExecute();
    QCOMPARE(p.Status(), QStringLiteral("Project closed"));

    const QString a = p.ProjectPath(QStringLiteral("a.expl"));
    const QString b = p.ProjectPath(QStringLiteral("b.expl"));
    p.NewProject(QStringLiteral("a.expl"));
    p.NewProject(QStringLiteral("b.expl")); // a is unchanged: nothing asked
    QVERIFY(p.dialogs.messages.isEmpty());
    QCOMPARE(f.Store().ProjectFileName(), b);

    // A changed project: the save question; Cancel keeps it open.
    f.Store().RecordHandOver(H(1));
    p.dialogs.answers = {DialogButton::Cancel};
    f.ActionClose->trigger();
    QCOMPARE(p.dialogs.messages.last().text,
             QStringLiteral("Data has changed. Do you want to save changes?"));
    QCOMPARE(p.dialogs.messages.last().caption, QStringLiteral("ZARNEX - b *"));
    QCOMPARE(f.Store().ProjectFileName(), b);
    QCOMPARE(f.StringGridH->RowCount(), 2);
    QVERIFY(!f.StringGridH->IsEmpty());

    // Delete asks with the warning icon, No the default; No keeps everything.
    p.dialogs.answers = {DialogButton::No};
    f.ActionDeleteProject->trigger();
    const MessageRequest &q = p.dialogs.messages.last();
    QCOMPARE(q.text, QStringLiteral("Delete project permanently?\nAre you sure?"));
    QCOMPARE(q.icon, DialogIcon::Warning);
    QCOMPARE(q.defaultButton, DialogButton::No);
    QCOMPARE(q.buttons, (QList<DialogButton>{DialogButton::Yes, DialogButton::No}));
    QVERIFY(QFile::exists(b));
    QCOMPARE(f.RecentProject(1), b);

    // Yes: no save question, the file and its entry go, a moves up.
    p.dialogs.answers = {DialogButton::Yes};
    const qsizetype before = p.dialogs.messages.size();
    f.ActionDeleteProject->trigger();
    QCOMPARE(p.dialogs.messages.size(), before + 1);
    QVERIFY(!QFile::exists(b));
    QCOMPARE(p.Status(), QStringLiteral("Project \"b\" deleted"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));
    QVERIFY(f.StringGridH->IsEmpty());
    QCOMPARE(f.RecentProject(1), a);
    QCOMPARE(f.RecentProject(2), QString());
    QVERIFY(f.itmProject[0]->isVisible());
    QVERIFY(!f.itmProject[1]->isVisible());
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile2", "?", 511), QString());
    QVERIFY(f.ActionHistoryClear->isEnabled());

    // Deleting the only one left empties the list.
    p.Open(a);
    p.dialogs.answers = {DialogButton::Yes};
    f.ActionDeleteProject->trigger();
    QCOMPARE(f.RecentProject(1), QString());
    QVERIFY(!f.ActionHistoryClear->isEnabled());
    QVERIFY(!f.itmProject[0]->isVisible());

    // Delete with no project open asks nothing.
    const qsizetype asked = p.dialogs.messages.size();
    f.ActionDeleteProject->trigger();
    QCOMPARE(p.dialogs.messages.size(), asked);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::recentListInTheSettings()
{
    Program p;
    // Gaps and a duplicate, as a hand-edited settings file may hold them; a path with "&".
    TForm1 &f =
        p.Start("[Projects]\nProjectFile2=/x/a.expl\nProjectFile4=/x/b&c.expl\nProjectFile5=/x/a.expl\n"
                "ProjectFile8=/x/d.expl\n");
    QCOMPARE(f.RecentProject(1), QStringLiteral("/x/a.expl"));
    QCOMPARE(f.RecentProject(2), QStringLiteral("/x/b&c.expl"));
    QCOMPARE(f.RecentProject(3), QStringLiteral("/x/d.expl"));
    QCOMPARE(f.RecentProject(4), QString());
    QVERIFY(f.itmProject[2]->isVisible());
    QVERIFY(!f.itmProject[3]->isVisible());
    // Reading wrote nothing.
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile5", "", 511), QStringLiteral("/x/a.expl"));

    // The path with "&" is opened as it is.
    const QString amp = p.ProjectPath(QStringLiteral("b&c.expl"));
    QVERIFY(p.WriteFile(amp, EmptyProject));
    p.Open(amp);
    QCOMPARE(f.RecentProject(1), amp);
    p.ExpectSummary();
    f.itmProject[0]->trigger();
    QCOMPARE(f.Store().ProjectFileName(), amp);
    QCOMPARE(p.summaries.size(), 2);
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile1", "", 511), amp);
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile2", "", 511), QStringLiteral("/x/a.expl"));
    QCOMPARE(f.Settings().Read("Projects", "ProjectFile5", "?", 511), QString());

    // A ninth project pushes the eighth out.
    for (int k = 0; k < 8; ++k) {
        const QString path = p.ProjectPath(QStringLiteral("n%1.expl").arg(k));
        QVERIFY(p.WriteFile(path, EmptyProject));
        p.Open(path);
    }
    QCOMPARE(f.RecentProject(1), p.ProjectPath(QStringLiteral("n7.expl")));
    QCOMPARE(f.RecentProject(8), p.ProjectPath(QStringLiteral("n0.expl")));

    f.ActionHistoryClear->trigger();
    QCOMPARE(p.Status(), QStringLiteral("List of open projects cleared"));
    QVERIFY(!f.ActionHistoryClear->isEnabled());
    for (QAction *item : f.itmProject) {
        QVERIFY(!item->isVisible());
        QVERIFY(item->text().isEmpty());
    }
    for (int k = 1; k <= 8; ++k)
        QCOMPARE(f.Settings().Read("Projects", QStringLiteral("ProjectFile%1").arg(k), "absent", 511),
                 QStringLiteral("absent"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::tableTexts()
{
    Program p;
    TForm1 &f = p.Start();
    const QString sep = QLocale().decimalPoint();
    RecordFields fields{.Number = 7,
                        .Day = 5,
                        .Month = 3,
                        .Year = 21,
                        .Hour = 9,
                        .Minute = 5,
                        .Second = 7,
                        .Diameter = 12,
                        .Cover = 25.25f,
                        .Rebar = 1};
    const ArchiveRecord h = MakeRecord(fields);
    fields.Kind = 1;
    fields.Number = 123;
    const ArchiveRecord d = MakeRecord(fields);
    // A scan of 20 points: the detail shows 15.
    std::vector<ArchiveRecord> scan = MakeScan(40, 20, 9);
    const QString path = p.ProjectPath(QStringLiteral("texts.expl"));
    QVERIFY(p.WriteFile(path, ProjectBytes("", {h}, {d}, scan)));
    p.Open(path);

    QCOMPARE(Rows(f.StringGridH),
             QStringList{QStringLiteral("05.03.21|09:05:07|07|12|25") + sep + QStringLiteral("3|Wire")});
    QCOMPARE(Rows(f.StringGridD),
             QStringList{QStringLiteral("05.03.21|09:05:07|123|12|25") + sep + QStringLiteral("3|Wire")});
    QCOMPARE(Rows(f.StringGridScan), QStringList{QStringLiteral("01.01.24|09:00:00|40|12|Rod")});
    QCOMPARE(f.StringGridScanDetail->RowCount(), 16);
    QCOMPARE(f.StringGridScanDetail->Cell(0, 1), QStringLiteral("1"));
    QCOMPARE(f.StringGridScanDetail->Cell(1, 1), QStringLiteral("10") + sep + QStringLiteral("0"));
    QCOMPARE(f.StringGridScanDetail->Cell(0, 15), QStringLiteral("15"));

    // Headers follow the language at once; the rows keep the rebar text they were written with.
    f.ActionLangRus->trigger();
    QCOMPARE(f.StringGridH->Cell(5, 0), QStringLiteral("Арматура"));
    QCOMPARE(f.StringGridH->Cell(5, 1), QStringLiteral("Wire"));
    QCOMPARE(f.PageControl1->tabText(1), QStringLiteral("Толщина защитного слоя"));
    p.Open(path);
    QCOMPARE(f.StringGridH->Cell(5, 1), QStringLiteral("Проволока"));
    f.ActionLangEng->trigger();

    // Close empties all four tables.
    f.ActionClose->trigger();
    for (StringGrid *grid : {f.StringGridH, f.StringGridD, f.StringGridScan})
        QVERIFY(grid->IsEmpty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::projectOfTheCommandLine()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("with blanks in it.expl"));
    QVERIFY(p.WriteFile(path, ProjectBytes("", {H(1), H(2)}, {}, MakeScan(3, 4))));
    // Opened without a question or a dialog, with its summary.
    p.ExpectSummary();
    f.OpenProjectAtStart(path);
    QCOMPARE(f.Store().ProjectFileName(), path);
    QVERIFY(p.dialogs.fileRequests.isEmpty());
    QVERIFY(p.dialogs.messages.isEmpty());
    QCOMPARE(p.summaries, QStringList{QStringLiteral("2 0 0 / 0 0 0 / 1 0 0")});
    QCOMPARE(p.Status(), QStringLiteral("Opened project \"with blanks in it\" (6 records)"));
    QCOMPARE(f.RecentProject(1), path);
    QCOMPARE(f.StringGridScanDetail->RowCount(), 5);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::summaryDialogLayout()
{
    ReadSummaryCounters c;
    c.ReadH = 3;
    c.AddedH = 2;
    c.MatchedH = 1;
    c.ReadD = 40;
    c.ReadScans = 7;
    c.MatchedScans = 7;
    for (std::uint8_t lang : {LangRus, LangEng}) {
        LangIndex.store(lang);
        TfrmInfo info(c);
        QCOMPARE(info.windowTitle(), lang == LangRus ? QStringLiteral("Инфо") : QStringLiteral("Info"));
        QVERIFY(info.Note().isEmpty());
        QCOMPARE(info.size(), QSize(412, 153));
        QCOMPARE(InfoCounts(info), QStringLiteral("3 2 1 / 40 0 0 / 7 0 7"));
        const char *heads[2][3] = {{"Считано", "Добавлено", "Совпадений"}, {"Read", "Added", "Matched"}};
        const char *rows[2][3] = {{"Толщина защитного слоя", "Неизвестный диаметр", "Сканирование"},
                                  {"Thickness of protective layer", "Unknown diameter", "Scanning"}};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(info.ColumnHeads[std::size_t(k)]->text(), QString::fromUtf8(heads[lang][k]));
            QCOMPARE(info.ColumnHeads[std::size_t(k)]->geometry(), QRect(168 + 81 * k, 2, 81, 22));
            QCOMPARE(info.RowHeads[std::size_t(k)]->text(), QString::fromUtf8(rows[lang][k]));
            QCOMPARE(info.RowHeads[std::size_t(k)]->geometry(), QRect(0, 24 + 22 * k, 169, 22));
            QCOMPARE(info.Cells[std::size_t(k)][2]->geometry(), QRect(168 + 162, 24 + 22 * k, 81, 22));
            QVERIFY(info.RowHeads[std::size_t(k)]->font().bold());
            QCOMPARE(info.RowHeads[std::size_t(k)]->frameShadow(), QFrame::Raised);
            QCOMPARE(info.Cells[std::size_t(k)][0]->frameShadow(), QFrame::Sunken);
        }
        QCOMPARE(info.PanelBottom->geometry(), QRect(0, 96, 412, 57));
        QCOMPARE(info.ButtonClose->geometry(), QRect(172, 16, 75, 25));
        QCOMPARE(info.ButtonClose->text(), QString::fromUtf8(lang == LangRus ? "Закрыть" : "Close"));
        info.show();
        QVERIFY(QTest::qWaitForWindowExposed(&info));
        QTest::mouseClick(info.ButtonClose, Qt::LeftButton);
        QCOMPARE(info.result(), int(QDialog::Accepted));
        QVERIFY(!info.isVisible());

        // A note grows the dialog below the counts; the button stays whole under it.
        info.SetNote(CommandText::InfoInterrupted.Text(lang));
        QCOMPARE(info.Note(), CommandText::InfoInterrupted.Text(lang));
        QVERIFY(info.height() > 153);
        QCOMPARE(info.PanelBottom->geometry().bottom(), info.height() - 1);
        QVERIFY(info.LabelNote->geometry().bottom() < info.PanelBottom->y());
        QVERIFY(info.LabelNote->heightForWidth(info.LabelNote->width()) <= info.LabelNote->height());

        // Records dropped for a wrong checksum: the dialog's own line, kept under a caller's note.
        ReadSummaryCounters dropped = c;
        dropped.DroppedBadChecksum = 2;
        TfrmInfo withDropped(dropped);
        const QString droppedLine = lang == LangRus
                                        ? QStringLiteral("Записей с неверной контрольной суммой отброшено: 2")
                                        : QStringLiteral("Records dropped for a wrong checksum: 2");
        QCOMPARE(withDropped.Note(), droppedLine);
        QVERIFY(withDropped.height() > 153);
        withDropped.SetNote(CommandText::InfoInterrupted.Text(lang));
        QCOMPARE(withDropped.Note(),
                 CommandText::InfoInterrupted.Text(lang) + QLatin1Char('\n') + droppedLine);
        QVERIFY(withDropped.LabelNote->heightForWidth(withDropped.LabelNote->width()) <=
                withDropped.LabelNote->height());

        // After an open: its own title, the results the project holds, and no columns of a read.
        TfrmInfo opened(c, nullptr, TfrmInfo::Kind::Opened);
        QCOMPARE(opened.windowTitle(),
                 lang == LangRus ? QStringLiteral("Проект открыт") : QStringLiteral("Project opened"));
        QCOMPARE(opened.ColumnHeads[0]->text(),
                 lang == LangRus ? QStringLiteral("Результатов") : QStringLiteral("Results"));
        opened.show();
        QVERIFY(QTest::qWaitForWindowExposed(&opened));
        for (std::size_t k = 0; k < 3; ++k) {
            QCOMPARE(opened.ColumnHeads[k]->isVisible(), k == 0);
            for (std::size_t r = 0; r < 3; ++r)
                QCOMPARE(opened.Cells[r][k]->isVisible(), k == 0);
        }
        QCOMPARE(InfoCounts(opened).left(1), QStringLiteral("3"));
    }
    LangIndex.store(LangEng);
}

QTEST_MAIN(TestProjectCommands)
void TestProjectCommands::secondCopyOnALockedProject()
{
    Program first;
    first.Start();
    first.NewProject(QStringLiteral("shared.expl"));
    const QString shared = first.ProjectPath(QStringLiteral("shared.expl"));
    first.form->Store().RecordHandOver(H(5));
    first.form->ActionSave->trigger();
    const QByteArray saved = ReadAll(shared);
    QVERIFY(QFileInfo::exists(shared + QStringLiteral(".lock")));

    // The second copy is told who has the file open (the dialogs go to the copy made last).
    Program second;
    TForm1 &f = second.Start();
    const QString told =
        QStringLiteral("The project file \"%1\" is already open: %2.\nOpen it read-only?")
            .arg(QDir::toNativeSeparators(shared), DescribeOwner(ProjectLock::Me(), LangEng));
    // No: not opened at all.
    second.dialogs.answers = {DialogButton::No};
    second.dialogs.files.push_back(shared);
    f.ActionOpen->trigger();
    QCOMPARE(second.dialogs.messages.size(), 1);
    QCOMPARE(second.dialogs.messages[0].text, told);
    QCOMPARE(second.dialogs.messages[0].defaultButton, DialogButton::No);
    QVERIFY(!f.Store().IsOpen());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));

    // Yes: opened read-only. Nothing that would change it or its file can run.
    second.dialogs.answers = {DialogButton::Yes};
    second.Open(shared);
    QCOMPARE(second.summaries.size(), 1);
    QVERIFY(f.Store().ReadOnly());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - shared (read-only)"));
    QCOMPARE(f.StringGridH->RowCount(), 2);
    for (QAction *a : {f.ActionSave, f.ActionSaveAs, f.ActionDeleteProject, f.ActionGaugeRead, f.ActionUndo})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(f.MemoCommentH->isReadOnly());
    QVERIFY(f.ActionClose->isEnabled());
    f.ActionSaveExecute();
    f.ActionDeleteProjectExecute();
    f.ActionGaugeReadExecute();
    QCOMPARE(second.Status(), QStringLiteral("The project is open read-only"));
    QVERIFY(!f.Store().SaveProject(shared));
    QCOMPARE(ReadAll(shared), saved);
    QCOMPARE(ProjectLock::ReadOwner(shared + QStringLiteral(".lock")), ProjectLock::Me());

    // A new project over the file, its replacement agreed to, is refused with the same news.
    second.dialogs.files.push_back(shared);
    second.dialogs.answers = {DialogButton::Yes, DialogButton::Ok};
    f.ActionNewFile->trigger();
    QCOMPARE(second.dialogs.messages.last().text,
             QStringLiteral(
                 "The project file \"%1\" is already open: %2.\nIt cannot be replaced while it is open.")
                 .arg(QDir::toNativeSeparators(shared), DescribeOwner(ProjectLock::Me(), LangEng)));
    QCOMPARE(ReadAll(shared), saved);
    QVERIFY2(f.Store().ReadOnly(), "the read-only project stays open");

    // Closing the read-only copy leaves the first copy's lock alone; once the first copy closes,
    // the file opens normally.
    f.ActionClose->trigger();
    QVERIFY(QFileInfo::exists(shared + QStringLiteral(".lock")));
    QVERIFY(!f.Store().ReadOnly());
    QVERIFY(!f.ActionSave->isEnabled()); // no project open
    first.form->ActionCloseExecute();
    QVERIFY(!QFileInfo::exists(shared + QStringLiteral(".lock")));
    const qsizetype asked = second.dialogs.messages.size();
    second.Open(shared);
    QCOMPARE(second.dialogs.messages.size(), asked);
    QVERIFY(f.Store().IsOpen());
    QVERIFY(!f.Store().ReadOnly());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - shared"));
    QVERIFY(f.ActionSave->isEnabled());

    // At exit the lock goes.
    QVERIFY(f.ActionExitExecute());
    QVERIFY(!QFileInfo::exists(shared + QStringLiteral(".lock")));
    QCOMPARE(second.dialogs.unexpected, 0);
}

void TestProjectCommands::lockOfAnEndedCopyIsTakenOver()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("crashed.expl"));
    QVERIFY(p.WriteFile(path, EmptyProject));
    // A copy on this computer that has ended without releasing its lock, and left half a save.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    QVERIFY(p.WriteFile(path + QStringLiteral(".lock"), "host=" + ProjectLock::Me().Host.toUtf8() +
                                                            "\nuser=x\npid=" + QByteArray::number(ended)));
    QVERIFY(p.WriteFile(path + QStringLiteral(".12ab.tmp"), "half"));
    p.Open(path);
    QVERIFY(p.dialogs.messages.isEmpty());
    QVERIFY(!f.Store().ReadOnly());
    QCOMPARE(ProjectLock::ReadOwner(path + QStringLiteral(".lock")), ProjectLock::Me());
    f.ActionSave->trigger();
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".12ab.tmp")));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// The boxes of a real window: what opening shows, what typing stores, and when typing is taken.
void TestProjectCommands::commentBoxesInTheWindow()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("notes.expl"));
    const QByteArray comments =
        EncodeWindows1251(QStringLiteral("[Note]\r\nComment=Мост\x01пролёт 2\r\n[CommentH]\r\n") +
                          RecordCommentKeyOf(H(2)) + QStringLiteral("=трещина\r\n"));
    QVERIFY(p.WriteFile(path, ProjectBytes(comments, {H(1), H(2), H(3)}, {}, {})));

    // Without a project the boxes take no typing.
    QVERIFY(f.MemoComment->isReadOnly());
    QVERIFY(f.MemoCommentH->isReadOnly());

    // Opening loads the description and row 1's (empty) comment; loading is no change.
    p.Open(path);
    QCOMPARE(f.MemoComment->toPlainText(), QStringLiteral("Мост\nпролёт 2"));
    QCOMPARE(f.MemoCommentH->toPlainText(), QString());
    QVERIFY(!f.MemoCommentH->isReadOnly());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - notes"));
    f.StringGridH->SelectRow(2);
    QCOMPARE(f.MemoCommentH->toPlainText(), QStringLiteral("трещина"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - notes"));

    // Typing for row 3, then another row before the timer: stored under row 3's record.
    f.StringGridH->SelectRow(3);
    f.MemoCommentH->setFocus();
    f.MemoCommentH->insertPlainText(QStringLiteral("скол")); // as typed: key clicks are ASCII only
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - notes *"));
    QVERIFY(f.Comments().TimerWriteComment()->isActive());
    f.StringGridH->SelectRow(1);
    QVERIFY(!f.Comments().TimerWriteComment()->isActive());
    QCOMPARE(f.Comments().Editor().ReadCommentH(2), QStringLiteral("скол"));

    // Save writes a pending edit first; the file carries it in Windows-1251.
    QTest::keyClicks(f.MemoCommentH, QStringLiteral("ok"));
    f.ActionSave->trigger();
    const QByteArray saved = ReadAll(path);
    QVERIFY(saved.contains(EncodeWindows1251(RecordCommentKeyOf(H(1)) + QStringLiteral("=ok"))));
    QVERIFY(saved.contains(EncodeWindows1251(RecordCommentKeyOf(H(3)) + QStringLiteral("=скол"))));

    // Closed: the boxes are emptied and take no typing again.
    f.ActionClose->trigger();
    QCOMPARE(f.MemoComment->toPlainText(), QString());
    QVERIFY(f.MemoCommentH->isReadOnly());
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// The comment file gives back 510 characters of a value (a line break counts as one): the boxes
// take no more, and say so.
void TestProjectCommands::commentsStopWhereTheFileCutsThem()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("long.expl"));
    QVERIFY(p.WriteFile(path, ProjectBytes("", {H(1)}, {}, {})));
    p.Open(path);
    const QString pasted = QStringLiteral("abc\n").repeated(150); // 600 characters
    const QString kept = pasted.left(510);
    const QString told =
        QStringLiteral("A comment holds at most 510 characters (a line break counts as one); "
                       "the rest was left out.");
    for (QPlainTextEdit *box : {f.MemoComment, f.MemoCommentH}) {
        box->setFocus();
        box->insertPlainText(pasted);
        QCOMPARE(box->toPlainText(), kept);
        QCOMPARE(p.Status(), told);
        // Typed into the full box, at its start: nothing comes in, the end stays.
        f.SetStatusBarGeneral(QStringLiteral("marker"));
        box->moveCursor(QTextCursor::Start);
        QTest::keyClicks(box, QStringLiteral("xy"));
        QCOMPARE(box->toPlainText(), kept);
        QCOMPARE(p.Status(), told);
    }
    f.ActionSave->trigger();
    // Read back whole.
    p.Open(path);
    QCOMPARE(f.MemoComment->toPlainText(), kept);
    QCOMPARE(f.MemoCommentH->toPlainText(), kept);
    QCOMPARE(p.dialogs.unexpected, 0);
}

#include "TestProjectCommands.moc"

void TestProjectCommands::commandsNeedAProject()
{
    Program p;
    TForm1 &f = p.Start();
    const auto needProject = {f.ActionSave,   f.ActionSaveAs, f.ActionClose, f.ActionDeleteProject,
                              f.ActionReport, f.ActionExport, f.ActionUndo,  f.ActionRedo};
    auto enabledOnes = [&] {
        QStringList names;
        for (QAction *a : needProject)
            if (a->isEnabled())
                names << a->objectName();
        return names;
    };
    // Greyed out before any project, in the menu and on the tool bar alike.
    QCOMPARE(enabledOnes(), QStringList());
    for (QToolButton *b :
         {f.SpeedButtonSave, f.SpeedButtonClose, f.SpeedButtonUndo, f.SpeedButton2, f.SpeedButtonReport})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QVERIFY(f.ActionNewFile->isEnabled());
    QVERIFY(f.ActionOpen->isEnabled());

    // With a project: all but undo and redo, which wait for something to undo.
    p.NewProject(QStringLiteral("site.expl"));
    QCOMPARE(enabledOnes(), (QStringList{QStringLiteral("ActionSave"), QStringLiteral("ActionSaveAs"),
                                         QStringLiteral("ActionClose"), QStringLiteral("ActionDeleteProject"),
                                         QStringLiteral("ActionReport"), QStringLiteral("ActionExport")}));
    // The store's word on undo counts only while a project is open.
    f.SetUndoState(true, QStringLiteral("Undo something"));
    QVERIFY(f.ActionUndo->isEnabled());

    f.ActionClose->trigger();
    QVERIFY(!f.Store().IsOpen());
    QCOMPARE(enabledOnes(), QStringList());
    f.SetUndoState(true, QStringLiteral("Undo something"));
    QVERIFY(!f.ActionUndo->isEnabled());

    // Open again, then delete: greyed out once more.
    p.Open(p.ProjectPath(QStringLiteral("site.expl")));
    QVERIFY(f.ActionDeleteProject->isEnabled());
    p.dialogs.answers = {DialogButton::Yes};
    f.ActionDeleteProject->trigger();
    QVERIFY(!f.Store().IsOpen());
    QVERIFY(!f.ActionSave->isEnabled() && !f.ActionDeleteProject->isEnabled() && !f.ActionClose->isEnabled());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestProjectCommands::projectNameCheck_data()
{
    QTest::addColumn<QString>("typed");   // the name as the dialog hands it back, under the projects folder
    QTest::addColumn<QString>("refusal"); // a part of the message; empty: accepted

    QTest::newRow("star") << QStringLiteral("*") << QStringLiteral("The name \"*\" cannot be given");
    QTest::newRow("pre-filled") << QStringLiteral("*.expl")
                                << QStringLiteral("The name \"*\" cannot be given");
    QTest::newRow("wildcards") << QStringLiteral("?*?.expl")
                               << QStringLiteral("The name \"?*?\" cannot be given");
    QTest::newRow("empty") << QString() << QStringLiteral("The name \"\" cannot be given");
    QTest::newRow("only extension") << QStringLiteral(".expl")
                                    << QStringLiteral("The name \"\" cannot be given");
    QTest::newRow("forbidden") << QStringLiteral("a:b|c.expl")
                               << QStringLiteral("The name \"a:b|c\" cannot be given");
    QTest::newRow("folder missing") << QStringLiteral("a/b") << QStringLiteral("does not exist");
    QTest::newRow("normal") << QStringLiteral("Bridge 4") << QString();
    QTest::newRow("normal with extension") << QStringLiteral("Bridge 4.expl") << QString();
}

void TestProjectCommands::projectNameCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    Program p;
    TForm1 &f = p.Start();
    const QString good = p.ProjectPath(QStringLiteral("Bridge 4.expl"));
    const QString chosen = p.Projects() + QLatin1Char('/') + typed;
    p.dialogs.files = {chosen, good};
    if (!refusal.isEmpty())
        p.dialogs.answers = {DialogButton::Ok};
    f.ActionNewFile->trigger();

    if (refusal.isEmpty()) {
        // A name without the extension is taken with it at once.
        QVERIFY(p.dialogs.messages.isEmpty());
        QCOMPARE(p.dialogs.fileRequests.size(), 1);
        p.dialogs.files.clear();
    } else {
        // Refused with a message, and the dialog comes back holding what was typed, with the
        // extension.
        QCOMPARE(p.dialogs.messages.size(), 1);
        QVERIFY2(p.dialogs.messages[0].text.contains(refusal), qPrintable(p.dialogs.messages[0].text));
        QCOMPARE(p.dialogs.messages[0].icon, DialogIcon::Warning);
        QCOMPARE(p.dialogs.fileRequests.size(), 2);
        QCOMPARE(p.dialogs.fileRequests[1].fileName,
                 typed.endsWith(QStringLiteral(".expl")) ? chosen : chosen + QStringLiteral(".expl"));
    }
    QCOMPARE(f.Store().ProjectFileName(), good);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - Bridge 4"));
    QCOMPARE(QDir(p.Projects()).entryList({QStringLiteral("*.expl")}, QDir::Files),
             QStringList{QStringLiteral("Bridge 4.expl")});
    QCOMPARE(p.dialogs.unexpected, 0);

    // Save as runs the same check.
    if (!refusal.isEmpty()) {
        const QString second = p.ProjectPath(QStringLiteral("second.expl"));
        p.dialogs.messages.clear();
        p.dialogs.files = {chosen, second};
        p.dialogs.answers = {DialogButton::Ok};
        f.ActionSaveAs->trigger();
        QCOMPARE(p.dialogs.messages.size(), 1);
        QCOMPARE(f.Store().ProjectFileName(), second);
        QCOMPARE(p.dialogs.unexpected, 0);
    }
}
