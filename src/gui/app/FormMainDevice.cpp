// The instrument commands of the main window and their wait for the USB thread.

#include "CommandTexts.h"
#include "Dialogs.h"
#include "FormMain.h"
#include "StatusBar.h"
#include "WindowProject.h"
#include "device/ClockTexts.h"
#include "screen/Screenshots.h"
#include "survey/SurveyCommands.h"
#include "survey/SurveyDetails.h"

#include "tables/StringGrid.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>

TForm1::WaitEnd TForm1::WaitForRequest(std::initializer_list<UsbEventId> completions, UsbRequestId request,
                                       int *which)
{
    waitAbandoned_ = false;
    cancelAsked_ = false;
    SetCommandsBusy(true);
    WaitEnd end = WaitEnd::Failed;
    for (;;) {
        int index = 0;
        bool completed = false;
        for (UsbEventId id : completions) {
            if (events_[id].Wait(1)) {
                completed = true;
                break;
            }
            ++index;
        }
        if (completed) {
            if (which)
                *which = index;
            end = WaitEnd::Completed;
            break;
        }
        if (events_.Failed(request).Wait(0)) {
            end = cancelAsked_ ? WaitEnd::Abandoned : WaitEnd::Failed;
            break;
        }
        if (waitAbandoned_) {
            end = WaitEnd::Abandoned;
            break;
        }
        // The window stays alive, and the USB thread's calls onto it run here.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    SetCommandsBusy(false);
    if (end == WaitEnd::Abandoned)
        SetStatusBarGeneral(TextWaitAbandoned.Text());
    if (exitAfterWait_) {
        // The user closed the window meanwhile; the exit (and its save question) comes now.
        QTimer::singleShot(0, this, [this] {
            exitAfterWait_ = false;
            if (!ActionExitExecute())
                return;
        });
    }
    return end;
}

void TForm1::CancelWaitingCommand()
{
    if (!commandWaiting_)
        return;
    cancelAsked_ = true;
    if (usbThread_ && usbThread_->isRunning())
        usbThread_->CancelRequest(); // it sets the failure event once the request is dropped
    else
        waitAbandoned_ = true; // nobody will answer
}

void TForm1::SetCommandsBusy(bool busy)
{
    commandWaiting_ = busy;
    // The commands that read or change the project, and the other instrument commands, whose
    // requests would only queue behind this one. The language commands rebuild the title from
    // the project's state, which the USB thread changes during a read.
    for (QAction *a : {ActionNewFile, ActionOpen, ActionScreenshot, ActionSyncDateTime, ActionEEPROMRead,
                       ActionCopyAllH, ActionCopyAllD, ActionCopyAllScan, ActionCopySelectH,
                       ActionCopySelectD, ActionCopySelectScan, ActionLangRus, ActionLangEng})
        a->setEnabled(!busy);
    // Those that work on the open project are greyed out while there is none.
    const bool open = Store().IsOpen();
    for (QAction *a : {ActionClose, ActionReport, ActionSurveyReport, ActionExport})
        a->setEnabled(!busy && open);
    // Those that change the project or its file stay off, too, while it is open read-only.
    const bool readOnly = Store().ReadOnly();
    for (QAction *a : {ActionGaugeRead, ActionSortUp, ActionSortDn, ActionSortBlockUp, ActionSortBlockDn,
                       ActionDeleteSelectH, ActionDeleteSelectD, ActionDeleteSelectScan})
        a->setEnabled(!busy && !readOnly);
    for (QAction *a : {ActionSave, ActionSaveAs, ActionDeleteProject})
        a->setEnabled(!busy && open && !readOnly);
    if (survey_) // made after the first call
        survey_->DetailsAction()->setEnabled(!busy && open && !readOnly);
    for (QAction *a : itmProject)
        a->setEnabled(!busy);
    ActionUndo->setEnabled(!busy && open && !readOnly && undoEnabled_);
    ActionRedo->setEnabled(!busy && open && !readOnly && redoEnabled_);
    UpdateCommentBoxes();

    ActionCancelWait->setText(CommandText::CancelWait.Text());
    ActionCancelWait->setToolTip(CommandText::CancelWaitHint.Text());
    ActionCancelWait->setEnabled(busy);
    sbCancel->setVisible(busy);
    FormResize();
}

void TForm1::LayoutCancelButton(int panelWidth, int barHeight)
{
    if (!sbCancel || sbCancel->isHidden())
        return;
    const int w = sbCancel->sizeHint().width();
    sbCancel->setGeometry(qMax(0, panelWidth - w - 1), 2, w, barHeight - 4);
    StatusBar1->SetPanelInset(0, w + 2);
    sbStatus->setGeometry(1, 2, qMax(0, panelWidth - w - 4), barHeight - 4);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TForm1::ActionGaugeReadExecute()
{
    if (commandWaiting_)
        return;
    ProjectStore &store = Store();
    if (!store.IsOpen()) {
        Dialogs::Simple(this, CommandText::ReadNeedsProject.Text());
        return;
    }
    if (store.ReadOnly()) {
        SetStatusBarGeneral(CommandText::ReadOnlyProject.Text());
        return;
    }
    SetStatusBarGeneral(CommandText::Reading.Text());
    store.PushUndo(UndoTextsRead);
    // A request that ends before the instrument sends anything leaves the counts at zero.
    store.ClearReadSummary();
    events_[DataReadedEvent].Reset();
    events_.Failed(RequestRead).Reset();
    // The USB thread writes the working files while the read runs: the recovery copy is written
    // once it has ended.
    windowProject_->Recovery().SetPaused(true);
    events_[DataRdEvent].Set();

    const WaitEnd end = WaitForRequest({DataReadedEvent}, RequestRead);

    // What reached the archives stays there, also after a read that broke off: the scan index
    // and table Scan follow them.
    store.RebuildScanIndex();
    windowProject_->Recovery().SetPaused(false);
    RefillScanTable();
    StringGridScanClick();
    const ReadSummaryCounters &c = store.ReadSummary();
    const bool handedOver = c.ReadH != 0 || c.ReadD != 0 || c.ReadScans != 0;
    // The instrument read from goes into the read's undo step.
    if ((end == WaitEnd::Completed || handedOver) && usbThread_)
        KeepInstrumentOfRead(store, usbThread_->InstrumentVersion(), QDateTime::currentDateTime());
    if (exitAfterWait_)
        return;
    if (end == WaitEnd::Completed || handedOver)
        ShowReadSummary(end != WaitEnd::Completed);
}

void TForm1::ActionScreenshotExecute()
{
    if (commandWaiting_)
        return;
    // Every use opens another viewer; each frees itself when closed. It reads its first image now.
    auto *viewer = new TfrmScreenshot(*this, this);
    viewer->FormCreate();
}

QString TForm1::ProgramFolder() const
{
    return Paths().programFolder;
}

void TForm1::StatusMessage(const QString &text)
{
    SetStatusBarGeneral(text);
}

void TForm1::ShowHelp()
{
    ActionHelpChmExecute();
}

QColor TForm1::ChooseColour(QWidget *parent, const QColor &initial)
{
    return Dialogs::GetColor(parent, initial);
}

QString TForm1::ChooseFileToWrite(QWidget *parent, const QString &caption, const QString &startPath,
                                  const QString &filter, const QStringList &suffixes)
{
    FileRequest request;
    request.parent = parent;
    request.caption = caption;
    request.fileName = startPath;
    request.filter = filter;
    return Dialogs::GetExportFileName(request, suffixes);
}

void TForm1::ActionSyncDateTimeExecute()
{
    if (commandWaiting_)
        return;
    events_[SyncDateTimeSuccess].Reset();
    events_[SyncDateTimeError].Reset();
    events_[SyncDateTimeNotSupp].Reset();
    events_.Failed(RequestClock).Reset();
    events_[SyncDateTime].Set();

    int which = -1;
    const WaitEnd end =
        WaitForRequest({SyncDateTimeSuccess, SyncDateTimeError, SyncDateTimeNotSupp}, RequestClock, &which);
    if (end != WaitEnd::Completed)
        return;
    const TextPair &text = which == 0   ? ClockText::Set
                           : which == 1 ? ClockText::NotSet
                                        : ClockText::NotSupported;
    SetStatusBarGeneral(text.Text());
}

void TForm1::ActionEEPROMReadExecute()
{
    if (commandWaiting_)
        return;
    events_[EEPROMReadedEvent].Reset();
    events_.Failed(RequestDump).Reset();
    events_[EEPROMRdEvent].Set();
    if (WaitForRequest({EEPROMReadedEvent}, RequestDump) == WaitEnd::Completed)
        SetStatusBarGeneral(CommandText::DumpDone.Text());
}
