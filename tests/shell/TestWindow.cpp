/*
 * Starts copies of the program on settings text written by the test and checks what the window,
 * status line, history window, About box and help window then show. Most window tests pass through
 * one helper that writes the settings, leaves the USB thread out and starts the copy; they then
 * trigger actions or keys and read the widgets back. Rules of placement, size, text and paths are
 * also tested as plain function calls, largely from data tables without a window. Dialogs and
 * opened addresses go to the fixture's scripted backend, which hands out prepared answers and
 * records what was asked. Window changes that arrive through the event loop are polled rather than
 * read at once.
 */
#include "BuildPaths.h"
#include "ShellFixture.h"

#include "app/About.h"
#include "app/HelpWindow.h"
#include "app/Mnemonics.h"
#include "app/PageControl.h"
#include "app/ShellTexts.h"
#include "app/WindowRules.h"
#include "project/ArchiveRecord.h"
#include "tables/TableTexts.h"
#include "usb/LibUsb.h"

#include "Version.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>

#include <functional>
#include <thread>

// Makes DockState known to Qt's meta-type system, so that it can be a column of the data tables
// below: addColumn, the row stream and QFETCH carry their values by meta type.
Q_DECLARE_METATYPE(DockState)

namespace
{

// Cells are addressed column first. Row 0 holds the column headers, so data rows begin at 1.
QString Header(StringGrid *grid, int column)
{
    // Goes through the grid's own cell text, so a header is checked as the table gives it out in
    // the language now chosen.
    return grid->Cell(column, 0);
}

} // namespace

// The main window's texts, status line, history window, About box and help.
class TestWindow : public ShellTest
{
    Q_OBJECT

private:
    // Project fields that a test wants in the first title have to be set before this call, as
    // languageSwitchRelabelsAtOnce and aboutBox do. The screen size is passed in, so start
    // geometry can be tested for a screen other than the one the test runs on.
    void Start(ProgramCopy &copy, const QByteArray &ini, const QSize &screen = QSize(1920, 1080))
    {
        // The settings have to be on disk before the start below, which reads the language, sizes
        // and recent projects from them.
        copy.WriteIni(ini);
        // The window's own behaviour; the USB thread's part is played by the tests where needed.
        copy.withUsbThread = false;
        // The lock folder belongs to the fixture, not to the copy, so two copies within one test,
        // as in recentProjectsMenu, are started with the same one.
        QVERIFY(copy.Start(locks_.path(), screen));
    }

private slots:
    // Qt Test calls init and cleanup around each test function and, for a function with a data
    // table, around each of its rows, so no row inherits the fixture state of the row before.
    void init() { InitTest(); }
    void cleanup() { CleanupTest(); }

    // Walks English, Russian and English again through the menu actions. The way back matters as
    // much as the way out: it shows that no caption is set only once at the start or only for one
    // language.
    void languageSwitchRelabelsAtOnce()
    {
        ProgramCopy copy;
        copy.project.fileName = QStringLiteral("/data/site7.expl");
        copy.project.modified = true;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;

        // The text is held as a function, not as a value, so that one table can be read again
        // after each switch. The expected texts are UTF-8 literals and are converted when
        // compared.
        struct Check {
            const char *what;
            std::function<QString()> get;
            const char *rus;
            const char *eng;
        };
        // The title row has the same text twice: a project name is not translated, but the switch
        // must not lose it or the mark of unsaved changes. The last row asks Qt's own catalogue,
        // which has to be exchanged together with the program's texts or standard buttons would
        // stay in the old language.
        const std::vector<Check> checks = {
            {"title", [&] { return f.windowTitle(); }, "ZARNEX - site7 *", "ZARNEX - site7 *"},
            {"itmFile", [&] { return f.itmFile->title(); }, "Файл", "File"},
            {"itmNewFile", [&] { return f.ActionNewFile->text(); }, "Новый проект", "New project"},
            {"ActionNewFile hint", [&] { return f.ActionNewFile->toolTip(); }, "Новый проект", "New project"},
            {"itmOpen", [&] { return f.ActionOpen->text(); }, "Открыть проект...", "Open project..."},
            {"itmLastOpened", [&] { return f.itmLastOpened->title(); }, "Открыть последний...",
             "Last opened project..."},
            {"ActionHistoryClear", [&] { return f.ActionHistoryClear->text(); }, "Очистка списка",
             "Clearing the list"},
            {"ActionClose hint", [&] { return f.ActionClose->toolTip(); }, "Закрыть проект", "Close project"},
            {"itmDeleteProject", [&] { return f.ActionDeleteProject->text(); }, "Удаление проекта",
             "Delete project"},
            {"ActionSave hint", [&] { return f.ActionSave->toolTip(); }, "Сохранить проект", "Save project"},
            {"itmSaveAs", [&] { return f.ActionSaveAs->text(); }, "Сохранить проект как...",
             "Save project as..."},
            {"itmReport", [&] { return f.ActionReport->text(); }, "Печать отчета...", "Print Report..."},
            {"itmExit", [&] { return f.ActionExit->text(); }, "Выход", "Exit"},
            {"ActionUndo hint", [&] { return f.ActionUndo->toolTip(); }, "Отмена последнего действия",
             "Undo the last action"},
            {"ActionRedo hint", [&] { return f.ActionRedo->toolTip(); }, "Отмена отмены", "Redo"},
            {"itmDevice", [&] { return f.itmDevice->title(); }, "Прибор", "Instrument"},
            {"itmGaugeRead", [&] { return f.ActionGaugeRead->text(); }, "Считать", "Read"},
            {"itmScreenshot", [&] { return f.ActionScreenshot->toolTip(); }, "Скриншот", "Screenshot"},
            {"itmSyncDateTime", [&] { return f.ActionSyncDateTime->text(); }, "Синхронизация времени с ПК",
             "Time Synchronization with PC"},
            {"ActionEEPROMRead", [&] { return f.ActionEEPROMRead->text(); }, "Чтение EEPROM", "EEPROM read"},
            {"itmParam", [&] { return f.itmParam->title(); }, "Параметры", "Parameters"},
            {"itmLanguage", [&] { return f.itmLanguage->title(); }, "Язык (Language)", "Language (Язык)"},
            {"itmLangRus", [&] { return f.ActionLangRus->text(); }, "Русский (Russian)", "Russian (Русский)"},
            {"itmLangEng", [&] { return f.ActionLangEng->text(); }, "Английский (English)",
             "English (Английский)"},
            {"itmAutoTimeSynchro", [&] { return f.AClockSynchro->text(); }, "Автоустановка часов прибора",
             "Automatic time setting"},
            {"itmHelp", [&] { return f.itmHelp->title(); }, "Помощь", "Help"},
            {"itmHelpChm", [&] { return f.ActionHelpChm->text(); }, "Помощь", "Help"},
            {"itmAbout", [&] { return f.ActionAbout->text(); }, "О программе...", "About..."},
            {"ActionCopyAllScan", [&] { return f.ActionCopyAllScan->text(); }, "Копировать таблицу в буфер",
             "Copy table to clipboard"},
            {"ActionCopySelectD", [&] { return f.ActionCopySelectD->text(); },
             "Копировать выделенное в буфер", "Copy selected to clipboard"},
            {"ActionSortUp", [&] { return f.ActionSortUp->text(); },
             "Сортировка таблицы в порядке возрастания", "Sort table ascending"},
            {"ActionSortBlockDn", [&] { return f.ActionSortBlockDn->text(); },
             "Сортировка блока в порядке убывания", "Sort block descending"},
            {"ActionDeleteSelectH", [&] { return f.ActionDeleteSelectH->text(); },
             "Удалить выделенные строки", "Delete selected rows"},
            {"TabSheetComment", [&] { return f.PageControl1->tabText(0); }, "Описание", "Comment"},
            {"TabSheetH", [&] { return f.PageControl1->tabText(1); }, "Толщина защитного слоя",
             "The thickness of the protective layer"},
            {"TabSheetD", [&] { return f.PageControl1->tabText(2); }, "Неизвестный диаметр", "Diameter"},
            {"TabSheetScan", [&] { return f.PageControl1->tabText(3); }, "Сканирование", "Scanning"},
            {"frmStatus", [&] { return f.frmStatus()->windowTitle(); }, "История сообщений в статус-строке",
             "History of messages in the status bar"},
            {"H col 0", [&] { return Header(f.StringGridH, 0); }, "Дата", "Date"},
            {"H col 4", [&] { return Header(f.StringGridH, 4); }, "H, мм", "H, mm"},
            {"D col 3", [&] { return Header(f.StringGridD, 3); }, "D, мм", "D, mm"},
            {"D col 5", [&] { return Header(f.StringGridD, 5); }, "Арматура", "Rebar"},
            {"Scan col 1", [&] { return Header(f.StringGridScan, 1); }, "Время", "Time"},
            {"Scan col 4", [&] { return Header(f.StringGridScan, 4); }, "Арматура", "Rebar"},
            {"Detail col 0", [&] { return Header(f.StringGridScanDetail, 0); }, "Номер", "Number"},
            {"Detail col 1", [&] { return Header(f.StringGridScanDetail, 1); }, "H, мм", "H, mm"},
            {"Qt's own buttons", [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); },
             "Отмена", "Cancel"},
        };
        // Compares the whole table for one language and names the row and its present text on a
        // mismatch. The row's function is called again for that message, so it shows the caption
        // with its marks still in.
        auto verifyAll = [&](bool english) {
            // The menus' accelerator marks aside (checked on their own in menuMnemonics).
            for (const Check &c : checks)
                QVERIFY2(c.get().remove(QLatin1Char('&')) == QString::fromUtf8(english ? c.eng : c.rus),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(c.what), c.get())));
        };
        // The state after the start is checked first, since otherwise a failure after the first
        // switch could not be told from a wrong start.
        verifyAll(true);
        // Both switches rewrite header cells, so the column counts are pinned here as the basis
        // for the header rows of the table.
        QCOMPARE(f.StringGridScan->ColCount(), 5);
        QCOMPARE(f.StringGridScanDetail->ColCount(), 2);

        f.ActionLangRus->trigger();
        verifyAll(false);
        QCOMPARE(f.StatusBar1->PanelText(0), QStringLiteral("Выбран русский язык. Перезапустите программу"));
        // Compared by its end because a history line begins with the time it was added, which the
        // test cannot know.
        QVERIFY(f.frmStatus()->Lines().last().endsWith(
            QStringLiteral(": Выбран русский язык. Перезапустите программу")));
        // The choice has to be in the settings as soon as the action has run; nothing here closes
        // the program first.
        QCOMPARE(f.Settings().Read("Config", "LangId", ""), QStringLiteral("Rus"));
        // The help path is shared program state, not a widget text, and has to follow the language
        // too, since the help command opens whatever it names.
        QCOMPARE(QFileInfo(Paths().helpFile).fileName(), QStringLiteral("ZARNEXrus.html"));
        QVERIFY(f.ActionLangRus->isChecked());
        // The two language actions exclude each other: checking one must clear the other.
        QVERIFY(!f.ActionLangEng->isChecked());

        f.ActionLangEng->trigger();
        verifyAll(true);
        // Splitting at colon and blank leaves the time whole, because its own colons have no blank
        // behind them. For a line such as "14:03:07: English is selected..." field 0 is the time,
        // and everything from field 1 on is the message.
        QCOMPARE(f.frmStatus()->Lines().last().section(QStringLiteral(": "), 1),
                 QStringLiteral("English is selected. Restart the program"));
        QCOMPARE(f.Settings().Read("Config", "LangId", ""), QStringLiteral("Eng"));
        QCOMPARE(QFileInfo(Paths().helpFile).fileName(), QStringLiteral("ZARNEXeng.html"));
        // One line for each of the two switches. The start itself must add none, or this count
        // would be higher.
        QCOMPARE(f.frmStatus()->Lines().size(), 2);
    }

    // NewApplicationTitle does two things: it returns the bare project name and brings the window
    // title up to date. The project fields are changed directly here, so the titles are read after
    // a call to it.
    void windowTitle()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;
        // Without a project the returned name is empty, and the title is the program name alone,
        // with no dash left over.
        QCOMPARE(f.NewApplicationTitle(), QString());
        QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX"));
        copy.project.fileName = QStringLiteral("/data/my site.expl.expl");
        // The folder and one extension are taken off, and only the last one: "my site.expl.expl"
        // becomes "my site.expl", so a name that itself contains the extension survives.
        QCOMPARE(f.NewApplicationTitle(), QStringLiteral("my site.expl"));
        QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - my site.expl"));
        copy.project.modified = true;
        f.NewApplicationTitle();
        QCOMPARE(f.windowTitle(), QStringLiteral("ZARNEX - my site.expl *"));
        // Message boxes take their caption from this shared title, so it has to carry the same
        // text as the window, star included.
        QCOMPARE(Dialogs::ApplicationTitle(), QStringLiteral("ZARNEX - my site.expl *"));
    }

    void statusLineAndHistory()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Rus\n");
        TForm1 &f = *copy.form;

        // A second of margin on either side keeps the comparison below from depending on how the
        // clock falls between the calls.
        const QTime before = QTime::currentTime().addMSecs(-1000);
        f.SetStatusBarGeneral(QStringLiteral("Проект сохранен"));
        const QTime after = QTime::currentTime().addMSecs(1000);
        QCOMPARE(f.StatusBar1->PanelText(0), QStringLiteral("Проект сохранен"));
        QStringList lines = f.frmStatus()->Lines();
        // The first message after the start is also the first history line, so starting has
        // written nothing there.
        QCOMPARE(lines.size(), 1);
        const QRegularExpression stamp(QStringLiteral("^(\\d\\d:\\d\\d:\\d\\d): Проект сохранен$"));
        const auto m = stamp.match(lines[0]);
        QVERIFY2(m.hasMatch(), qPrintable(lines[0]));
        const QTime at = QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss"));
        QVERIFY(at.isValid());
        // The stamp has whole seconds only, so the lower bound is cut to its second as well:
        // 14:03:06.850 becomes 14:03:06.000. When the two bounds lie on different sides of
        // midnight the earlier one is the larger, and the comparison is left out.
        if (before < after) // not across midnight
            QVERIFY(at >= before.addMSecs(-before.msec()) && at <= after);

        // Given times make the format checkable: hours and minutes below ten keep their leading
        // zero, as 09:05:07 shows. These calls add to the message already there, so the new lines
        // start at index 1.
        f.frmStatus()->AddLine(QTime(14, 3, 7), QStringLiteral("Проект сохранен"));
        f.frmStatus()->AddLine(QTime(9, 5, 7), QStringLiteral("second"));
        // An empty message still makes a line, consisting of the time, the colon and the blank.
        f.frmStatus()->AddLine(QTime(23, 59, 59), QString());
        lines = f.frmStatus()->Lines();
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[1], QStringLiteral("14:03:07: Проект сохранен"));
        QCOMPARE(lines[2], QStringLiteral("09:05:07: second"));
        QCOMPARE(lines[3], QStringLiteral("23:59:59: "));

        // An error of the USB layer: the status line only, and the progress bar goes.
        f.StartProgress();
        // The window is never shown in this test, so isVisible would be false for any child.
        // isHidden tells the bar's own state whether or not its window is on the screen.
        QVERIFY(!f.ProgressBar1->isHidden());
        QCOMPARE(f.ProgressBar1->value(), 0);
        f.PrintErrorToStatusBar(QStringLiteral("Device NOT found!"));
        QCOMPARE(f.StatusBar1->PanelText(0), QStringLiteral("Device NOT found!"));
        QVERIFY(f.ProgressBar1->isHidden());
        // Still the four lines from before: the error went to the status panel without entering
        // the history.
        QCOMPARE(f.frmStatus()->Lines().size(), 4);
    }

    // A plain thread plays the USB thread and calls the window through its interface. Each call
    // must be carried out on the window's thread and be finished when it returns, so that the
    // caller can rely on the result at once.
    void callsOfTheUsbThreadRunOnTheWindowThread()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\nClockSynchro=Y\n");
        TForm1 &f = *copy.form;
        // The calls are made through the interface the USB thread sees, so the test covers that
        // contract and not just the form's own methods.
        UsbThreadUi &ui = f;

        // Atomic because the window thread polls it while the other thread sets it. The plain
        // variables after it are written by the other thread and read here only after join, which
        // makes those writes visible.
        std::atomic<bool> done{false};
        int progressSeen = -1;
        bool progressVisible = false;
        QString statusSeen;
        Qt::HANDLE mainThread = QThread::currentThreadId();
        Qt::HANDLE ranOn = nullptr;
        // Lives in the test's thread, so a blocking queued call to it runs there as soon as that
        // thread handles events.
        QObject probe;
        std::thread usb([&] {
            ui.StartProgress();
            ui.ShowProgress(55);
            // The call has run when it returns.
            progressSeen = f.ProgressBar1->value();
            // The flags are collected here and compared after the join, because the test macros
            // report into the running test function and belong on its thread.
            progressVisible = !f.ProgressBar1->isHidden();
            ui.ShowStatus(QStringLiteral("Reading 3 of 7"));
            statusSeen = f.StatusBar1->PanelText(0);
            // Blocks this thread until the main thread has run the lambda, so the recorded id is
            // set before the next line. It works only while the main thread keeps handling events.
            QMetaObject::invokeMethod(
                &probe, [&] { ranOn = QThread::currentThreadId(); }, Qt::BlockingQueuedConnection);
            ui.LinkLime();
            ui.RequestAutoClock();
            ui.HideProgress();
            done = true;
        });
        // Waits with the event loop running. Joining straight away would lock both threads: this
        // one would wait for the other, which waits for its calls to be run here.
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
        usb.join();
        QCOMPARE(ranOn, mainThread);
        QCOMPARE(progressSeen, 55);
        QVERIFY(progressVisible);
        QCOMPARE(statusSeen, QStringLiteral("Reading 3 of 7"));
        // ShowStatus is an ordinary message and goes into the history as well, unlike the error
        // text tested in statusLineAndHistory.
        QVERIFY(f.frmStatus()->Lines().last().endsWith(QStringLiteral(": Reading 3 of 7")));
        QCOMPARE(f.ShapeLink->BrushColor(), QColor(Qt::green));
        QVERIFY(f.ProgressBar1->isHidden());
        // A wait of zero milliseconds only asks whether the request is set. No USB thread runs in
        // this copy, so nothing else can have taken it.
        QVERIFY(f.Events()[SyncDateTime].Wait(0));

        // With the option off, no clock request.
        f.AClockSynchro->trigger();
        // Triggering the action toggles its check mark and stores N or Y at once; the settings
        // started with Y.
        QVERIFY(!f.AClockSynchro->isChecked());
        QCOMPARE(f.Settings().Read("Config", "ClockSynchro", ""), QStringLiteral("N"));
        // Called directly on the window's own thread this time, so the same method has to work
        // without a hand-over.
        f.RequestAutoClock();
        QVERIFY(!f.Events()[SyncDateTime].Wait(0));
        f.AClockSynchro->trigger();
        QCOMPARE(f.Settings().Read("Config", "ClockSynchro", ""), QStringLiteral("Y"));
    }

    void linkIndicatorColours()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;
        // The start colour is left open apart from not being gray or red, so that the changes
        // below are real changes.
        const QColor initial = f.ShapeLink->BrushColor();
        QVERIFY(initial != QColor(Qt::gray) && initial != QColor(Qt::red));
        f.LinkYellow();
        QCOMPARE(f.ShapeLink->BrushColor(), QColor(Qt::yellow));
        f.LinkRed();
        QCOMPARE(f.ShapeLink->BrushColor(), QColor(Qt::red));
        // A red indicator stays red for a moment before the next colour.
        QElapsedTimer t;
        t.start();
        f.LinkGray();
        // The pause is spent inside LinkGray itself, since the time is read directly after the
        // call and no event loop runs in between.
        QVERIFY(t.elapsed() >= 19);
        QCOMPARE(f.ShapeLink->BrushColor(), QColor(Qt::gray));
        QCOMPARE(f.ShapeLink->size(), QSize(8, 8));
    }

    // The last size equals the minimum checked further down, so the arithmetic has to hold at the
    // limit as well as at comfortable sizes.
    void layoutFollowsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("default") << QSize(500, 400);
        QTest::newRow("wide") << QSize(1100, 700);
        QTest::newRow("smallest") << QSize(300, 200);
    }
    void layoutFollowsTheWindow()
    {
        // The numbers hold for any width. With a client width of 500 the first panel is 500 - 180
        // = 320 wide, the message button 318, the progress bar starts at 323 and is 118 wide, and
        // the link lamp starts at 467.
        QFETCH(QSize, size);
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(size);
        // The window system may apply a new size later, so the size is polled before anything is
        // measured; geometry read earlier could belong to the old one.
        QTRY_COMPARE(f.size(), size);
        QWidget *client = f.centralWidget();
        const int cw = client->width();
        const int ch = client->height();
        const QRect sb = f.StatusBar1->geometry();
        QCOMPARE(sb.width(), cw);
        // QRect's bottom is the last row inside the rectangle, one less than y plus height, hence
        // the 1. The status line thus ends exactly at the lower edge of the client area.
        QCOMPARE(sb.bottom() + 1, ch);
        const int p0 = f.StatusBar1->PanelWidth(0);
        QCOMPARE(p0, cw - 140 - 20 - 20);
        QCOMPARE(f.sbStatus->width(), p0 - 2);
        QCOMPARE(f.sbStatus->height(), sb.height() - 4);
        QCOMPARE(f.ProgressBar1->x(), p0 + 3);
        QCOMPARE(f.ProgressBar1->width(), 140 - 22);
        QCOMPARE(f.ShapeLink->x(), p0 + 140 + 7);
        const QRect page = f.PageControl1->geometry();
        QCOMPARE(page.width(), cw - 10);
        // The page control leaves 5 pixels to the status line and, by the width above, 10 in all
        // at its sides.
        QCOMPARE(page.y() + page.height(), ch - sb.height() - 5);
        QCOMPARE(f.PanelButtonMenu->height(), 33);
        QVERIFY(page.y() >= f.PanelButtonMenu->height());
        // The tool buttons in their order, 23 x 22 each, left to right without overlap.
        const QList<QToolButton *> buttons = {
            f.SpeedButtonNewFile, f.SpeedButtonOpen,        f.SpeedButtonSave,      f.SpeedButtonClose,
            f.SpeedButtonUndo,    f.SpeedButton2,           f.SpeedButtonGaugeRead, f.SpeedButtonScreenshot,
            f.SpeedButtonReport,  f.SpeedButtonSyncDateTime};
        int x = 0;
        for (QToolButton *b : buttons) {
            QCOMPARE(b->size(), QSize(23, 22));
            // x holds the right edge of the button before, so this allows gaps between groups but
            // no overlap and no change of order.
            QVERIFY(b->x() >= x);
            QVERIFY(!b->icon().isNull());
            x = b->x() + b->width();
        }
        // The buttons run the same actions as the menus, so enabling, hints and captions need
        // setting in one place only. SpeedButton2 is the Redo button.
        QCOMPARE(f.SpeedButtonUndo->defaultAction(), f.ActionUndo);
        QCOMPARE(f.SpeedButton2->defaultAction(), f.ActionRedo);
        QCOMPARE(f.SpeedButtonSyncDateTime->defaultAction(), f.ActionSyncDateTime);
        QCOMPARE(f.minimumSize(), QSize(300, 200));

        // Every tab in sight, in both languages.
        for (int lang : {0, 1}) {
            // In the loops over languages 0 is Russian and 1 is English. The handlers are called
            // directly here, not through the menu actions.
            lang == 0 ? f.ActionLangRusExecute() : f.ActionLangEngExecute();
            QTabBar *bar = f.PageControl1->tabBar();
            // Tab 3 is the last one, so if it ends inside the page control the tabs before it do
            // too. The new captions change the widths on a later layout, hence the polling.
            QTRY_VERIFY(bar->tabRect(3).right() < f.PageControl1->width());
            // A tab could also fit by being squeezed to nothing; more than 20 pixels must be left.
            QVERIFY(bar->tabRect(3).width() > 20);
        }
    }

    // Shrunk to the smallest size and enlarged again: every tab stays in sight, and the captions
    // shortened meanwhile come back whole.
    void tabsAfterShrinkAndGrow()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Rus\n");
        TForm1 &f = *copy.form;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTabBar *bar = f.PageControl1->tabBar();
        // Read anew at each call, because the widths are compared before and after resizing.
        auto widths = [bar] {
            QList<int> w;
            for (int i = 0; i < bar->count(); ++i)
                w << bar->tabRect(i).width();
            return w;
        };
        auto allInSight = [&f, bar] {
            for (int i = 0; i < bar->count(); ++i) {
                const QRect r = bar->tabRect(i);
                // Inside the bar, and the bar inside the page control: a tab beyond either is cut off.
                if (r.width() < 20 || r.right() >= bar->width() ||
                    bar->geometry().right() >= f.PageControl1->width() || !bar->isVisible())
                    return false;
            }
            // The loop proves nothing for an empty or short bar, so the number of tabs is part of
            // the answer.
            return bar->count() == 4;
        };
        f.resize(1100, 700);
        QTRY_COMPARE(f.size(), QSize(1100, 700));
        QTRY_VERIFY(allInSight());
        // The widths at 1100 pixels, where the captions are whole, serve as the measure for every
        // return to that size.
        const QList<int> whole = widths();
        // A second round starts from a restored state. Captions shortened from an already
        // shortened text, instead of from the full one, would show up here.
        for (int cycle = 0; cycle < 2; ++cycle) {
            f.resize(300, 200);
            QTRY_COMPARE(f.size(), QSize(300, 200));
            QTRY_VERIFY(allInSight());
            QVERIFY(widths() != whole); // shortened to fit
            // A middle size on the way up: widths have to be worked out for the room there is, not
            // only for the smallest and the largest window.
            f.resize(640, 480);
            QTRY_COMPARE(f.size(), QSize(640, 480));
            QTRY_VERIFY(allInSight());
            f.resize(1100, 700);
            QTRY_COMPARE(f.size(), QSize(1100, 700));
            QTRY_VERIFY(allInSight());
            QTRY_COMPARE(widths(), whole);
            // Visits the tabs, so the next shrink begins with the last tab chosen and the layout
            // must not depend on which one is current.
            for (int i = 0; i < bar->count(); ++i)
                f.PageControl1->setCurrentIndex(i);
        }
    }

    // The rows fix the order of choice for a caption: its first letter, then the first letters of
    // later words, then any letter not yet used. Captions are served in list order, so an earlier
    // one keeps its letter.
    void mnemonicRules_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("first letters")
            << QStringList{"File", "Instrument", "Help"} << QStringList{"&File", "&Instrument", "&Help"};
        // "Save project" takes S. In "Save project as..." the S is gone, so the next word gives P.
        // "Saved" has no second word and falls back to its first unused letter, a.
        QTest::newRow("taken: later word, then any letter")
            << QStringList{"Save project", "Save project as...", "Saved"}
            << QStringList{"&Save project", "Save &project as...", "S&aved"};
        // "open" uses up the letter in both cases, so the capital O of "Other" is taken and t is
        // next.
        QTest::newRow("case does not matter")
            << QStringList{"open", "Other"} << QStringList{"&open", "O&ther"};
        // An old single mark is dropped before choosing, which moves it from x to E. A doubled
        // mark is text, meaning a visible ampersand, and must come out doubled again.
        QTest::newRow("old marks cleared, literal kept")
            << QStringList{"E&xit", "A && B"} << QStringList{"&Exit", "&A && B"};
        QTest::newRow("Cyrillic") << QStringList{"Файл", "Прибор", "Помощь"}
                                  << QStringList{"&Файл", "&Прибор", "П&омощь"};
        // When all letters of a caption are in use it stays unmarked; sharing a letter would make
        // the key ambiguous.
        QTest::newRow("no letter left") << QStringList{"ab", "ba", "a"} << QStringList{"&ab", "&ba", "a"};
    }
    void mnemonicRules()
    {
        QFETCH(QStringList, captions);
        QFETCH(QStringList, marked);
        QCOMPARE(WithMnemonics(captions), marked);
    }

    // Every item of every menu has its own letter, in both languages; Alt+letter and F10 open the
    // menus, Ctrl+Tab goes from tab to tab wherever the focus is.
    void keyboardAccess()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Rus\n[Debug]\nEEPROM=Y\n");
        TForm1 &f = *copy.form;
        // A named std::function, because the check calls itself for submenus and a lambda held in
        // an auto variable cannot refer to itself.
        std::function<void(const QList<QAction *> &, const QString &)> check =
            [&](const QList<QAction *> &actions, const QString &where) {
                // A fresh set for each menu: letters have to differ among items open at the same
                // time, while the same letter may come back in another menu.
                QSet<QChar> letters;
                for (QAction *a : actions) {
                    // Hidden items cannot be reached by a letter, and separators have no caption
                    // to mark.
                    if (a->isSeparator() || !a->isVisible())
                        continue;
                    const QChar m = MnemonicOf(a->text());
                    QVERIFY2(!m.isNull(), qPrintable(where + QStringLiteral(": ") + a->text()));
                    QVERIFY2(!letters.contains(m), qPrintable(where + QStringLiteral(": ") + a->text()));
                    letters.insert(m);
                    // The recent projects menu is not entered, since its items carry file paths
                    // instead of captions. Its own title has been checked like the others by then.
                    if (a->menu() && a->menu() != f.itmLastOpened)
                        check(a->menu()->actions(), a->text());
                }
            };
        for (int lang : {0, 1}) {
            lang == 0 ? f.ActionLangRusExecute() : f.ActionLangEngExecute();
            check(f.MainMenu1->actions(), QStringLiteral("menu bar"));
            for (QMenu *popup : {f.PopupMenuH(), f.PopupMenuD(), f.PopupMenuScan()})
                check(popup->actions(), popup->objectName());
        }
        // The loop above ended in English, which the key checks at the end need: Alt+F belongs to
        // the English caption.
        QCOMPARE(f.itmFile->title(), QStringLiteral("&File"));

        f.show();
        // Focus and keyboard events depend on the window being the active one, so being merely
        // exposed is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Ctrl+Tab from a table, a comment box and the tab row itself.
        f.PageControl1->setCurrentIndex(0);
        f.MemoComment->setFocus();
        // The key goes to the widget that really holds the focus after setFocus. That is where a
        // key press would arrive, and the window has to catch it before the table or text box uses
        // it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 1);
        f.StringGridH->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        // From tab 2 the two presses lead to tab 3 and then over the end to tab 0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 0); // round again
        // Backwards from tab 0 has to wrap as well, to the last tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 3);
        // The window itself gets Ctrl+Shift+Tab as X11 delivers it (Backtab) and as others do (Tab).
        f.StringGridScan->setFocus();
        QTest::keyClick(&f, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 2);
        QTest::keyClick(&f, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.PageControl1->currentIndex(), 1);

        // F10 selects the first menu; Alt+F opens the File menu.
        QTest::keyClick(&f, Qt::Key_F10);
        QCOMPARE(f.MainMenu1->activeAction(), f.itmFile->menuAction());
        // Leaves the menu bar again, so that the Alt key below opens the menu from the normal
        // state and not from a bar already selected.
        QTest::keyClick(f.MainMenu1, Qt::Key_Escape);
        QTest::keyClick(&f, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(f.itmFile->isVisible());
        QTest::keyClick(f.itmFile, Qt::Key_Escape);
        QTRY_VERIFY(!f.itmFile->isVisible());
    }

    // Each standard key runs one command of the window, shown in its menu with its caption in
    // both languages; the table commands' keys act only where a table has the focus.
    void shortcutTable()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Rus\n");
        TForm1 &f = *copy.form;
        // One row stands for one key, so an action with two keys has two rows. The context tells
        // whether the key works in the whole window or only where the action's widget has the
        // focus.
        struct Key {
            QKeySequence key;
            QAction *action;
            QMenu *menu;
            Qt::ShortcutContext context;
            const char *rus, *eng;
        };
        // Copy, select all and delete use the narrower context because text boxes need the same
        // keys: pressed while typing a comment, they must not reach a table's rows.
        const std::vector<Key> keys = {
            {Qt::CTRL | Qt::Key_Z, f.ActionUndo, f.itmEdit, Qt::WindowShortcut, "Отменить", "Undo"},
            {Qt::CTRL | Qt::Key_Y, f.ActionRedo, f.itmEdit, Qt::WindowShortcut, "Повторить", "Redo"},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, f.ActionRedo, f.itmEdit, Qt::WindowShortcut, "Повторить",
             "Redo"},
            {Qt::CTRL | Qt::Key_C, f.ActionEditCopySelect, f.itmEdit, Qt::WidgetWithChildrenShortcut,
             "Копировать выделенное в буфер", "Copy selected to clipboard"},
            {Qt::CTRL | Qt::Key_A, f.ActionEditSelectAll, f.itmEdit, Qt::WidgetWithChildrenShortcut,
             "Выделить все строки", "Select all rows"},
            {Qt::Key_Delete, f.ActionEditDelete, f.itmEdit, Qt::WidgetWithChildrenShortcut,
             "Удалить выделенные строки", "Delete selected rows"},
            {Qt::CTRL | Qt::Key_P, f.ActionReport, f.itmFile, Qt::WindowShortcut, "Печать отчета...",
             "Print Report..."},
            {Qt::CTRL | Qt::Key_N, f.ActionNewFile, f.itmFile, Qt::WindowShortcut, "Новый проект",
             "New project"},
            {Qt::CTRL | Qt::Key_R, f.ActionGaugeRead, f.itmDevice, Qt::WindowShortcut, "Считать", "Read"},
        };
        // Collects every action the form owns, also those outside the menus, so that a key given
        // to a second action anywhere in it is noticed.
        const QList<QAction *> all = f.findChildren<QAction *>();
        for (const Key &k : keys) {
            QList<QAction *> bound;
            for (QAction *a : all)
                if (a->shortcuts().contains(k.key))
                    bound << a;
            const QString key = k.key.toString();
            // Compared as a whole list: a missing binding fails, and so does a second action with
            // the same key. Two window-wide actions sharing a key would be ambiguous to Qt, and it
            // would trigger neither.
            QVERIFY2(bound == QList<QAction *>{k.action}, qPrintable(key));
            QVERIFY2(k.menu->actions().contains(k.action), qPrintable(key));
            QCOMPARE(k.action->shortcutContext(), k.context);
            for (int lang : {0, 1}) {
                lang == 0 ? f.ActionLangRusExecute() : f.ActionLangEngExecute();
                QCOMPARE(k.action->text().remove(QLatin1Char('&')),
                         QString::fromUtf8(lang == 0 ? k.rus : k.eng));
            }
        }
        // The table commands' keys go with the three tables (not with the scan's points).
        for (QAction *a : {f.ActionEditCopySelect, f.ActionEditSelectAll, f.ActionEditDelete}) {
            // A widget lists an action at most once, so a sum of 3 means that each of the three
            // tables has it. The action has to be added to the tables themselves for its
            // focus-bound key to work there.
            QCOMPARE(f.StringGridH->actions().count(a) + f.StringGridD->actions().count(a) +
                         f.StringGridScan->actions().count(a),
                     3);
            QVERIFY(!f.StringGridScanDetail->actions().contains(a));
        }
        QCOMPARE(f.itmEdit->title().remove(QLatin1Char('&')), QStringLiteral("Edit"));
        // The row loop ends in English, so Russian is set again here for the caption and the hint
        // that follow.
        f.ActionLangRusExecute();
        QCOMPARE(f.itmEdit->title().remove(QLatin1Char('&')), QStringLiteral("Правка"));
        // Undo and Redo keep their tool bar buttons, whose tooltips tell the step.
        QCOMPARE(f.SpeedButtonUndo->defaultAction(), f.ActionUndo);
        QCOMPARE(f.SpeedButton2->defaultAction(), f.ActionRedo);
        // The hint has its own, longer text and is not taken from the menu caption, which is just
        // one word for this action.
        QCOMPARE(f.ActionUndo->toolTip(), QStringLiteral("Отмена последнего действия"));
    }

    // The result is the largest width a tab may have so that all fit; narrower tabs keep their own
    // width. The four tabs need 450 in all, so at 440 just the widest gives up 10, and at 300 the
    // three wider ones share the 240 left by the first.
    void tabWidthCap()
    {
        QCOMPARE(TabWidthCap({60, 160, 140, 90}, 500), 160); // fits: unchanged
        QCOMPARE(TabWidthCap({60, 160, 140, 90}, 440), 150); // 60 + 90 + 140 + 150
        QCOMPARE(TabWidthCap({60, 160, 140, 90}, 300), 80);  // 60 + 80 + 80 + 80
        QCOMPARE(TabWidthCap({60, 160, 140, 90}, 100), 25);  // all equal when very narrow
        // Without tabs there is nothing to cap, and the answer is 0 and not the full room.
        QCOMPARE(TabWidthCap({}, 100), 0);
    }

    void menusInOrder()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;
        // Turns a menu into a list of object names: a submenu by the name of its menu, a separator
        // as a dash, any other item by its action's name. Comparing names keeps the test free of
        // captions and language.
        auto names = [](QMenu *m) {
            QStringList out;
            for (QAction *a : m->actions())
                out << (a->menu()          ? a->menu()->objectName()
                        : a->isSeparator() ? QStringLiteral("-")
                                           : a->objectName());
            return out;
        };
        QCOMPARE(
            names(f.itmFile),
            QStringList({"ActionNewFile", "ActionOpen", "itmLastOpened", "-", "ActionSave", "ActionSaveAs",
                         "ActionClose", "-", "ActionDeleteProject", "-", "ActionSurveyDetails",
                         "ActionReport", "ActionSurveyReport", "ActionExport", "-", "ActionExit"}));
        // Eight slots are there from the start; actions() also lists hidden items, so this holds
        // although no project is stored. recentProjectsMenu checks which of them show.
        QCOMPARE(names(f.itmLastOpened),
                 QStringList({"itmProject1", "itmProject2", "itmProject3", "itmProject4", "itmProject5",
                              "itmProject6", "itmProject7", "itmProject8", "-", "ActionHistoryClear"}));
        QCOMPARE(names(f.itmEdit),
                 QStringList({"ActionUndo", "ActionRedo", "-", "ActionEditCopySelect", "ActionEditCopyAll",
                              "ActionEditSelectAll", "-", "ActionEditDelete"}));
        QCOMPARE(names(f.itmDevice), QStringList({"ActionGaugeRead", "ActionScreenshot", "ActionSyncDateTime",
                                                  "-", "ActionEEPROMRead"}));
        QCOMPARE(names(f.itmParam), QStringList({"itmLanguage", "AClockSynchro", "-", "ActionStatsPane",
                                                 "ActionRequiredCover", "ActionElements", "ActionCompany"}));
        QCOMPARE(names(f.itmLanguage), QStringList({"ActionLangRus", "ActionLangEng"}));
        QCOMPARE(names(f.itmHelp), QStringList({"ActionHelpChm", "-", "ActionAbout"}));
        QStringList bar;
        for (QAction *a : f.MainMenu1->actions())
            bar << a->menu()->objectName();
        QCOMPARE(bar, QStringList({"itmFile", "itmEdit", "itmDevice", "itmParam", "itmHelp"}));
        // Takes the first key from the list, since an action may have several. value(0) gives an
        // empty sequence for an empty list, so a lost key fails the comparison instead of reading
        // past the end.
        QCOMPARE(f.ActionGaugeRead->shortcuts().value(0), QKeySequence(Qt::CTRL | Qt::Key_R));
        QCOMPARE(f.ActionOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    }

    // Stored numbers may have gaps. Entries 2 and 5 move up into the first two menu places, and
    // the places after them stay hidden.
    void recentProjectsMenu()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n[Projects]\nProjectFile2=/p/a.expl\nProjectFile5=/p/b&c.expl\n");
        TForm1 &f = *copy.form;
        QVERIFY(f.itmProject[0]->isVisible());
        QCOMPARE(f.itmProject[0]->text(), QStringLiteral("/p/a.expl"));
        // The menu shows the "&" of a path as it is rather than as an accelerator mark.
        QCOMPARE(f.itmProject[1]->text(), QStringLiteral("/p/b&&c.expl"));
        // Counted from 1 while the menu array counts from 0. The path comes back with its single
        // ampersand; the doubled one is for display and would not name the file.
        QCOMPARE(f.RecentProject(2), QStringLiteral("/p/b&c.expl"));
        QVERIFY(f.itmProject[1]->isVisible());
        QVERIFY(!f.itmProject[2]->isVisible());
        QVERIFY(f.ActionHistoryClear->isEnabled());

        // A second copy on other settings, running beside the first, shows the empty case: no
        // entry visible and nothing to clear.
        ProgramCopy empty;
        Start(empty, "[Config]\nLangId=Eng\n");
        QVERIFY(!empty.form->ActionHistoryClear->isEnabled());
        for (QAction *a : empty.form->itmProject)
            QVERIFY(!a->isVisible());
    }

    // Stored geometry of any size: the window with its frame (so its status bar) stays on the
    // screen, at least 300 x 200. Screen 1280 x 800; bounds are frame position and client size.
    void geometryClamps_data()
    {
        // Texts, just as they stand in the settings, so missing values and numbers at the limits
        // of an int can be given too. The expected rectangle joins the position of the frame with
        // the size of the client area.
        QTest::addColumn<QStringList>("stored"); // left, top, width, height
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("bounds");
        // The titled frame adds 4 + 4 = 8 to the width and 30 + 4 = 34 to the height. On a screen
        // of 1280 x 800 this leaves a client of at most 1272 x 766.
        const QMargins none, titled(4, 30, 4, 4);
        QTest::newRow("fits") << QStringList{"10", "20", "600", "400"} << none << QRect(10, 20, 600, 400);
        QTest::newRow("fits with its frame")
            << QStringList{"10", "20", "600", "400"} << titled << QRect(10, 20, 600, 400);
        QTest::newRow("huge") << QStringList{"0", "0", "99999", "99999"} << none << QRect(0, 0, 1280, 800);
        QTest::newRow("huge, framed")
            << QStringList{"0", "0", "99999", "99999"} << titled << QRect(0, 0, 1272, 766);
        QTest::newRow("screen-sized client, framed")
            << QStringList{"0", "0", "1280", "800"} << titled << QRect(0, 0, 1272, 766);
        QTest::newRow("bottom below the screen, framed")
            << QStringList{"100", "500", "600", "400"} << titled << QRect(100, 341, 600, 400);
        // The outer width is 608, so the position can be no more than 1280 - 608 = 672.
        QTest::newRow("right beyond the screen, framed")
            << QStringList{"1000", "0", "600", "400"} << titled << QRect(672, 0, 600, 400);
        QTest::newRow("tiny") << QStringList{"5", "5", "1", "-40"} << none << QRect(5, 5, 300, 200);
        // The values are the ends of the int range, so sums and differences of position and size
        // must not overflow on the way to the limits. The height is cut to 800, which leaves 0 as
        // the only possible top.
        QTest::newRow("extreme numbers")
            << QStringList{"-2147483648", "2147483647", "-2147483648", "2147483647"} << none
            << QRect(0, 0, 300, 800);
        QTest::newRow("far off to the top left")
            << QStringList{"-5000", "-5000", "600", "400"} << titled << QRect(0, 0, 600, 400);
        // Empty texts mean that nothing is stored. The outer size of 608 x 434 is centred: (1280 -
        // 608) / 2 = 336 and (800 - 434) / 2 = 183.
        QTest::newRow("centred by default, framed")
            << QStringList{"", "", "600", "400"} << titled << QRect(336, 183, 600, 400);
    }
    void geometryClamps()
    {
        QFETCH(QStringList, stored);
        QFETCH(QMargins, frame);
        QFETCH(QRect, bounds);
        const QSize screen(1280, 800), minimum(300, 200);
        StoredMainGeometry g;
        g.left = stored[0];
        g.top = stored[1];
        g.width = stored[2];
        g.height = stored[3];
        const QRect got = ComputeStartGeometry(g, screen, minimum, frame).bounds;
        QCOMPARE(got, bounds);
        // The same clamps keep a window that is already there in place.
        QCOMPARE(KeepMainWindowOnScreen(got, screen, minimum, frame), got);
        // Independent of the expected values in the table, the whole outer rectangle is tested
        // against the screen, so a wrong row cannot hide a window that sticks out.
        const QRect outer(got.topLeft(), got.size().grownBy(frame)); // the frame starts at the position
        QVERIFY(outer.left() >= 0 && outer.top() >= 0);
        QVERIFY(outer.x() + outer.width() <= screen.width() && outer.y() + outer.height() <= screen.height());
    }

    // No sizes in the settings file: the window, panes and columns come from the screen.
    void firstStartSizesFromTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QByteArray>("lang");
        QTest::newRow("1280 x 1024, Russian") << QSize(1280, 1024) << QByteArray("Rus");
        QTest::newRow("1024 x 768, English") << QSize(1024, 768) << QByteArray("Eng");
        QTest::newRow("800 x 600, Russian") << QSize(800, 600) << QByteArray("Rus");
    }
    void firstStartSizesFromTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QByteArray, lang);
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=" + lang + "\n", screen);
        TForm1 &f = *copy.form;
        // Integer division rounds down: 1280 x 1024 gives 853 x 682, placed at (213, 171).
        const QSize window(screen.width() * 2 / 3, screen.height() * 2 / 3);
        QCOMPARE(f.size(), window);
        // Centred.
        QCOMPARE(f.pos(),
                 QPoint((screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2));
        QCOMPARE(FirstStartLayout(screen).window, window);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));

        // The tables take most of their tab.
        for (MeasureTab *tab : {f.TabSheetH, f.TabSheetD}) {
            QSplitter *s = tab->Splitter();
            f.PageControl1->setCurrentWidget(tab);
            // A splitter in a tab that is not current has not been laid out yet, so its sizes
            // count only once it is visible.
            QTRY_VERIFY(s->isVisible());
            const QList<int> sizes = s->sizes();
            // The table pane must be at least twice as large as the pane under it.
            QVERIFY2(sizes[0] >= 2 * sizes[1], qPrintable(s->objectName()));
        }
        // The scan list shows all its columns; its comment box is below a fifth of the tab.
        f.PageControl1->setCurrentWidget(f.TabSheetScan);
        QTRY_VERIFY(f.StringGridScan->isVisible());
        // Summed from the columns as they are, then compared with the viewport, which leaves out
        // frame and scroll bars. If the sum fits, no horizontal scrolling is needed.
        int columns = 0;
        for (int c = 0; c < f.StringGridScan->ColCount(); ++c)
            columns += f.StringGridScan->ColWidth(c);
        QVERIFY2(
            f.StringGridScan->viewport()->width() >= columns,
            qPrintable(QStringLiteral("%1 < %2").arg(f.StringGridScan->viewport()->width()).arg(columns)));
        // The second pane is the scan's comment box, as the stored height in storedSizesWin shows.
        // Sizes of 250 and 120 would pass, 240 and 120 would not.
        QVERIFY(f.Splitter1->sizes()[0] > 2 * f.Splitter1->sizes()[1]);

        // Every column wide enough for its header in both languages and for the rebar names.
        for (StringGrid *g : {f.StringGridH, f.StringGridD, f.StringGridScan, f.StringGridScanDetail}) {
            const QFontMetrics m(g->font());
            // The headers come from the table for the grid's own kind, so both languages can be
            // measured without switching the window.
            const std::span<const TextPair> heads = TableHeaders(g->Model().Kind());
            for (int c = 0; c < g->ColCount(); ++c)
                for (std::uint8_t l : {LangRus, LangEng})
                    QVERIFY2(m.horizontalAdvance(heads[std::size_t(c)].Text(l)) < g->ColWidth(c),
                             qPrintable(g->objectName() + QString::number(c)));
        }
        const int rebarColumn = 5;
        const QFontMetrics m(f.StringGridH->font());
        // The number of rebar names is not written down here. The loop goes on until a text starts
        // with a question mark, so names added to the table are measured without a change to this
        // test.
        for (std::uint8_t r = 0; !RebarText(r, LangRus).startsWith(QLatin1Char('?')); ++r)
            for (std::uint8_t l : {LangRus, LangEng})
                QVERIFY(m.horizontalAdvance(RebarText(r, l)) < f.StringGridH->ColWidth(rebarColumn));
    }

    // Stored sizes win over the screen's.
    void storedSizesWin()
    {
        // Two stored column widths are narrower than fitted ones would be, so they show that a
        // stored value is taken as it is and not widened to its header.
        ProgramCopy copy;
        Start(copy,
              "[Config]\nLangId=Eng\n[FormMain]\nWidth=600\nHeight=450\nHeightStringGridH=70\n"
              "HeightStringGridD=80\nWidthStringGridScan=120\nHeightMemoCommentScan=60\n"
              "WidthStringGridH_5=40\nWidthStringGridScan_0=33\n",
              QSize(1280, 1024));
        TForm1 &f = *copy.form;
        QCOMPARE(f.size(), QSize(600, 450));
        QCOMPARE(f.StringGridH->ColWidth(5), 40);
        QCOMPARE(f.StringGridScan->ColWidth(0), 33);
        QVERIFY(f.StringGridScan->ColWidth(1) >= 50); // its key missing: fitted
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.PageControl1->setCurrentWidget(f.TabSheetH);
        // A tab's splitter gets its sizes only after the tab has been shown, so each tab is made
        // current first and its sizes are polled.
        QTRY_COMPARE(f.SplitterH->sizes().value(0), 70);
        f.PageControl1->setCurrentWidget(f.TabSheetD);
        QTRY_COMPARE(f.SplitterD->sizes().value(0), 80);
        f.PageControl1->setCurrentWidget(f.TabSheetScan);
        QTRY_COMPARE(f.SplitterScan->sizes().value(0), 120);
        QTRY_COMPARE(f.Splitter1->sizes().value(1), 60);
    }

    // A pane keeps at least 30 and leaves at least 30 to its neighbour: of 400 it gets from 30 to
    // 370. In a total of 50 both cannot hold, and it gets half, 25. With a total of 1 the result
    // is still 1, never 0.
    void paneSizes_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("kept");
        QTest::newRow("as stored") << 120 << 400 << 120;
        QTest::newRow("larger than the room") << 100000 << 400 << 370;
        QTest::newRow("negative") << -50 << 400 << 30;
        QTest::newRow("zero") << 0 << 400 << 30;
        QTest::newRow("little room") << 40 << 50 << 25;
        QTest::newRow("no room") << 40 << 1 << 1;
    }
    void paneSizes()
    {
        QFETCH(int, wanted);
        QFETCH(int, total);
        QFETCH(int, kept);
        QCOMPARE(KeptPaneSize(wanted, total), kept);
    }

    // Stored pane sizes that would hide a pane: every pane of every tab stays visible.
    void storedPaneSizesKeepPanesVisible()
    {
        ProgramCopy copy;
        // Stored values far too large and negative ones are mixed, so each tab is pushed towards
        // hiding one pane or the other.
        Start(copy, "[Config]\nLangId=Eng\n[FormMain]\nWidth=700\nHeight=500\nHeightStringGridH=100000\n"
                    "HeightStringGridD=-7\nHeightMemoCommentScan=99999\nWidthStringGridScan=-1\n[frmStatus]"
                    "\nHeight=-30\n");
        TForm1 &f = *copy.form;
        f.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The negative stored height is raised to the smallest height of the history window, which
        // is not visible for this check.
        QCOMPARE(f.frmStatus()->height(), HistoryMinHeight);
        // The casts bring the three tab types to one pointer type; a braced list in a loop has to
        // have a single element type.
        for (QWidget *tab : {static_cast<QWidget *>(f.TabSheetH), static_cast<QWidget *>(f.TabSheetD),
                             static_cast<QWidget *>(f.TabSheetScan)}) {
            f.PageControl1->setCurrentWidget(tab);
            QTest::qWait(1);
            for (QWidget *pane : tab->findChildren<QWidget *>()) {
                // findChildren goes down to viewports, scroll bars and the like, which may be
                // small. Only tables and text boxes count as panes.
                if (!qobject_cast<StringGrid *>(pane) && !qobject_cast<QPlainTextEdit *>(pane))
                    continue;
                // The height may fall 10 pixels short of the smallest pane size, the width may
                // not.
                QTRY_VERIFY2(pane->height() >= MinPaneSize - 10 && pane->width() >= MinPaneSize,
                             qPrintable(pane->objectName()));
            }
        }
    }

    // Windows dock when the facing edges are less than 10 pixels apart and the windows meet or
    // overlap along the other direction. The aligned flags use the same distance: left and right
    // edges for a window above or below, top and bottom edges for one at the side.
    void dockStateRules_data()
    {
        QTest::addColumn<QRect>("history");
        QTest::addColumn<DockState>("expected");
        // The main window is at (100, 100), 500 x 400: right 600, bottom 500.
        QTest::newRow("6 below, 3 right")
            << QRect(103, 506, 630, 300) << DockState{true, DockSide::Below, true, false};
        // Both edges agree exactly, so both flags are set; this is the state that makes the
        // history window take over the main window's width.
        QTest::newRow("below, both aligned")
            << QRect(100, 500, 500, 300) << DockState{true, DockSide::Below, true, true};
        // The right edges: -21 + 630 = 609 against 600, which is 9 apart and still aligned. The
        // tops are allowed to overlap, here by 5.
        QTest::newRow("below, right edges")
            << QRect(-21, 495, 630, 300) << DockState{true, DockSide::Below, false, true};
        QTest::newRow("9 below is near")
            << QRect(300, 509, 630, 300) << DockState{true, DockSide::Below, false, false};
        QTest::newRow("10 below is not") << QRect(300, 510, 630, 300) << DockState{};
        // Starting at 601 it lies wholly right of the main window's edge at 600, so there is no
        // common stretch to dock on. The next row, at 600, still counts.
        QTest::newRow("below but beside") << QRect(601, 500, 630, 300) << DockState{};
        QTest::newRow("below, touching corner")
            << QRect(600, 500, 630, 300) << DockState{true, DockSide::Below, false, false};
        QTest::newRow("above") << QRect(100, -205, 500, 300) << DockState{true, DockSide::Above, true, true};
        QTest::newRow("left, tops aligned")
            << QRect(-531, 104, 630, 200) << DockState{true, DockSide::Left, true, false};
        QTest::newRow("right, bottoms aligned")
            << QRect(608, 301, 630, 200) << DockState{true, DockSide::Right, false, true};
        // At the lower right corner both sides would match; below is decided before right.
        QTest::newRow("right but below it")
            << QRect(600, 501, 630, 200) << DockState{true, DockSide::Below, false, false};
        // The distance to the right edge is only 5, but its top at 520 is beyond the main window's
        // bottom at 500.
        QTest::newRow("right, too low") << QRect(605, 520, 630, 200) << DockState{};
        QTest::newRow("far away") << QRect(1000, 900, 630, 200) << DockState{};
    }
    void dockStateRules()
    {
        QFETCH(QRect, history);
        QFETCH(DockState, expected);
        const QRect main(100, 100, 500, 400);
        const DockState got = ComputeDockState(history, main);
        // Compared field by field, so that a failure names the part that differs. The sides are
        // cast to int, so they are printed as numbers.
        QCOMPARE(got.docked, expected.docked);
        QCOMPARE(int(got.side), int(expected.side));
        QCOMPARE(got.startAligned, expected.startAligned);
        QCOMPARE(got.endAligned, expected.endAligned);
    }

    // Snapping closes the gap to the docked side and then follows the flags: one aligned edge
    // moves the window without resizing it, two aligned edges stretch or shrink it to the main
    // window's length, none leaves the position along the side alone.
    void snapRules_data()
    {
        QTest::addColumn<QRect>("history");
        QTest::addColumn<DockState>("state");
        QTest::addColumn<QRect>("snapped");
        QTest::newRow("below, start")
            << QRect(103, 506, 630, 300) << DockState{true, DockSide::Below, true, false}
            << QRect(100, 500, 630, 300);
        QTest::newRow("below, both") << QRect(103, 506, 630, 300)
                                     << DockState{true, DockSide::Below, true, true}
                                     << QRect(100, 500, 500, 300);
        // Aligned at the right: the edge at 600 less the width of 630 gives -30. The left edge may
        // leave the screen here, as this function does not look at the screen.
        QTest::newRow("below, end") << QRect(-21, 495, 630, 300)
                                    << DockState{true, DockSide::Below, false, true}
                                    << QRect(-30, 500, 630, 300);
        QTest::newRow("above, free") << QRect(250, -190, 630, 300)
                                     << DockState{true, DockSide::Above, false, false}
                                     << QRect(250, -200, 630, 300);
        // Docked at the side with both edges aligned, the height becomes 400 and the width stays.
        // The right edge has to touch 100, so x is 100 - 630 = -530.
        QTest::newRow("left, both") << QRect(-531, 104, 630, 200)
                                    << DockState{true, DockSide::Left, true, true}
                                    << QRect(-530, 100, 630, 400);
        QTest::newRow("right, end") << QRect(608, 301, 630, 200)
                                    << DockState{true, DockSide::Right, false, true}
                                    << QRect(600, 300, 630, 200);
        QTest::newRow("not docked") << QRect(1000, 900, 630, 200) << DockState{}
                                    << QRect(1000, 900, 630, 200);
    }
    void snapRules()
    {
        QFETCH(QRect, history);
        QFETCH(DockState, state);
        QFETCH(QRect, snapped);
        QCOMPARE(SnapHistory(history, QRect(100, 100, 500, 400), state), snapped);
    }

    // The rows go through the order of the sides: below, above, right, left, then the larger strip
    // above or below at a reduced height, and last no docking.
    void openingPlacement_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<DockState>("state");
        // The history window is 630 x 300 at (900, 50) before it opens.
        QTest::newRow("below") << QRect(100, 100, 500, 400) << QSize(1920, 1080) << QRect(100, 500, 630, 300)
                               << DockState{true, DockSide::Below, true, true};
        // No room below (300 is not less than 1100 - 1100), room above (300 < 700).
        QTest::newRow("above") << QRect(100, 700, 500, 400) << QSize(1920, 1100) << QRect(100, 400, 630, 300)
                               << DockState{true, DockSide::Above, true, true};
        // Only 200 pixels are free both above and below, but 1280 - 500 = 780 to the right, enough
        // for the width of 630.
        QTest::newRow("right") << QRect(0, 200, 500, 600) << QSize(1280, 1000) << QRect(500, 200, 630, 300)
                               << DockState{true, DockSide::Right, true, false};
        // On the right just 40 pixels are left. The 640 on the left take the window with 10 to
        // spare.
        QTest::newRow("left") << QRect(640, 200, 600, 600) << QSize(1280, 1000) << QRect(10, 200, 630, 300)
                              << DockState{true, DockSide::Left, true, false};
        // Beside, but the main window's top would put the bottom off the screen: moved up.
        QTest::newRow("right, moved up")
            << QRect(0, 250, 500, 250) << QSize(1280, 500) << QRect(500, 200, 630, 300)
            << DockState{true, DockSide::Right, false, true};
        // Not room enough for the whole window anywhere: the larger strip above or below takes it.
        QTest::newRow("first start, lower strip")
            << QRect(213, 170, 853, 683) << QSize(1280, 1024) << QRect(213, 853, 630, 171)
            << DockState{true, DockSide::Below, true, true};
        // Above the main window 250 pixels are free and below it 150, neither enough for 300, and
        // the sides have 300 and 280 for a width of 630. The upper strip is the larger and sets
        // the height.
        QTest::newRow("upper strip") << QRect(300, 250, 700, 600) << QSize(1280, 1000)
                                     << QRect(300, 0, 630, 250)
                                     << DockState{true, DockSide::Above, true, true};
        // Room nowhere: not docked, kept where it is as far as the screen allows.
        QTest::newRow("nowhere") << QRect(300, 60, 700, 880) << QSize(1280, 1000) << QRect(650, 50, 630, 300)
                                 << DockState{};
    }
    void openingPlacement()
    {
        QFETCH(QRect, main);
        QFETCH(QSize, screen);
        QFETCH(QRect, placed);
        QFETCH(DockState, state);
        // Passed by pointer and changed in place; the returned state says how it was docked. It
        // has to be set up anew for each row.
        QRect h(900, 50, 630, 300);
        const DockState s = PlaceHistoryForOpening(&h, main, screen);
        QVERIFY(s == state);
        QCOMPARE(h, placed);
        // Wherever it is placed, the whole window must be on the screen. right and bottom are the
        // last pixels inside, so they have to be less than the screen's size.
        QVERIFY(h.left() >= 0 && h.top() >= 0 && h.right() < screen.width() && h.bottom() < screen.height());
    }

    // Once a window frame is added, a history window docked in a strip may stick out. It is
    // shortened at the outer edge only, so the edge touching the main window stays: from -20 with
    // height 190 it becomes 0 with 170, the lower edge still at 170.
    void stripKeptOnScreen_data()
    {
        QTest::addColumn<QRect>("history");
        QTest::addColumn<DockState>("state");
        QTest::addColumn<QRect>("kept");
        const DockState above{true, DockSide::Above, true, true};
        const DockState below{true, DockSide::Below, true, true};
        const DockState right{true, DockSide::Right, true, false};
        QTest::newRow("above, frame added") << QRect(200, -20, 630, 190) << above << QRect(200, 0, 630, 170);
        // Here the top is fixed at 850, and the height shrinks to 1024 - 850 = 174.
        QTest::newRow("below, frame added")
            << QRect(200, 850, 630, 190) << below << QRect(200, 850, 630, 174);
        QTest::newRow("on the screen") << QRect(200, 10, 630, 150) << above << QRect(200, 10, 630, 150);
        // Just 190 - 120 = 70 pixels would be left on the screen, and the window is then not
        // shortened at all.
        QTest::newRow("too little would remain")
            << QRect(200, -120, 630, 190) << above << QRect(200, -120, 630, 190);
        QTest::newRow("beside is left alone")
            << QRect(900, 900, 630, 300) << right << QRect(900, 900, 630, 300);
        QTest::newRow("not docked") << QRect(0, -50, 630, 300) << DockState{} << QRect(0, -50, 630, 300);
    }
    void stripKeptOnScreen()
    {
        QFETCH(QRect, history);
        QFETCH(DockState, state);
        QFETCH(QRect, kept);
        QCOMPARE(KeepStripOnScreen(history, state, QSize(1280, 1024)), kept);
    }

    // One history window is led through its whole life beside the main window: opened, closed,
    // placed by hand, pulled along and dragged off. The steps build on each other, so their order
    // matters.
    void historyWindowDocksAndTravels()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n[frmStatus]\nHeight=300\n");
        TForm1 &f = *copy.form;
        f.setGeometry(100, 100, 500, 400);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        TfrmStatus *h = f.frmStatus();
        // frmStatus gives the window before it is ever shown, already with its stored height.
        QCOMPARE(h->height(), 300);
        QCOMPARE(h->width(), 630);

        // Opened from the status line: under the main window, as wide as it (outer bounds; the
        // window frames count).
        f.sbStatus->click();
        QVERIFY(QTest::qWaitForWindowExposed(h));
        QRect m = TfrmStatus::OuterRect(&f);
        // Taken after the window is exposed, because the height of its frame is known only then.
        const int outerHeight = TfrmStatus::OuterRect(h).height();
        QTRY_COMPARE_WITH_TIMEOUT(TfrmStatus::OuterRect(h),
                                  QRect(m.x(), m.y() + m.height(), m.width(), outerHeight), 3000);
        QVERIFY(h->Dock().docked);

        // Clicked again: hidden and not docked.
        f.sbStatus->click();
        QVERIFY(!h->isVisible());
        QVERIFY(!h->Dock().docked);

        // Put 6 pixels below and 3 to the right by hand: a second later it sits exactly under.
        h->resize(630, 300);
        h->show();
        QVERIFY(QTest::qWaitForWindowExposed(h));
        const QSize outer = TfrmStatus::OuterRect(h).size();
        h->move(m.x() + 3, m.y() + m.height() + 6);
        QTRY_VERIFY(h->Dock().docked);
        QCOMPARE(TfrmStatus::OuterRect(h).topLeft(), QPoint(m.x() + 3, m.y() + m.height() + 6));
        // Docking is noticed soon after the move, but the snap waits. The window must not jump
        // while it may still be dragged, so its place is checked again after 300 ms.
        QTest::qWait(300);
        QCOMPARE(TfrmStatus::OuterRect(h).topLeft(), QPoint(m.x() + 3, m.y() + m.height() + 6));
        // The size stays as it was: only the left edges are within reach, so the window is moved
        // and not stretched.
        QTRY_COMPARE_WITH_TIMEOUT(TfrmStatus::OuterRect(h), QRect(QPoint(m.x(), m.y() + m.height()), outer),
                                  3000);

        // It travels with the main window.
        f.move(m.x() + 50, m.y() + 20);
        // The main window moved by (50, 20), and the history window must have moved by the same
        // amount to stay under it.
        QTRY_COMPARE(TfrmStatus::OuterRect(h).topLeft(), QPoint(m.x() + 50, m.y() + m.height() + 20));
        QVERIFY(h->Dock().docked);
        m = TfrmStatus::OuterRect(&f);

        // Dragged away: no longer docked, and it stays where it was put.
        h->move(900, 50);
        QTRY_VERIFY(!h->Dock().docked);
        // Longer than the second after which a docked window snaps, so a snap left pending from
        // before the drag would show here.
        QTest::qWait(1200);
        QCOMPARE(TfrmStatus::OuterRect(h).topLeft(), QPoint(900, 50));
    }

    // No room above or below the main window: the history opens beside it.
    void historyOpensBesideWithoutRoomAboveOrBelow()
    {
        ProgramCopy copy;
        // With the main window from 100 to 800 on a screen 900 high, about 100 pixels are free
        // above and below, against a history height of 400. It touches the left edge of the
        // screen, so the right side alone has room.
        Start(copy, "[Config]\nLangId=Eng\n[frmStatus]\nHeight=400\n", QSize(1920, 900));
        TForm1 &f = *copy.form;
        f.setGeometry(0, 100, 600, 700);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        TfrmStatus *h = f.frmStatus();
        h->move(1000, 50);
        f.sbStatus->click();
        QVERIFY(QTest::qWaitForWindowExposed(h));
        QVERIFY(h->Dock().docked);
        QCOMPARE(h->Dock().side, DockSide::Right);
        // QRect's right is the last column inside, so the neighbour starts one further.
        QCOMPARE(TfrmStatus::OuterRect(h).left(), TfrmStatus::OuterRect(&f).right() + 1);
    }

    // Without a usable number the height is half the screen's, 400 of 800. A stored number above
    // the screen's height is cut to that height.
    void historyHeightAtCreation_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("height");
        QTest::newRow("missing") << QByteArray() << 400;
        QTest::newRow("stored") << QByteArray("[frmStatus]\nHeight=250\nWidth=900\n") << 250;
        QTest::newRow("not a number") << QByteArray("[frmStatus]\nHeight=tall\n") << 400;
        QTest::newRow("empty") << QByteArray("[frmStatus]\nHeight=\n") << 400;
        QTest::newRow("taller than the screen") << QByteArray("[frmStatus]\nHeight=5000\n") << 800;
    }
    void historyHeightAtCreation()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, height);
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n" + ini, QSize(1280, 800));
        QCOMPARE(copy.form->frmStatus()->height(), height);
        // The second row stores a width of 900 as well, and it has no effect: the width is fixed
        // by the design.
        QCOMPARE(copy.form->frmStatus()->width(), TfrmStatus::DesignWidth);
        QVERIFY(!copy.form->frmStatus()->isVisible());
        // An odd screen height is halved downwards: 1081 gives 540.
        QCOMPARE(HistoryStartHeight(QStringLiteral("x"), 1081), 540);
    }

    // The input has the form of the compiler's __DATE__: an English month, the day padded with a
    // blank to two places, and the year. The two blanks in "Feb  2 2021" must not count as an
    // empty word.
    void buildDate_data()
    {
        QTest::addColumn<QByteArray>("compiler");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("text");
        QTest::newRow("English") << QByteArray("Feb  2 2021") << 1 << ", 2 Feb 2021";
        QTest::newRow("Russian") << QByteArray("Feb  2 2021") << 0 << " от 2 февраля 2021 г.";
        QTest::newRow("December") << QByteArray("Dec 31 2026") << 0 << " от 31 декабря 2026 г.";
        QTest::newRow("May") << QByteArray("May 10 2024") << 0 << " от 10 мая 2024 г.";
        // A month that is not recognised is taken as January, while day and year are kept.
        QTest::newRow("unknown month") << QByteArray("Foo  1 2020") << 0 << " от 1 января 2020 г.";
        QTest::newRow("not three words") << QByteArray("Feb") << 1 << QString();
    }
    void buildDate()
    {
        QFETCH(QByteArray, compiler);
        QFETCH(int, lang);
        QFETCH(QString, text);
        QCOMPARE(BuildDateText(compiler, lang), text);
        // QString treats a null and an empty string as equal, so the comparison above cannot tell
        // them apart. For input that is not three words the result has to be null.
        QCOMPARE(BuildDateText(compiler, lang).isNull(), text.isNull());
    }

    // The date text brings its own separator, a comma or the Russian word with its blanks, so the
    // version line joins its parts without adding one.
    void versionLine()
    {
        QCOMPARE(VersionText("2.0.4.1", BuildDateText("Feb  2 2021", 0), 0),
                 QStringLiteral("Версия 2.0.4.1 от 2 февраля 2021 г."));
        QCOMPARE(VersionText("2.0.4.1", BuildDateText("Feb  2 2021", 1), 1),
                 QStringLiteral("Version 2.0.4.1, 2 Feb 2021"));
    }

    void aboutBox_data()
    {
        QTest::addColumn<QByteArray>("langId");
        QTest::newRow("English") << QByteArray("Eng");
        QTest::newRow("Russian") << QByteArray("Rus");
    }
    void aboutBox()
    {
        QFETCH(QByteArray, langId);
        // Decides between the two expected texts throughout; the same steps run for both
        // languages.
        const bool english = langId == "Eng";
        ProgramCopy copy;
        copy.project.fileName = QStringLiteral("/data/site7.expl");
        Start(copy, "[Config]\nLangId=" + langId + "\n");
        TForm1 &f = *copy.form;
        f.show();
        // Emptied first, so that text found there later can only come from the box's copy button.
        QGuiApplication::clipboard()->clear();
        bool ran = false;
        QString shown, copied, support;
        // The backend runs this function in place of a modal dialog, so the box can be used from
        // inside the test. Its return value serves as the dialog's result.
        dialogs_->dialogScript.push_back([&](QDialog &d) {
            auto *box = qobject_cast<TAboutBox *>(&d);
            // Another kind of dialog is turned away and leaves ran false, which fails the test
            // after the trigger.
            if (!box)
                return int(QDialog::Rejected);
            ran = true;
            box->show();
            // The test macros leave with a plain return, which a function returning int cannot
            // contain. This inner lambda without a result takes them, and the box is still closed
            // by the lines after it if a check fails.
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(box));
                QCOMPARE(box->ProductName->text(), QStringLiteral("ZARNEX - site7"));
                QCOMPARE(box->windowTitle(),
                         english ? QStringLiteral("About ZARNEX") : QStringLiteral("О программе ZARNEX"));
                const QString version = box->Version->text();
                QVERIFY2(
                    version.startsWith((english ? QStringLiteral("Version ") : QStringLiteral("Версия ")) +
                                       QString::fromUtf8(ZARNEX_VERSION_STRING) +
                                       (english ? QStringLiteral(", ") : QStringLiteral(" от "))),
                    qPrintable(version));
                if (!english)
                    QVERIFY(version.endsWith(QStringLiteral(" г.")));
                QVERIFY(!box->txtCopyright->text().isEmpty());
                // Collects the text of all labels, so the checks after the dialog cover whatever
                // the box shows and not only the labels named here.
                for (const QLabel *label : box->findChildren<QLabel *>())
                    shown += label->text() + QLatin1Char('\n');
                // Clicking the icon must open nothing; the list of opened addresses is checked
                // once the box is closed.
                QTest::mouseClick(box->ProgramIcon, Qt::LeftButton);
                box->CopyButton->click();
                copied = QGuiApplication::clipboard()->text();
                // Fetched while the box is open; the copied text is compared with it later.
                support = box->SupportText();
            }();
            box->OKButton->click();
            return box->result();
        });
        f.ActionAbout->trigger();
        QVERIFY(ran);
        QVERIFY(dialogs_->urls.isEmpty());

        // Shown and copied: version, Qt, the USB library (not bound here), the folders.
        QCOMPARE(copied, support);
        const QStringList expected{
            QStringLiteral("ZARNEX - site7\n"),
            QString::fromUtf8(ZARNEX_VERSION_STRING),
            QStringLiteral("Qt: ") + QString::fromLatin1(qVersion()),
            (english ? QStringLiteral("USB library: %1 (not loaded)")
                     : QStringLiteral("Библиотека USB: %1 (не загружена)"))
                .arg(TLibUsb::LibraryFileName()),
            (english ? QStringLiteral("Data folder: ") : QStringLiteral("Папка данных: ")) +
                QDir::toNativeSeparators(copy.folder.path()),
            (english ? QStringLiteral("Settings file: ") : QStringLiteral("Файл настроек: ")) +
                QDir::toNativeSeparators(copy.Ini()),
        };
        for (const QString &text : expected)
            QVERIFY2(copied.contains(text), qPrintable(text + QStringLiteral(" in:\n") + copied));
        // The labels hold rich text, so the path appears there in its escaped form, while the
        // copied text has it plain.
        QVERIFY2(shown.contains(QDir::toNativeSeparators(copy.Ini()).toHtmlEscaped()), qPrintable(shown));
        QVERIFY(shown.contains(QString::fromLatin1(qVersion())));
        // No contacts: nothing like an e-mail address, a web address or a phone number.
        const QRegularExpression contact(
            QStringLiteral(R"(\S+@\S+\.\w|www\.|https?:|\+\d|\(\d{3}\)|\d{3}-\d{2}-\d{2})"));
        QVERIFY2(!shown.contains(contact), qPrintable(shown));
        QVERIFY2(!copied.contains(contact), qPrintable(copied));
    }

    // F1 opens the help page of the language in the program's own window, without a browser: its
    // links move within the page, back and forward return, Ctrl+F finds. One window, raised again.
    // The browser is one button away; when the page is missing or nothing takes it, the status
    // line says so.
    void helpWindow()
    {
        ProgramCopy copy;
        Start(copy, "[Config]\nLangId=Eng\n");
        TForm1 &f = *copy.form;
        f.ActionHelpChm->trigger();
        QVERIFY(!HelpWindow::Instance());
        const QString eng = copy.folder.filePath("ZARNEXeng.html");
        QCOMPARE(f.StatusBar1->PanelText(0),
                 QStringLiteral("The help file \"%1\" was not found").arg(QDir::toNativeSeparators(eng)));
        // The pages from the build folder are put where the program looks for them. They are
        // absent until here so that the missing page could be tested.
        for (const char *name : {HelpFileRus, HelpFileEng})
            QVERIFY(QFile::copy(QString::fromUtf8(ZARNEX_BINARY_DIR) + QLatin1Char('/') + QLatin1String(name),
                                copy.folder.filePath(QLatin1String(name))));
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QTest::keyClick(&f, Qt::Key_F1);
        HelpWindow *help = HelpWindow::Instance();
        QVERIFY(help);
        // The help window is a single instance that outlives the copy's commands. The guard
        // removes it also when a check leaves early, so the next test does not find it open.
        const auto closeHelp = qScopeGuard([] { delete HelpWindow::Instance(); });
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->windowTitle(), QStringLiteral("Help"));
        QCOMPARE(help->BrowserButton->text(), QStringLiteral("Open in browser"));
        QCOMPARE(help->Browser->source(), QUrl::fromLocalFile(eng));
        QVERIFY(help->Browser->toPlainText().contains(QStringLiteral("03eb")));

        // The first link of the contents, taken by the keyboard.
        help->activateWindow();
        // Keyboard focus needs an active window; without this the Tab below might not reach the
        // page.
        QVERIFY(QTest::qWaitForWindowActive(help));
        help->Browser->setFocus();
        QScrollBar *scroll = help->Browser->verticalScrollBar();
        QCOMPARE(scroll->value(), 0);
        // In a text browser Tab goes to the next link and Return follows it.
        QTest::keyClick(help->Browser, Qt::Key_Tab);
        QTest::keyClick(help->Browser, Qt::Key_Return);
        QVERIFY(!help->Browser->source().fragment().isEmpty());
        // Same page, different fragment: the link stayed within the document and loaded nothing
        // else.
        QCOMPARE(help->Browser->source().adjusted(QUrl::RemoveFragment), QUrl::fromLocalFile(eng));
        QVERIFY(scroll->value() > 0);
        QVERIFY(help->BackButton->isEnabled());
        help->BackButton->click();
        QCOMPARE(help->Browser->source(), QUrl::fromLocalFile(eng));
        // Going back restores the place in the page as well as the address.
        QCOMPARE(scroll->value(), 0);
        QVERIFY(help->ForwardButton->isEnabled());

        // Ctrl+F, a word, Enter; then a word that is not there.
        QTest::keyClick(help, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(help->FindBar->isVisible());
        QVERIFY(help->FindEdit->hasFocus());
        QTest::keyClicks(help->FindEdit, QStringLiteral("03eb"));
        QTest::keyClick(help->FindEdit, Qt::Key_Return);
        QCOMPARE(help->Browser->textCursor().selectedText().toLower(), QStringLiteral("03eb"));
        QVERIFY(help->FindStatus->text().isEmpty());
        // A failed search says so in the find bar and leaves the earlier hit selected, so the
        // reader does not lose the place.
        QVERIFY(!help->FindText(QStringLiteral("zzqxnothere")));
        QCOMPARE(help->FindStatus->text(), QStringLiteral("Not found"));
        QCOMPARE(help->Browser->textCursor().selectedText().toLower(), QStringLiteral("03eb"));

        // The language switched: F1 in the history window raises the same window on the other page.
        f.ActionLangRus->trigger();
        f.sbStatus->click();
        QVERIFY(QTest::qWaitForWindowExposed(f.frmStatus()));
        f.frmStatus()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.frmStatus()));
        QTest::keyClick(f.frmStatus(), Qt::Key_F1);
        // The same pointer as before: F1 in another window must raise the open help window and not
        // make a second one.
        QCOMPARE(HelpWindow::Instance(), help);
        QVERIFY(QTest::qWaitForWindowActive(help));
        QCOMPARE(help->windowTitle(), QStringLiteral("Помощь"));
        QCOMPARE(help->Browser->source(), QUrl::fromLocalFile(copy.folder.filePath("ZARNEXrus.html")));
        // The old page must not be reachable by Back after the switch, as the window now belongs
        // to the other language.
        QVERIFY(!help->BackButton->isEnabled());
        QVERIFY(dialogs_->urls.isEmpty());

        // Open in browser, as before.
        const QString rus = QDir::toNativeSeparators(copy.folder.filePath("ZARNEXrus.html"));
        const QString before = f.StatusBar1->PanelText(0);
        help->BrowserButton->click();
        QCOMPARE(dialogs_->urls, QList<QUrl>{QUrl::fromLocalFile(copy.folder.filePath("ZARNEXrus.html"))});
        // A hand-over that succeeds is silent: the status line keeps its previous text.
        QCOMPARE(f.StatusBar1->PanelText(0), before);
        dialogs_->openUrlResult = false; // no browser took it
        help->BrowserButton->click();
        QCOMPARE(dialogs_->urls.size(), 2);
        QCOMPARE(
            f.StatusBar1->PanelText(0),
            QStringLiteral("Не удалось открыть файл справки \"%1\": нет программы для просмотра").arg(rus));
        dialogs_->openUrlResult = true; // the desktop's opener took it but found no program only later
        dialogs_->openUrlFailsLater = true;
        // Overwrites the failure message of the step before. Otherwise the same text would still
        // be there and the last check would pass without a new report.
        f.SetStatusBarGeneral(QStringLiteral("-"));
        help->BrowserButton->click();
        QCOMPARE(dialogs_->urls.size(), 3);
        QVERIFY(f.StatusBar1->PanelText(0).startsWith(QStringLiteral("Не удалось открыть файл справки")));
    }

    // The real hand-over on this desktop: an opener that exits with an error is a failure, told
    // after the fact.
    void desktopOpenerFailureIsTold()
    {
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        // The script writes its first argument to a file beside itself and exits with 3, so the
        // test sees both what was asked for and how the exit code is taken.
        opener.write("#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/asked\"\nexit 3\n");
        // Closed before it is run, so that the script is completely on disk and no longer open for
        // writing.
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // In front of the old path, so this opener is found before an installed one, while the
        // shell tools it calls are still found behind it.
        qputenv("PATH", bin.path().toLocal8Bit() + ':' + oldPath);
        DialogBackend real;
        bool failed = false;
        // The blank in the name is deliberate: the opener has to receive the address encoded, with
        // %20 in its place, as one argument.
        const QUrl page = QUrl::fromLocalFile(QStringLiteral("/nowhere/help page.html"));
        const bool taken = real.OpenUrl(page, [&failed] { failed = true; });
        // Restored before the first check, because a failing check leaves the function at once and
        // the changed path would reach later tests.
        qputenv("PATH", oldPath);
        QVERIFY(taken);
        // The callback comes through the event loop after the opener has ended, so it is polled.
        // The long limit matters only when it never comes.
        QTRY_VERIFY_WITH_TIMEOUT(failed, 120000);
        QFile asked(bin.filePath(QStringLiteral("asked")));
        QVERIFY(asked.open(QIODevice::ReadOnly));
        // trimmed takes off the line break that echo adds.
        QCOMPARE(asked.readAll().trimmed(), page.toString(QUrl::FullyEncoded).toUtf8());
    }

    // The help pages of the program are built beside it, in both languages, and link nothing that
    // is missing.
    void helpPagesShipped()
    {
        for (const char *name : {HelpFileRus, HelpFileEng}) {
            QFile page(QString::fromUtf8(ZARNEX_BINARY_DIR) + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(page.open(QIODevice::ReadOnly), name);
            const QString html = QString::fromUtf8(page.readAll());
            QVERIFY(html.contains(QStringLiteral("<html")));
            QVERIFY(html.contains(QStringLiteral("03eb")));
            // Finds links within the page and captures the name behind the hash mark; each needs
            // an element with that id, in double quotes, or the link would lead nowhere.
            QRegularExpression anchor(QStringLiteral("href=\"#([^\"]+)\""));
            for (auto it = anchor.globalMatch(html); it.hasNext();) {
                const QString target = it.next().captured(1);
                QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(target)), qPrintable(target));
            }
        }
    }

    // The language dialog keeps its place up to 50 pixels from the right and lower edges: (1230,
    // 750) stays, while (1231, 751) is sent to the middle of the screen, (640, 400).
    void languageDialogKeepsOnScreen()
    {
        const QSize screen(1280, 800);
        QCOMPARE(KeepLanguageDialogOnScreen(QPoint(-5, -1), screen), QPoint(0, 0));
        QCOMPARE(KeepLanguageDialogOnScreen(QPoint(1231, 751), screen), QPoint(640, 400));
        QCOMPARE(KeepLanguageDialogOnScreen(QPoint(1230, 750), screen), QPoint(1230, 750));
        // Other dialogs are moved just as far as needed, with their size counted: the bottom at
        // 1000 is brought up to 800, so y is 500, and a negative x becomes 0. In the next line x
        // is 1280 - 400 = 880.
        QCOMPARE(KeepDialogOnScreen(QRect(-5, 700, 400, 300), screen), QPoint(0, 500));
        QCOMPARE(KeepDialogOnScreen(QRect(1000, -3, 400, 300), screen), QPoint(880, 0));
    }

    // The filter comes as pairs of description and pattern parted by bars; Qt wants them joined by
    // two semicolons with the pattern in brackets. A description that already ends in its pattern
    // must not get it twice.
    void dialogFilters()
    {
        QCOMPARE(Dialogs::QtFilter(QStringLiteral("Файлы проекта (*.expl)|*.expl|Все файлы (*.*)|*.*")),
                 QStringLiteral("Файлы проекта (*.expl);;Все файлы (*.*)"));
        // Without a pattern in the description it is added, and the semicolon between two patterns
        // becomes a blank.
        QCOMPARE(Dialogs::QtFilter(QStringLiteral("Pictures|*.bmp;*.png")),
                 QStringLiteral("Pictures (*.bmp *.png)"));
    }

    // Where a file dialog opens: a bare file name in the given folder, not in the program's
    // current folder.
    void dialogStartPaths()
    {
        // The rows cover the special cases: a folder with a closing slash gets no second one, a
        // full path wins over the folder, an empty name gives the folder alone, and an empty
        // folder leaves the name as it is.
        const struct {
            const char *folder, *fileName, *start;
        } cases[] = {
            {"/data/site", "Bridge 7.pdf", "/data/site/Bridge 7.pdf"},
            {"/data/site/", "*.expl", "/data/site/*.expl"},
            {"/data/site", "/other/chart.png", "/other/chart.png"},
            {"/data/site", "", "/data/site"},
            {"", "chart.png", "chart.png"},
        };
        for (const auto &c : cases) {
            FileRequest request;
            request.folder = QString::fromUtf8(c.folder);
            request.fileName = QString::fromUtf8(c.fileName);
            QCOMPARE(Dialogs::StartPath(request), QString::fromUtf8(c.start));
        }
    }

    void scriptedMessageBoxes()
    {
        // The title is shared by all dialogs of the process, so it is put back at the end for the
        // tests that follow.
        Dialogs::SetApplicationTitle(QStringLiteral("ZARNEX - a"));
        // Answers are used up in order, one for each box. None stands for a box closed without
        // pressing a button.
        dialogs_->answers = {DialogButton::Cancel, DialogButton::None};
        QCOMPARE(Dialogs::Question(nullptr, QStringLiteral("q")), DialogButton::Cancel);
        // A box closed without a button gives its Escape button.
        QCOMPARE(Dialogs::RetryCancel(nullptr, QStringLiteral("r")), DialogButton::Cancel);
        QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("ZARNEX - a"));
        QCOMPARE(dialogs_->messages[0].icon, DialogIcon::Question);
        QCOMPARE(dialogs_->messages[0].buttons,
                 (QList<DialogButton>{DialogButton::Yes, DialogButton::No, DialogButton::Cancel}));
        // The default button of this box is Cancel, so pressing Enter does not start another try.
        QCOMPARE(dialogs_->messages[1].defaultButton, DialogButton::Cancel);
        QCOMPARE(dialogs_->messages[1].icon, DialogIcon::Warning);
        Dialogs::SetApplicationTitle(QStringLiteral("ZARNEX"));
    }
};

// Supplies main, creates the application object that widgets need and runs the private slots as
// tests. The moc file is included after it because the class with Q_OBJECT is defined in a source
// file, not in a header.
QTEST_MAIN(TestWindow)
#include "TestWindow.moc"
