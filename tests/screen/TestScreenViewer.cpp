#include "CommandsFixture.h"

#include "app/HelpWindow.h"
#include "screen/ScreenImage.h"
#include "screen/ScreenViewerHost.h"
#include "screen/Screenshots.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <thread>

using namespace commandstest;

namespace
{

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// The default colours of the settings: ink 2436127, background 15395553.
constexpr std::uint32_t DefaultInk = Rgb(0x1F, 0x2C, 0x25);
constexpr std::uint32_t DefaultPaper = Rgb(0xE1, 0xEA, 0xEA);

QList<TfrmScreenshot *> Viewers(TForm1 &f)
{
    return f.findChildren<TfrmScreenshot *>();
}

// Gives up every viewer's wait after a while, so that a hang fails the test instead of stopping it.
void Watchdog(TForm1 &f)
{
    QTimer::singleShot(120000, &f, [&f] {
        for (TfrmScreenshot *v : Viewers(f))
            v->AbandonWait();
    });
}

// Runs the main window's screenshot command; the new viewer has its first image when it returns.
TfrmScreenshot *OpenViewer(TForm1 &f)
{
    const QList<TfrmScreenshot *> before = Viewers(f);
    f.ActionScreenshot->trigger();
    for (TfrmScreenshot *v : Viewers(f))
        if (!before.contains(v))
            return v;
    return nullptr;
}

void DeleteClosed()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString Ini(const Program &p)
{
    return QString::fromLatin1(ReadAll(p.folder.filePath(QStringLiteral("ZARNEX.ini"))));
}

QImage SavedImage(const Program &p)
{
    return QImage(p.folder.filePath(QStringLiteral("Screenshot.bmp")));
}

// The 16-bit word the simulated instrument's index pattern puts at (x, y).
std::uint16_t IndexWord(int x, int y, int width)
{
    return std::uint16_t(y * width + x);
}

// For looking at the windows: with ZARNEX_LOOK_DIR set, each viewer checked is saved there as a PNG.
void Look(TfrmScreenshot *v, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZARNEX_LOOK_DIR");
    if (dir.isEmpty() || !v)
        return;
    v->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    QImage(v->ImageFile()).save(QDir(dir).filePath(name + QStringLiteral("-Screenshot.png")));
}

// The viewer's host without the main window: settings and the saved image in a folder of its own,
// no USB thread (the test serves the screen requests itself), and what the viewer asks recorded.
struct FakeHost : ScreenViewerHost {
    QTemporaryDir folder;
    ProfileFile ini{folder.filePath(QStringLiteral("viewer.ini"))};
    UsbEvents events;
    ScreenExchange exchange{events};
    QStringList statuses;
    int helpShown = 0;
    QStringList files; // answers of the save dialog, in turn
    QString startPath; // of the last save dialog
    QStringList suffixes;

    QSize ScreenSize() const override { return {800, 600}; }
    ProfileFile &Settings() override { return ini; }
    QString ProgramFolder() const override { return folder.path(); }
    ScreenExchange &Screens() override { return exchange; }
    USBThread *UsbThread() const override { return nullptr; }
    void StatusMessage(const QString &text) override { statuses << text; }
    void ShowHelp() override { ++helpShown; }
    QColor ChooseColour(QWidget *, const QColor &) override { return {}; }
    QString ChooseFileToWrite(QWidget *, const QString &, const QString &start, const QString &,
                              const QStringList &s) override
    {
        startPath = start;
        suffixes = s;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
};

} // namespace

class TestScreenViewer : public QObject
{
    Q_OBJECT
private slots:
    void init() { ScreenBuffer = nullptr; }
    void picturesOfEachGeneration_data();
    void picturesOfEachGeneration();
    void settingsDoubleAndColours();
    void failedReadKeepsThePicture();
    void closingWhileWaiting();
    void twoViewersTakeTurns();
    void programExitsWhileAViewerWaits();
    void russianCaptions();
    void ownHostServesTheViewer();
    void ownHostClosedWhileNobodyServes();
};

void TestScreenViewer::picturesOfEachGeneration_data()
{
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("picture");

    QTest::newRow("generation 0 monochrome")
        << QByteArray("generation = 0\nscreen = mono\nscreen_pattern = index\n") << QByteArray()
        << QSize(190, 230) << QStringLiteral("DeviceScreenShot128x64Image") << QSize(132, 68);
    QTest::newRow("generation 0 colour")
        << QByteArray("generation = 0\nscreen = colour\nscreen_pattern = index\n") << QByteArray()
        << QSize(302, 454) << QStringLiteral("DeviceScreenShot320x240Image") << QSize(244, 324);
    QTest::newRow("generation 1 portrait")
        << QByteArray("generation = 1\nscreen_pattern = index\n") << QByteArray() << QSize(302, 454)
        << QStringLiteral("DeviceScreenShot320x240Image") << QSize(244, 324);
    QTest::newRow("generation 2 landscape double")
        << QByteArray("generation = 2\nscreen_pattern = index\n") << QByteArray("[Screenshot]\nDouble=Yes\n")
        << QSize(710, 620) << QStringLiteral("DeviceScreenShot2x240x320Image") << QSize(648, 488);
}

void TestScreenViewer::picturesOfEachGeneration()
{
    QFETCH(QByteArray, scenario);
    QFETCH(QByteArray, ini);
    QFETCH(QSize, window);
    QFETCH(QString, image);
    QFETCH(QSize, picture);

    Program p;
    TForm1 &f = p.Start(ini, true, scenario);
    Watchdog(f);
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(v);
    Look(v, QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    QVERIFY(v->isVisible());
    QVERIFY(!v->Waiting());
    QVERIFY(v->BtnGetPicture->isEnabled() && v->BtnClose->isEnabled());
    QCOMPARE(v->size(), window);
    QVERIFY(v->CurrentImage);
    QCOMPARE(v->CurrentImage->objectName(), image);
    QVERIFY(v->CurrentImage->isVisible());
    QCOMPARE(v->CurrentImage->geometry(), QRect(QPoint(24, 8), picture));
    QCOMPARE(v->Bevel1->geometry(), QRect(QPoint(24, 8), picture));
    int shown = 0;
    for (QLabel *l : v->findChildren<QLabel *>())
        shown += l->objectName().startsWith(QLatin1String("DeviceScreenShot")) && l->isVisible() ? 1 : 0;
    QCOMPARE(shown, 1);
    const bool mono = picture.width() == 132;
    QCOMPARE(v->BtnPenColor->isVisible(), mono);
    QCOMPARE(v->BtnBackgroundColor->isVisible(), mono);
    // Controls below the image: check box, then a button every 32 pixels (colour buttons only
    // for the monochrome display), centred on the window.
    QCOMPARE(v->CheckBoxDouble->y(), picture.height() + 16);
    QCOMPARE(v->BtnGetPicture->y(), picture.height() + 40);
    QCOMPARE(v->BtnClose->y(), picture.height() + (mono ? 104 : 72));
    QCOMPARE(v->BtnGetPicture->geometry().center().x(),
             window.width() / 2 - (v->BtnGetPicture->width() % 2 ? 0 : 1));
    QVERIFY(v->BtnSaveAs->geometry().bottom() < window.height());

    const QImage &shot = v->Picture();
    QCOMPARE(shot.size(), picture);
    const QImage saved = SavedImage(p);
    QCOMPARE(saved.size(), picture);
    QCOMPARE(saved.convertToFormat(QImage::Format_RGB32), shot);
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), shot);

    const auto px = [&shot](int x, int y) { return std::uint32_t(shot.pixel(x, y)); };
    if (mono) {
        // Frame of ink, a cell of background, then the image: byte k bit j of the index pattern
        // (byte k = k mod 256) at (2 + k mod 128, 2 + 8 (k / 128) + j).
        QCOMPARE(px(0, 0), DefaultInk);
        QCOMPARE(px(131, 67), DefaultInk);
        QCOMPARE(px(1, 1), DefaultPaper);
        QCOMPARE(px(2, 2), DefaultPaper);           // byte 0: nothing set
        QCOMPARE(px(3, 2), DefaultInk);             // byte 1, bit 0
        QCOMPARE(px(3, 3), DefaultPaper);           // byte 1, bit 1
        QCOMPARE(px(2 + 127, 2 + 6), DefaultInk);   // byte 127 = 0x7F: bit 6 set
        QCOMPARE(px(2 + 127, 2 + 7), DefaultPaper); // bit 7 clear
        QCOMPARE(px(2 + 0, 2 + 8 + 7), DefaultInk); // byte 128 = 0x80: page 1, bit 7
        return;
    }
    const bool doubled = picture.width() > 400;
    const int s = doubled ? 2 : 1;
    const int columns = picture.width() / s - 4;
    // The frame: black outside, white inside.
    QCOMPARE(px(0, 0), Rgb(0, 0, 0));
    QCOMPARE(px(s - 1, s - 1), Rgb(0, 0, 0));
    QCOMPARE(px(s, s), Rgb(255, 255, 255));
    QCOMPARE(px(picture.width() - 1 - s, picture.height() - 1 - s), Rgb(255, 255, 255));
    const bool old = scenario.contains("generation = 0");
    // The index pattern's first word is 0: black in generation 0, lifted to 51 in the others.
    QCOMPARE(px(2 * s, 2 * s), old ? Rgb(0, 0, 0) : Rgb(51, 51, 51));
    for (const QPoint &at : {QPoint(5, 0), QPoint(100, 31), QPoint(columns - 1, 200)}) {
        const std::uint16_t word = IndexWord(at.x(), at.y(), columns);
        const std::uint32_t want = old ? Rgb555ToColour(word) : Rgb565ToColour(word);
        for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx)
                QCOMPARE(px(2 * s + s * at.x() + dx, 2 * s + s * at.y() + dy), want);
    }
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::settingsDoubleAndColours()
{
    Program p;
    // Letters for the ink give blue; a Left far off the screen goes to its edge, a Top above it to 0.
    TForm1 &f =
        p.Start("[Screenshot]\nPenColor=abc\nLeft=5000\nTop=-7\n", true, "generation = 0\nscreen = mono\n");
    Watchdog(f);
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(v);
    QCOMPARE(v->pos(), QPoint(1280 - 190, 0));
    QCOMPARE(v->PenColor(), 0xFF0000u);
    QCOMPARE(std::uint32_t(v->Picture().pixel(0, 0)), Rgb(0, 0, 255));
    QCOMPARE(std::uint32_t(v->Picture().pixel(1, 1)), DefaultPaper);
    QVERIFY(!v->CheckBoxDouble->isChecked());
    QVERIFY(!Ini(p).contains(QLatin1String("Double=")));

    // Double size: written on the click, and a new image is read and shown at 264 x 136.
    QTest::mouseClick(v->CheckBoxDouble, Qt::LeftButton);
    QVERIFY(Ini(p).contains(QLatin1String("Double=Yes")));
    QCOMPARE(v->size(), QSize(318, 300));
    Look(v, QStringLiteral("mono-double"));
    QCOMPARE(v->CurrentImage->objectName(), QStringLiteral("DeviceScreenShot2x128x64Image"));
    QCOMPARE(v->Picture().size(), QSize(264, 136));
    QCOMPARE(SavedImage(p).size(), QSize(264, 136));
    const QImage doubled = v->Picture();

    // A cancelled ink dialog: redrawn unchanged, saved again, and the same colour written back.
    QVERIFY(QFile::remove(p.folder.filePath(QStringLiteral("Screenshot.bmp"))));
    p.dialogs.colors.push_back(QColor());
    QTest::mouseClick(v->BtnPenColor, Qt::LeftButton);
    QCOMPARE(v->Picture(), doubled);
    QCOMPARE(SavedImage(p).convertToFormat(QImage::Format_RGB32), doubled);
    QVERIFY(Ini(p).contains(QLatin1String("PenColor=16711680")));

    // A chosen background: every background pixel changes, the ink stays; stored red-low.
    p.dialogs.colors.push_back(QColor(0x10, 0x20, 0x30));
    QTest::mouseClick(v->BtnBackgroundColor, Qt::LeftButton);
    QCOMPARE(v->BackgroundColor(), 0x302010u);
    QVERIFY(Ini(p).contains(QLatin1String("BackgroundColor=") + QString::number(0x302010)));
    QCOMPARE(std::uint32_t(v->Picture().pixel(2, 2)), Rgb(0x10, 0x20, 0x30));
    QCOMPARE(std::uint32_t(v->Picture().pixel(1, 1)), Rgb(0, 0, 255));
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), v->Picture());

    // Unchecking writes No and reads again at single size.
    QTest::mouseClick(v->CheckBoxDouble, Qt::LeftButton);
    QVERIFY(Ini(p).contains(QLatin1String("Double=No")));
    QCOMPARE(v->size(), QSize(190, 230));

    // Save as: PNG where the user chooses; a name without a known extension gets ".png".
    const QString chosen = p.folder.filePath(QStringLiteral("mine"));
    p.dialogs.files.push_back(chosen);
    QTest::mouseClick(v->BtnSaveAs, Qt::LeftButton);
    QCOMPARE(Dialogs::StartPath(p.dialogs.fileRequests.last()),
             p.folder.filePath(QStringLiteral("Screenshot.png")));
    QImage png(chosen + QStringLiteral(".png"));
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32), v->Picture());
    const QString bmp = p.folder.filePath(QStringLiteral("other.bmp"));
    p.dialogs.files.push_back(bmp);
    QTest::mouseClick(v->BtnSaveAs, Qt::LeftButton);
    QCOMPARE(ReadAll(bmp).left(2), QByteArray("BM"));
    // Onto an existing file: asked first; No brings the dialog back with the name.
    QVERIFY(p.WriteFile(bmp, "keep"));
    p.dialogs.files.push_back(bmp);
    p.dialogs.files.push_back(QString());
    p.dialogs.answers.push_back(DialogButton::No);
    QTest::mouseClick(v->BtnSaveAs, Qt::LeftButton);
    QCOMPARE(p.dialogs.messages.last().icon, DialogIcon::Question);
    QCOMPARE(p.dialogs.fileRequests.last().fileName, bmp);
    QCOMPARE(ReadAll(bmp), QByteArray("keep"));

    // Closing writes the position.
    QPointer<TfrmScreenshot> guard(v);
    v->move(40, 50);
    QVERIFY(v->close());
    DeleteClosed();
    QVERIFY(!guard);
    QVERIFY(Ini(p).contains(QLatin1String("Left=40")));
    QVERIFY(Ini(p).contains(QLatin1String("Top=50")));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::failedReadKeepsThePicture()
{
    Program p;
    // The first image arrives (483 transfers: version 3, rows 480); the next read breaks off.
    TForm1 &f = p.Start({}, true, "generation = 2\nfail_transfer = 700\n");
    Watchdog(f);
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(v);
    const QImage first = v->Picture();
    QCOMPARE(first.size(), QSize(324, 244));
    const QByteArray savedBefore = ReadAll(p.folder.filePath(QStringLiteral("Screenshot.bmp")));
    QVERIFY(!savedBefore.isEmpty());
    QGuiApplication::clipboard()->clear();

    bool disabledMeanwhile = false;
    QTimer::singleShot(
        0, v, [&] { disabledMeanwhile = !v->BtnGetPicture->isEnabled() && !v->BtnClose->isEnabled(); });
    QTest::mouseClick(v->BtnGetPicture, Qt::LeftButton);
    QVERIFY(disabledMeanwhile);
    QVERIFY(!v->Waiting());
    QCOMPARE(p.Status(), QStringLiteral("Link Error"));
    QCOMPARE(v->Picture(), first);
    QCOMPARE(v->size(), QSize(382, 382));
    QVERIFY(v->BtnGetPicture->isEnabled());
    QVERIFY(v->BtnClose->isEnabled());
    QCOMPARE(ReadAll(p.folder.filePath(QStringLiteral("Screenshot.bmp"))), savedBefore);
    QVERIFY(QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(ScreenBuffer, nullptr);

    // The next read works again.
    QTest::mouseClick(v->BtnGetPicture, Qt::LeftButton);
    QCOMPARE(v->Picture(), first);
    QVERIFY(!QGuiApplication::clipboard()->image().isNull());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::closingWhileWaiting()
{
    Program p;
    const QString absent = p.folder.filePath(QStringLiteral("unplugged"));
    QVERIFY(p.WriteFile(absent, "x"));
    TForm1 &f = p.Start({}, true, "generation = 1\nunplug_file = " + absent.toLocal8Bit() + "\n");
    Watchdog(f);

    // Esc gives the wait up; the viewer stays, with nothing drawn, ready for another try.
    QPointer<TfrmScreenshot> waiting;
    QTimer::singleShot(200, &f, [&] {
        waiting = Viewers(f).value(0);
        if (waiting)
            QTest::keyClick(waiting, Qt::Key_Escape);
    });
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(v);
    QCOMPARE(v, waiting.data());
    QVERIFY(!v->Waiting());
    QVERIFY(v->Picture().isNull());
    QCOMPARE(p.Status(), QStringLiteral("Waiting for the instrument stopped"));
    QVERIFY(v->BtnGetPicture->isEnabled() && v->BtnClose->isEnabled());
    QVERIFY(!QFileInfo::exists(p.folder.filePath(QStringLiteral("Screenshot.bmp"))));
    QCOMPARE(ScreenBuffer, nullptr);

    // Closed from the title bar while waiting: it stays until the wait has ended, then goes.
    QPointer<TfrmScreenshot> guard(v);
    bool closedAtOnce = true;
    bool stillWaiting = false;
    QTimer::singleShot(200, v, [&] {
        closedAtOnce = v->close();
        stillWaiting = v->Waiting();
    });
    QTest::mouseClick(v->BtnGetPicture, Qt::LeftButton);
    QVERIFY(!closedAtOnce);
    QVERIFY(stillWaiting);
    DeleteClosed();
    QVERIFY(!guard);
    QCOMPARE(ScreenBuffer, nullptr);
    QVERIFY(!f.Screens().Busy());

    // The instrument comes back: the next viewer reads normally.
    QVERIFY(QFile::remove(absent));
    TfrmScreenshot *next = OpenViewer(f);
    QVERIFY(next);
    QCOMPARE(next->Picture().size(), QSize(244, 324));
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::twoViewersTakeTurns()
{
    Program p;
    const QString absent = p.folder.filePath(QStringLiteral("unplugged"));
    QVERIFY(p.WriteFile(absent, "x"));
    TForm1 &f =
        p.Start({}, true, "generation = 0\nscreen = mono\nunplug_file = " + absent.toLocal8Bit() + "\n");
    Watchdog(f);
    // A second viewer opens while the first waits; the instrument comes back after that.
    TfrmScreenshot *second = nullptr;
    QTimer::singleShot(100, &f, [&] {
        QTimer::singleShot(200, &f, [&] { QFile::remove(absent); });
        second = OpenViewer(f);
    });
    TfrmScreenshot *first = OpenViewer(f);
    QVERIFY(first && second && first != second);
    QCOMPARE(first->Picture().size(), QSize(132, 68));
    QCOMPARE(second->Picture().size(), QSize(132, 68));
    QCOMPARE(second->Picture(), first->Picture());
    QCOMPARE(std::uint32_t(first->Picture().pixel(0, 0)), DefaultInk);
    QCOMPARE(ScreenBuffer, nullptr);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::programExitsWhileAViewerWaits()
{
    Program p;
    const QString absent = p.folder.filePath(QStringLiteral("unplugged"));
    QVERIFY(p.WriteFile(absent, "x"));
    TForm1 &f = p.Start({}, true, "generation = 2\nunplug_file = " + absent.toLocal8Bit() + "\n");
    Watchdog(f);
    // The main window is closed while the viewer waits for the absent instrument: the USB thread
    // ends, and with it the viewer's wait.
    bool mainClosed = false;
    QTimer::singleShot(200, &f, [&] { mainClosed = f.close(); });
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(mainClosed);
    QCOMPARE(p.endCalls, 1);
    QVERIFY(v);
    QVERIFY(!v->Waiting());
    QVERIFY(v->Picture().isNull());
    QVERIFY(!f.Screens().Busy());
    QCOMPARE(ScreenBuffer, nullptr);
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::russianCaptions()
{
    Program p;
    QVERIFY(p.WriteFile(p.folder.filePath(QStringLiteral("ZARNEXrus.chm")), "help"));
    QVERIFY(p.WriteFile(p.folder.filePath(QStringLiteral("ZARNEXeng.chm")), "help"));
    TForm1 &f = p.Start({}, true, "generation = 2\n");
    Watchdog(f);
    f.ActionLangRusExecute();
    TfrmScreenshot *v = OpenViewer(f);
    QVERIFY(v);
    Look(v, QStringLiteral("russian"));
    // Without a stored position the viewer (190 x 230 at first) is centred over the main window.
    const QRect owner = f.frameGeometry();
    QCOMPARE(v->pos(),
             QPoint((owner.width() - 190) / 2 + owner.left(), (owner.height() - 230) / 2 + owner.top()));
    QCOMPARE(v->windowTitle(), QStringLiteral("Экран прибора"));
    QCOMPARE(v->BtnGetPicture->text(), QStringLiteral("Считать образ экрана"));
    QCOMPARE(v->BtnClose->text(), QStringLiteral("Закрыть"));
    QCOMPARE(v->CheckBoxDouble->text(), QStringLiteral("Двойной размер"));
    f.ActionLangEngExecute();
    TfrmScreenshot *w = OpenViewer(f);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Screenshot"));
    QCOMPARE(w->BtnPenColor->text(), QStringLiteral("Ink color"));
    QCOMPARE(w->BtnBackgroundColor->text(), QStringLiteral("Background"));
    QCOMPARE(w->CheckBoxDouble->text(), QStringLiteral("Double size"));
    // The viewer that was open already speaks the new language too, its controls placed anew.
    QCOMPARE(v->windowTitle(), QStringLiteral("Screenshot"));
    QCOMPARE(v->BtnGetPicture->text(), QStringLiteral("Read the screen image"));
    QCOMPARE(v->BtnClose->text(), QStringLiteral("Close"));
    QCOMPARE(v->CheckBoxDouble->text(), QStringLiteral("Double size"));
    QCOMPARE(v->CheckBoxDouble->width(), v->CheckBoxDouble->sizeHint().width());
    QCOMPARE(v->CheckBoxDouble->geometry().center().x(),
             v->width() / 2 - (v->CheckBoxDouble->width() % 2 ? 0 : 1));
    QCOMPARE(v->size(), w->size());
    QCOMPARE(v->BtnClose->geometry(), w->BtnClose->geometry());
    // F1, also on a button, runs the main window's help command: the help page of the language,
    // in the help window.
    {
        QFile page(p.folder.filePath(QStringLiteral("ZARNEXeng.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
    }
    QTest::keyClick(w->BtnClose, Qt::Key_F1);
    const auto closeHelp = qScopeGuard([] { delete HelpWindow::Instance(); });
    QVERIFY(HelpWindow::Instance());
    QCOMPARE(HelpWindow::Instance()->Browser->source().fileName(), QStringLiteral("ZARNEXeng.html"));
    QVERIFY(p.dialogs.urls.isEmpty());
    QCOMPARE(p.dialogs.unexpected, 0);
}

void TestScreenViewer::ownHostServesTheViewer()
{
    FakeHost host;
    QVERIFY(host.events.Create(host.folder.path()));
    // The USB side: takes the posted request, writes a monochrome image (only byte 1, bit 0 set)
    // into the viewer's buffer and says it is there.
    std::thread usb([&host] {
        if (!host.events[ScreenRdEvent].Wait(120000)) {
            host.events.Failed(RequestScreen).Set(); // ends the viewer's wait: the test fails, not hangs
            return;
        }
        std::fill(ScreenBuffer, ScreenBuffer + 1024, std::uint8_t(0));
        ScreenBuffer[1] = 1;
        DeviceGeneration.store(0);
        ScreenSize = 1024;
        host.events[ScrReadedEvent].Set();
    });
    auto *v = new TfrmScreenshot(host, nullptr);
    QPointer<TfrmScreenshot> guard(v);
    v->FormCreate();
    usb.join();
    QVERIFY(!v->Waiting());
    // Without an owner or a stored position it is centred on the host's screen.
    QCOMPARE(v->pos(), QPoint((800 - 190) / 2, (600 - 230) / 2));
    QCOMPARE(v->Picture().size(), QSize(132, 68));
    QCOMPARE(std::uint32_t(v->Picture().pixel(2, 2)), DefaultPaper);
    QCOMPARE(std::uint32_t(v->Picture().pixel(3, 2)), DefaultInk);
    QCOMPARE(
        QImage(host.folder.filePath(QStringLiteral("Screenshot.bmp"))).convertToFormat(QImage::Format_RGB32),
        v->Picture());
    QVERIFY(!host.exchange.Busy());
    QCOMPARE(ScreenBuffer, nullptr);

    // Save as goes through the host's dialog and tells the host's status line.
    const QString chosen = host.folder.filePath(QStringLiteral("mine.png"));
    host.files << chosen;
    QTest::mouseClick(v->BtnSaveAs, Qt::LeftButton);
    QCOMPARE(host.startPath, host.folder.filePath(QStringLiteral("Screenshot.png")));
    QCOMPARE(host.suffixes, QStringList({QStringLiteral("png"), QStringLiteral("bmp")}));
    QCOMPARE(QImage(chosen).convertToFormat(QImage::Format_RGB32), v->Picture());
    QCOMPARE(host.statuses, QStringList(QStringLiteral("The screen image is saved to file ") +
                                        QDir::toNativeSeparators(chosen)));

    QTest::keyClick(v, Qt::Key_F1);
    QCOMPARE(host.helpShown, 1);

    v->move(40, 50);
    QVERIFY(v->close());
    DeleteClosed();
    QVERIFY(!guard);
    QCOMPARE(host.ini.Read(QStringLiteral("Screenshot"), QStringLiteral("Left"), QString()),
             QStringLiteral("40"));
}

void TestScreenViewer::ownHostClosedWhileNobodyServes()
{
    FakeHost host;
    QVERIFY(host.events.Create(host.folder.path()));
    auto *v = new TfrmScreenshot(host, nullptr);
    QPointer<TfrmScreenshot> guard(v);
    // Closed while its request waits for a USB thread the host does not have: the request is
    // taken back (nothing may write into the buffer later), the wait ends and the window goes.
    bool closedAtOnce = true;
    bool waiting = false;
    // Should the request stay posted, its failure ends the wait after a while (and the test fails).
    QTimer::singleShot(120000, v, [&host] { host.events.Failed(RequestScreen).Set(); });
    QTimer::singleShot(0, v, [&] {
        waiting = v->Waiting();
        closedAtOnce = v->close();
    });
    v->FormCreate();
    QVERIFY(waiting);
    QVERIFY(!closedAtOnce);
    DeleteClosed();
    QVERIFY(!guard);
    QCOMPARE(host.statuses, QStringList(QStringLiteral("Waiting for the instrument stopped")));
    QVERIFY(!host.exchange.Busy());
    QCOMPARE(ScreenBuffer, nullptr);
    QVERIFY(!host.events[ScreenRdEvent].Wait(0));
    QVERIFY(!QFileInfo::exists(host.folder.filePath(QStringLiteral("Screenshot.bmp"))));
}

QTEST_MAIN(TestScreenViewer)
#include "TestScreenViewer.moc"
