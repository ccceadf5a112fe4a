#pragma once

#include "AppPaths.h"
#include "ShellProject.h"
#include "StatusBar.h"

#include "app/Profile.h"
#include "device/UsbEvents.h"
#include "device/UsbThread.h"
#include "device/UsbThreadUi.h"
#include "screen/ScreenExchange.h"
#include "screen/ScreenViewerHost.h"
#include "tables/TableTabs.h"

#include <QMainWindow>
#include <QMargins>
#include <QSize>
#include <QTranslator>

#include <array>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>

class QAction;
class QActionGroup;
class ElementCommands;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QToolButton;
class TfrmStatus;
class MeasureTab;
class ProjectLock;
class ProjectStore;
struct RecoveryCopy;
class ScanTab;
class StringGrid;
class TableCommands;
class CommentBoxes;
class StatsSide;
class SurveyCommands;
class WindowProject;
class FileIo;
struct ArchiveRecord;

// How the window is started; the program uses the defaults, tests point it elsewhere.
struct ShellOptions {
    QString exeFolder;      // empty: the running executable's folder
    QString userDataFolder; // empty: the per-user data folder
    QString lockFolder;     // where the event numbers are claimed; empty: the user's runtime folder
    QSize screenSize;       // invalid: the primary screen
    // Ends the process after the exit steps; threadEnded tells whether the USB thread has ended.
    // Empty: leave the event loop when the thread has ended, else end the process at once.
    std::function<void(bool threadEnded)> endProcess;
    // Factor on the USB thread's sleeps (tests run it faster).
    double usbTimeScale = 1.0;
    // False: no USB thread (tests that play its part themselves).
    bool startUsbThread = true;
    // Where the project's working folder is made; empty: the system's temporary folder.
    QString projectTempRoot;
    // The file operations of the project store; nullptr: the disk (tests make some of them fail).
    FileIo *projectIo = nullptr;
};

// Waits at most timeoutMs for the thread to end while the window thread keeps serving the calls
// that the thread may be waiting for. True when it has ended (or there is none).
bool WaitForThreadEnd(QThread *thread, int timeoutMs);

// The main window.
class TForm1 : public QMainWindow, public UsbThreadUi, public ScreenViewerHost
{
    Q_OBJECT
public:
    explicit TForm1(const ShellOptions &options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    // The start-up steps. False when the program cannot run (all event numbers taken); the user
    // has been told and the program ends.
    bool FormCreate();
    // Creates the hidden history window (after FormCreate).
    void CreateStatusWindow();
    // Shows the window, maximized when so stored.
    void ShowAtStart();
    // Opens the project named on the command line (the parameters joined with blanks).
    void OpenProjectAtStart(const QString &fileName);
    // Offers, one by one, the recovery copies that programs left when they ended without saving;
    // true when one was recovered and its project is open.
    bool OfferRecoveryAtStart();

    // The project store's side of the shell; not owned. nullptr: no project.
    void SetProject(ShellProject *project);

    // Status line and history.
    void SetStatusBarGeneral(const QString &text);
    void PrintErrorToStatusBar(const QString &text) override;
    void sbStatusClick();
    void FormResize();

    // Language and texts.
    void ActionLangRusExecute();
    void ActionLangEngExecute();
    void MenuFill();
    // Sets the window and application title; returns the project name (empty when none is open).
    QString NewApplicationTitle();
    // Runs fn on the window's thread; from another thread the caller waits until it has run.
    void RunOnWindowThread(const std::function<void()> &fn);

    // Commands of the shell.
    void ActionHelpChmExecute();
    void ActionAboutExecute();
    void AClockSynchroExecute();
    // The exit steps; false when the save question was cancelled and the program goes on.
    bool ActionExitExecute();

    // Commands that the project, device and report work fills in.
    void ActionNewFileExecute();
    void ActionOpenExecute();
    void ActionSaveExecute();
    void ActionSaveAsExecute();
    void ActionCloseExecute();
    void ActionDeleteProjectExecute();
    void ActionHistoryClearExecute();
    void ActionUndoExecute();
    void ActionRedoExecute();
    void ActionReportExecute();
    void ActionSurveyReportExecute();
    void ActionExportExecute();
    void ActionGaugeReadExecute();
    void ActionScreenshotExecute();
    void ActionSyncDateTimeExecute();
    void ActionEEPROMReadExecute();
    void itmProjectClick(int slot);
    // Fills the recent-projects menu from the settings file.
    void FillLastOpened();

    // What the USB thread asks of the window; safe to call from any thread.
    void ShowStatus(const QString &text) override;
    void StartProgress() override;
    void ShowProgress(int percent) override;
    void HideProgress() override;
    void RequestAutoClock() override;
    void LinkRed() override;
    void LinkYellow() override;
    void LinkLime() override;
    void LinkGray() override;

    // ---- Projects (FormMainProject.cpp)
    // The project store behind the project commands.
    ProjectStore &Store();
    // The recent list: slot 1 to 8, an empty text for an empty slot.
    QString RecentProject(int slot) const;
    void NewLastOpened(const QString &path);
    void DelLastOpened(const QString &path);
    // Tooltips of the undo and redo buttons, asked just before they are shown.
    void ActionUndoHint();
    void ActionRedoHint();
    // The store enables and disables undo and redo through these.
    void SetUndoState(bool enabled, const QString &hint);
    void SetRedoState(bool enabled, const QString &hint);

    // ---- Tables (rows keep the position of their record in its archive or in the scan index)
    int StringGridHAddLine(const ArchiveRecord &record, std::uint32_t position);
    int StringGridDAddLine(const ArchiveRecord &record, std::uint32_t position);
    int StringGridScanAddLine(const ArchiveRecord &record, std::uint32_t position);
    // Append every stored record (scan); the count of rows shown is returned.
    std::uint32_t FillStringGridH();
    std::uint32_t FillStringGridD();
    std::uint32_t FillStringGridScan();
    void ClearStringGrid(StringGrid *grid);
    // Shows the points of the selected scan in the detail table.
    void StringGridScanClick();
    // Empties the four comment boxes and the four tables.
    void ClearProjectView();

    // ---- Context menus of the tables (FormMainTables.cpp)
    TableCommands *TableMenus() const { return tableCommands_; }
    // The comment boxes with their write timer (TimerWriteComment).
    CommentBoxes &Comments() const { return *comments_; }
    // The comment boxes take typing only while a project that may be changed is open and no
    // command waits.
    void UpdateCommentBoxes();
    QMenu *PopupMenuH() const;
    QMenu *PopupMenuD() const;
    QMenu *PopupMenuScan() const;
    void ActionSortExecute(QAction *sender);
    // Comment hooks: write a pending comment edit now; show the comment of a table's current row.
    void TimerWriteCommentTimer();
    void ShowRowComment(StringGrid *grid);

    // ---- Statistics panes and the required cover (FormMainTables.cpp)
    StatsSide &Stats() const { return *stats_; }
    // ---- Structural elements (FormMainTables.cpp)
    ElementCommands &Elements() const { return *elements_; }

    // ---- Device commands (FormMainDevice.cpp)
    // True while a command waits for the USB thread; the commands that read or change the project
    // are disabled meanwhile.
    bool CommandWaiting() const { return commandWaiting_; }
    // Gives up the waiting command (Esc, or the button in the status bar): a request that has not
    // reached the instrument yet is dropped by the USB thread, which ends the wait.
    void CancelWaitingCommand();

    ProfileFile &Settings() override { return ini_; }
    UsbEvents &Events() { return events_; }
    // The screen requests of the viewers.
    ScreenExchange &Screens() override { return *screenExchange_; }
    USBThread *UsbThread() const override { return usbThread_.get(); }
    TfrmStatus *frmStatus() const { return frmStatus_; }
    QSize ScreenSize() const override;
    QString LastProjectDir() const { return lastProjectDir_; }
    bool StartMaximized() const { return startMaximized_; }

    // Controls, named as in the window's design.
    QMenuBar *MainMenu1;
    QMenu *itmFile, *itmLastOpened, *itmEdit, *itmDevice, *itmParam, *itmLanguage, *itmHelp;
    QAction *ActionNewFile, *ActionOpen, *ActionHistoryClear, *ActionSave, *ActionSaveAs, *ActionClose,
        *ActionDeleteProject, *ActionReport, *ActionSurveyReport, *ActionExport, *ActionExit, *ActionUndo,
        *ActionRedo;
    QAction *itmProject[8];
    QAction *ActionGaugeRead, *ActionScreenshot, *ActionSyncDateTime, *ActionEEPROMRead, *itmEEPROMRdSplash;
    QAction *ActionLangRus, *ActionLangEng, *AClockSynchro, *ActionHelpChm, *ActionAbout;
    // Commands of the tables' context menus; their captions follow the language.
    QAction *ActionCopyAllH, *ActionCopyAllD, *ActionCopyAllScan, *ActionCopySelectH, *ActionCopySelectD,
        *ActionCopySelectScan, *ActionSortUp, *ActionSortDn, *ActionSortBlockUp, *ActionSortBlockDn,
        *ActionDeleteSelectH, *ActionDeleteSelectD, *ActionDeleteSelectScan;
    // The Edit menu's table commands work on the table of the open tab; their keys work while a
    // table has the focus, so that a text box keeps its own.
    QAction *ActionEditCopySelect, *ActionEditCopyAll, *ActionEditSelectAll, *ActionEditDelete;

    QWidget *PanelButtonMenu;
    QToolButton *SpeedButtonNewFile, *SpeedButtonOpen, *SpeedButtonSave, *SpeedButtonClose, *SpeedButtonUndo,
        *SpeedButton2, *SpeedButtonGaugeRead, *SpeedButtonScreenshot, *SpeedButtonReport,
        *SpeedButtonSyncDateTime;

    QTabWidget *PageControl1;
    QWidget *TabSheetComment;
    MeasureTab *TabSheetH, *TabSheetD;
    ScanTab *TabSheetScan;
    QPlainTextEdit *MemoComment, *MemoCommentH, *MemoCommentD, *MemoCommentScan;
    StringGrid *StringGridH, *StringGridD, *StringGridScan, *StringGridScanDetail;
    QSplitter *SplitterH, *SplitterD, *SplitterScan, *Splitter1;

    TStatusBar *StatusBar1;
    QToolButton *sbStatus;
    QProgressBar *ProgressBar1;
    TShape *ShapeLink;
    // Shown while a command waits: abandons the wait.
    QToolButton *sbCancel;
    QAction *ActionCancelWait;

protected:
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ScreenViewerHost (FormMainDevice.cpp)
    QString ProgramFolder() const override;
    void StatusMessage(const QString &text) override;
    void ShowHelp() override;
    QColor ChooseColour(QWidget *parent, const QColor &initial) override;
    QString ChooseFileToWrite(QWidget *parent, const QString &caption, const QString &startPath,
                              const QString &filter, const QStringList &suffixes) override;

    void BuildMenus();
    void BuildToolBar();
    void BuildPages();
    void BuildStatusBar();
    void SetLanguage(std::uint8_t lang);
    void LoadQtTranslations(std::uint8_t lang);
    void ApplyTableHeaders();
    void ApplyColumnWidths();
    // Width of the scan table with all its columns in sight.
    int ScanTableFullWidth() const;
    void RestoreGeometry();
    // The window's frame around its client area (title bar, borders), or an estimate before it is shown.
    QMargins FrameMargins() const;
    void ChooseLastProjectDir();
    void PageControl1Change(int index);
    void KeepPaneSizes(QSplitter *splitter);
    void SetLinkColor(const QColor &color, int code);

    // Project commands and the recent list (FormMainProject.cpp).
    void SetupProjectSide();
    enum class OpenOutcome { Failed, Opened, Recovered };
    // Opens the project of the file, or the state that a recovery copy of it holds. Without a copy,
    // one that a program left when it ended without saving the project is offered first.
    OpenOutcome OpenProjectFile(const QString &path, const RecoveryCopy *recover = nullptr);
    DialogButton AskRecovery(const RecoveryCopy &copy);
    void OpenSucceeded(bool refreshDetail);
    // Takes the lock of a project file before it is opened (forOpen) or written over. When another
    // copy has it open, the user is told who: an open may go on read-only (*readOnly) if the user
    // wants; anything else stops (false).
    bool LockProjectFile(const QString &path, ProjectLock &lock, bool forOpen, bool *readOnly);
    // After an open or a create of path: the store keeps the lock of the project now open (and its
    // read-only state); the commands and the title follow.
    void AdoptProjectLock(const QString &path, bool succeeded, ProjectLock &lock, bool readOnly);
    // A save dialog that insists on the extension ".expl"; empty when cancelled.
    QString AskProjectFileName(const QString &fileName);
    void ShowRecentList();
    void WriteRecentList();
    // interrupted: the read ended early, which the dialog says.
    void ShowReadSummary(bool interrupted = false);
    void RefillTables();
    // Table Scan from the scan index again, keeping the selected row where it can.
    void RefillScanTable();
    void SetupTableCommands();
    // The table of the open tab: H, D or Scan; nullptr on the description tab.
    StringGrid *ActiveGrid() const;
    // The Edit menu's table commands follow the open tab and the state of the tables' own commands.
    void UpdateEditCommands();
    void SetupStats();
    void SetupElements();
    void SetupSurvey();

    // The wait of the device commands (FormMainDevice.cpp).
    enum class WaitEnd { Completed, Failed, Abandoned };
    // Waits in 1 ms slices, running the window's messages between them, until one of the
    // completion events (its index goes to *which) or the request's failure event is signalled, or
    // the wait is abandoned.
    WaitEnd WaitForRequest(std::initializer_list<UsbEventId> completions, UsbRequestId request,
                           int *which = nullptr);
    void SetCommandsBusy(bool busy);
    void LayoutCancelButton(int panelWidth, int barHeight);

    // The USB log and the USB thread.
    void StartUsbLog();
    void StartUsbThread();
    void TerminateUsbThread();
    // True when the thread has ended (or never ran) within timeoutMs.
    bool WaitUsbThread(int timeoutMs);

    ShellOptions options_;
    ProfileFile ini_;
    UsbEvents events_;
    struct WindowProjectDeleter {
        void operator()(WindowProject *p) const;
    };
    // Before usbThread_: the thread hands it records until it is gone.
    std::unique_ptr<WindowProject, WindowProjectDeleter> windowProject_;
    // Before usbThread_: the buffer of a screen request lives until the thread is gone.
    std::unique_ptr<ScreenExchange> screenExchange_ = std::make_unique<ScreenExchange>(events_);
    std::unique_ptr<USBThread> usbThread_; // after events_: it uses them until it is gone
    TfrmStatus *frmStatus_ = nullptr;
    ShellProject noProject_;
    ShellProject *project_ = &noProject_;
    QActionGroup *langGroup_ = nullptr;
    QTranslator qtTranslator_;
    bool qtTranslatorInstalled_ = false;
    QString lastProjectDir_;
    bool startMaximized_ = false;
    bool exiting_ = false;
    std::atomic<int> linkColor_{0};
    // Sizes of the panes beside the splitters, kept here from start to exit: heights of the tables
    // H and D and of the scan comment box, width of the scan table. A tab that was never shown has
    // no layout of its own to ask.
    int heightStringGridH_ = 50, heightStringGridD_ = 50, heightMemoCommentScan_ = 50,
        widthStringGridScan_ = 50;
    std::array<QString, 8> recent_;
    QString openedPath_; // the project file just opened, until the open is reported
    bool commandWaiting_ = false;
    bool waitAbandoned_ = false;
    bool cancelAsked_ = false;
    bool exitAfterWait_ = false;
    bool undoEnabled_ = false, redoEnabled_ = false;
    TableCommands *tableCommands_ = nullptr;
    CommentBoxes *comments_ = nullptr;
    StatsSide *stats_ = nullptr;
    ElementCommands *elements_ = nullptr;
    SurveyCommands *survey_ = nullptr;
};
