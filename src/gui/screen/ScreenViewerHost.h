#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

class ProfileFile;
class QWidget;
class ScreenExchange;
class USBThread;

// What the screen viewer needs from the program around it. The main window implements it; the
// viewer reaches nothing else of it. The host outlives every viewer it serves.
class ScreenViewerHost
{
public:
    virtual ~ScreenViewerHost() = default;

    // Size of the screen the viewer is kept on.
    virtual QSize ScreenSize() const = 0;
    // The settings; the viewer keeps its own in section Screenshot.
    virtual ProfileFile &Settings() = 0;
    // Where Screenshot.bmp is written and where Save as starts.
    virtual QString ProgramFolder() const = 0;

    // The screen requests of all viewers, and the USB thread that serves them (nullptr: none).
    virtual ScreenExchange &Screens() = 0;
    virtual USBThread *UsbThread() const = 0;

    // The status line and its history.
    virtual void StatusMessage(const QString &text) = 0;
    // The help of the current language (F1).
    virtual void ShowHelp() = 0;

    // The program's colour dialog: an invalid colour when cancelled.
    virtual QColor ChooseColour(QWidget *parent, const QColor &initial) = 0;
    // The program's save dialog of a file written anew, starting at startPath: a name chosen
    // without one of the suffixes gets the first; an existing file is replaced only after the
    // question. Empty when cancelled.
    virtual QString ChooseFileToWrite(QWidget *parent, const QString &caption, const QString &startPath,
                                      const QString &filter, const QStringList &suffixes) = 0;
};
