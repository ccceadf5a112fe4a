#pragma once

#include "BuildPaths.h"
#include "ScriptedDialogs.h"

#include "app/FormMain.h"
#include "app/Status.h"
#include "tables/StringGrid.h"

#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

// The project side of the shell as the tests want it.
class FakeProject : public ShellProject
{
public:
    DialogButton answer = DialogButton::No;
    int asked = 0;
    int removed = 0;
    QString fileName;
    bool modified = false;

    DialogButton AskSaveProject(QWidget *) override
    {
        ++asked;
        return answer;
    }
    void RemoveWorkFolder() override { ++removed; }
    QString ProjectFileName() const override { return fileName; }
    bool Modified() const override { return modified; }
};

// One copy of the program with its own folder; the lock folder may be shared between copies.
struct ProgramCopy {
    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
    FakeProject project;
    int endCalls = 0;
    bool withUsbThread = true;
    bool threadEnded = false;

    QString Ini() const { return folder.filePath(QStringLiteral("ZARNEX.ini")); }

    void WriteIni(const QByteArray &text) const
    {
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QByteArray ReadIni() const
    {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    TForm1 &Make(const QString &lockFolder, const QSize &screen = QSize(1920, 1080))
    {
        // The USB thread talks to the simulated instrument, never to real hardware.
        qputenv("ZARNEX_LIBUSB", QByteArray(ZARNEX_BINARY_DIR) + "/sim/libzarnexsim.so");
        ShellOptions o;
        o.exeFolder = folder.path();
        o.userDataFolder = folder.filePath(QStringLiteral("userdata"));
        o.lockFolder = lockFolder;
        // Working folders here, never among those of other programs in the system's folder.
        o.projectTempRoot = folder.filePath(QStringLiteral("temp"));
        o.screenSize = screen;
        o.usbTimeScale = 0.01;
        o.startUsbThread = withUsbThread;
        o.endProcess = [this](bool ended) {
            ++endCalls;
            threadEnded = ended;
        };
        form = std::make_unique<TForm1>(o);
        form->SetProject(&project);
        return *form;
    }

    // Start-up as the program runs it, without showing the window.
    bool Start(const QString &lockFolder, const QSize &screen = QSize(1920, 1080))
    {
        TForm1 &f = Make(lockFolder, screen);
        if (!f.FormCreate())
            return false;
        f.CreateStatusWindow();
        return true;
    }
};

// Clicks a language in the language dialog.
inline std::function<int(QDialog &)> PickLanguage(bool english)
{
    return [english](QDialog &d) {
        auto *rb = d.findChild<QRadioButton *>(english ? QStringLiteral("RadioButtonEng")
                                                       : QStringLiteral("RadioButtonRus"));
        if (!rb)
            return int(QDialog::Rejected);
        rb->click();
        return d.result();
    };
}

// What every test of the program's window starts from: Russian as the loaded program has it, a
// fresh dialog script, and a folder for the copies' lock files. The test classes call these from
// their own init() and cleanup() slots.
class ShellTest : public QObject
{
protected:
    QTemporaryDir locks_;
    std::unique_ptr<ScriptedDialogs> dialogs_;

    void InitTest()
    {
        LangIndex.store(LangRus);
        dialogs_ = std::make_unique<ScriptedDialogs>();
    }
    // Every dialog a test met was one it expected.
    void CleanupTest()
    {
        QCOMPARE(dialogs_->unexpected, 0);
        dialogs_.reset();
    }
};
