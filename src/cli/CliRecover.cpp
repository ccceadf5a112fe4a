/*
 * Lists, applies or discards the recovery copies of one project. The copies are searched for once,
 * and the listing shows them whatever their state, while applying and discarding work only on
 * those whose program has ended. Applying takes the project's lock, loads the copy into a store of
 * its own, saves that over the project file and deletes the copy only after the save has
 * succeeded. Text output follows the program's language; the JSON keys and states do not.
 */
#include "CliRecover.h"

#include "CliOutput.h"
#include "CliProject.h"

#include "app/TextPair.h"
#include "project/Project.h"
#include "project/ProjectLock.h"
#include "project/Recovery.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace
{

namespace RecoverText
{
inline constexpr TextPair None{"Копий для восстановления проекта \"%1\" нет.",
                               "There is no recovery copy of the project \"%1\"."};
inline constexpr TextPair NoneEnded{
    "Нет копии проекта \"%1\", оставленной программой, завершившейся без сохранения.",
    "No program that ended without saving left a copy of the project \"%1\"."};
inline constexpr TextPair Line{"%1: %2; не сохранено с %3: %4; записана %5",
                               "%1: %2; unsaved since %3: %4; written %5"};
inline constexpr TextPair StateEnded{"программа завершилась без сохранения",
                                     "its program ended without saving"};
inline constexpr TextPair StateRunning{"программа ещё работает (%1)", "its program is still running (%1)"};
inline constexpr TextPair StateOtherHost{"записана на другом компьютере (%1)",
                                         "written on another computer (%1)"};
// Starts with a semicolon because it is appended to a finished Line text.
inline constexpr TextPair ChangedSince{"; файл проекта изменён после этого",
                                       "; the project file has changed since"};
inline constexpr TextPair ChangedRefused{
    "Файл проекта \"%1\" изменён после того, как копия была сделана (его сохранила другая программа или "
    "версия). Копия не применена; --force применяет её всё равно.",
    "The project file \"%1\" has changed since the copy was made (another program or version saved it). "
    "The copy was not applied; --force applies it anyway."};
inline constexpr TextPair HeldElsewhere{"Проект \"%1\" открыт другой копией программы (%2).",
                                        "The project \"%1\" is open in another copy of the program (%2)."};
inline constexpr TextPair NotRead{"Копию \"%1\" не удалось прочитать.", "The copy \"%1\" could not be read."};
inline constexpr TextPair NotSaved{"Проект \"%1\" не сохранён; копия оставлена.",
                                   "The project \"%1\" was not saved; the copy is kept."};
inline constexpr TextPair Applied{"Проект \"%1\" восстановлен и сохранён (%2).",
                                  "The project \"%1\" was recovered and saved (%2)."};
inline constexpr TextPair Discarded{"Отброшено копий: %1.", "Copies discarded: %1."};
} // namespace RecoverText

// Local time for people to read; a time that is not valid shows as a dash, so the line keeps its
// shape.
QString TimeText(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QStringLiteral("-");
}

QString StateText(const FoundRecoveryCopy &f)
{
    switch (f.State) {
    case RecoveryState::Ended:
        return RecoverText::StateEnded();
    // The copy's host, user and process number are put into a LockOwner so that DescribeOwner
    // words them just as it does for a lock held elsewhere.
    case RecoveryState::Running: {
        LockOwner owner;
        owner.Host = f.Copy.Host;
        owner.User = f.Copy.User;
        owner.Pid = f.Copy.Pid;
        return RecoverText::StateRunning().arg(DescribeOwner(owner, LangIndex.load()));
    }
    case RecoveryState::OtherHost:
        return RecoverText::StateOtherHost().arg(f.Copy.Host);
    }
    return {};
}

// Fixed words for scripts, kept apart from StateText so that the language setting cannot change
// them.
const char *StateKey(RecoveryState s)
{
    switch (s) {
    case RecoveryState::Ended:
        return "ended";
    case RecoveryState::Running:
        return "running";
    case RecoveryState::OtherHost:
        return "other_host";
    }
    return "";
}

// UTC in ISO form, or JSON null for a time that is not valid. With a local zone of UTC+3, a copy
// that TimeText shows as 14:30:00 has 11:30:00Z here.
QJsonValue TimeJson(const QDateTime &t)
{
    return t.isValid() ? QJsonValue(t.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

int List(const QString &path, const std::vector<FoundRecoveryCopy> &copies, bool json)
{
    // This branch comes before the test for an empty list, so a project without copies gives an
    // empty array, not a sentence.
    if (json) {
        QJsonArray list;
        for (const FoundRecoveryCopy &f : copies) {
            QJsonObject o;
            o[QStringLiteral("file")] = f.Copy.File;
            o[QStringLiteral("project")] = f.Copy.ProjectPath;
            o[QStringLiteral("state")] = QLatin1String(StateKey(f.State));
            o[QStringLiteral("host")] = f.Copy.Host;
            o[QStringLiteral("user")] = f.Copy.User;
            o[QStringLiteral("pid")] = qint64(f.Copy.Pid);
            o[QStringLiteral("written")] = TimeJson(f.Copy.Written);
            o[QStringLiteral("since")] = TimeJson(f.Copy.Changes.Since);
            o[QStringLiteral("results_read")] = f.Copy.Changes.ResultsRead;
            o[QStringLiteral("comments")] = f.Copy.Changes.Comments;
            o[QStringLiteral("other_changes")] = f.Copy.Changes.Other;
            o[QStringLiteral("project_changed_since")] = ProjectFileChangedSince(f.Copy);
            list.append(o);
        }
        return PrintJson(QJsonDocument(list)) ? ExitOk : ExitFailed;
    }
    if (copies.empty()) {
        PrintOut(RecoverText::None().arg(path));
        return ExitOk;
    }
    for (const FoundRecoveryCopy &f : copies) {
        // All five texts go into one arg call, which fills the places in a single pass; with
        // chained calls a "%2" inside a file name would be taken for a place to fill.
        QString line = RecoverText::Line().arg(
            QDir::toNativeSeparators(f.Copy.File), StateText(f), TimeText(f.Copy.Changes.Since),
            UnsavedChangesText(f.Copy.Changes, LangIndex.load()), TimeText(f.Copy.Written));
        if (ProjectFileChangedSince(f.Copy))
            line += RecoverText::ChangedSince();
        PrintOut(line);
    }
    return ExitOk;
}

// The store's questions answered for a forced apply: the one it asks is whether to save over a
// project file that has changed since.
class ApplyUi : public TerminalProjectUi
{
public:
    explicit ApplyUi(bool force) : force_(force) {}
    MessageAnswer ShowMessage(const MessageBox &box) override
    {
        // A question answered here is not passed to the base class, so it is neither printed nor
        // kept in Messages(). Without force the base answers No to a Yes/No box, and the save does
        // not overwrite the changed file.
        if (force_ && box.Buttons == MessageButtons::YesNo)
            return MessageAnswer::Yes;
        return TerminalProjectUi::ShowMessage(box);
    }

private:
    bool force_;
};

int Apply(const QString &path, const RecoveryCopy &copy, bool force)
{
    // Tested before the lock is taken or a store is made, so a refusal leaves nothing to undo.
    if (ProjectFileChangedSince(copy) && !force) {
        PrintError(RecoverText::ChangedRefused().arg(path));
        return ExitFailed;
    }
    ProjectLock lock;
    LockOwner holder;
    // Only a lock held by another stops the command. Take may also end without a lock for other
    // reasons, and the work then goes on, which is why IsHeld is asked before the lock is handed
    // over.
    if (lock.Take(copy.ProjectPath, &holder) == ProjectLock::Result::HeldByOther) {
        PrintError(RecoverText::HeldElsewhere().arg(path, DescribeOwner(holder, LangIndex.load())));
        return ExitFailed;
    }
    // Declared before the store that is given it, so it is destroyed after the store.
    ApplyUi ui(force);
    ProjectStore store(ui);
    bool saved = false;
    if (!store.RecoverProject(copy)) {
        PrintError(RecoverText::NotRead().arg(QDir::toNativeSeparators(copy.File)));
    } else {
        if (lock.IsHeld())
            store.Lock() = std::move(lock);
        saved = store.SaveProject(copy.ProjectPath);
        if (!saved)
            PrintError(RecoverText::NotSaved().arg(path));
    }
    // Reached after a failed load or save as well, so the working folder is removed on every path
    // that made a store.
    store.CloseProject();
    store.RemoveWorkFolder();
    if (!saved)
        return ExitFailed;
    // Must stay behind the test of saved: until the project file holds the recovered state, the
    // copy is what a further attempt needs. The texts below still work, since copy is a record in
    // memory.
    RemoveRecoveryFiles(copy.File);
    PrintOut(RecoverText::Applied().arg(path, UnsavedChangesText(copy.Changes, LangIndex.load())));
    return ExitOk;
}

} // namespace

int RunRecover(const RecoverRequest &r)
{
    const QString folder = r.Folder.isEmpty() ? DefaultRecoveryFolder() : r.Folder;
    // The search gets an absolute path, so a project named relative to the current folder is
    // looked up by its full name; messages keep the name as the user gave it.
    const std::vector<FoundRecoveryCopy> copies =
        FindRecoveryCopies(folder, QFileInfo(r.Path).absoluteFilePath());
    if (r.What == RecoverRequest::Action::List)
        return List(r.Path, copies, r.Json);
    // Pointers into copies, which is const and outlives them. Copies of a running program or from
    // another computer are left out, so neither Apply nor Discard touches them.
    std::vector<const RecoveryCopy *> ended;
    for (const FoundRecoveryCopy &f : copies)
        if (f.State == RecoveryState::Ended)
            ended.push_back(&f.Copy);
    // Having nothing to apply or discard is a failure, whereas an empty listing succeeds.
    if (ended.empty()) {
        PrintError(RecoverText::NoneEnded().arg(r.Path));
        return ExitFailed;
    }
    // Taking the front one relies on the order FindRecoveryCopies returns, newest first. Other
    // ended copies stay in the folder after an apply.
    if (r.What == RecoverRequest::Action::Apply)
        return Apply(r.Path, *ended.front(), r.Force);
    // With three copies, one of them of a running program, two are removed here and the count
    // printed is 2.
    for (const RecoveryCopy *c : ended)
        RemoveRecoveryFiles(c->File);
    PrintOut(RecoverText::Discarded().arg(ended.size()));
    return ExitOk;
}
