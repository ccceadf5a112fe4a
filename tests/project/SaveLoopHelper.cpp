// Helper of the kill-during-save test: opens the project named on the command line and saves it
// again and again, alternating between two states: as it was, and with one H record more. Prints
// "ready" once the project is open; it runs until it is killed.

#include "SaveLoopRecord.h"
#include "project/Project.h"

#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: save_loop_helper <project.expl> <temp folder>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    NullProjectUi ui;
    ProjectStore store(ui, DiskFileIo(), QString::fromLocal8Bit(argv[2]));
    // As the program does: the project is locked while it is open.
    if (!store.OpenProject(path) || store.Lock().Take(path) != ProjectLock::Result::Taken)
        return 1;
    const ArchiveRecord extra = SaveLoopRecord();
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        store.ClearReadSummary();
        store.RecordHandOver(extra);
        if (!store.SaveProject(path))
            return 1;
        const int last = int(store.CountH());
        if (store.DeleteRecords(store.ArchHPath(), last, last) != RewriteDone || !store.SaveProject(path))
            return 1;
    }
}
