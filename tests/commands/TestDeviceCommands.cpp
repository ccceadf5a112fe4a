#include "CommandsFixture.h"
#include "elements/ElementCommands.h"

#include "project/ProjectLock.h"
#include "project/Recovery.h"
#include "screen/Screenshots.h"
#include "survey/SurveyDetails.h"
#include "tables/CommentBoxes.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

using namespace commandstest;

namespace
{

// One result of the simulated instrument's archive, as a scenario line and as the record it
// arrives as.
struct SimRecord {
    char kind;
    std::uint32_t number;
    std::uint8_t hour, minute, second;
    std::uint16_t diameter = 12;
    float cover = 25.5f;
    std::uint8_t rebar = 0;
    std::uint8_t point = 0;

    QByteArray Line() const
    {
        return QStringLiteral("record = %1 %2 15.03.21 %3:%4:%5 d=%6 h=%7 rebar=%8 point=%9\n")
            .arg(QLatin1Char(kind))
            .arg(number)
            .arg(hour, 2, 10, QLatin1Char('0'))
            .arg(minute, 2, 10, QLatin1Char('0'))
            .arg(second, 2, 10, QLatin1Char('0'))
            .arg(diameter)
            .arg(double(cover))
            .arg(rebar)
            .arg(point)
            .toLatin1();
    }
    ArchiveRecord Record() const
    {
        ArchiveRecord r;
        r.SetNumber(number);
        r.SetDate(15, 3, 21);
        r.SetTime(hour, minute, second);
        r.SetKind(kind == 'H' ? 0 : kind == 'D' ? 1 : 2);
        r.SetRebar(rebar);
        r.SetDiameter(diameter);
        r.SetCover(cover);
        r.SetPoint(point);
        // What the instrument keeps in the bytes the program does not read.
        r.Bytes[22] = 0xFF;
        r.Bytes[24] = 0xFF;
        r.Bytes[25] = 0xFF;
        r.Seal();
        return r;
    }
};

// Three H and two D results and three scans (4, 3 and 2 points), in the instrument's order. The
// last scan is one by its number but two in the scan index: the hour changes within it.
const std::vector<SimRecord> Archive = {
    {'H', 1, 10, 0, 1, 12, 25.5f},         {'D', 2, 10, 0, 2, 16, 31.25f, 1},
    {'H', 3, 10, 0, 3, 12, 18.0f, 2},      {'S', 7, 13, 5, 0, 10, 20.5f, 2, 1},
    {'S', 7, 13, 5, 9, 10, 22.0f, 2, 2},   {'S', 7, 13, 5, 18, 10, 23.5f, 2, 3},
    {'S', 7, 13, 5, 27, 10, 21.0f, 2, 4},  {'H', 4, 10, 0, 4, 12, 30.0f, 3},
    {'D', 5, 10, 0, 5, 20, 40.5f},         {'S', 8, 13, 20, 0, 12, 15.0f, 0, 1},
    {'S', 8, 13, 20, 9, 12, 16.0f, 0, 2},  {'S', 8, 13, 20, 18, 12, 17.0f, 0, 3},
    {'S', 9, 13, 59, 55, 12, 14.0f, 1, 1}, {'S', 9, 14, 0, 4, 12, 14.5f, 1, 2},
};

QByteArray ArchiveLines()
{
    QByteArray s;
    for (const SimRecord &r : Archive)
        s += r.Line();
    return s;
}

std::vector<ArchiveRecord> OfKind(char kind)
{
    std::vector<ArchiveRecord> out;
    for (const SimRecord &r : Archive)
        if (r.kind == kind)
            out.push_back(r.Record());
    return out;
}

// A command that hangs would stop the whole test program: give up the wait after a while (long
// enough for a sanitizer build on a busy machine).
void Watchdog(TForm1 &f)
{
    QTimer::singleShot(120000, &f, [&f] { f.CancelWaitingCommand(); });
}

} // namespace

class TestDeviceCommands : public QObject
{
    Q_OBJECT
private slots:
    void readNewProjectTwice();
    void readThatBreaksOffAndAbandonedWait();
    void readTellsWhyDataIsDroppedOrRefused_data();
    void readTellsWhyDataIsDroppedOrRefused();
    void closingWhileWaitingExitsAfterTheCommand();
    void clockSetting_data();
    void clockSetting();
    void memoryDumpAndScreen();
    void readKeysWithoutProject();
    void commentAfterNewAndRead();
    void elementAndExclusionSurviveDeletionAndTheNextRead();
    void commentTypedJustBeforeReadSurvivesItsUndo();
    void readKilledBeforeTheSaveIsRecovered();
    void recoveryOfferedWhenTheProjectIsOpenedAgain();
};

void TestDeviceCommands::readNewProjectTwice()
{
    Program p;
    TForm1 &f = p.Start({}, true, "generation = 2\n" + ArchiveLines());
    p.NewProject(QStringLiteral("read.expl"));
    Watchdog(f);

    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(p.summaries, QStringList{QStringLiteral("3 3 0 / 2 2 0 / 3 3 0")});
    QCOMPARE(p.notes, QStringList{QString()}); // a whole read: no note
    QCOMPARE(p.titles, QStringList{QStringLiteral("Info")});
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - read *"));
    QVERIFY(!f.CommandWaiting());
    QVERIFY(f.ActionSave->isEnabled());
    QCOMPARE(f.frmStatus()->Lines().filter(QStringLiteral(": Read from instrument")).size(), 1);
    // The instrument read from is kept in the project, as part of the read's undo step.
    const InstrumentIdentity identity = ReadInstrumentIdentity(f.Store().CommentPath());
    QCOMPARE(identity.Version, QStringLiteral("ZARNEX-3 v.M2.07 05.2021"));
    QVERIFY(std::abs(identity.Read.secsTo(QDateTime::currentDateTime())) < 600);

    // Rows in the instrument's order, each keeping its record's place.
    const QString sep = QLocale().decimalPoint();
    auto row = [&sep](const char *front, const char *fraction, const char *rebar) {
        return QLatin1String(front) + sep + QLatin1String(fraction) + QLatin1Char('|') + QLatin1String(rebar);
    };
    QCOMPARE(Rows(f.StringGridH), (QStringList{row("15.03.21|10:00:01|01|12|25", "5", "Rod"),
                                               row("15.03.21|10:00:03|03|12|18", "0", "Rope"),
                                               row("15.03.21|10:00:04|04|12|30", "0", "Lock")}));
    QCOMPARE(f.StringGridH->RecordPosition(3), std::optional<std::uint32_t>(2));
    QCOMPARE(f.StringGridD->RowCount(), 3);
    QCOMPARE(f.StringGridD->Cell(5, 1), QStringLiteral("Wire"));
    // Table Scan follows the rebuilt index: the scan split by the hour has two rows.
    QCOMPARE(f.Store().ScanCount(), 4u);
    QCOMPARE(f.StringGridScan->RowCount(), 5);
    QCOMPARE(f.StringGridScan->Cell(2, 1), QStringLiteral("07"));
    QCOMPARE(f.StringGridScan->Cell(2, 2), QStringLiteral("08"));
    QCOMPARE(f.StringGridScan->Cell(1, 3), QStringLiteral("13:59:55"));
    QCOMPARE(f.StringGridScan->Cell(1, 4), QStringLiteral("14:00:04"));
    QCOMPARE(f.StringGridScan->RecordPosition(4), std::optional<std::uint32_t>(3));
    // The first scan is selected and its points shown; another row shows its own.
    QCOMPARE(f.StringGridScan->SelectionTop(), 1);
    QCOMPARE(f.StringGridScanDetail->RowCount(), 5);
    f.StringGridScan->SelectRow(2);
    QCOMPARE(f.StringGridScanDetail->RowCount(), 4);
    QCOMPARE(f.StringGridScanDetail->Cell(0, 3), QStringLiteral("3"));

    // The read can be undone.
    QVERIFY(f.ActionUndo->isEnabled());
    QCOMPARE(f.ActionUndo->toolTip(), QStringLiteral("Undo reading from the instrument"));

    // The same archive again: everything matches, nothing is added.
    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(p.summaries.value(1), QStringLiteral("3 0 3 / 2 0 2 / 3 0 3"));
    QCOMPARE(f.StringGridH->RowCount(), 4);
    QCOMPARE(f.StringGridD->RowCount(), 3);
    QCOMPARE(f.StringGridScan->RowCount(), 5);

    // The saved file holds the records byte for byte, grouped by kind, after the comment part
    // that names the instrument.
    f.ActionSave->trigger();
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - read"));
    const QByteArray comment = ReadAll(f.Store().CommentPath());
    QVERIFY(comment.startsWith("[Instrument]\r\nVersion=ZARNEX-3 v.M2.07 05.2021\r\nRead="));
    QCOMPARE(ReadAll(p.ProjectPath(QStringLiteral("read.expl"))),
             ProjectBytes(comment, OfKind('H'), OfKind('D'), OfKind('S')));

    // Undo twice brings back the empty project with empty tables.
    f.ActionUndo->trigger();
    f.ActionUndo->trigger();
    QVERIFY(f.StringGridH->IsEmpty());
    QVERIFY(f.StringGridScan->IsEmpty());
    QCOMPARE(f.Store().CountH(), 0u);
    QVERIFY(ReadInstrumentIdentity(f.Store().CommentPath()).IsEmpty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::readThatBreaksOffAndAbandonedWait()
{
    Program p;
    // The instrument goes away while its third record comes: two are handed over.
    TForm1 &f = p.Start({}, true, "generation = 2\nunplug_after = 14\n" + ArchiveLines());
    p.NewProject(QStringLiteral("partial.expl"));
    Watchdog(f);
    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(p.summaries, QStringList{QStringLiteral("1 1 0 / 1 1 0 / 0 0 0")});
    // The summary says that the read ended early and that what came was kept.
    QCOMPARE(p.notes, QStringList{QStringLiteral("The read was interrupted (link error or the instrument was "
                                                 "unplugged). The records shown were kept in the project; a "
                                                 "further read takes the rest.")});
    QCOMPARE(f.StringGridH->RowCount(), 2);
    QCOMPARE(f.StringGridD->RowCount(), 2);
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - partial *"));

    // Now the instrument is missing: the command waits, the project commands are held off, and
    // the button in the status bar gives the wait up.
    struct Seen {
        bool waiting = false, saveEnabled = true, newEnabled = true, recentEnabled = true, undoEnabled = true,
             cancelShown = false, memoReadOnly = false, readEnabled = true, langEnabled = true;
        QString title, status, statusTip;
    } seen;
    // Looked at once the search for the instrument has said that it is missing.
    const QString notConnected =
        QStringLiteral("The instrument is not connected to USB or is switched off. "
                       "Connect it and switch it on; the program keeps trying to find it.");
    QTimer poll;
    int polls = 0;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, &f, [&] {
        if (p.Status() != notConnected && ++polls < 3000)
            return;
        poll.stop();
        seen.status = p.Status();
        seen.statusTip = f.sbStatus->toolTip();
        seen.waiting = f.CommandWaiting();
        seen.saveEnabled = f.ActionSave->isEnabled();
        seen.newEnabled = f.ActionNewFile->isEnabled();
        seen.recentEnabled = f.itmProject[0]->isEnabled();
        seen.undoEnabled = f.ActionUndo->isEnabled();
        seen.readEnabled = f.ActionGaugeRead->isEnabled();
        seen.cancelShown = f.sbCancel->isVisibleTo(&f);
        seen.memoReadOnly = f.MemoCommentH->isReadOnly();
        // The language commands rebuild the title from the project's state: held off too.
        seen.langEnabled = f.ActionLangRus->isEnabled() || f.ActionLangEng->isEnabled();
        // Commands called directly do nothing either.
        f.ActionSaveExecute();
        f.ActionCloseExecute();
        f.ActionLangRusExecute();
        seen.title = f.itmFile->title().remove(QLatin1Char('&'));
        f.sbCancel->click();
    });
    poll.start();
    f.ActionGaugeRead->trigger();
    // The message in the language of the window, whole in the tooltip of the status line.
    QCOMPARE(seen.status, notConnected);
    QCOMPARE(seen.statusTip, notConnected);
    QVERIFY(seen.waiting);
    QVERIFY(!seen.saveEnabled);
    QVERIFY(!seen.newEnabled);
    QVERIFY(!seen.recentEnabled);
    QVERIFY(!seen.undoEnabled);
    QVERIFY(!seen.readEnabled);
    QVERIFY(seen.cancelShown);
    QVERIFY(seen.memoReadOnly);
    QVERIFY(!seen.langEnabled);
    QCOMPARE(seen.title, QStringLiteral("File"));
    QCOMPARE(p.Status(), QStringLiteral("Waiting for the instrument stopped"));
    QCOMPARE(p.summaries.size(), 1); // nothing was read: no summary
    QVERIFY(!f.CommandWaiting());
    QVERIFY(f.ActionSave->isEnabled());
    QVERIFY(f.ActionUndo->isEnabled());
    QVERIFY(!f.sbCancel->isVisibleTo(&f));
    QVERIFY(!f.MemoCommentH->isReadOnly());
    QVERIFY(f.ActionLangRus->isEnabled() && f.ActionLangEng->isEnabled());
    QCOMPARE(f.Store().ProjectFileName(), p.ProjectPath(QStringLiteral("partial.expl")));
    QCOMPARE(f.StringGridH->RowCount(), 2);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::readTellsWhyDataIsDroppedOrRefused_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QStringList>("summaries");
    QTest::addColumn<QStringList>("notes");
    QTest::addColumn<QString>("status");
    const QString interrupted =
        QStringLiteral("The read was interrupted (link error or the instrument was unplugged). The records "
                       "shown were kept in the project; a further read takes the rest.");
    // The first record (H 1) arrives with a wrong checksum: dropped, and the summary counts it.
    QTest::newRow("generation 0, bad record checksum")
        << QByteArray("generation = 0\nbad_crc = record:0\n")
        << QStringList{QStringLiteral("2 2 0 / 2 2 0 / 3 3 0")}
        << QStringList{QStringLiteral("Records dropped for a wrong checksum: 1")}
        << QStringLiteral("Data read (14)");
    // The fourth record fails the transfer's checksum: the read stops there and says why.
    QTest::newRow("generation 2, record CRC error")
        << QByteArray("generation = 2\nbad_crc = record:3\n")
        << QStringList{QStringLiteral("2 2 0 / 1 1 0 / 0 0 0")} << QStringList{interrupted}
        << QStringLiteral("CRC16 Error");
    QTest::newRow("generation 2, map CRC error")
        << QByteArray("generation = 2\nbad_crc = map\n") << QStringList() << QStringList()
        << QStringLiteral("CRC Error (Link Error)");
}

void TestDeviceCommands::readTellsWhyDataIsDroppedOrRefused()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QStringList, summaries);
    QFETCH(QStringList, notes);
    QFETCH(QString, status);
    Program p;
    TForm1 &f = p.Start({}, true, scenario + ArchiveLines());
    p.NewProject(QStringLiteral("checksum.expl"));
    Watchdog(f);
    if (!summaries.isEmpty())
        p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(p.summaries, summaries);
    QCOMPARE(p.notes, notes);
    // A completed read tells its last status after the read's event: it may come a little later.
    QTRY_COMPARE_WITH_TIMEOUT(p.Status(), status, 120000);
    // A damaged block is no sign of an old program.
    QVERIFY(f.frmStatus()->Lines().filter(QStringLiteral("older version")).isEmpty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::closingWhileWaitingExitsAfterTheCommand()
{
    Program p;
    const QString absent = p.folder.filePath(QStringLiteral("unplugged"));
    QVERIFY(p.WriteFile(absent, "x"));
    TForm1 &f =
        p.Start({}, true, "generation = 2\nunplug_file = " + absent.toLocal8Bit() + "\n" + ArchiveLines());
    p.NewProject(QStringLiteral("exit.expl"));
    Watchdog(f);
    bool closed = true;
    int endsWhileWaiting = -1;
    QTimer::singleShot(100, &f, [&] {
        closed = f.close();
        endsWhileWaiting = p.endCalls;
    });
    f.ActionGaugeRead->trigger();
    QVERIFY(!closed);
    QCOMPARE(endsWhileWaiting, 0);
    QVERIFY(p.summaries.isEmpty());
    // The exit runs once the command has ended.
    QTRY_COMPARE_WITH_TIMEOUT(p.endCalls, 1, 120000);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::clockSetting_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QString>("status");
    QTest::newRow("generation 0") << QByteArray("generation = 0\n")
                                  << QStringLiteral("Time is not set, not supported by this device");
    QTest::newRow("generation 2") << QByteArray("generation = 2\n")
                                  << QStringLiteral("Time set successfully");
    QTest::newRow("refused") << QByteArray("generation = 2\nclock = refuse\n")
                             << QStringLiteral("Time not set, error");
}

void TestDeviceCommands::clockSetting()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QString, status);
    Program p;
    TForm1 &f = p.Start({}, true, scenario);
    Watchdog(f);
    // An outcome left over from an earlier request does not count.
    f.Events()[SyncDateTimeError].Set();
    f.ActionSyncDateTime->trigger();
    QCOMPARE(p.Status(), status);
    QVERIFY(!f.CommandWaiting());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::memoryDumpAndScreen()
{
    Program p;
    TForm1 &f = p.Start("[Debug]\nEEPROM=Y\n", true, "generation = 0\ndump = 256x8\n");
    Watchdog(f);
    QVERIFY(f.ActionEEPROMRead->isVisible());
    f.ActionEEPROMRead->trigger();
    QCOMPARE(p.Status(), QStringLiteral("Reading the contents of EEPROM is complete"));
    QCOMPARE(QFileInfo(p.folder.filePath(QStringLiteral("EEPROM.bin"))).size(), 256 * 8);

    // The screen command opens a viewer that has read the instrument's (colour) screen.
    f.ActionScreenshot->trigger();
    const QList<TfrmScreenshot *> viewers = f.findChildren<TfrmScreenshot *>();
    QCOMPARE(viewers.size(), 1);
    QCOMPARE(viewers[0]->Picture().size(), QSize(244, 324));
    QVERIFY(viewers[0]->isVisible());
    // Without a project the report command is greyed out and does nothing.
    QVERIFY(!f.ActionReport->isEnabled());
    const QString status = p.Status();
    f.ActionReport->trigger();
    QCOMPARE(p.Status(), status);
    QVERIFY(p.dialogs.dialogNames.isEmpty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestDeviceCommands::readKeysWithoutProject()
{
    Program p;
    TForm1 &f = p.Start();
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    p.dialogs.answers = {DialogButton::Ok, DialogButton::Ok};
    QTest::keyClick(&f, Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(p.dialogs.messages.size(), 1);
    const MessageRequest &m = p.dialogs.messages[0];
    QCOMPARE(m.text, QStringLiteral("To read data from the instrument, first create or open a project"));
    QCOMPARE(m.icon, DialogIcon::None);
    QCOMPARE(m.buttons, QList<DialogButton>{DialogButton::Ok});
    QCOMPARE(m.caption, QStringLiteral("ZARNEX"));
    QVERIFY(!f.Events()[DataRdEvent].Wait(0));

    // Alt+R in a table runs the same command.
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.StringGridH->setFocus();
    QTest::keyClick(f.StringGridH, Qt::Key_R, Qt::AltModifier);
    QCOMPARE(p.dialogs.messages.size(), 2);
    QVERIFY(!f.Events()[DataRdEvent].Wait(0));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// New project (No: the old data discarded), then a read into the empty tables: row 1 of each table
// is selected and current, and a comment typed then is stored with its record.
void TestDeviceCommands::commentAfterNewAndRead()
{
    Program p;
    TForm1 &f = p.Start({}, true, "generation = 2\n" + ArchiveLines());
    const QString old = p.ProjectPath(QStringLiteral("old.expl"));
    QVERIFY(p.WriteFile(old, ProjectBytes("", OfKind('H'), {}, {})));
    p.Open(old);
    f.PageControl1->setCurrentWidget(f.TabSheetH);
    f.MemoCommentH->setFocus();
    QTest::keyClicks(f.MemoCommentH, QStringLiteral("old"));
    p.dialogs.answers = {DialogButton::No, DialogButton::No};
    p.NewProject(QStringLiteral("fresh.expl"));
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - fresh"));

    // Empty tables: no row for a comment to go to, so the boxes take no typing.
    for (QPlainTextEdit *box : {f.MemoCommentH, f.MemoCommentD, f.MemoCommentScan})
        QVERIFY2(box->isReadOnly(), qPrintable(box->objectName()));
    QVERIFY(!f.MemoComment->isReadOnly());
    QTest::keyClicks(f.MemoCommentH, QStringLiteral("nowhere"));
    QCOMPARE(f.MemoCommentH->toPlainText(), QString());

    Watchdog(f);
    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(p.summaries.last(), QStringLiteral("3 3 0 / 2 2 0 / 3 3 0"));
    for (StringGrid *grid : {f.StringGridH, f.StringGridD, f.StringGridScan}) {
        QCOMPARE(grid->SelectionTop(), 1);
        QCOMPARE(grid->currentIndex().row(), 0);
    }
    QCOMPARE(f.StringGridScanDetail->RowCount(), 1 + 4); // the first scan's points
    QVERIFY(!f.MemoCommentH->isReadOnly());
    QTest::keyClicks(f.MemoCommentH, QStringLiteral("rust"));
    f.ActionSave->trigger();
    QCOMPARE(p.Status(), QStringLiteral("Project saved"));
    QVERIFY(ReadAll(p.ProjectPath(QStringLiteral("fresh.expl")))
                .contains(RecordCommentKeyOf(Archive[0].Record()).toLatin1() + "=rust"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// The read's undo step holds a comment typed just before the read (its write was still pending).
void TestDeviceCommands::commentTypedJustBeforeReadSurvivesItsUndo()
{
    Program p;
    TForm1 &f = p.Start({}, true, "generation = 2\n" + ArchiveLines());
    p.NewProject(QStringLiteral("late.expl"));
    f.MemoComment->setFocus();
    QTest::keyClicks(f.MemoComment, QStringLiteral("site 7"));
    QVERIFY(f.Comments().TimerWriteComment()->isActive());

    Watchdog(f);
    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(f.StringGridH->RowCount(), 4);
    f.ActionUndo->trigger();
    QVERIFY(f.StringGridH->IsEmpty());
    QCOMPARE(f.MemoComment->toPlainText(), QStringLiteral("site 7"));
    QVERIFY(ReadAll(f.Store().CommentPath()).contains("Comment=site 7"));
    QCOMPARE(p.dialogs.unexpected, 0);
}

// Rows deleted by mistake come back with the next read, still in their element and still left out
// of the evaluation: both follow the records, not the rows.
void TestDeviceCommands::elementAndExclusionSurviveDeletionAndTheNextRead()
{
    Program p;
    TForm1 &f = p.Start({}, true, "generation = 2\n" + ArchiveLines());
    p.NewProject(QStringLiteral("members.expl"));
    Watchdog(f);
    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    StringGrid *g = f.StringGridH;
    QCOMPARE(g->Model().DataRowCount(), 3);

    ProjectElements list = f.Elements().Elements();
    int slab = 0;
    Element e;
    e.Name = QStringLiteral("Slab");
    QVERIFY(!AddElement(list, e, &slab));
    QVERIFY(f.Elements().Apply(list, UndoTextsElementEdit));
    g->SelectRows(1, 2);
    f.Elements().AssignSelected(g, slab);
    g->SelectRow(2);
    f.Elements().ExcludeSelected(g, QStringLiteral("taken twice"));
    const QString first = g->Model().RowKey(1), second = g->Model().RowKey(2);

    g->SelectRows(1, 2);
    f.ActionDeleteSelectH->trigger();
    QCOMPARE(g->Model().DataRowCount(), 1);

    p.ExpectSummary();
    f.ActionGaugeRead->trigger();
    QCOMPARE(g->Model().DataRowCount(), 3);
    for (int row = 1; row <= 3; ++row) {
        const QString key = g->Model().RowKey(row);
        QCOMPARE(g->Model().ElementIdOfRow(row), key == first || key == second ? slab : 0);
        QCOMPARE(g->Model().ExclusionOfRow(row).has_value(), key == second);
    }
    QCOMPARE(p.dialogs.unexpected, 0);
}

// The program reads 40 results and is killed before it saves; the next start offers them back,
// and after Recover and Save the project file holds every result read.
void TestDeviceCommands::readKilledBeforeTheSaveIsRecovered()
{
    std::vector<SimRecord> archive;
    for (std::uint32_t n = 1; n <= 40; ++n)
        archive.push_back({n <= 25 ? 'H' : 'D', n, 11, std::uint8_t(n / 60), std::uint8_t(n % 60), 12,
                           15.0f + float(n) / 10.0f});
    QByteArray scenario = "generation = 2\n";
    for (const SimRecord &r : archive)
        scenario += r.Line();

    Program p;
    const QString path = p.ProjectPath(QStringLiteral("site.expl"));
    QDir().mkpath(p.Projects());
    const QByteArray empty = ProjectBytes({}, {}, {}, {});
    QVERIFY(p.WriteFile(path, empty));
    {
        QFile ini(p.folder.filePath(QStringLiteral("ZARNEX.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\nLangId=Eng\nClockSynchro=N\n");
    }
    qputenv("ZARNEX_LIBUSB", QByteArray(ZARNEX_BINARY_DIR) + "/sim/libzarnexsim.so");
    p.SetScenario(scenario);

    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    helper.setProcessEnvironment(env);
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(QString::fromUtf8(ZARNEX_RECOVERY_READ_HELPER), {p.folder.path(), path});
    QVERIFY(helper.waitForStarted());
    QDeadlineTimer deadline(120000);
    while (!helper.canReadLine() && helper.state() == QProcess::Running && !deadline.hasExpired())
        helper.waitForReadyRead(1000);
    const QString ready = QString::fromLatin1(helper.readLine()).trimmed();
    if (ready.isEmpty())
        helper.kill();
    QCOMPARE(ready, QStringLiteral("READY 40"));
    helper.kill(); // SIGKILL: no save, no clean-up
    QVERIFY(helper.waitForFinished());
    QCOMPARE(ReadAll(path), empty);

    // The next start.
    TForm1 &f = p.Start();
    const std::vector<FoundRecoveryCopy> left =
        FindRecoveryCopies(p.folder.filePath(QStringLiteral("userdata/Recovery")), path);
    QCOMPARE(left.size(), std::size_t(1));
    QCOMPARE(left[0].State, RecoveryState::Ended);
    p.dialogs.answers = {DialogButton::Yes};
    QVERIFY(f.OfferRecoveryAtStart());
    QCOMPARE(p.dialogs.messages.size(), 1);
    const MessageRequest &asked = p.dialogs.messages[0];
    const QString since =
        left[0].Copy.Changes.Since.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    QCOMPARE(asked.text,
             QStringLiteral("The program ended without saving \"%1\". Unsaved since %2: 40 results read.")
                 .arg(QDir::toNativeSeparators(path), since));
    QCOMPARE(asked.buttonTexts,
             (QStringList{QStringLiteral("Recover"), QStringLiteral("Discard"), QStringLiteral("Later")}));
    QCOMPARE(asked.defaultButton, DialogButton::Yes);
    QCOMPARE(asked.escapeButton, DialogButton::Cancel);

    // Open with the changes, marked changed; the file waits for the save.
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - site *"));
    QCOMPARE(f.StringGridH->RowCount(), 26);
    QCOMPARE(f.StringGridD->RowCount(), 16);
    QCOMPARE(ReadAll(path), empty);
    f.ActionSaveExecute();
    QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - site"));

    // Every result read is in the file, as the instrument sent it.
    std::vector<ArchiveRecord> h, d;
    for (const SimRecord &r : archive)
        (r.kind == 'H' ? h : d).push_back(r.Record());
    QCOMPARE(ReadAll(path), ProjectBytes(ReadAll(f.Store().CommentPath()), h, d, {}));
    QVERIFY(ReadAll(f.Store().CommentPath()).contains("[Instrument]"));
    QVERIFY(FindRecoveryCopies(p.folder.filePath(QStringLiteral("userdata/Recovery"))).empty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

// A copy left for a project is offered when the project is opened; Later keeps it, Discard removes
// it, and a project file changed since is told with a warning.
void TestDeviceCommands::recoveryOfferedWhenTheProjectIsOpenedAgain()
{
    Program p;
    TForm1 &f = p.Start();
    const QString path = p.ProjectPath(QStringLiteral("again.expl"));
    const std::vector<ArchiveRecord> h = OfKind('H');
    QVERIFY(p.WriteFile(path, ProjectBytes({}, {h[0]}, {}, {})));
    const QString folder = p.folder.filePath(QStringLiteral("userdata/Recovery"));
    QVERIFY(QDir().mkpath(folder));

    // What a program that was killed after reading two more results left.
    RecoveryCopy c;
    c.ProjectPath = QFileInfo(path).absoluteFilePath();
    c.Host = ProjectLock::Me().Host;
    c.Written = QDateTime::currentDateTimeUtc();
    c.Changes.ResultsRead = 2;
    c.Changes.Comments = 1;
    c.Changes.Since = c.Written.addSecs(-60);
    c.ProjectFile = FileIdentity::Of(path);
    QByteArray data = ProjectBytes({}, h, {}, {});
    data[20] = 1;
    const QString file = folder + QLatin1Char('/') + RecoveryKeyOf(path) + QStringLiteral("-test.zrec");
    QVERIFY(WriteRecoveryFile(file, c, data));

    // Later: the project opens as saved, the copy stays.
    p.dialogs.answers = {DialogButton::Cancel};
    p.Open(path);
    QCOMPARE(p.dialogs.messages.size(), 1);
    QVERIFY(p.dialogs.messages[0].text.endsWith(QStringLiteral("2 results read, 1 comment.")));
    QCOMPARE(p.dialogs.messages[0].icon, DialogIcon::Question);
    QCOMPARE(f.StringGridH->RowCount(), 2);
    QVERIFY(!f.Store().Modified());
    QVERIFY(QFileInfo::exists(file));
    f.ActionCloseExecute();

    // Another program saves the project meanwhile: the question warns, Recover still works and the
    // save asks before it replaces that version.
    QVERIFY(p.WriteFile(path, ProjectBytes("[Note]\r\nComment=x\r\n", {h[0]}, {}, {})));
    p.dialogs.files.push_back(path);
    p.dialogs.answers = {DialogButton::Yes};
    f.ActionOpen->trigger();
    QCOMPARE(p.dialogs.messages.size(), 2);
    QCOMPARE(p.dialogs.messages[1].icon, DialogIcon::Warning);
    QVERIFY(p.dialogs.messages[1].text.contains(QStringLiteral("The project file has changed since")));
    QCOMPARE(f.StringGridH->RowCount(), int(h.size()) + 1);
    QVERIFY(f.Store().Modified());
    p.dialogs.answers = {DialogButton::No};
    f.ActionSaveExecute();
    QVERIFY(p.dialogs.messages.last().text.contains(QStringLiteral("was changed by another program")));
    QCOMPARE(ReadAll(path), ProjectBytes("[Note]\r\nComment=x\r\n", {h[0]}, {}, {}));

    // Close without saving: the changes are discarded by the user, and the copy with them.
    p.dialogs.answers = {DialogButton::No};
    f.ActionCloseExecute();
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(FindRecoveryCopies(folder).empty());

    // Discard removes a copy without opening it.
    QVERIFY(WriteRecoveryFile(file, c, data));
    p.dialogs.answers = {DialogButton::No};
    p.Open(path);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!f.Store().Modified());
    QCOMPARE(p.dialogs.unexpected, 0);
}

QTEST_MAIN(TestDeviceCommands)
#include "TestDeviceCommands.moc"
