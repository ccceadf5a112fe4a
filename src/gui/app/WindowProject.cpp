/*
 * Connects the project store with the main window in both directions. The shell's questions are
 * passed on to the store, and the store's requests to show messages, rows, titles and selections
 * become calls on the form. Methods that use RunOnWindowThread may be called from another thread;
 * those that touch the widgets directly have to be called on the window's thread. A recovery
 * object listens to the store's changes from the end of the constructor until the destructor.
 */
#include "WindowProject.h"

#include "stats/StatsSide.h"

#include "FormMain.h"
#include "elements/ElementCommands.h"

#include "tables/CommentBoxes.h"
#include "tables/StringGrid.h"

#include <QPlainTextEdit>
#include <QTabWidget>

namespace
{

// The return after the switch covers a value outside the enumeration.
DialogButton ToDialogButton(MessageAnswer a)
{
    switch (a) {
    case MessageAnswer::Ok:
        return DialogButton::Ok;
    case MessageAnswer::Yes:
        return DialogButton::Yes;
    case MessageAnswer::No:
        return DialogButton::No;
    case MessageAnswer::Cancel:
        return DialogButton::Cancel;
    case MessageAnswer::Retry:
        return DialogButton::Retry;
    }
    return DialogButton::None;
}

// None has no counterpart among the answers and becomes Ok, so ShowMessage replaces it before
// calling this.
MessageAnswer ToAnswer(DialogButton b)
{
    switch (b) {
    case DialogButton::Yes:
        return MessageAnswer::Yes;
    case DialogButton::No:
        return MessageAnswer::No;
    case DialogButton::Cancel:
        return MessageAnswer::Cancel;
    case DialogButton::Retry:
        return MessageAnswer::Retry;
    case DialogButton::Ok:
    case DialogButton::None:
        break;
    }
    return MessageAnswer::Ok;
}

// Rows are selected whole, so the columns run from 0 to the last one whatever cell is current.
GridSelection SelectionOf(const StringGrid *grid)
{
    GridSelection s;
    s.Left = 0;
    s.Right = grid->ColCount() - 1;
    s.Top = grid->SelectionTop();
    s.Bottom = grid->SelectionBottom();
    return s;
}

} // namespace

// recovery_ is built on store_, so store_ has to be constructed first. The listener is set in the
// body, when both exist.
WindowProject::WindowProject(TForm1 &form, FileIo &io, const QString &tempRoot, const QString &recoveryFolder)
    : form_(form), store_(*this, io, tempRoot), recovery_(store_, recoveryFolder)
{
    store_.SetChangeListener(&recovery_);
}

WindowProject::~WindowProject()
{
    // Detached first, so that nothing done to the store from here on is reported to recovery_.
    store_.SetChangeListener(nullptr);
    // The working folder is private to this run; it never outlives the window.
    store_.RemoveWorkFolder();
}

DialogButton WindowProject::AskSaveProject(QWidget *parent)
{
    (void)parent;
    // Any answer other than Yes or Cancel counts as No, which lets the caller go on.
    switch (store_.AskSaveProject()) {
    case MessageAnswer::Yes:
        return DialogButton::Yes;
    case MessageAnswer::Cancel:
        return DialogButton::Cancel;
    default:
        return DialogButton::No;
    }
}

void WindowProject::RemoveWorkFolder()
{
    store_.RemoveWorkFolder();
    // The process may end right after this: the project file is free for other copies now.
    store_.Lock().Release();
}

void WindowProject::ClearReadSummary()
{
    store_.ClearReadSummary();
}

void WindowProject::RecordHandOver(const ArchiveRecord &record)
{
    // Runs on the caller's thread; the switch to the window's thread happens in callbacks such as
    // AddTableLine.
    store_.RecordHandOver(record);
}

MessageAnswer WindowProject::ShowMessage(const MessageBox &box)
{
    // The lambda fills this local by reference, so RunOnWindowThread must have finished it before
    // it returns; otherwise the answer would be read too early.
    MessageAnswer answer = MessageAnswer::Ok;
    form_.RunOnWindowThread([&] {
        MessageRequest r;
        r.parent = &form_;
        r.caption = box.Caption;
        r.text = box.Text;
        r.icon = box.Plain                           ? DialogIcon::None
                 : box.Icon == MessageIcon::Question ? DialogIcon::Question
                 : box.Icon == MessageIcon::Warning  ? DialogIcon::Warning
                                                     : DialogIcon::None;
        // Plain overrides both the icon and the buttons: such a box has a single Ok, whatever
        // box.Buttons says.
        switch (box.Plain ? MessageButtons::Ok : box.Buttons) {
        case MessageButtons::Ok:
            r.buttons = {DialogButton::Ok};
            r.escapeButton = DialogButton::Ok;
            break;
        case MessageButtons::YesNo:
            r.buttons = {DialogButton::Yes, DialogButton::No};
            r.escapeButton = DialogButton::No;
            break;
        case MessageButtons::YesNoCancel:
            r.buttons = {DialogButton::Yes, DialogButton::No, DialogButton::Cancel};
            // The escape button is the choice that commits to least: Cancel where there is one, No
            // for a Yes/No box.
            r.escapeButton = DialogButton::Cancel;
            break;
        case MessageButtons::RetryCancel:
            r.buttons = {DialogButton::Retry, DialogButton::Cancel};
            r.escapeButton = DialogButton::Cancel;
            break;
        }
        r.defaultButton = box.Plain ? DialogButton::Ok : ToDialogButton(box.Default);
        DialogButton b = Dialogs::Backend().Message(r);
        // None means that no button was chosen. A Yes/No/Cancel box dismissed that way gives
        // Cancel here and MessageAnswer::Cancel to the store.
        if (b == DialogButton::None)
            b = r.escapeButton;
        answer = ToAnswer(b);
    });
    return answer;
}

void WindowProject::StatusMessage(const QString &text)
{
    form_.RunOnWindowThread([&] { form_.SetStatusBarGeneral(text); });
}

void WindowProject::AddTableLine(RecordKind kind, const ArchiveRecord &record)
{
    // The store calls this before it counts the record in: the counts still say where it went.
    // A scan's row stands for the index entry that the scan gets when the index is rebuilt.
    form_.RunOnWindowThread([&] {
        switch (kind) {
        case RecordKind::H:
            form_.StringGridHAddLine(record, store_.CountH());
            break;
        case RecordKind::D:
            form_.StringGridDAddLine(record, store_.CountD());
            break;
        case RecordKind::Scan:
            // Scans added in this reading are counted apart from ScanCount, so the two are summed:
            // with 12 scans in the index and 3 added, the row is given 15.
            form_.StringGridScanAddLine(record,
                                        store_.ScanCount() + std::uint32_t(store_.ReadSummary().AddedScans));
            break;
        }
    });
}

void WindowProject::RefreshTitle()
{
    form_.RunOnWindowThread([&] { form_.NewApplicationTitle(); });
}

void WindowProject::FillTables()
{
    // All three tables are emptied before the first is filled, so rows of the previous project do
    // not stay beside new ones.
    for (StringGrid *grid : {form_.StringGridH, form_.StringGridD, form_.StringGridScan})
        form_.ClearStringGrid(grid);
    ReadSummaryCounters &summary = store_.ReadSummary();
    // The filled rows are added to the counters, not assigned, so earlier counts stay in unless
    // ClearReadSummary was called. The scan table adds nothing here.
    summary.ReadH += std::int32_t(form_.FillStringGridH());
    summary.ReadD += std::int32_t(form_.FillStringGridD());
    form_.FillStringGridScan();
}

void WindowProject::SelectFirstRows()
{
    // The comment boxes follow the selection (a refill has shown row 1's comments already).
    for (StringGrid *grid : {form_.StringGridH, form_.StringGridD, form_.StringGridScan})
        grid->SelectRow(1);
}

void WindowProject::FillMemoComment()
{
    // The comment text is loaded before the settings and the elements are read again.
    form_.Comments().Editor().FillMemoComment();
    // The required cover and the elements live in the comment file too.
    form_.Stats().ReloadSettings();
    form_.Elements().Reload();
}

void WindowProject::ShowRowComments()
{
    for (const CommentBox table : {CommentBox::H, CommentBox::D, CommentBox::Scan})
        form_.Comments().Editor().ShowRowComment(table);
}

TablesView WindowProject::GetTablesView()
{
    TablesView view;
    // The order H, D, Scan, ScanDetail is shared with the grids array in SetTablesView; a change
    // in one must be made in the other, or selections land in the wrong table.
    view.Selections[0] = SelectionOf(form_.StringGridH);
    view.Selections[1] = SelectionOf(form_.StringGridD);
    view.Selections[2] = SelectionOf(form_.StringGridScan);
    view.Selections[3] = SelectionOf(form_.StringGridScanDetail);
    // A page other than the three tables is stored as TabOther, which SetTablesView turns into the
    // comment page.
    QWidget *page = form_.PageControl1->currentWidget();
    view.Tab = page == form_.TabSheetH      ? TabH
               : page == form_.TabSheetD    ? TabD
               : page == form_.TabSheetScan ? TabScan
                                            : TabOther;
    return view;
}

void WindowProject::SetTablesView(const TablesView &view)
{
    StringGrid *grids[4] = {form_.StringGridH, form_.StringGridD, form_.StringGridScan,
                            form_.StringGridScanDetail};
    // Data rows start at 1, so a smaller Top means there is no selection to restore and the grid
    // keeps its own. Only the rows are restored; Left and Right are not used.
    for (int i = 0; i < 4; ++i)
        if (view.Selections[std::size_t(i)].Top >= 1)
            grids[i]->SelectRows(view.Selections[std::size_t(i)].Top, view.Selections[std::size_t(i)].Bottom);
    QWidget *page = view.Tab == TabH      ? form_.TabSheetH
                    : view.Tab == TabD    ? form_.TabSheetD
                    : view.Tab == TabScan ? form_.TabSheetScan
                                          : form_.TabSheetComment;
    form_.PageControl1->setCurrentWidget(page);
}

void WindowProject::SetUndoAction(bool enabled, const QString &hint)
{
    // The lambda refers to the caller's hint, so it too has to finish before this method returns.
    form_.RunOnWindowThread([&] { form_.SetUndoState(enabled, hint); });
}

void WindowProject::SetRedoAction(bool enabled, const QString &hint)
{
    form_.RunOnWindowThread([&] { form_.SetRedoState(enabled, hint); });
}

void WindowProject::FlushPendingComment()
{
    // Hands a comment edit that is still pending to the editor to be completed, directly on the
    // caller's thread.
    form_.Comments().Editor().FlushPending();
}
