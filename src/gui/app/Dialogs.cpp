/*
 * Turns requests for message boxes, file and colour dialogs and desktop hand-overs into calls on
 * one replaceable backend. The message helpers fill a MessageRequest and pass it to Ask, which
 * sends it to the current backend and puts the Escape answer in place of no answer. The other
 * requests go to the backend directly, except that the export dialog adds its own handling of
 * suffixes and existing files. The backend pointer and the title are shared state without a lock,
 * to be used from the GUI thread like the widgets themselves.
 */
#include "Dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace
{

DialogBackend &RealBackend()
{
    static DialogBackend backend;
    return backend;
}

// Null stands for the real backend. The object is not owned, so it must outlive its time as the
// installed one.
DialogBackend *g_backend = nullptr;

QString &TitleStore()
{
    static QString title = QStringLiteral("ZARNEX");
    return title;
}

QMessageBox::StandardButton ToStandard(DialogButton b)
{
    switch (b) {
    case DialogButton::Ok:
        return QMessageBox::Ok;
    case DialogButton::Yes:
        return QMessageBox::Yes;
    case DialogButton::No:
        return QMessageBox::No;
    case DialogButton::Cancel:
        return QMessageBox::Cancel;
    case DialogButton::Retry:
        return QMessageBox::Retry;
    case DialogButton::None:
        break;
    }
    return QMessageBox::NoButton;
}

// Takes an int because the value may be a standard button outside the five handled here; such a
// value becomes None, which callers read as no answer.
DialogButton FromStandard(int b)
{
    switch (b) {
    case QMessageBox::Ok:
        return DialogButton::Ok;
    case QMessageBox::Yes:
        return DialogButton::Yes;
    case QMessageBox::No:
        return DialogButton::No;
    case QMessageBox::Cancel:
        return DialogButton::Cancel;
    case QMessageBox::Retry:
        return DialogButton::Retry;
    default:
        return DialogButton::None;
    }
}

DialogButton Ask(const MessageRequest &r)
{
    // The real backend already replaces None by the Escape answer; doing it here as well gives the
    // same promise for an installed backend that answers None.
    const DialogButton answer = Dialogs::Backend().Message(r);
    return answer == DialogButton::None ? r.escapeButton : answer;
}

} // namespace

DialogButton DialogBackend::Message(const MessageRequest &r)
{
    QMessageBox box(r.parent);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
    case DialogIcon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    case DialogIcon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case DialogIcon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case DialogIcon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    }
    QMessageBox::StandardButtons buttons;
    // The buttons are merged into a set of flags, so their order in the request does not decide
    // their order on screen; the platform's layout does.
    for (DialogButton b : r.buttons)
        buttons |= ToStandard(b);
    box.setStandardButtons(buttons);
    // Has to come after setStandardButtons, since button() finds only buttons that already exist.
    // The two lists are matched by position, and where the texts run out the remaining buttons
    // keep their standard wording.
    for (qsizetype i = 0; i < r.buttons.size() && i < r.buttonTexts.size(); ++i)
        if (QAbstractButton *b = box.button(ToStandard(r.buttons[i])))
            b->setText(r.buttonTexts[i]);
    if (r.defaultButton != DialogButton::None)
        box.setDefaultButton(ToStandard(r.defaultButton));
    if (r.escapeButton != DialogButton::None)
        box.setEscapeButton(ToStandard(r.escapeButton));
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // When the box closes without a clicked button, standardButton gives NoButton, which becomes
    // None and then the Escape answer.
    const DialogButton answer = FromStandard(box.standardButton(box.clickedButton()));
    return answer == DialogButton::None ? r.escapeButton : answer;
}

QString DialogBackend::OpenFile(const FileRequest &r)
{
    return QFileDialog::getOpenFileName(r.parent, r.caption, Dialogs::StartPath(r),
                                        Dialogs::QtFilter(r.filter));
}

QString DialogBackend::SaveFile(const FileRequest &r)
{
    // The dialog's own overwrite question is turned off because GetExportFileName may still add a
    // suffix, and the question must be about the final name. A caller of GetSaveFileName therefore
    // gets the path of an existing file without the user having been asked.
    return QFileDialog::getSaveFileName(r.parent, r.caption, Dialogs::StartPath(r),
                                        Dialogs::QtFilter(r.filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

int DialogBackend::Exec(QDialog &dialog)
{
    return dialog.exec();
}

QColor DialogBackend::Color(QWidget *parent, const QColor &initial)
{
    return QColorDialog::getColor(initial, parent);
}

bool DialogBackend::OpenUrl(const QUrl &url, const std::function<void()> &failedLater)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The desktop's opener is started and left to run; whether it found a program is known only
    // from its exit code (non-zero when nothing could open the address).
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    // Without a callback there is nobody to tell about a late failure, so the plain Qt call below
    // is used instead.
    if (!opener.isEmpty() && failedLater) {
        // Has no parent and outlives this call; one of the two handlers below deletes it once the
        // opener has ended or failed to start.
        auto *process = new QProcess;
        process->setProgram(opener);
        process->setArguments({url.toString(QUrl::FullyEncoded)});
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        QObject::connect(process, &QProcess::finished, process,
                         [process, failedLater](int exitCode, QProcess::ExitStatus status) {
                             if (status != QProcess::NormalExit || exitCode != 0)
                                 failedLater();
                             process->deleteLater();
                         });
        QObject::connect(process, &QProcess::errorOccurred, process,
                         [process, failedLater](QProcess::ProcessError e) {
                             // A process that never started emits no finished signal, so it is
                             // reported and deleted here. Other errors, such as a crash, are left
                             // to the finished handler, otherwise the failure would be reported
                             // twice.
                             if (e == QProcess::FailedToStart) {
                                 failedLater();
                                 process->deleteLater();
                             }
                         });
        process->start();
        // True means only that the opener was launched; the result comes later through
        // failedLater, which needs a running event loop.
        return true;
    }
#endif
    (void)failedLater;
    return QDesktopServices::openUrl(url);
}

DialogBackend *Dialogs::SetBackend(DialogBackend *backend)
{
    // The previous pointer is returned so that the caller can put it back; null restores the real
    // backend.
    DialogBackend *old = g_backend;
    g_backend = backend;
    return old;
}

DialogBackend &Dialogs::Backend()
{
    return g_backend ? *g_backend : RealBackend();
}

void Dialogs::SetApplicationTitle(const QString &title)
{
    TitleStore() = title;
}

QString Dialogs::ApplicationTitle()
{
    return TitleStore();
}

DialogButton Dialogs::Question(QWidget *parent, const QString &text)
{
    // The values are matched to the fields of MessageRequest by position. The default and Escape
    // buttons have the same type, so swapping them would compile and quietly change what the keys
    // do.
    return Ask({parent,
                ApplicationTitle(),
                text,
                DialogIcon::Question,
                {DialogButton::Yes, DialogButton::No, DialogButton::Cancel},
                DialogButton::Yes,
                DialogButton::Cancel,
                {}});
}

DialogButton Dialogs::YesNo(QWidget *parent, const QString &text, DialogIcon icon, DialogButton defaultButton)
{
    // Closing the box also counts as No, so a caller cannot tell a refusal from a dismissal.
    return Ask({parent,
                ApplicationTitle(),
                text,
                icon,
                {DialogButton::Yes, DialogButton::No},
                defaultButton,
                DialogButton::No,
                {}});
}

DialogButton Dialogs::RetryCancel(QWidget *parent, const QString &text)
{
    // Both Enter and Escape give up, so another attempt takes a deliberate choice of Retry.
    return Ask({parent,
                ApplicationTitle(),
                text,
                DialogIcon::Warning,
                {DialogButton::Retry, DialogButton::Cancel},
                DialogButton::Cancel,
                DialogButton::Cancel,
                {}});
}

void Dialogs::Warning(QWidget *parent, const QString &text)
{
    // OK is also the Escape button, so every way of closing the box means the same and the answer
    // can be dropped.
    Ask({parent,
         ApplicationTitle(),
         text,
         DialogIcon::Warning,
         {DialogButton::Ok},
         DialogButton::Ok,
         DialogButton::Ok,
         {}});
}

void Dialogs::Info(QWidget *parent, const QString &text)
{
    Ask({parent,
         ApplicationTitle(),
         text,
         DialogIcon::Information,
         {DialogButton::Ok},
         DialogButton::Ok,
         DialogButton::Ok,
         {}});
}

void Dialogs::Simple(QWidget *parent, const QString &text)
{
    Ask({parent,
         ApplicationTitle(),
         text,
         DialogIcon::None,
         {DialogButton::Ok},
         DialogButton::Ok,
         DialogButton::Ok,
         {}});
}

DialogButton Dialogs::Choice(QWidget *parent, const QString &text, DialogIcon icon, const QString &yes,
                             const QString &no, const QString &cancel)
{
    // The three texts must stay in the order of the three buttons, as the backend pairs them by
    // position.
    MessageRequest r{parent,
                     ApplicationTitle(),
                     text,
                     icon,
                     {DialogButton::Yes, DialogButton::No, DialogButton::Cancel},
                     DialogButton::Yes,
                     DialogButton::Cancel,
                     {yes, no, cancel}};
    return Ask(r);
}

QString Dialogs::GetOpenFileName(const FileRequest &request)
{
    return Backend().OpenFile(request);
}

QString Dialogs::GetSaveFileName(const FileRequest &request)
{
    return Backend().SaveFile(request);
}

QString Dialogs::GetExportFileName(const FileRequest &request, const QStringList &suffixes)
{
    FileRequest r = request;
    for (;;) {
        QString path = Backend().SaveFile(r);
        if (path.isEmpty())
            return {};
        // Only the part after the last dot is compared, without regard to case. With the suffix
        // list "csv", "DATA.CSV" is kept, while "report.v2" has the suffix "v2" and becomes
        // "report.v2.csv".
        if (!suffixes.isEmpty() && !suffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive))
            path += QLatin1Char('.') + suffixes.first();
        // Tested after the suffix was added, so the question names the file that would really be
        // replaced. Escape and Enter both answer No.
        if (!QFileInfo::exists(path) ||
            YesNo(request.parent, ReplaceFileQuestion.Text().arg(QDir::toNativeSeparators(path)),
                  DialogIcon::Question, DialogButton::No) == DialogButton::Yes)
            return path;
        // The next round starts from the refused name, with its suffix, so the user can alter it
        // instead of typing it again.
        r.fileName = path;
    }
}

int Dialogs::Exec(QDialog &dialog)
{
    return Backend().Exec(dialog);
}

QColor Dialogs::GetColor(QWidget *parent, const QColor &initial)
{
    return Backend().Color(parent, initial);
}

bool Dialogs::OpenUrl(const QUrl &url, const std::function<void()> &failedLater)
{
    return Backend().OpenUrl(url, failedLater);
}

QString Dialogs::StartPath(const FileRequest &request)
{
    if (request.fileName.isEmpty())
        return request.folder;
    // A name with an absolute path wins over the folder: "a.csv" in "/work" gives "/work/a.csv",
    // but "/tmp/a.csv" stays as it is.
    if (request.folder.isEmpty() || !QFileInfo(request.fileName).isRelative())
        return request.fileName;
    return QDir(request.folder).filePath(request.fileName);
}

QString Dialogs::QtFilter(const QString &pairs)
{
    const QStringList parts = pairs.split(QLatin1Char('|'));
    QStringList filters;
    // Steps over description and patterns together; a last part without a partner is ignored.
    // "Images|*.png;*.bmp" becomes "Images (*.png *.bmp)". A description that ends in brackets is
    // used alone, so those brackets must hold the patterns.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString patterns = parts[i + 1];
        QString spaced = patterns;
        spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt takes the patterns from the last brackets of each entry.
        if (description.contains(QLatin1Char('(')) && description.trimmed().endsWith(QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + spaced + QLatin1Char(')');
    }
    // Text without any "|" yields no pair and is passed on unchanged, while an empty text stays
    // empty.
    if (filters.isEmpty() && !pairs.isEmpty())
        filters << pairs;
    return filters.join(QStringLiteral(";;"));
}
