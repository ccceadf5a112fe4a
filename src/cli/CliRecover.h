#pragma once

#include <QString>

// What `zarnex-cli recover` is asked to do with the recovery copies of a project.
struct RecoverRequest {
    enum class Action { List, Apply, Discard };
    QString Path;
    Action What = Action::List;
    bool Json = false;  // the list as JSON
    bool Force = false; // apply also over a project file that has changed since
    QString Folder;     // the copies' folder; empty: the per-user one
};

// Lists the recovery copies of the project, or applies the newest one that a program left when it
// ended without saving (the project file then holds that state and the copy goes), or discards
// those. Returns the exit status.
int RunRecover(const RecoverRequest &request);
