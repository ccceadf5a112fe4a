#pragma once

#include "app/TextPair.h"

#include <functional>

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QDialog;
class QWidget;

// Buttons of a message box; also the answer.
enum class DialogButton { None, Ok, Yes, No, Cancel, Retry };
enum class DialogIcon { None, Question, Warning, Information };

// One message box: text, icon, buttons, the button Enter presses and the one Escape presses.
struct MessageRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString text;
    DialogIcon icon = DialogIcon::None;
    QList<DialogButton> buttons;
    DialogButton defaultButton = DialogButton::None;
    DialogButton escapeButton = DialogButton::None;
    // Texts of the buttons in the order of buttons, where they are not the standard ones.
    QStringList buttonTexts;
};

// One file dialog. The filter is written as pairs "description|patterns|description|patterns",
// patterns separated by ";". A file name without a folder is offered in the folder.
struct FileRequest {
    QWidget *parent = nullptr;
    QString caption;
    QString folder;
    QString fileName;
    QString filter;
};

// Asked before an export replaces a file that exists.
inline constexpr TextPair ReplaceFileQuestion{"Файл \"%1\" уже существует.\nЗаменить его?",
                                              "The file \"%1\" already exists.\nDo you want to replace it?"};

// What actually shows the dialogs. The program uses the real windows; tests install their own
// backend that answers from a script and records what was asked.
class DialogBackend
{
public:
    virtual ~DialogBackend() = default;
    virtual DialogButton Message(const MessageRequest &request);
    // The chosen file, or an empty text when the dialog was cancelled.
    virtual QString OpenFile(const FileRequest &request);
    virtual QString SaveFile(const FileRequest &request);
    // Runs a modal dialog and returns its result code (QDialog::Accepted or Rejected).
    virtual int Exec(QDialog &dialog);
    // An invalid colour when the dialog was cancelled.
    virtual QColor Color(QWidget *parent, const QColor &initial);
    // Hands a file, web address or mail address to the desktop's default program.
    // False when no program of the desktop took the address. Where the desktop's opener runs on
    // its own and finds no program only later, failedLater is called then (on this thread).
    virtual bool OpenUrl(const QUrl &url, const std::function<void()> &failedLater = {});
};

// Every modal dialog, message box and hand-over to the desktop goes through here.
class Dialogs
{
public:
    // Installs a backend (nullptr: the real one) and returns the previous one. Not owned.
    static DialogBackend *SetBackend(DialogBackend *backend);
    static DialogBackend &Backend();

    // Caption of the message boxes: the application title.
    static void SetApplicationTitle(const QString &title);
    static QString ApplicationTitle();

    // Yes / No / Cancel with the question icon; Escape gives Cancel.
    static DialogButton Question(QWidget *parent, const QString &text);
    // Yes / No with the given icon and default button; Escape gives No.
    static DialogButton YesNo(QWidget *parent, const QString &text, DialogIcon icon,
                              DialogButton defaultButton = DialogButton::Yes);
    // Retry / Cancel with the warning icon, Cancel the default button.
    static DialogButton RetryCancel(QWidget *parent, const QString &text);
    // Text with OK and the warning icon.
    static void Warning(QWidget *parent, const QString &text);
    // Text with OK and the information icon.
    static void Info(QWidget *parent, const QString &text);
    // The plain box: text and OK, no icon.
    static void Simple(QWidget *parent, const QString &text);
    // A question of three answers under texts of their own: Yes, No and Cancel stand for them;
    // Yes is the default button and Escape gives Cancel.
    static DialogButton Choice(QWidget *parent, const QString &text, DialogIcon icon, const QString &yes,
                               const QString &no, const QString &cancel);

    static QString GetOpenFileName(const FileRequest &request);
    static QString GetSaveFileName(const FileRequest &request);
    // The save dialog of a file the program writes anew: a name chosen without one of the
    // suffixes (without the dot, the first one the default) gets the default one; a file that
    // exists under the name is replaced only after the question (No the default), and No shows
    // the dialog again.
    static QString GetExportFileName(const FileRequest &request, const QStringList &suffixes);
    static int Exec(QDialog &dialog);
    static QColor GetColor(QWidget *parent, const QColor &initial);
    static bool OpenUrl(const QUrl &url, const std::function<void()> &failedLater = {});

    // Where a file dialog opens: the file name, in the folder when it has no folder of its own.
    static QString StartPath(const FileRequest &request);
    // "A (*.a)|*.a|All (*.*)|*.*" as a Qt file dialog filter.
    static QString QtFilter(const QString &pairs);
};
