// The program the recovery test kills: it opens a project, reads the simulated instrument into it,
// says "READY <results>" once the recovery copy holds the read, and waits to be killed without
// ever saving.
//
// recovery_read_helper FOLDER PROJECT: FOLDER is the program's folder (settings, userdata, temp).

#include "ScriptedDialogs.h"

#include "app/FormMain.h"
#include "project/Project.h"
#include "project/Recovery.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 3)
        return 2;
    const QString folder = args[1];
    const QString project = args[2];
    LangIndex.store(LangEng);

    ScriptedDialogs dialogs;
    // The summaries of the open and of the read are closed as they come.
    for (int i = 0; i < 4; ++i)
        dialogs.dialogScript.push_back([](QDialog &) { return int(QDialog::Accepted); });

    ShellOptions o;
    o.exeFolder = folder;
    o.userDataFolder = folder + QStringLiteral("/userdata");
    o.lockFolder = folder + QStringLiteral("/locks-helper");
    o.screenSize = QSize(1280, 800);
    o.usbTimeScale = 0.01;
    o.startUsbThread = true;
    o.projectTempRoot = folder + QStringLiteral("/temp-helper");
    QDir().mkpath(o.lockFolder);
    QDir().mkpath(o.projectTempRoot);
    TForm1 form(o);
    if (!form.FormCreate())
        return 3;
    form.CreateStatusWindow();
    form.OpenProjectAtStart(project);
    if (!form.Store().IsOpen())
        return 4;
    form.ActionGaugeRead->trigger();
    const int read = form.Store().Unsaved().ResultsRead;
    if (read == 0)
        return 5;

    // Waits for the copy to hold the whole read, then for the kill.
    const QString copies = DefaultRecoveryFolder(o.userDataFolder);
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        const std::vector<FoundRecoveryCopy> found = FindRecoveryCopies(copies, project);
        if (!found.empty() && found[0].Copy.Changes.ResultsRead == read) {
            std::printf("READY %d\n", read);
            std::fflush(stdout);
            break;
        }
        QThread::msleep(10);
    }
    for (;;)
        QThread::sleep(1);
}
