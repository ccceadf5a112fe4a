#pragma once

#include <QIcon>

// Pictures of the tool buttons, the language menu and the program, drawn at run time.
enum class ToolIcon { NewFile, Open, Save, Close, Undo, Redo, Read, Screenshot, Report, Clock };

QIcon MakeToolIcon(ToolIcon which);
// Flag of a language (0 Russian, 1 English).
QIcon MakeFlagIcon(int lang);
QIcon MakeProgramIcon();
