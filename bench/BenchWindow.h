#pragma once

// What the window benchmarks share: the application object and dialogs that answer at once.

#include "app/Dialogs.h"
#include "app/FormMain.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>

namespace benchwindow
{

// Answers every dialog at once: the summary is closed, questions get No.
class SilentDialogs : public DialogBackend
{
public:
    DialogButton Message(const MessageRequest &r) override
    {
        return r.buttons.contains(DialogButton::No) ? DialogButton::No : DialogButton::Ok;
    }
    QString OpenFile(const FileRequest &) override { return {}; }
    QString SaveFile(const FileRequest &) override { return {}; }
    int Exec(QDialog &) override { return QDialog::Accepted; }
};

// The one application object of the benchmark program, on the offscreen platform unless another
// is asked for.
inline QApplication &App()
{
    static int argc = 1;
    static char name[] = "zarnex_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// A main window working in the folder: its settings, data and temporary files stay there, and no
// USB thread runs.
inline ShellOptions WindowOptions(const QTemporaryDir &dir)
{
    ShellOptions o;
    o.exeFolder = dir.path();
    o.userDataFolder = dir.filePath(QStringLiteral("userdata"));
    o.lockFolder = dir.path();
    o.screenSize = QSize(1280, 800);
    o.startUsbThread = false;
    o.projectTempRoot = dir.filePath(QStringLiteral("temp"));
    o.endProcess = [](bool) {};
    return o;
}

} // namespace benchwindow
