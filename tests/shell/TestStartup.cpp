/*
 * Runs the real main window in this process, from settings text through start-up and use to exit,
 * and compares what the window shows with what ends up on disk. Most tests write an ini into a
 * ProgramCopy's temporary folder, call Start(), drive the form, call ActionExitExecute() and read
 * the settings back. Answers for expected dialogs have to be queued in dialogs_ before Start(),
 * because the language question and the start warnings appear inside it. Copies that share a lock
 * folder compete for event numbers, while the language index and the environment variables belong
 * to the whole process. The last tests check the choice of folders and the search for help files.
 */
#include "BuildPaths.h"
#include "ShellFixture.h"

#include "app/AppPaths.h"
#include "app/ShellTexts.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSplitter>
#include <QTabWidget>
#include <QThread>

#include <vector>

// Start-up, shutdown and several copies of the program.
class TestStartup : public ShellTest
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before each test function and, in a data-driven one, before each row.
    // So every row begins with Russian as the language and an empty dialog script, whatever the
    // row before it chose.
    void init() { InitTest(); }
    // Runs after each row as well, so a dialog nobody scripted is reported against the row that
    // caused it.
    void cleanup() { CleanupTest(); }

    // One row is one start. The columns from ini to pick are the input and the rest is the state
    // expected after Start(). The default bounds follow from the screen: two thirds of 1920 x 1080
    // is 1280 x 720, and centring gives left (1920 - 1280) / 2 = 320 and top (1080 - 720) / 2 =
    // 180.
    void startsFromSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("pick"); // -1 no dialog expected, 0 Russian, 1 English, 2 closed
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("langId");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("dumpItem");
        QTest::addColumn<bool>("clock");
        QTest::addColumn<QString>("uses");

        const QSize fullHd(1920, 1080);
        // Without a stored size the window takes two thirds of the screen, centred; a stored value
        // that is no number still gives the old default of 500 x 400.
        QTest::newRow("no file, English picked")
            << QByteArray() << fullHd << 1 << 1 << "Eng" << QRect(320, 180, 1280, 720) << false
            << "TabSheetComment" << false << true << "1";
        QTest::newRow("no file, Russian picked")
            << QByteArray() << fullHd << 0 << 0 << "Rus" << QRect(320, 180, 1280, 720) << false
            << "TabSheetComment" << false << true << "1";
        // Closing the dialog leaves the language index at Russian (0) but stores no LangId, so the
        // expected id is empty.
        QTest::newRow("no file, dialog closed")
            << QByteArray() << fullHd << 2 << 0 << "" << QRect(320, 180, 1280, 720) << false
            << "TabSheetComment" << false << true << "1";
        // Uses counts the starts: the stored 41 becomes 42 during this one, and the rows without a
        // usable number end at 1.
        QTest::newRow("LangId Eng") << QByteArray("[Config]\nLangId=Eng\nUses=41\n") << fullHd << -1 << 1
                                    << "Eng" << QRect(320, 180, 1280, 720) << false << "TabSheetComment"
                                    << false << true << "42";
        // The comparison is case-sensitive: "rus" is not "Rus", so it selects English, and the id
        // reads back as "Eng" afterwards.
        QTest::newRow("LangId rus is English")
            << QByteArray("[Config]\nLangId=rus\n") << fullHd << -1 << 1 << "Eng"
            << QRect(320, 180, 1280, 720) << false << "TabSheetComment" << false << true << "1";
        QTest::newRow("LangId Rus") << QByteArray("[Config]\nLangId=Rus\n") << fullHd << -1 << 0 << "Rus"
                                    << QRect(320, 180, 1280, 720) << false << "TabSheetComment" << false
                                    << true << "1";
        // The width is cut to the screen's 1280, which leaves a left of 0. The height of 400 fits
        // and stays, and the missing top is centred: (800 - 400) / 2 = 200.
        QTest::newRow("width 3000 on a smaller screen")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nWidth=3000\nHeight=400\n") << QSize(1280, 800)
            << -1 << 1 << "Eng" << QRect(0, 200, 1280, 400) << false << "TabSheetComment" << false << true
            << "1";
        // A top that is too large is pulled up until the window fits: 655 + 400 = 1055, which
        // leaves 25 pixels free at the bottom of the 1080.
        QTest::newRow("top below the screen")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nLeft=10\nTop=5000\nWidth=500\nHeight=400\n")
            << fullHd << -1 << 1 << "Eng" << QRect(10, 655, 500, 400) << false << "TabSheetComment" << false
            << true << "1";
        // The right edge is brought back to the screen's edge, 1920 - 500 = 1420, and the negative
        // top becomes 0.
        QTest::newRow("left beyond the right edge")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nLeft=1800\nTop=-7\nWidth=500\nHeight=400\n")
            << fullHd << -1 << 1 << "Eng" << QRect(1420, 0, 500, 400) << false << "TabSheetComment" << false
            << true << "1";
        // Negative positions become 0 and a size of 100 x 50 is raised to 300 x 200. The maximized
        // flag is kept apart from these bounds, which are the ones of the normal window.
        QTest::newRow("Maximized 1 with stale bounds")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nLeft=-3000\nTop=-3000\nWidth=100\nHeight=50\n"
                          "Maximized=1\n")
            << fullHd << -1 << 1 << "Eng" << QRect(0, 0, 300, 200) << true << "TabSheetComment" << false
            << true << "1";
        // The height is written with two letters O, so it is no number either. The bounds become
        // 500 x 400 centred, (1920 - 500) / 2 = 710 and (1080 - 400) / 2 = 340, and the unreadable
        // use count starts again at 1.
        QTest::newRow("not numbers fall back to defaults")
            << QByteArray(
                   "[Config]\nLangId=Eng\nUses=many\n[FormMain]\nLeft=x\nTop=\nWidth=wide\nHeight=4OO\n")
            << fullHd << -1 << 1 << "Eng" << QRect(710, 340, 500, 400) << false << "TabSheetComment" << false
            << true << "1";
        QTest::newRow("OpenTab Scan")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nOpenTab=Scan\n") << fullHd << -1 << 1 << "Eng"
            << QRect(320, 180, 1280, 720) << false << "TabSheetScan" << false << true << "1";
        // The first letter is enough to choose the tab, as "Diameter" below shows for D.
        QTest::newRow("OpenTab S") << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nOpenTab=S\n") << fullHd
                                   << -1 << 1 << "Eng" << QRect(320, 180, 1280, 720) << false
                                   << "TabSheetScan" << false << true << "1";
        QTest::newRow("OpenTab H") << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nOpenTab=H\n") << fullHd
                                   << -1 << 1 << "Eng" << QRect(320, 180, 1280, 720) << false << "TabSheetH"
                                   << false << true << "1";
        QTest::newRow("OpenTab D") << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nOpenTab=Diameter\n")
                                   << fullHd << -1 << 1 << "Eng" << QRect(320, 180, 1280, 720) << false
                                   << "TabSheetD" << false << true << "1";
        // A lower-case letter matches no tab, so the comment tab opens as it does without a stored
        // value.
        QTest::newRow("OpenTab lower-case s")
            << QByteArray("[Config]\nLangId=Eng\n[FormMain]\nOpenTab=scan\n") << fullHd << -1 << 1 << "Eng"
            << QRect(320, 180, 1280, 720) << false << "TabSheetComment" << false << true << "1";
        // Three switches with different outcomes: "Yes" turns the EEPROM items on, "N" turns the
        // clock setting off, and "yes" in lower case leaves the log off.
        QTest::newRow("EEPROM Yes, ClockSynchro N, LogUSB yes")
            << QByteArray("[Config]\nLangId=Eng\nClockSynchro=N\n[Debug]\nEEPROM=Yes\nLogUSB=yes\n") << fullHd
            << -1 << 1 << "Eng" << QRect(320, 180, 1280, 720) << false << "TabSheetComment" << true << false
            << "1";
        QTest::newRow("LogUSB Y") << QByteArray("[Config]\nLangId=Eng\n[Debug]\nLogUSB=Y\n") << fullHd << -1
                                  << 1 << "Eng" << QRect(320, 180, 1280, 720) << false << "TabSheetComment"
                                  << false << true << "1";
        // ClockSynchro is on when the key is missing, but a lower-case "yes" turns it off, because
        // the value has to begin with a capital Y.
        QTest::newRow("EEPROM yes is off")
            << QByteArray("[Config]\nLangId=Eng\nClockSynchro=yes\n[Debug]\nEEPROM=yes\n") << fullHd << -1
            << 1 << "Eng" << QRect(320, 180, 1280, 720) << false << "TabSheetComment" << false << false
            << "1";
    }

    void startsFromSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QSize, screen);
        QFETCH(int, pick);
        QFETCH(int, lang);
        QFETCH(QString, langId);
        QFETCH(QRect, bounds);
        QFETCH(bool, maximized);
        QFETCH(QString, tab);
        QFETCH(bool, dumpItem);
        QFETCH(bool, clock);
        QFETCH(QString, uses);

        ProgramCopy copy;
        // An empty text means no file at all, which is a different case from a file without the
        // keys.
        if (!ini.isEmpty())
            copy.WriteIni(ini);
        // The answer has to be queued before Start(), since the dialog opens and finishes inside
        // it. With pick at -1 nothing is queued, so a dialog that appears all the same counts as
        // unexpected.
        if (pick == 0 || pick == 1)
            dialogs_->dialogScript.push_back(PickLanguage(pick == 1));
        else if (pick == 2)
            dialogs_->dialogScript.push_back([](QDialog &d) {
                d.reject();
                return int(QDialog::Rejected);
            });
        QVERIFY(copy.Start(locks_.path(), screen));
        TForm1 &f = *copy.form;

        QCOMPARE(dialogs_->dialogNames.size(), pick < 0 ? 0 : 1);
        if (pick >= 0)
            QCOMPARE(dialogs_->dialogNames.first(), QStringLiteral("frmLanguage"));
        QCOMPARE(int(LangIndex.load()), lang);
        // Reading through the form's own settings shows that the choice was stored during the
        // start, not at the exit.
        QCOMPARE(f.Settings().Read("Config", "LangId", ""), langId);
        // The ampersand marks the menu's access key and is not part of the visible word, so it is
        // taken out before the comparison.
        QCOMPARE(f.itmFile->title().remove(QLatin1Char('&')),
                 lang == 1 ? QStringLiteral("File") : QStringLiteral("Файл"));
        // After a closed dialog neither language item is checked, although the index says Russian;
        // the help file below is then the English one.
        QCOMPARE(f.ActionLangEng->isChecked(), pick != 2 && lang == 1);
        QCOMPARE(f.ActionLangRus->isChecked(), pick != 2 && lang == 0);
        // The language command's message is gone again and never reached the history.
        QCOMPARE(f.StatusBar1->PanelText(0), QString());
        QVERIFY(f.frmStatus()->Lines().isEmpty());
        QCOMPARE(QFileInfo(Paths().helpFile).fileName(), lang == 0 && pick != 2
                                                             ? QStringLiteral("ZARNEXrus.html")
                                                             : QStringLiteral("ZARNEXeng.html"));

        // The bounds are compared before ShowAtStart(), because maximizing the window there would
        // replace its size with that of the screen.
        QCOMPARE(QRect(f.pos(), f.size()), bounds);
        QCOMPARE(f.StartMaximized(), maximized);
        QCOMPARE(f.PageControl1->currentWidget()->objectName(), tab);
        QCOMPARE(f.ActionEEPROMRead->isVisible(), dumpItem);
        QCOMPARE(f.itmEEPROMRdSplash->isVisible(), dumpItem);
        QCOMPARE(f.AClockSynchro->isChecked(), clock);
        QCOMPARE(f.Settings().Read("Config", "Uses", ""), uses);
        QCOMPARE(f.Events().Number(), 0);

        // The USB log is on only for a value beginning with a capital Y; on, the day starts with a banner.
        const bool logOn = ini.contains("LogUSB=Y");
        // Checked in both directions: a start with the log switched off must not even create the
        // file.
        QCOMPARE(QFileInfo::exists(copy.folder.filePath("LogUSB.log")), logOn);
        if (logOn) {
            QFile log(copy.folder.filePath("LogUSB.log"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            QVERIFY(log.readAll().contains(
                "========== " + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")).toLatin1() +
                " =========="));
        }

        // FormCreate() only notes the wish to be maximized; the window state changes here, when
        // the window is shown.
        f.ShowAtStart();
        QCOMPARE(f.isMaximized(), maximized);
    }

    // Three starts from the same folder: closing the dialog brings it back at the next start, and
    // a choice made there stops the question for good.
    void dialogAgainAfterStartWithoutChoice()
    {
        ProgramCopy copy;
        dialogs_->dialogScript.push_back([](QDialog &) { return int(QDialog::Rejected); });
        QVERIFY(copy.Start(locks_.path()));
        copy.form->ActionExitExecute();
        // Make() builds the new form before it replaces the old one, so without this reset two
        // forms would exist for a moment at the next start.
        copy.form.reset();
        QVERIFY(!copy.ReadIni().contains("LangId"));

        dialogs_->dialogScript.push_back(PickLanguage(true));
        QVERIFY(copy.Start(locks_.path()));
        // The list of dialog names grows over the whole test: one from the first start and one
        // from the second. It must still hold 2 after the third start.
        QCOMPARE(dialogs_->dialogNames.size(), 2);
        copy.form->ActionExitExecute();
        copy.form.reset();

        QVERIFY(copy.Start(locks_.path()));
        QCOMPARE(dialogs_->dialogNames.size(), 2);
        QCOMPARE(int(LangIndex.load()), 1);
    }

    // Follows sizes through a whole cycle: stored values are applied, changed by hand, written at
    // the exit and applied again by a second start.
    void shutdownWritesWindowState()
    {
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Eng\n[FormMain]\nHeightStringGridH=120\nHeightStringGridD=90\n"
                      "HeightMemoCommentScan=70\nWidthStringGridScan=260\n");
        QVERIFY(copy.Start(locks_.path()));
        TForm1 &f = *copy.form;
        f.ShowAtStart();
        // The splitters get their real sizes once the window is laid out on a screen, so the
        // heights below cannot be checked before it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.resize(700, 500);
        f.move(30, 40);
        // The layout of a tab that has just been opened may need the event loop, which is why the
        // sizes are polled with QTRY_COMPARE instead of being compared once.
        f.PageControl1->setCurrentWidget(f.TabSheetH);
        QTRY_COMPARE(f.StringGridH->height(), 120);

        // The user drags the splitter below the table H down by 40 pixels.
        QSplitterHandle *handle = f.SplitterH->handle(1);
        const QPoint c = handle->rect().center();
        // Press, move and release have to come in this order for the splitter to see a drag.
        // Moving 40 pixels down turns the height of 120 into 160.
        QTest::mousePress(handle, Qt::LeftButton, {}, c);
        QTest::mouseMove(handle, c + QPoint(0, 40));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, c + QPoint(0, 40));
        QTRY_COMPARE(f.StringGridH->height(), 160);
        // A larger window keeps the table's height; the comment box takes the rest.
        f.resize(700, 600);
        QTRY_COMPARE(f.StringGridH->height(), 160);

        // A tab shown for the first time has its stored sizes too.
        f.PageControl1->setCurrentWidget(f.TabSheetScan);
        QTRY_COMPARE(f.MemoCommentScan->height(), 70);
        QTRY_COMPARE(f.StringGridScan->width(), 260);

        f.PageControl1->setCurrentWidget(f.TabSheetD);
        QTRY_COMPARE(f.StringGridD->height(), 90);
        f.frmStatus()->resize(640, 333);

        QVERIFY(f.ActionExitExecute());
        // The question, the removal of the working folder and the end of the process must happen
        // once each. The flag passed to endProcess tells whether the USB thread had ended by then.
        QCOMPARE(copy.project.asked, 1);
        QCOMPARE(copy.project.removed, 1);
        QCOMPARE(copy.endCalls, 1);
        QVERIFY(copy.threadEnded);
        QVERIFY(!f.Events().IsCreated());

        // The form outlives its exit here because endProcess is replaced by a callback that just
        // counts, so its settings can still be read.
        const ProfileFile &ini = f.Settings();
        QCOMPARE(ini.Read("FormMain", "Maximized", ""), QStringLiteral("0"));
        QCOMPARE(ini.Read("FormMain", "Left", ""), QStringLiteral("30"));
        QCOMPARE(ini.Read("FormMain", "Top", ""), QStringLiteral("40"));
        QCOMPARE(ini.Read("FormMain", "Width", ""), QStringLiteral("700"));
        // The height is 600 from the second resize, not the 500 of the first.
        QCOMPARE(ini.Read("FormMain", "Height", ""), QStringLiteral("600"));
        QCOMPARE(ini.Read("FormMain", "HeightStringGridH", ""), QStringLiteral("160"));
        QCOMPARE(ini.Read("FormMain", "HeightStringGridD", ""), QStringLiteral("90"));
        QCOMPARE(ini.Read("FormMain", "HeightMemoCommentScan", ""), QStringLiteral("70"));
        QCOMPARE(ini.Read("FormMain", "WidthStringGridScan", ""), QStringLiteral("260"));
        // The tab open at the moment of the exit is stored, not the others visited before it.
        QCOMPARE(ini.Read("FormMain", "OpenTab", ""), QStringLiteral("D"));
        QCOMPARE(ini.Read("frmStatus", "Width", ""), QStringLiteral("640"));
        QCOMPARE(ini.Read("frmStatus", "Height", ""), QStringLiteral("333"));

        // The next start comes back the same.
        copy.form.reset();
        QVERIFY(copy.Start(locks_.path()));
        QCOMPARE(QRect(copy.form->pos(), copy.form->size()), QRect(30, 40, 700, 600));
        QCOMPARE(copy.form->PageControl1->currentWidget(), copy.form->TabSheetD);
        QCOMPARE(copy.form->frmStatus()->height(), 333);
        // The status window gets back its height but not its width: 640 was written above, yet the
        // start uses the fixed design width.
        QCOMPARE(copy.form->frmStatus()->width(), TfrmStatus::DesignWidth);
    }

    // Ties the page index to the name stored at exit. The first letter of the name is what the
    // next start goes by, so S, H and D must stay distinct.
    void exitWritesOpenTabNames_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("stored");
        QTest::newRow("comment") << 0 << "Comment";
        QTest::newRow("H") << 1 << "H";
        QTest::newRow("D") << 2 << "D";
        QTest::newRow("scan") << 3 << "Scan";
    }
    void exitWritesOpenTabNames()
    {
        QFETCH(int, page);
        QFETCH(QString, stored);
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Rus\n");
        QVERIFY(copy.Start(locks_.path()));
        copy.form->PageControl1->setCurrentIndex(page);
        copy.form->ActionExitExecute();
        QCOMPARE(copy.form->Settings().Read("FormMain", "OpenTab", ""), stored);
    }

    // A Cancel in the save question has to stop the exit before its first lasting step: no
    // settings written, no folder removed, no events released, no end of the process.
    void cancelInSaveQuestionKeepsEverything()
    {
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Eng\n");
        QVERIFY(copy.Start(locks_.path()));
        TForm1 &f = *copy.form;
        f.ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.move(77, 88);
        f.PageControl1->setCurrentWidget(f.TabSheetScan);
        // Taken after the move and the change of tab, so that an exit which wrote the new state
        // before asking would make the files differ.
        const QByteArray before = copy.ReadIni();

        copy.project.answer = DialogButton::Cancel;
        // From the window's frame ...
        QVERIFY(!f.close());
        // ... and from the menu.
        f.ActionExit->trigger();
        // One question from the frame and one from the menu show that both ways go through the
        // same check.
        QCOMPARE(copy.project.asked, 2);
        QVERIFY(f.isVisible());
        QCOMPARE(copy.ReadIni(), before);
        QCOMPARE(copy.project.removed, 0);
        QCOMPARE(copy.endCalls, 0);
        QVERIFY(f.Events().IsCreated());

        // A later exit with No runs every step once.
        copy.project.answer = DialogButton::No;
        QVERIFY(f.close());
        QCOMPARE(copy.project.removed, 1);
        QCOMPARE(copy.endCalls, 1);
        QCOMPARE(f.Settings().Read("FormMain", "OpenTab", ""), QStringLiteral("Scan"));
        // The position set before the cancelled attempts reaches the file with this exit.
        QCOMPARE(f.Settings().Read("FormMain", "Left", ""), QStringLiteral("77"));
    }

    // The start corrected these bounds to (0, 0, 300, 200) for its own use. A maximized exit must
    // write neither those nor the screen-sized ones, so the old values stay as they were.
    void maximizedExitKeepsStoredBounds()
    {
        ProgramCopy copy;
        copy.WriteIni(
            "[Config]\nLangId=Eng\n[FormMain]\nLeft=-3000\nTop=-3000\nWidth=100\nHeight=50\nMaximized=1\n");
        QVERIFY(copy.Start(locks_.path()));
        copy.form->ShowAtStart();
        QVERIFY(QTest::qWaitForWindowExposed(copy.form.get()));
        QVERIFY(copy.form->isMaximized());
        QVERIFY(copy.form->ActionExitExecute());
        const ProfileFile &ini = copy.form->Settings();
        QCOMPARE(ini.Read("FormMain", "Maximized", ""), QStringLiteral("1"));
        QCOMPARE(ini.Read("FormMain", "Left", ""), QStringLiteral("-3000"));
        QCOMPARE(ini.Read("FormMain", "Top", ""), QStringLiteral("-3000"));
        QCOMPARE(ini.Read("FormMain", "Width", ""), QStringLiteral("100"));
        QCOMPARE(ini.Read("FormMain", "Height", ""), QStringLiteral("50"));
    }

    void copiesInOneProcessTakeTheNextNumber()
    {
        ProgramCopy first, second, third;
        for (ProgramCopy *c : {&first, &second, &third}) {
            c->withUsbThread = false; // the USB library binding is one per process
            c->WriteIni("[Config]\nLangId=Eng\n");
        }
        QVERIFY(first.Start(locks_.path()));
        QVERIFY(second.Start(locks_.path()));
        QCOMPARE(first.form->Events().Number(), 0);
        QCOMPARE(second.form->Events().Number(), 1);
        // An event belongs to one copy: setting it in copy 0 must not wake copy 1. Wait(0) asks
        // without blocking.
        first.form->Events()[DataReadedEvent].Set();
        QVERIFY(!second.form->Events()[DataReadedEvent].Wait(0));
        // Once the first copy has ended, its number is free again.
        QVERIFY(first.form->ActionExitExecute());
        QVERIFY(third.Start(locks_.path()));
        // The second copy still holds number 1, so the third gets the lowest free one, 0, and not
        // 2.
        QCOMPARE(third.form->Events().Number(), 0);
    }

    // Runs two copies in separate processes, with the lock folder as the link between them. The
    // first has to own number 0 before the second starts, or the numbers expected below would not
    // hold.
    void secondCopyGetsEventsNumberOne()
    {
        // The first copy is the program itself, running in its own folder.
        QTemporaryDir runtime, firstFolder;
        // The executable is copied so that its own folder is the temporary one, where it finds the
        // settings file written next.
        const QString exe = firstFolder.filePath("zarnex");
        QVERIFY(QFile::copy(QString::fromUtf8(ZARNEX_BINARY_DIR) + QStringLiteral("/zarnex"), exe));
        {
            // The inner block closes the file, and so flushes it, before the program is started
            // and reads it.
            QFile ini(firstFolder.filePath("ZARNEX.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Config]\nLangId=Eng\n");
        }
        // Declared after the two folders and therefore destroyed before them: if a check returns
        // early, QProcess kills the program before its folders are deleted.
        QProcess first;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // This folder is where the program puts its lock files; the probe and the second copy
        // below are given the same one.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TMPDIR", runtime.path()); // its working folders stay out of the system's folder
        env.insert(QStringLiteral("ZARNEX_LIBUSB"),
                   QString::fromUtf8(ZARNEX_BINARY_DIR) + QStringLiteral("/sim/libzarnexsim.so"));
        first.setProcessEnvironment(env);
        first.start(exe, {});
        // Limits far beyond need: a program under the sanitizers starts slowly on a busy machine.
        constexpr int Generous = 120000;
        QVERIFY(first.waitForStarted(Generous));
        // Takes the next free number and gives it back when the probe is destroyed on return. It
        // yields 0 while the first copy holds nothing and 1 once that copy has its number; -1
        // means the probe got none.
        auto nextFree = [&] {
            UsbEvents probe;
            return probe.Create(runtime.path()) ? probe.Number() : -1;
        };
        QTRY_COMPARE_WITH_TIMEOUT(nextFree(), 1, Generous);

        ProgramCopy second;
        // Without the automatic clock setting the read is the only exchange.
        second.WriteIni("[Config]\nLangId=Eng\nClockSynchro=N\n");
        QVERIFY(second.Start(runtime.path()));
        TForm1 &f = *second.form;
        QCOMPARE(f.Events().Number(), 1);
        // The copy's number is appended to the event names, which keeps the events of two copies
        // apart.
        QCOMPARE(f.Events().Name(DataRdEvent), QStringLiteral("DataRdEvent1"));
        QCOMPARE(f.Events().Name(SyncDateTimeNotSupp), QStringLiteral("SyncDateTimeNotSupp1"));

        // The second copy works by itself: its USB thread serves a read from the instrument.
        f.Events()[DataRdEvent].Set();
        bool read = false; // the event resets when it is taken
        // The macro evaluates its condition repeatedly, and a successful Wait(0) consumes the
        // event. The flag remembers that success, so a later evaluation does not ask again and
        // fail.
        QTRY_VERIFY_WITH_TIMEOUT(read || (read = f.Events()[DataReadedEvent].Wait(0)), Generous);
        QCOMPARE(first.state(), QProcess::Running);
        // Once the exchange has ended and the thread idles, the exit's wait sees it end.
        QTRY_COMPARE_WITH_TIMEOUT(f.UsbThread()->CurrentLinkState(), LinkState::Idle, Generous);
        QVERIFY(f.ActionExitExecute());
        QVERIFY(second.threadEnded);

        first.kill();
        QVERIFY(first.waitForFinished(Generous));
    }

    void usbThreadRunsAndEndsWithTheProgram()
    {
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Eng\n");
        QVERIFY(copy.Start(locks_.path()));
        USBThread *t = copy.form->UsbThread();
        QVERIFY(t);
        QVERIFY(t->isRunning());
        // The exit is tried on an idle thread, which can end within the wait; the next test covers
        // a busy one.
        QTRY_COMPARE_WITH_TIMEOUT(t->CurrentLinkState(), LinkState::Idle, 120000);
        QVERIFY(copy.form->ActionExitExecute());
        QCOMPARE(copy.endCalls, 1);
        QVERIFY(copy.threadEnded);
        QVERIFY(t->isFinished());
    }

    void exitInTheMiddleOfAnExchange()
    {
        // An instrument that never answers the clock: each read of the exchange runs into the
        // full transfer time-out, so the thread cannot finish within the exit's wait.
        QTemporaryDir dir;
        const QString scenario = dir.filePath("silent.txt");
        {
            // The scenario has to be complete on disk and named in the environment before Start(),
            // which launches the thread that uses the simulated instrument.
            QFile f(scenario);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("clock = silent\ntimeout_wait = 1000\n");
        }
        qputenv("ZARNEX_SIM_SCENARIO", QFile::encodeName(scenario));
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Eng\n");
        QVERIFY(copy.Start(locks_.path()));
        USBThread *t = copy.form->UsbThread();
        QTRY_COMPARE_WITH_TIMEOUT(t->CurrentLinkState(), LinkState::Idle, 120000);
        copy.form->Events()[SyncDateTime].Set();
        // Setting the event merely asks for the exchange. Waiting for this state makes sure that
        // the exit below really falls into the middle of it.
        QTRY_COMPARE_WITH_TIMEOUT(t->CurrentLinkState(), LinkState::SettingClock, 120000);

        QElapsedTimer clock;
        clock.start();
        QVERIFY(copy.form->ActionExitExecute());
        const qint64 took = clock.elapsed();
        QCOMPARE(copy.endCalls, 1);
        // The end of the process is still requested once, but with false, since the thread had not
        // finished.
        QVERIFY(!copy.threadEnded);
        // It waited its second, and no longer than that for the thread (which is still busy); how
        // long the other exit steps take depends on the machine's load.
        QVERIFY2(took >= 900, qPrintable(QString::number(took)));
        // The settings were on disk before the end.
        QCOMPARE(copy.form->Settings().Read("FormMain", "Maximized", ""), QStringLiteral("0"));
        // The variable belongs to the process, so the tests that follow would otherwise meet the
        // silent clock too.
        qunsetenv("ZARNEX_SIM_SCENARIO");
    }

    void waitServesTheCallsTheThreadWaitsFor()
    {
        // A thread blocked in a call marshalled onto this thread still ends within the wait.
        QObject target;
        bool ran = false;
        // A blocking queued call returns when the thread that owns the target, here the test's
        // own, has run it from its event loop. A plain QThread::wait() on this side would leave
        // both threads waiting for each other.
        std::unique_ptr<QThread> blocked(QThread::create([&] {
            QMetaObject::invokeMethod(
                &target, [&] { ran = true; }, Qt::BlockingQueuedConnection);
        }));
        blocked->start();
        // A wait that did not serve the call would never see the thread end; the limit is only
        // there to fail such a wait on a busy machine without hanging the suite.
        QVERIFY(WaitForThreadEnd(blocked.get(), 120000));
        QVERIFY(ran);
        QElapsedTimer clock;

        // A thread that does not end: the wait gives up after the time allowed.
        std::atomic<bool> release{false};
        // This thread ignores everything except the flag, so the wait has to run to its limit. The
        // flag is declared before the thread and so outlives it.
        std::unique_ptr<QThread> stuck(QThread::create([&] {
            while (!release.load())
                QThread::msleep(5);
        }));
        stuck->start();
        clock.start();
        QVERIFY(!WaitForThreadEnd(stuck.get(), 300));
        // Five milliseconds below the 300 allowed, as leeway for the timer's rounding.
        QVERIFY(clock.elapsed() >= 295);
        // The thread has to finish before its unique_ptr goes, because destroying a QThread that
        // is still running aborts the program.
        release = true;
        QVERIFY(stuck->wait(5000));
        // No thread at all counts as ended, even with no time allowed.
        QVERIFY(WaitForThreadEnd(nullptr, 0));
    }

    void allNumbersTakenEndsTheProgram()
    {
        QTemporaryDir lockDir;
        // The vector keeps the objects alive, since a number is held just as long as its owner
        // exists. With 100 of them, no number is left for the copy.
        std::vector<std::unique_ptr<UsbEvents>> others;
        for (int i = 0; i < 100; ++i) {
            others.push_back(std::make_unique<UsbEvents>());
            QVERIFY(others.back()->Create(lockDir.path()));
        }
        ProgramCopy copy;
        copy.WriteIni("[Config]\nLangId=Eng\n");
        dialogs_->answers.push_back(DialogButton::Ok);
        // FormCreate() reports the failure after the warning is answered, so Start() returns false
        // without creating the status window.
        QVERIFY(!copy.Start(lockDir.path()));
        QCOMPARE(dialogs_->messages.size(), 1);
        QCOMPARE(dialogs_->messages[0].icon, DialogIcon::Warning);
        QCOMPARE(dialogs_->messages[0].text, ShellText::TooManyCopies.Text(LangEng));
    }

    // Four separate copies, one for each state of the stored folder. They share the dialog script,
    // so the single message counted in the last block also proves that the first three showed
    // none.
    void lastProjectFolder()
    {
        // Missing: the folder Project beside the program is created and stored.
        {
            ProgramCopy copy;
            copy.WriteIni("[Config]\nLangId=Eng\n");
            QVERIFY(copy.Start(locks_.path()));
            const QString expected = copy.folder.path() + QStringLiteral("/Project/");
            QVERIFY(QFileInfo(expected).isDir());
            QCOMPARE(copy.form->LastProjectDir(), expected);
            QCOMPARE(copy.form->Settings().Read("Projects", "LastProjectDir", "", 511), expected);
        }
        // An existing folder is used as stored and not written back.
        {
            ProgramCopy copy;
            QTemporaryDir elsewhere;
            // The stored path ends in a slash, and the program must hand it back in exactly that
            // form.
            const QByteArray stored = QFile::encodeName(elsewhere.path()) + "/";
            copy.WriteIni("[Config]\nLangId=Eng\n[Projects]\nLastProjectDir=" + stored + "\n");
            QVERIFY(copy.Start(locks_.path()));
            QCOMPARE(copy.form->LastProjectDir(), QString::fromUtf8(stored));
            QVERIFY(!QFileInfo::exists(copy.folder.filePath("Project")));
        }
        // A folder that no longer exists, or the default "0": the folder Project.
        {
            ProgramCopy copy;
            copy.WriteIni("[Config]\nLangId=Eng\n[Projects]\nLastProjectDir=/no/such/folder/\n");
            QVERIFY(copy.Start(locks_.path()));
            QCOMPARE(copy.form->LastProjectDir(), copy.folder.path() + QStringLiteral("/Project/"));
        }
        // It cannot be created: a warning names it, and nothing is stored.
        {
            ProgramCopy copy;
            copy.WriteIni("[Config]\nLangId=Eng\n");
            // A plain file with the folder's name blocks its creation, whatever rights the user
            // running the test has.
            QFile blocker(copy.folder.filePath("Project"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            blocker.close();
            dialogs_->answers.push_back(DialogButton::Ok);
            // The failure is not fatal: after the warning the start goes on, with an empty project
            // folder.
            QVERIFY(copy.Start(locks_.path()));
            QCOMPARE(dialogs_->messages.size(), 1);
            QCOMPARE(dialogs_->messages[0].icon, DialogIcon::Warning);
            QCOMPARE(dialogs_->messages[0].text, QStringLiteral("Can't create folder \"") +
                                                     copy.folder.path() + QStringLiteral("/Project/\""));
            QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("ZARNEX"));
            // The unusual default tells a missing key from one stored with an empty value.
            QCOMPARE(copy.form->Settings().Read("Projects", "LastProjectDir", "<none>"),
                     QStringLiteral("<none>"));
            QCOMPARE(copy.form->LastProjectDir(), QString());
        }
    }

    // Where the settings, the log and the folder Project go: beside the executable only when its
    // folder is writable and is not an installed layout (bin with share/zarnex beside it), which a
    // run as root or an installation under the user's home could otherwise fill.
    void programFolderChoice_data()
    {
        QTest::addColumn<bool>("binExists");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("filesBesideExe");
        // A folder that does not exist stops every user, root included, whom permission bits would
        // not stop.
        QTest::newRow("folder of the executable cannot be written") << false << false << false;
        QTest::newRow("installed, bin writable") << true << true << false;
        QTest::newRow("own writable folder") << true << false << true;
    }

    // Checks the choice twice, first through the functions that make it and then through a whole
    // start whose files must land in the chosen folder.
    void programFolderChoice()
    {
        QFETCH(bool, binExists);
        QFETCH(bool, installed);
        QFETCH(bool, filesBesideExe);
        QTemporaryDir base;
        const QString bin = base.filePath("prefix/bin");
        const QString userData = base.filePath("user/ZARNEX");
        if (binExists)
            QVERIFY(QDir().mkpath(bin));
        // The data folder that belongs to this bin is what marks the layout as installed.
        if (installed)
            QVERIFY(QDir().mkpath(AppPaths::InstalledDataFolderOf(bin) + "/help"));
        QCOMPARE(IsFolderWritable(bin), binExists);
        QCOMPARE(IsInstalledLayout(bin), installed);
        QVERIFY(!IsInstalledLayout(QString()));
        // The flag decides between the two folders, and a trailing slash on either is dropped, so
        // that paths built from the result do not get a double one.
        QCOMPARE(ChooseProgramFolder(bin, false, userData + "/"), userData);
        QCOMPARE(ChooseProgramFolder(bin + "/", true, userData), bin);

        // The options are filled in by hand because ProgramCopy::Make() sets the executable's
        // folder to the copy's own writable one.
        ShellOptions o;
        o.exeFolder = bin;
        o.userDataFolder = userData;
        o.lockFolder = locks_.path();
        o.screenSize = QSize(1920, 1080);
        o.endProcess = [](bool) {};
        // The folders are the point here; a USB thread at full time would only add its end's wait.
        o.startUsbThread = false;
        // The chosen folder has no settings yet, so the language is asked for; the answer is
        // stored there and the file comes into being.
        dialogs_->dialogScript.push_back(PickLanguage(true));
        TForm1 f(o);
        QVERIFY(f.FormCreate());
        const QString program = filesBesideExe ? bin : userData;
        QCOMPARE(Paths().programFolder, program);
        QCOMPARE(Paths().settingsFile, program + "/ZARNEX.ini");
        QCOMPARE(Paths().logFile, program + "/LogUSB.log");
        QVERIFY(QFileInfo(program + "/ZARNEX.ini").isFile());
        QVERIFY(QFileInfo(program + "/Project").isDir());
        if (!filesBesideExe) {
            // When the files go elsewhere, bin has to stay untouched: not created if it was
            // missing, and otherwise empty. Hidden entries are listed too, so a leftover from the
            // test for writing would show.
            QCOMPARE(QFileInfo::exists(bin), binExists);
            QCOMPARE(QDir(bin).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList());
        }
    }

    void suppliedFilesBesideTheExecutableFirst()
    {
        QTemporaryDir exe, program;
        AppPaths p = AppPaths::Make(exe.path(), program.path());
        // With the file in neither place the result is still a path, the one in the program
        // folder, whether or not anything is there.
        QCOMPARE(p.helpFile, program.path() + "/ZARNEXeng.html");
        QFile chm(exe.filePath("ZARNEXrus.html"));
        QVERIFY(chm.open(QIODevice::WriteOnly));
        chm.close();
        QCOMPARE(p.SuppliedFile("ZARNEXrus.html"), exe.path() + "/ZARNEXrus.html");
        QCOMPARE(p.SuppliedFile("ZARNEXeng.html"), program.path() + "/ZARNEXeng.html");
    }

    void suppliedFilesOfTheInstalledLayout()
    {
        // prefix/bin/zarnex finds its help in prefix/share/zarnex/help; a file beside the
        // executable still comes first, the program folder last.
        QTemporaryDir prefix, program;
        const QString bin = prefix.filePath("bin");
        const QString help = prefix.filePath("share/zarnex/help");
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(help));
        // Made before any page exists, yet the lookups below find them: SuppliedFile() checks the
        // disk at each call.
        AppPaths p = AppPaths::Make(bin, program.path());
        QCOMPARE(p.InstalledDataFolder(), prefix.filePath("share/zarnex"));
        for (const char *name : {"ZARNEXrus.html", "ZARNEXeng.html"}) {
            QFile page(help + "/" + name);
            QVERIFY(page.open(QIODevice::WriteOnly));
        }
        // The Russian page now exists in two places, so the result shows which one wins; the
        // English one exists in help alone.
        QFile beside(bin + "/ZARNEXrus.html");
        QVERIFY(beside.open(QIODevice::WriteOnly));
        beside.close();
        QCOMPARE(p.SuppliedFile("ZARNEXeng.html"), help + "/ZARNEXeng.html");
        QCOMPARE(p.SuppliedFile("ZARNEXrus.html"), bin + "/ZARNEXrus.html");
        QCOMPARE(p.SuppliedFile("Other.html"), program.path() + "/Other.html");
        // The field helpFile is filled in by Make(), so a new object is needed to see the pages
        // created since p was made.
        QCOMPARE(AppPaths::Make(bin, program.path()).helpFile, help + "/ZARNEXeng.html");
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// after it; without it the link fails for want of the meta-object.
QTEST_MAIN(TestStartup)
#include "TestStartup.moc"
