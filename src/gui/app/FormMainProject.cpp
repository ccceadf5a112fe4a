// The project commands of the main window, the recent-projects list and the tables' side of the
// open project.

#include "CommandTexts.h"
#include "Dialogs.h"
#include "FormMain.h"

#include "WindowProject.h"
#include "elements/ElementCommands.h"
#include "stats/StatsSide.h"

#include "project/Info.h"
#include "project/Recovery.h"
#include "tables/CommentBoxes.h"
#include "tables/TableOps.h"
#include "tables/TableTabs.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <optional>

namespace
{

// Section of the ini file that holds both the recent-project slots and the last project folder.
const QString SecProjects = QStringLiteral("Projects");
// Kept with its dot: ProjectNameProblem chops these five characters off a name, while
// AskProjectFileName passes the dialog "expl" by cutting the first one.
const QString ProjectExtension = QStringLiteral(".expl");

// Ini keys count from 1 while the list in memory counts from 0, so slot 1 gives "ProjectFile1" and
// belongs to recent_[0].
QString RecentKey(int slot)
{
    return QStringLiteral("ProjectFile%1").arg(slot);
}

// Runs a function when the watched object is about to show its tooltip.
class TooltipHook : public QObject
{
public:
    // The parent owns the hook. installEventFilter takes no ownership, so without a parent the
    // hook would leak.
    TooltipHook(QObject *parent, std::function<void()> before) : QObject(parent), before_(std::move(before))
    {
    }

protected:
    // The callback runs first and the event is then passed on unfiltered, so the widget still
    // shows its tooltip, with whatever text the callback has just set.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            before_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> before_;
};

} // namespace

// Russian picks the noun form by the number's ending: 21 gives "запись", 104 gives "записи", and 0
// falls to the default "записей". Every other language gets the English word.
QString RecordCountText(std::uint64_t n, std::uint8_t lang)
{
    const QString number = QString::number(n);
    if (lang != LangRus)
        return number + QStringLiteral(" records");
    // The last two digits are looked at before the last one, because the teens break the rule: 111
    // ends in 1 but leaves 11 here, which lies in 5 to 20 and takes "записей".
    const std::uint64_t hundreds = n % 100;
    if (hundreds >= 5 && hundreds <= 20)
        return number + QStringLiteral(" записей");
    switch (n % 10) {
    case 1:
        return number + QStringLiteral(" запись");
    case 2:
    case 3:
    case 4:
        return number + QStringLiteral(" записи");
    default:
        return number + QStringLiteral(" записей");
    }
}

namespace RecentList
{

// Packs the stored paths to the front, skipping empty slots and repeats, of which the first keeps
// its place: A, empty, B, A becomes A, B and then empty slots. Other code relies on this packing
// when it takes an empty first slot for an empty list.
Slots Fold(const Slots &stored)
{
    Slots out;
    std::size_t n = 0;
    for (const QString &path : stored) {
        // The search covers just the n slots filled so far. The rest of the array is still empty
        // and holds nothing to compare with.
        if (path.isEmpty() || std::find(out.begin(), out.begin() + n, path) != out.begin() + n)
            continue;
        out[n++] = path;
    }
    return out;
}

// Moves a known path to the front, or inserts a new one. With A, B, C and path C, the shift gives
// A, A, B and the last line makes it C, A, B. The path must not refer to an element of the list
// itself, since the shift changes the elements before the path is read.
void PutOnTop(Slots &list, const QString &path)
{
    auto it = std::find(list.begin(), list.end(), path);
    if (it == list.end())
        it = list.end() - 1; // the last one drops out
    // The copy must run backwards because the target range overlaps the source one place further
    // on. When the path is already first, the range is empty and nothing moves.
    std::move_backward(list.begin(), it, it + 1);
    list[0] = path;
}

// Closes the gap, so the list stays packed: A, B, C without B becomes A, C and an empty slot. A
// path that isn't in the list changes nothing.
void TakeOut(Slots &list, const QString &path)
{
    auto it = std::find(list.begin(), list.end(), path);
    if (it == list.end())
        return;
    std::move(it + 1, list.end(), it);
    // After the shift the last slot holds a moved-from or outdated string, so it is emptied
    // explicitly.
    list.back().clear();
}

} // namespace RecentList

// ---------------------------------------------------------------------------------------------
// Project file names

namespace
{

// Why the path chosen in the save dialog cannot name a project; empty when it can.
QString ProjectNameProblem(const QString &path)
{
    // Either kind of slash may end the folder part, so the later one counts. Without a slash cut
    // is -1: the folder stays empty and mid(0) takes the whole path as the name.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString folder = cut < 0 ? QString() : path.left(cut);
    QString name = path.mid(cut + 1);
    if (name.endsWith(ProjectExtension, Qt::CaseInsensitive))
        name.chop(ProjectExtension.size());
    // Blanks and dots at the end are dropped by some file systems: "  .expl" names nothing.
    const QString trimmed = name.trimmed();
    // Stays true for an empty name and for names made up of stars, question marks, dots and
    // blanks, so "*.expl", which the dialog is given as its starting name, is refused when it
    // comes back unchanged.
    bool wildcardsOnly = true;
    bool forbidden = false;
    for (QChar c : name) {
        if (c != QLatin1Char('*') && c != QLatin1Char('?') && c != QLatin1Char('.') && !c.isSpace())
            wildcardsOnly = false;
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            forbidden = true;
    }
    if (trimmed.isEmpty() || wildcardsOnly || forbidden)
        return CommandText::BadProjectName.Text().arg(name);
    // An empty folder part isn't checked. It comes from a bare file name, or from a path whose one
    // slash is its first character.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir())
        return CommandText::NoSuchFolder.Text().arg(QDir::toNativeSeparators(folder));
    return {};
}

// Shows a summary dialog with the window's pending paints done before and after it.
void ShowSummary(TfrmInfo &info)
{
    QCoreApplication::processEvents();
    Dialogs::Exec(info);
    QCoreApplication::processEvents();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Set-up

void TForm1::SetupProjectSide()
{
    // Comes first in the set-up: Store() reads through windowProject_, and the comment boxes and
    // the undo and redo states below all call Store(). Without a projectIo in the options, plain
    // disk access is used.
    windowProject_.reset(new WindowProject(*this, options_.projectIo ? *options_.projectIo : DiskFileIo(),
                                           options_.projectTempRoot,
                                           DefaultRecoveryFolder(options_.userDataFolder)));
    project_ = windowProject_.get();
    windowProject_->Recovery().SetFailureSink([this](const QString &reason) {
        SetStatusBarGeneral(CommandText::RecoveryNotWritten.Text() + reason);
    });
    comments_ = new CommentBoxes(
        Store(), {MemoComment, MemoCommentH, MemoCommentD, MemoCommentScan},
        {StringGridH, StringGridD, StringGridScan},
        [this](const QString &text) { SetStatusBarGeneral(text); }, this);
    UpdateCommentBoxes();

    // Nothing to undo or redo before the first bulk change.
    SetUndoState(false, Store().UndoHintText());
    SetRedoState(false, Store().RedoHintText());
    // The hint is fetched when the tooltip is about to appear, so it reflects the store at that
    // moment and not when the action was last enabled.
    SpeedButtonUndo->installEventFilter(new TooltipHook(this, [this] { ActionUndoHint(); }));
    SpeedButton2->installEventFilter(new TooltipHook(this, [this] { ActionRedoHint(); }));

    connect(TabSheetScan, &ScanTab::ScanRowChosen, this, [this] { StringGridScanClick(); });
    // Rows are 18 pixels high and columns 50 wide unless the user widens them: a date or a time
    // must fit in that. A narrow sans face (shipped with the program's packages) keeps
    // "15.03.21" and "09:17:08" whole at 8 points; elsewhere the system's face at 8 points.
    QFont narrow(QStringLiteral("Liberation Sans"));
    // QFontInfo reports the face the system really uses. If the narrow one is missing, a
    // substitute's name comes back, the comparison fails and the grids keep their own face.
    const bool haveNarrow = QFontInfo(narrow).family().compare(narrow.family(), Qt::CaseInsensitive) == 0;
    for (StringGrid *grid : {StringGridH, StringGridD, StringGridScan, StringGridScanDetail}) {
        QFont font = haveNarrow ? narrow : grid->font();
        // A font sized in pixels reports -1 points, so without the narrow face it keeps its size.
        // A fallback font already at 8 points or less isn't enlarged either.
        if (haveNarrow || font.pointSizeF() > 8)
            font.setPointSizeF(8);
        grid->setFont(font);
        grid->horizontalHeader()->setFont(font);
    }

    ActionCancelWait = new QAction(this);
    ActionCancelWait->setObjectName(QStringLiteral("ActionCancelWait"));
    ActionCancelWait->setShortcut(QKeySequence(Qt::Key_Escape));
    ActionCancelWait->setShortcutContext(Qt::WindowShortcut);
    ActionCancelWait->setEnabled(false);
    // An action's shortcut works only once the action belongs to a widget. Adding it to the window
    // makes Escape work wherever the focus is in that window.
    addAction(ActionCancelWait);
    connect(ActionCancelWait, &QAction::triggered, this, &TForm1::CancelWaitingCommand);
    sbCancel->setDefaultAction(ActionCancelWait);
    sbCancel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // No project yet: the commands that need one start greyed out.
    SetCommandsBusy(false);
}

// Defined where WindowProject.h is included, so that delete sees the complete type and runs its
// destructor.
void TForm1::WindowProjectDeleter::operator()(WindowProject *p) const
{
    delete p;
}

// Usable only after SetupProjectSide has created windowProject_, as the pointer isn't checked.
ProjectStore &TForm1::Store()
{
    return windowProject_->Store();
}

// ---------------------------------------------------------------------------------------------
// Project commands

QString TForm1::AskProjectFileName(const QString &fileName)
{
    FileRequest request;
    request.parent = this;
    request.folder = lastProjectDir_;
    request.fileName = fileName;
    request.filter = CommandText::ProjectFilter.Text();
    for (;;) {
        // A name typed without the extension gets it; a file under the name is replaced only
        // after the question.
        const QString chosen = Dialogs::GetExportFileName(request, {ProjectExtension.mid(1)});
        if (chosen.isEmpty())
            return {};
        // A name the file system would refuse, or the dialog's own "*" taken as it stands, is
        // turned down and the dialog comes back with it for the user to correct.
        const QString problem = ProjectNameProblem(chosen);
        if (problem.isEmpty())
            return chosen;
        Dialogs::Warning(this, problem);
        request.fileName = chosen;
    }
}

// Returns whether the caller may go on with the path. A file held by another program can be opened
// read-only if the user agrees, which sets readOnly, but it can't be replaced. The lock taken
// stays in the caller's object until it is handed to the store.
bool TForm1::LockProjectFile(const QString &path, ProjectLock &lock, bool forOpen, bool *readOnly)
{
    *readOnly = false;
    // The store's own lock already covers the path, so the caller's lock stays empty.
    // AdoptProjectLock makes the same check and then leaves the store's lock in place.
    if (Store().Lock().Holds(path))
        return true; // ours already
    LockOwner holder;
    // Where no lock file can be made (a folder we may not write to) the project goes without one.
    if (lock.Take(path, &holder) != ProjectLock::Result::HeldByOther)
        return true;
    const QString inUse = CommandText::ProjectInUse.Text().arg(QDir::toNativeSeparators(path),
                                                               DescribeOwner(holder, LangIndex.load()));
    if (!forOpen) {
        Dialogs::Warning(this, inUse + CommandText::CannotReplaceInUse.Text());
        return false;
    }
    if (Dialogs::YesNo(this, inUse + CommandText::OpenReadOnly.Text(), DialogIcon::Question,
                       DialogButton::No) != DialogButton::Yes)
        return false;
    *readOnly = true;
    return true;
}

// Settles who holds which lock after an attempt to create or open a project. With nothing open,
// the store gives up its lock. If the new project is now the open one, the store takes over the
// caller's lock. Otherwise the lock just taken is released, so that the file doesn't stay blocked
// for others.
void TForm1::AdoptProjectLock(const QString &path, bool succeeded, ProjectLock &lock, bool readOnly)
{
    ProjectStore &store = Store();
    if (!store.IsOpen()) {
        store.Lock().Release();
        store.SetReadOnly(false);
    } else if (succeeded && store.ProjectFileName() == path) {
        // Moving is skipped when the store already holds this path, because the caller's lock is
        // then empty and would replace a valid one.
        if (!store.Lock().Holds(path))
            store.Lock() = std::move(lock);
        store.SetReadOnly(readOnly);
    }
    // Otherwise the project open before stays open as it was, with its own lock.
    lock.Release();
    // Called with the unchanged waiting state to bring the commands' enabling in line with whether
    // a project is open now.
    SetCommandsBusy(commandWaiting_);
    NewApplicationTitle();
}

void TForm1::ActionNewFileExecute()
{
    if (commandWaiting_)
        return;
    ProjectStore &store = Store();
    // The question comes only for changes, as before Open and Close; a failed save has been
    // reported and stops here, since the working files still hold the only copy of the changes.
    const bool changed = store.IsOpen() && store.Modified();
    const MessageAnswer answer = store.AskSaveProject();
    if (answer == MessageAnswer::Cancel)
        return;
    store.EnsureWorkFolder();

    // Changes not to be saved go now. A project without changes, or one open read-only, stays as
    // it is until the new one replaces it.
    bool discarded = false;
    if (changed && answer == MessageAnswer::No && !store.ReadOnly()) {
        store.ClearWorkFolder();
        discarded = true;
    }

    // The starting name is a pattern and not a usable name: if it is accepted as it stands,
    // ProjectNameProblem turns it down and the dialog returns.
    const QString name = AskProjectFileName(lastProjectDir_ + QStringLiteral("*") + ProjectExtension);
    bool created = false;
    ProjectLock lock;
    bool readOnly = false;
    if (!name.isEmpty() && LockProjectFile(name, lock, false, &readOnly)) {
        created = store.CreateProject(name, true);
        AdoptProjectLock(name, created, lock, false);
        if (created) {
            NewLastOpened(name);
            const QString shown = NewApplicationTitle();
            SetStatusBarGeneral(CommandText::NewCreated.Text() + shown + QLatin1Char('"'));
        }
    }
    if (created) {
        ClearProjectView();
        return;
    }
    if (name.isEmpty() && !discarded)
        return; // dialog cancelled: the open project stays as it was
    // The project whose working data was discarded must never be saved over its file.
    if (discarded && store.IsOpen())
        store.CloseProject();
    ClearProjectView();
    SetCommandsBusy(commandWaiting_);
    NewApplicationTitle();
    if (store.IsOpen())
        RefillTables(); // still open, its data untouched: its rows come back
}

void TForm1::ActionOpenExecute()
{
    if (commandWaiting_)
        return;
    if (Store().AskSaveProject() == MessageAnswer::Cancel)
        return;
    FileRequest request;
    request.parent = this;
    request.folder = lastProjectDir_;
    request.fileName = lastProjectDir_ + QStringLiteral("*") + ProjectExtension;
    request.filter = CommandText::ProjectFilter.Text();
    const QString path = Dialogs::GetOpenFileName(request);
    if (path.isEmpty())
        return;
    OpenProjectFile(path);
    // Safe to call whatever the outcome: a failed or recovered opening leaves openedPath_ empty,
    // and OpenSucceeded then returns at once.
    OpenSucceeded(true);
}

void TForm1::OpenProjectAtStart(const QString &fileName)
{
    if (fileName.isEmpty() || commandWaiting_)
        return;
    OpenProjectFile(fileName);
    OpenSucceeded(true);
}

// Slots run from 1 to 8, and any other number is ignored. If the file has gone, the user can look
// for it, starting in its old folder, and the file chosen is opened instead.
void TForm1::itmProjectClick(int slot)
{
    if (commandWaiting_ || slot < 1 || slot > 8)
        return;
    // The path as stored, not the caption, which the menu may have given accelerator marks.
    QString path = recent_[std::size_t(slot - 1)];
    if (path.isEmpty())
        return;
    if (Store().AskSaveProject() == MessageAnswer::Cancel)
        return;
    if (!QFileInfo::exists(path)) {
        FileRequest request;
        request.parent = this;
        request.folder = QFileInfo(path).absolutePath();
        request.fileName = path;
        request.filter = CommandText::ProjectFilter.Text();
        path = Dialogs::GetOpenFileName(request);
        if (path.isEmpty())
            return;
    }
    OpenProjectFile(path);
    OpenSucceeded(false);
}

// Goes through the copies left by programs that have ended, and stops with true at the first one
// recovered. If a recovery fails or the user puts it off, the copy isn't removed here and the next
// one is offered.
bool TForm1::OfferRecoveryAtStart()
{
    if (commandWaiting_)
        return false;
    for (const FoundRecoveryCopy &found : FindRecoveryCopies(windowProject_->Recovery().Folder())) {
        if (found.State != RecoveryState::Ended)
            continue;
        switch (AskRecovery(found.Copy)) {
        case DialogButton::Yes:
            if (OpenProjectFile(found.Copy.ProjectPath, &found.Copy) == OpenOutcome::Recovered)
                return true;
            break;
        case DialogButton::No:
            // The user gave up these changes, so the copy is deleted and won't be offered again.
            RemoveRecoveryFiles(found.Copy.File);
            break;
        default:
            break;
        }
    }
    return false;
}

// Yes means recover and No means discard. Callers treat any other answer as later and leave the
// copy alone. The question turns into a warning when the project file has changed since the copy
// was made or no longer exists.
DialogButton TForm1::AskRecovery(const RecoveryCopy &copy)
{
    const std::uint8_t lang = LangIndex.load();
    const QString since = copy.Changes.Since.toLocalTime().toString(
        lang == LangRus ? QStringLiteral("dd.MM.yyyy HH:mm") : QStringLiteral("yyyy-MM-dd HH:mm"));
    QString text = CommandText::RecoveryQuestion.Text().arg(QDir::toNativeSeparators(copy.ProjectPath), since,
                                                            UnsavedChangesText(copy.Changes, lang));
    DialogIcon icon = DialogIcon::Question;
    if (ProjectFileChangedSince(copy)) {
        const FileIdentity now = FileIdentity::Of(copy.ProjectPath);
        text += now.Exists()
                    ? CommandText::RecoveryFileChanged.Text().arg(now.ModifiedTime().toLocalTime().toString(
                          lang == LangRus ? QStringLiteral("dd.MM.yyyy HH:mm")
                                          : QStringLiteral("yyyy-MM-dd HH:mm")))
                    : CommandText::RecoveryFileMissing.Text();
        icon = DialogIcon::Warning;
    }
    return Dialogs::Choice(this, text, icon, CommandText::RecoverButton.Text(),
                           CommandText::DiscardButton.Text(), CommandText::LaterButton.Text());
}

// Takes the lock first, then offers a leftover copy, and only then empties the window and opens. A
// refused lock therefore leaves the current project and its view untouched. On a plain success
// openedPath_ is set for OpenSucceeded to finish the job; a recovery finishes here and leaves it
// empty.
TForm1::OpenOutcome TForm1::OpenProjectFile(const QString &path, const RecoveryCopy *recover)
{
    ProjectStore &store = Store();
    ProjectLock lock;
    bool readOnly = false;
    if (recover) {
        // A copy is recovered only into a project that no running program has open.
        LockOwner holder;
        if (!store.Lock().Holds(path) && lock.Take(path, &holder) == ProjectLock::Result::HeldByOther) {
            Dialogs::Warning(this,
                             CommandText::RecoveryHeld.Text().arg(QDir::toNativeSeparators(path),
                                                                  DescribeOwner(holder, LangIndex.load())));
            openedPath_.clear();
            return OpenOutcome::Failed;
        }
    } else if (!LockProjectFile(path, lock, true, &readOnly)) {
        openedPath_.clear();
        return OpenOutcome::Failed;
    }
    // A program that ended without saving this project left its changes: they may come back.
    std::optional<RecoveryCopy> offered;
    // Not asked when the caller already brings a copy, nor in read-only mode, where another
    // program holds the project.
    if (!recover && !readOnly) {
        for (const FoundRecoveryCopy &found : FindRecoveryCopies(windowProject_->Recovery().Folder(), path)) {
            // Skips copies whose program hasn't ended, and the copy this window itself is writing.
            if (found.State != RecoveryState::Ended ||
                found.Copy.File == windowProject_->Recovery().CopyFile())
                continue;
            const DialogButton answer = AskRecovery(found.Copy);
            if (answer == DialogButton::Yes)
                offered = found.Copy;
            else if (answer == DialogButton::No)
                RemoveRecoveryFiles(found.Copy.File);
            // Only the first copy that qualifies is asked about; further ones stay for the next
            // opening.
            break;
        }
        if (offered)
            recover = &*offered;
    }
    // Cleared before reading, so that the summary shown by OpenSucceeded has nothing left over
    // from an earlier read.
    store.ClearReadSummary();
    ClearProjectView();
    const bool opened = recover ? store.RecoverProject(*recover) : store.OpenProject(path);
    AdoptProjectLock(path, opened, lock, readOnly);
    if (opened && recover) {
        openedPath_.clear();
        NewLastOpened(path);
        NewApplicationTitle();
        SetStatusBarGeneral(CommandText::Recovered.Text().arg(QDir::toNativeSeparators(path)));
        StringGridScanClick();
        return OpenOutcome::Recovered;
    }
    if (!opened) {
        // The store has told the user. A project open before may still be open, its data untouched.
        NewApplicationTitle();
        if (store.IsOpen())
            RefillTables();
        openedPath_.clear();
        return OpenOutcome::Failed;
    }
    openedPath_ = path;
    return OpenOutcome::Opened;
}

void TForm1::OpenSucceeded(bool refreshDetail)
{
    if (openedPath_.isEmpty())
        return;
    const QString path = openedPath_;
    // Cleared before the summary dialog starts handling events, so one opening is reported once.
    openedPath_.clear();
    ProjectStore &store = Store();
    NewLastOpened(path);
    const QString name = NewApplicationTitle();
    // Each count is widened before adding, so the sum can't wrap at 32 bits.
    const std::uint64_t records =
        std::uint64_t(store.CountH()) + std::uint64_t(store.CountD()) + std::uint64_t(store.CountScan());
    SetStatusBarGeneral(CommandText::Opened.Text() + name + QStringLiteral("\" (") +
                        RecordCountText(records, LangIndex.load()) + QLatin1Char(')'));
    if (refreshDetail)
        StringGridScanClick();
    TfrmInfo info(store.ReadSummary(), this, TfrmInfo::Kind::Opened);
    ShowSummary(info);
}

void TForm1::ActionSaveExecute()
{
    if (commandWaiting_ || !Store().IsOpen() || Store().ReadOnly())
        return;
    // A comment edit still waiting must reach the project before it is saved, or the file would
    // lack it.
    windowProject_->FlushPendingComment();
    const bool saved = Store().SaveProject(Store().ProjectFileName());
    NewApplicationTitle();
    if (saved)
        SetStatusBarGeneral(CommandText::Saved.Text());
}

void TForm1::ActionSaveAsExecute()
{
    if (commandWaiting_ || !Store().IsOpen() || Store().ReadOnly())
        return;
    windowProject_->FlushPendingComment();
    // Read before the save, because the message names both the old and the new project.
    const QString oldName = Store().ProjectName();
    const QString path = AskProjectFileName(Store().ProjectFileName());
    if (path.isEmpty())
        return;
    // Never over a file that another copy has open; the lock goes with the project to its new file.
    ProjectLock lock;
    bool readOnly = false;
    if (!LockProjectFile(path, lock, false, &readOnly))
        return;
    if (!Store().Lock().Holds(path))
        Store().Lock() = std::move(lock);
    NewLastOpened(path);
    const bool saved = Store().SaveProject(path);
    const QString newName = NewApplicationTitle();
    if (saved)
        SetStatusBarGeneral(CommandText::ProjectQuote.Text() + oldName + CommandText::SavedAs.Text() +
                            newName + QLatin1Char('"'));
}

void TForm1::ActionCloseExecute()
{
    if (commandWaiting_)
        return;
    if (Store().AskSaveProject() == MessageAnswer::Cancel)
        return;
    Store().CloseProject();
    SetCommandsBusy(commandWaiting_);
    SetStatusBarGeneral(CommandText::Closed.Text());
    NewApplicationTitle();
    ClearProjectView();
}

void TForm1::ActionDeleteProjectExecute()
{
    if (commandWaiting_ || !Store().IsOpen() || Store().ReadOnly())
        return;
    if (Dialogs::YesNo(this, CommandText::DeleteQuestion.Text(), DialogIcon::Warning, DialogButton::No) !=
        DialogButton::Yes)
        return;
    // Name and path are read before EraseProject, while the store still has the project open.
    const QString name = Store().ProjectName();
    DelLastOpened(Store().ProjectFileName());
    Store().EraseProject();
    SetCommandsBusy(commandWaiting_);
    SetStatusBarGeneral(CommandText::ProjectQuote.Text() + name + CommandText::Deleted.Text());
    NewApplicationTitle();
    ClearProjectView();
}

void TForm1::ActionUndoExecute()
{
    if (commandWaiting_ || Store().ReadOnly())
        return;
    Store().UndoStep();
    NewApplicationTitle();
    StringGridScanClick();
}

void TForm1::ActionRedoExecute()
{
    if (commandWaiting_ || Store().ReadOnly())
        return;
    Store().RedoStep();
    NewApplicationTitle();
    StringGridScanClick();
}

void TForm1::ActionUndoHint()
{
    ActionUndo->setToolTip(Store().UndoHintText());
}

void TForm1::ActionRedoHint()
{
    ActionRedo->setToolTip(Store().RedoHintText());
}

// undoEnabled_ keeps the plain state, whereas the action also depends on a waiting command, an
// open project and write access. The two can differ: with enabled true in a read-only project, the
// button stays grey.
void TForm1::SetUndoState(bool enabled, const QString &hint)
{
    undoEnabled_ = enabled;
    ActionUndo->setEnabled(enabled && !commandWaiting_ && Store().IsOpen() && !Store().ReadOnly());
    ActionUndo->setToolTip(hint);
}

void TForm1::SetRedoState(bool enabled, const QString &hint)
{
    redoEnabled_ = enabled;
    ActionRedo->setEnabled(enabled && !commandWaiting_ && Store().IsOpen() && !Store().ReadOnly());
    ActionRedo->setToolTip(hint);
}

void TForm1::ShowReadSummary(bool interrupted)
{
    TfrmInfo info(Store().ReadSummary(), this);
    if (interrupted)
        info.SetNote(CommandText::InfoInterrupted.Text());
    ShowSummary(info);
}

// ---------------------------------------------------------------------------------------------
// Recent projects

QString TForm1::RecentProject(int slot) const
{
    return slot >= 1 && slot <= 8 ? recent_[std::size_t(slot - 1)] : QString();
}

// Repeats and gaps in the ini file are folded in memory only. The file itself is rewritten at the
// next change of the list.
void TForm1::FillLastOpened()
{
    RecentList::Slots stored;
    for (int k = 1; k <= 8; ++k)
        stored[std::size_t(k - 1)] = ini_.Read(SecProjects, RecentKey(k), QString(), 511);
    recent_ = RecentList::Fold(stored);
    ShowRecentList();
}

void TForm1::ShowRecentList()
{
    for (int k = 0; k < 8; ++k) {
        QString caption = recent_[std::size_t(k)];
        // A "&" of the path is shown as it is, not taken for an accelerator mark.
        caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
        itmProject[k]->setText(caption);
        itmProject[k]->setVisible(!caption.isEmpty());
    }
    // The list is packed, so an empty first slot means there is nothing to clear.
    ActionHistoryClear->setEnabled(!recent_[0].isEmpty());
}

// Writes all eight slots, empty ones included, so that a path which moved up or dropped out
// doesn't survive under its old key.
void TForm1::WriteRecentList()
{
    for (int k = 1; k <= 8; ++k)
        ini_.Write(SecProjects, RecentKey(k), recent_[std::size_t(k - 1)]);
}

void TForm1::NewLastOpened(const QString &path)
{
    RecentList::PutOnTop(recent_, path);
    WriteRecentList();
    ShowRecentList();
    const QFileInfo info(path);
    // Stored with a closing slash because callers append the file pattern to it directly.
    lastProjectDir_ = info.absolutePath() + QLatin1Char('/');
    // The folder is remembered for later runs only if it exists, while lastProjectDir_ changes in
    // either case.
    if (info.absoluteDir().exists())
        ini_.Write(SecProjects, QStringLiteral("LastProjectDir"), lastProjectDir_);
    ActionHistoryClear->setEnabled(true);
}

void TForm1::DelLastOpened(const QString &path)
{
    RecentList::TakeOut(recent_, path);
    WriteRecentList();
    ShowRecentList();
}

void TForm1::ActionHistoryClearExecute()
{
    for (int k = 1; k <= 8; ++k)
        ini_.Delete(SecProjects, RecentKey(k));
    recent_ = {};
    ShowRecentList();
    SetStatusBarGeneral(CommandText::HistoryCleared.Text());
}

// ---------------------------------------------------------------------------------------------
// Tables

int TForm1::StringGridHAddLine(const ArchiveRecord &record, std::uint32_t position)
{
    return StringGridH->AddLine(record, position);
}

int TForm1::StringGridDAddLine(const ArchiveRecord &record, std::uint32_t position)
{
    return StringGridD->AddLine(record, position);
}

int TForm1::StringGridScanAddLine(const ArchiveRecord &record, std::uint32_t position)
{
    return StringGridScan->AddLine(record, position);
}

// The leading "::" picks the free function of the same name, which this member would otherwise
// hide. The result is the number of rows shown.
std::uint32_t TForm1::FillStringGridH()
{
    return ::FillStringGridH(StringGridH->Model(), Store().ArchHPath()).Shown;
}

std::uint32_t TForm1::FillStringGridD()
{
    return ::FillStringGridD(StringGridD->Model(), Store().ArchDPath()).Shown;
}

std::uint32_t TForm1::FillStringGridScan()
{
    return ::FillStringGridScan(StringGridScan->Model(), Store().ArchScanPath(), Store().ArchScanIndPath())
        .Shown;
}

void TForm1::ClearStringGrid(StringGrid *grid)
{
    ::ClearStringGrid(grid->Model());
}

// Rebuilds the detail table from the scan selected in the scan table. It also serves as a refresh
// after undo, redo and opening, when the same row may stand for other data.
void TForm1::StringGridScanClick()
{
    if (!Store().IsOpen()) {
        StringGridScanDetail->Model().SetHeaderOnly();
        return;
    }
    ::StringGridScanClick(*StringGridScan, *StringGridScanDetail, Store().ArchScanPath(),
                          Store().ArchScanIndPath());
}

void TForm1::ClearProjectView()
{
    // The program empties the boxes: that is no edit.
    comments_->Editor().ClearBoxes();
    for (StringGrid *grid : {StringGridH, StringGridD, StringGridScan, StringGridScanDetail})
        ClearStringGrid(grid);
    stats_->ReloadSettings();
    elements_->Reload();
}

// Reads the three main tables again from the store's files. The detail table is left to the last
// call, which needs the scan table filled.
void TForm1::RefillTables()
{
    for (StringGrid *grid : {StringGridH, StringGridD, StringGridScan})
        ClearStringGrid(grid);
    FillStringGridH();
    FillStringGridD();
    FillStringGridScan();
    StringGridScanClick();
}

void TForm1::RefillScanTable()
{
    // Read before the table is cleared, since clearing may lose the selection. The row is then
    // limited to the rows that remain: with 11 rows including the header, 15 becomes 10 and -1
    // becomes 1. The upper limit is kept at 1 or more because std::clamp needs it not to lie below
    // the lower one.
    const int row = StringGridScan->SelectionTop();
    ClearStringGrid(StringGridScan);
    FillStringGridScan();
    // The first scan is shown when none was selected (a table that was empty before the read).
    StringGridScan->SelectRow(std::clamp(row, 1, std::max(1, StringGridScan->RowCount() - 1)));
}
