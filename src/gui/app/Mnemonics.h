#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QMenu;
class QMenuBar;

// Keyboard access to the menus: each caption gets an accelerator mark ("&") before a letter that no
// other caption of the same menu uses, preferring the first letter, then the first letter of a
// later word, then any letter. A caption that has no free letter stays without one. Marks already
// in a caption are cleared first; "&&" (a literal ampersand) is kept.
QStringList WithMnemonics(const QStringList &captions);

// The letter a caption's mark stands before (lower case); a null character when it has none.
QChar MnemonicOf(const QString &caption);

// Gives the menu bar's titles their marks, and the items of each of its menus and submenus
// (separators and hidden items skipped); the items of the menus in plain keep their captions.
void AssignMnemonics(QMenuBar *bar, const QList<QMenu *> &plain = {});
// The same for a menu of its own (a context menu).
void AssignMnemonics(QMenu *menu);
