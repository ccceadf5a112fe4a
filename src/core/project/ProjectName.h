#pragma once

#include <QString>

// The name of a project: its file's name without the folder and without the first ".expl"
// (exact case); empty without a file.
QString ProjectNameOf(const QString &projectFileName);
// "ZARNEX", and with a project " - " and its name, " *" when it has unsaved changes and the
// read-only mark when it is open read-only.
QString ProjectWindowTitle(const QString &projectFileName, bool modified, bool readOnly);
