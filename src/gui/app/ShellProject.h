#pragma once

#include "Dialogs.h"

#include <QString>

class QWidget;
class RecordSink;

// What the shell needs of the open project: the save question, the working folder's removal at
// exit and the facts that make up the window title. The project store supplies the real one; the
// default is "no project open".
class ShellProject
{
public:
    virtual ~ShellProject() = default;
    // Asks whether a changed project must be saved (and saves it on Yes): Yes, No or Cancel.
    virtual DialogButton AskSaveProject(QWidget *parent)
    {
        (void)parent;
        return DialogButton::No;
    }
    // Removes the project's working folder at exit; the project is not saved again.
    virtual void RemoveWorkFolder() {}
    // Path of the open project's file, empty when none is open.
    virtual QString ProjectFileName() const { return {}; }
    virtual bool Modified() const { return false; }
    // Another copy of the program has the project's file open: shown, never saved.
    virtual bool ReadOnly() const { return false; }
    // Where the USB thread hands the records it reads; nullptr: nowhere yet.
    virtual RecordSink *Sink() { return nullptr; }
};
