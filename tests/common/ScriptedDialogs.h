#pragma once

#include "app/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>

// A dialog backend for tests: answers message boxes and file dialogs from queues, runs a script
// on each modal dialog instead of showing it, and records everything. A dialog that nobody
// scripted is answered with its Escape button (or cancelled) and counted in unexpected.
class ScriptedDialogs : public DialogBackend
{
public:
    ScriptedDialogs() { previous_ = Dialogs::SetBackend(this); }
    ~ScriptedDialogs() override { Dialogs::SetBackend(previous_); }
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    std::deque<DialogButton> answers;
    std::deque<QString> files;                              // answers of the file dialogs; "" cancels
    std::deque<std::function<int(QDialog &)>> dialogScript; // run instead of showing a modal dialog
    std::deque<QColor> colors;

    QList<MessageRequest> messages;
    QList<FileRequest> fileRequests;
    QStringList dialogNames; // object names of the modal dialogs run
    QList<QUrl> urls;
    bool openUrlResult = true;      // what the desktop answers to OpenUrl
    bool openUrlFailsLater = false; // the opener took the address but found no program for it
    int unexpected = 0;

    DialogButton Message(const MessageRequest &request) override
    {
        messages << request;
        if (answers.empty()) {
            ++unexpected;
            return request.escapeButton;
        }
        const DialogButton a = answers.front();
        answers.pop_front();
        return a;
    }
    QString OpenFile(const FileRequest &request) override { return NextFile(request); }
    QString SaveFile(const FileRequest &request) override { return NextFile(request); }
    int Exec(QDialog &dialog) override
    {
        dialogNames << dialog.objectName();
        if (dialogScript.empty()) {
            ++unexpected;
            return QDialog::Rejected;
        }
        auto script = std::move(dialogScript.front());
        dialogScript.pop_front();
        return script(dialog);
    }
    QColor Color(QWidget *, const QColor &) override
    {
        if (colors.empty()) {
            ++unexpected;
            return {};
        }
        const QColor c = colors.front();
        colors.pop_front();
        return c;
    }
    bool OpenUrl(const QUrl &url, const std::function<void()> &failedLater) override
    {
        urls << url;
        if (openUrlResult && openUrlFailsLater && failedLater)
            failedLater();
        return openUrlResult;
    }

private:
    QString NextFile(const FileRequest &request)
    {
        fileRequests << request;
        if (files.empty()) {
            ++unexpected;
            return {};
        }
        const QString f = files.front();
        files.pop_front();
        return f;
    }

    DialogBackend *previous_ = nullptr;
};
