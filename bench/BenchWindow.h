#pragma once

// What the window benchmarks share: the application object and dialogs that answer at once.

#include "app/Dialogs.h"

#include <QApplication>
#include <QDialog>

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

} // namespace benchwindow
