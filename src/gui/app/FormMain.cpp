/*
 * Builds the program's main window and carries it from start to exit. The constructor only makes
 * the widgets and actions; FormCreate then reads the settings, applies the language, restores the
 * layout and starts the USB thread, and ShowAtStart puts the window on the screen. Texts flow from
 * SetLanguage through MenuFill into the menus, tabs and tables, and sizes flow from the settings
 * file into the pane fields, which ActionExitExecute writes back. The USB thread reports through
 * methods that RunOnWindowThread moves onto the window's own thread. At the end that thread is
 * asked to stop and is waited for while its pending calls still get served.
 */
#include "FormMain.h"
#include "elements/ElementCommands.h"
#include "survey/SurveyCommands.h"

#include "stats/StatsSide.h"
#include "tables/TableExport.h"

#include "About.h"
#include "CommandTexts.h"
#include "Dialogs.h"
#include "Icons.h"
#include "Language.h"
#include "Mnemonics.h"
#include "PageControl.h"
#include "ShellTexts.h"
#include "Status.h"
#include "WindowRules.h"

#include "app/TextPair.h"
#include "app/UsbLog.h"
#include "project/ProjectLock.h"
#include "project/ProjectName.h"
#include "project/ProjectTexts.h"
#include "screen/Screenshots.h"
#include "survey/SurveyReportWindow.h"
#include "tables/TableCommands.h"
#include "tables/TableTabs.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace
{

// BuildToolBar fixes the button panel at this height, and FormResize starts the pages two pixels
// below it, at 35.
constexpr int PanelHeight = 33;
constexpr int PageTop = PanelHeight + 2;
// Section names of the settings file. The exit steps write under the same names that the next
// start reads, so a changed name would make stored values look missing and bring the defaults
// back.
const QString SecConfig = QStringLiteral("Config");
const QString SecDebug = QStringLiteral("Debug");
const QString SecProjects = QStringLiteral("Projects");
const QString SecFormMain = QStringLiteral("FormMain");
const QString SecStatus = QStringLiteral("frmStatus");

// Codes kept in linkColor_ for the colour of the link lamp. SetLinkColor compares against
// LinkCodeRed alone, to know whether a red flash is still on show.
enum LinkCode { LinkInitial, LinkCodeRed, LinkCodeYellow, LinkCodeLime, LinkCodeGray };

// The owner deletes the action, so callers keep plain pointers. An empty key leaves the action
// without a shortcut.
QAction *NewAction(QObject *owner, const char *name, const QKeySequence &key = {})
{
    auto *a = new QAction(owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

QMenu *NewMenu(QWidget *parent, const char *name)
{
    auto *m = new QMenu(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

QPlainTextEdit *NewMemo(QWidget *parent, const char *name)
{
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

// Leaves a complete but unconfigured window: captions are still empty and no setting has been
// read. FormCreate has to follow before the window is shown.
TForm1::TForm1(const ShellOptions &options, QWidget *parent) : QMainWindow(parent), options_(options)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(ProductName.Text());
    setWindowIcon(MakeProgramIcon());
    setMinimumSize(300, 200);
    resize(500, 400);

    // The client area has no layout. FormResize places the button panel, the pages and the status
    // bar by hand, and the event filter is what calls it when this widget changes size.
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    setCentralWidget(client);
    client->installEventFilter(this);
    // Help that cannot be shown says so in the status line, whichever window asked for it.
    SetHelpMessageSink([this](const QString &text) { SetStatusBarGeneral(text); });

    // The order matters: the tool buttons take the actions made in BuildMenus. RestoreGeometry
    // later uses stats_ without a check, so the set-up calls must be done before FormCreate runs.
    BuildMenus();
    BuildToolBar();
    BuildPages();
    BuildStatusBar();
    SetupProjectSide();
    SetupTableCommands();
    SetupStats();
    SetupElements();
    SetupSurvey();
}

// After a normal exit the USB thread has already finished and only the message sink and the
// translator are left to undo.
TForm1::~TForm1()
{
    // The sink holds a pointer to this window, so it is emptied before the window goes.
    SetHelpMessageSink({});
    if (usbThread_ && !usbThread_->isFinished()) {
        // Only when the window goes without the exit steps (tests): the thread must not outlive it.
        usbThread_->Terminate();
        // The wait also serves calls the thread has queued to this window. Without that, a thread
        // blocked in such a call could not reach its end.
        if (!WaitForThreadEnd(usbThread_.get(), 5000)) {
            // Still blocked: leave it, and the screen buffer it may write into, to the end of the process.
            (void)usbThread_.release();
            (void)screenExchange_.release();
        }
    }
    // The application must not keep a pointer to the translator, which is a member of this window
    // and dies with it.
    if (qtTranslatorInstalled_)
        QCoreApplication::removeTranslator(&qtTranslator_);
}

// ---------------------------------------------------------------------------------------------
// Building the window

void TForm1::BuildMenus()
{
    // Actions are made first and without texts, then sorted into menus, then connected. MenuFill
    // supplies the captions, so a new action needs a line there as well.
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    setMenuBar(MainMenu1);

    ActionNewFile = NewAction(this, "ActionNewFile", QKeySequence(Qt::CTRL | Qt::Key_N));
    ActionOpen = NewAction(this, "ActionOpen", QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionHistoryClear = NewAction(this, "ActionHistoryClear");
    ActionSave = NewAction(this, "ActionSave", QKeySequence(Qt::CTRL | Qt::Key_S));
    ActionSaveAs = NewAction(this, "ActionSaveAs");
    ActionClose = NewAction(this, "ActionClose");
    ActionDeleteProject = NewAction(this, "ActionDeleteProject");
    ActionReport = NewAction(this, "ActionReport", QKeySequence(Qt::CTRL | Qt::Key_P));
    ActionSurveyReport = NewAction(this, "ActionSurveyReport");
    ActionExport = NewAction(this, "ActionExport");
    ActionExit = NewAction(this, "ActionExit");
    ActionUndo = NewAction(this, "ActionUndo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    ActionRedo = NewAction(this, "ActionRedo");
    // Redo answers to two key combinations, which is why it is made without a key and gets the
    // list here.
    ActionRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    ActionGaugeRead = NewAction(this, "ActionGaugeRead");
    ActionGaugeRead->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::ALT | Qt::Key_R)});
    ActionScreenshot = NewAction(this, "ActionScreenshot");
    ActionSyncDateTime = NewAction(this, "ActionSyncDateTime");
    ActionEEPROMRead = NewAction(this, "ActionEEPROMRead");
    ActionLangRus = NewAction(this, "ActionLangRus");
    ActionLangEng = NewAction(this, "ActionLangEng");
    AClockSynchro = NewAction(this, "AClockSynchro");
    ActionHelpChm = NewAction(this, "ActionHelpChm", QKeySequence(Qt::Key_F1));
    ActionAbout = NewAction(this, "ActionAbout");

    // An editable text box takes Ctrl+Z and Ctrl+Y for its own typing before the window sees them.
    for (QAction *a : {ActionNewFile, ActionOpen, ActionSave, ActionReport, ActionUndo, ActionRedo,
                       ActionGaugeRead, ActionHelpChm})
        a->setShortcutContext(Qt::WindowShortcut);
    ActionHistoryClear->setEnabled(false);
    ActionLangRus->setCheckable(true);
    ActionLangEng->setCheckable(true);
    // The group is exclusive, so checking one language clears the other. SetLanguage relies on
    // this and checks just the chosen one.
    langGroup_ = new QActionGroup(this);
    langGroup_->setExclusive(true);
    langGroup_->addAction(ActionLangRus);
    langGroup_->addAction(ActionLangEng);
    ActionLangRus->setIcon(MakeFlagIcon(LangRus));
    ActionLangEng->setIcon(MakeFlagIcon(LangEng));
    AClockSynchro->setCheckable(true);

    ActionCopyAllH = NewAction(this, "ActionCopyAllH");
    ActionCopyAllD = NewAction(this, "ActionCopyAllD");
    ActionCopyAllScan = NewAction(this, "ActionCopyAllScan");
    ActionCopySelectH = NewAction(this, "ActionCopySelectH");
    ActionCopySelectD = NewAction(this, "ActionCopySelectD");
    ActionCopySelectScan = NewAction(this, "ActionCopySelectScan");
    ActionSortUp = NewAction(this, "ActionSortUp");
    ActionSortDn = NewAction(this, "ActionSortDn");
    ActionSortBlockUp = NewAction(this, "ActionSortBlockUp");
    ActionSortBlockDn = NewAction(this, "ActionSortBlockDn");
    ActionDeleteSelectH = NewAction(this, "ActionDeleteSelectH");
    ActionDeleteSelectD = NewAction(this, "ActionDeleteSelectD");
    ActionDeleteSelectScan = NewAction(this, "ActionDeleteSelectScan");
    ActionEditCopySelect = NewAction(this, "ActionEditCopySelect", QKeySequence(Qt::CTRL | Qt::Key_C));
    ActionEditCopyAll = NewAction(this, "ActionEditCopyAll");
    ActionEditSelectAll = NewAction(this, "ActionEditSelectAll", QKeySequence(Qt::CTRL | Qt::Key_A));
    ActionEditDelete = NewAction(this, "ActionEditDelete", QKeySequence(Qt::Key_Delete));
    // Only while a table has the focus (SetupTableCommands adds them to the tables).
    for (QAction *a : {ActionEditCopySelect, ActionEditSelectAll, ActionEditDelete})
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    ActionNewFile->setIcon(MakeToolIcon(ToolIcon::NewFile));
    ActionOpen->setIcon(MakeToolIcon(ToolIcon::Open));
    ActionSave->setIcon(MakeToolIcon(ToolIcon::Save));
    ActionClose->setIcon(MakeToolIcon(ToolIcon::Close));
    ActionUndo->setIcon(MakeToolIcon(ToolIcon::Undo));
    ActionRedo->setIcon(MakeToolIcon(ToolIcon::Redo));
    ActionGaugeRead->setIcon(MakeToolIcon(ToolIcon::Read));
    ActionScreenshot->setIcon(MakeToolIcon(ToolIcon::Screenshot));
    ActionReport->setIcon(MakeToolIcon(ToolIcon::Report));
    ActionSyncDateTime->setIcon(MakeToolIcon(ToolIcon::Clock));

    // File
    itmFile = NewMenu(this, "itmFile");
    itmFile->addAction(ActionNewFile);
    itmFile->addAction(ActionOpen);
    itmLastOpened = NewMenu(itmFile, "itmLastOpened");
    // Eight fixed entries for the recent projects, hidden until they have something to show. The
    // array counts from 0 but names and clicks count from 1: itmProject[0] is called itmProject1
    // and calls itmProjectClick(1).
    for (int i = 0; i < 8; ++i) {
        itmProject[i] = new QAction(this);
        itmProject[i]->setObjectName(QStringLiteral("itmProject%1").arg(i + 1));
        itmProject[i]->setVisible(false);
        itmLastOpened->addAction(itmProject[i]);
        connect(itmProject[i], &QAction::triggered, this, [this, i] { itmProjectClick(i + 1); });
    }
    itmLastOpened->addSeparator();
    itmLastOpened->addAction(ActionHistoryClear);
    itmFile->addMenu(itmLastOpened);
    itmFile->addSeparator();
    itmFile->addAction(ActionSave);
    itmFile->addAction(ActionSaveAs);
    itmFile->addAction(ActionClose);
    itmFile->addSeparator();
    itmFile->addAction(ActionDeleteProject);
    itmFile->addSeparator();
    itmFile->addAction(ActionReport);
    itmFile->addAction(ActionSurveyReport);
    itmFile->addAction(ActionExport);
    itmFile->addSeparator();
    itmFile->addAction(ActionExit);
    MainMenu1->addMenu(itmFile);

    // Edit
    itmEdit = NewMenu(this, "itmEdit");
    itmEdit->addAction(ActionUndo);
    itmEdit->addAction(ActionRedo);
    itmEdit->addSeparator();
    itmEdit->addAction(ActionEditCopySelect);
    itmEdit->addAction(ActionEditCopyAll);
    itmEdit->addAction(ActionEditSelectAll);
    itmEdit->addSeparator();
    itmEdit->addAction(ActionEditDelete);
    MainMenu1->addMenu(itmEdit);

    // Instrument
    itmDevice = NewMenu(this, "itmDevice");
    itmDevice->addAction(ActionGaugeRead);
    itmDevice->addAction(ActionScreenshot);
    itmDevice->addAction(ActionSyncDateTime);
    // The separator is kept in a member so that it can be hidden and shown together with the
    // memory dump item below it. FormCreate decides on both.
    itmEEPROMRdSplash = itmDevice->addSeparator();
    itmEEPROMRdSplash->setObjectName(QStringLiteral("itmEEPROMRdSplash"));
    itmDevice->addAction(ActionEEPROMRead);
    itmEEPROMRdSplash->setVisible(false);
    ActionEEPROMRead->setVisible(false);
    MainMenu1->addMenu(itmDevice);

    // Parameters
    itmParam = NewMenu(this, "itmParam");
    itmLanguage = NewMenu(itmParam, "itmLanguage");
    itmLanguage->addAction(ActionLangRus);
    itmLanguage->addAction(ActionLangEng);
    itmParam->addMenu(itmLanguage);
    itmParam->addAction(AClockSynchro);
    MainMenu1->addMenu(itmParam);

    // Help
    itmHelp = NewMenu(this, "itmHelp");
    itmHelp->addAction(ActionHelpChm);
    itmHelp->addSeparator();
    itmHelp->addAction(ActionAbout);
    MainMenu1->addMenu(itmHelp);

    connect(ActionNewFile, &QAction::triggered, this, &TForm1::ActionNewFileExecute);
    connect(ActionOpen, &QAction::triggered, this, &TForm1::ActionOpenExecute);
    connect(ActionHistoryClear, &QAction::triggered, this, &TForm1::ActionHistoryClearExecute);
    connect(ActionSave, &QAction::triggered, this, &TForm1::ActionSaveExecute);
    connect(ActionSaveAs, &QAction::triggered, this, &TForm1::ActionSaveAsExecute);
    connect(ActionClose, &QAction::triggered, this, &TForm1::ActionCloseExecute);
    connect(ActionDeleteProject, &QAction::triggered, this, &TForm1::ActionDeleteProjectExecute);
    connect(ActionReport, &QAction::triggered, this, &TForm1::ActionReportExecute);
    connect(ActionSurveyReport, &QAction::triggered, this, &TForm1::ActionSurveyReportExecute);
    connect(ActionExport, &QAction::triggered, this, &TForm1::ActionExportExecute);
    connect(ActionExit, &QAction::triggered, this, [this] { ActionExitExecute(); });
    connect(ActionUndo, &QAction::triggered, this, &TForm1::ActionUndoExecute);
    connect(ActionRedo, &QAction::triggered, this, &TForm1::ActionRedoExecute);
    connect(ActionGaugeRead, &QAction::triggered, this, &TForm1::ActionGaugeReadExecute);
    connect(ActionScreenshot, &QAction::triggered, this, &TForm1::ActionScreenshotExecute);
    connect(ActionSyncDateTime, &QAction::triggered, this, &TForm1::ActionSyncDateTimeExecute);
    connect(ActionEEPROMRead, &QAction::triggered, this, &TForm1::ActionEEPROMReadExecute);
    connect(ActionLangRus, &QAction::triggered, this, &TForm1::ActionLangRusExecute);
    connect(ActionLangEng, &QAction::triggered, this, &TForm1::ActionLangEngExecute);
    connect(AClockSynchro, &QAction::triggered, this, &TForm1::AClockSynchroExecute);
    connect(ActionHelpChm, &QAction::triggered, this, &TForm1::ActionHelpChmExecute);
    connect(ActionAbout, &QAction::triggered, this, &TForm1::ActionAboutExecute);

    // Keyboard: F10 opens the menu bar; Ctrl+Tab and Ctrl+Shift+Tab go from tab to tab wherever
    // the focus is in the window.
    auto *menuKey = new QAction(this);
    menuKey->setObjectName(QStringLiteral("ActionMenuKey"));
    menuKey->setShortcut(QKeySequence(Qt::Key_F10));
    // This action sits in no menu, so it must be added to the window itself for its shortcut to
    // work. The two tab actions below need the same.
    addAction(menuKey);
    connect(menuKey, &QAction::triggered, this, [this] {
        if (!MainMenu1->actions().isEmpty())
            MainMenu1->setActiveAction(MainMenu1->actions().first());
    });
    auto *nextTab = new QAction(this);
    nextTab->setObjectName(QStringLiteral("ActionNextTab"));
    nextTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    addAction(nextTab);
    // Wraps at the end: with four tabs, index 3 gives (3 + 1) % 4 = 0. The count is checked first
    // because a remainder by zero is undefined.
    connect(nextTab, &QAction::triggered, this, [this] {
        if (PageControl1->count() > 0)
            PageControl1->setCurrentIndex((PageControl1->currentIndex() + 1) % PageControl1->count());
    });
    auto *previousTab = new QAction(this);
    previousTab->setObjectName(QStringLiteral("ActionPreviousTab"));
    // X11 offers its Ctrl+Shift+Tab as both Ctrl+Shift+Tab and Ctrl+Backtab: an action that had both
    // would find its key ambiguous and do nothing.
    previousTab->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
    addAction(previousTab);
    connect(previousTab, &QAction::triggered, this, [this] {
        const int n = PageControl1->count();
        // Adding n before subtracting keeps the left side from going negative: with four tabs,
        // index 0 gives (0 + 4 - 1) % 4 = 3, the last tab.
        if (n > 0)
            PageControl1->setCurrentIndex((PageControl1->currentIndex() + n - 1) % n);
    });
}

// Needs the actions from BuildMenus. The buttons are placed at fixed positions from left to right,
// so the order of the calls below is the order on the screen.
void TForm1::BuildToolBar()
{
    PanelButtonMenu = new QWidget(centralWidget());
    PanelButtonMenu->setObjectName(QStringLiteral("PanelButtonMenu"));
    PanelButtonMenu->setFixedHeight(PanelHeight);

    int x = 4;
    const int y = (PanelHeight - 22) / 2;
    // Both helpers share x by reference and move it on. The first four buttons start at 4, 27, 50
    // and 73; the separator then begins at 96 and draws its line at 99, and the Undo button lands
    // at 104. The height 33 gives y = 5.
    auto button = [this, &x, y](const char *name, QAction *action) {
        auto *b = new QToolButton(PanelButtonMenu);
        b->setObjectName(QLatin1String(name));
        // The button takes its icon, tooltip and enabled state from the action and triggers it
        // when clicked, so nothing has to be connected or updated here.
        b->setDefaultAction(action);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setIconSize(QSize(16, 16));
        // A click leaves the keyboard focus where it was, for example in the table the user is
        // working in.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(x, y, 23, 22);
        x += 23;
        return b;
    };
    auto separator = [this, &x, y] {
        auto *line = new QFrame(PanelButtonMenu);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(x + 3, y + 2, 2, 18);
        x += 8;
    };
    SpeedButtonNewFile = button("SpeedButtonNewFile", ActionNewFile);
    SpeedButtonOpen = button("SpeedButtonOpen", ActionOpen);
    SpeedButtonSave = button("SpeedButtonSave", ActionSave);
    SpeedButtonClose = button("SpeedButtonClose", ActionClose);
    separator();
    SpeedButtonUndo = button("SpeedButtonUndo", ActionUndo);
    SpeedButton2 = button("SpeedButton2", ActionRedo);
    separator();
    SpeedButtonGaugeRead = button("SpeedButtonGaugeRead", ActionGaugeRead);
    SpeedButtonScreenshot = button("SpeedButtonScreenshot", ActionScreenshot);
    separator();
    SpeedButtonReport = button("SpeedButtonReport", ActionReport);
    SpeedButtonSyncDateTime = button("SpeedButtonSyncDateTime", ActionSyncDateTime);
}

// The tabs create their own tables, splitters and comment boxes. The grid, splitter and memo
// members set here are shortcuts into them and own nothing.
void TForm1::BuildPages()
{
    // All four tabs stay in sight in a narrow window; the longest captions shorten instead.
    PageControl1 = new TPageControl(centralWidget());
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Description of the project.
    TabSheetComment = new QWidget;
    TabSheetComment->setObjectName(QStringLiteral("TabSheetComment"));
    MemoComment = NewMemo(TabSheetComment, "MemoComment");
    auto *commentLayout = new QVBoxLayout(TabSheetComment);
    commentLayout->setContentsMargins(2, 2, 2, 2);
    commentLayout->addWidget(MemoComment);

    // The three measurement tabs with their tables, splitters and comment boxes.
    TabSheetH = new MeasureTab(TableKind::H);
    TabSheetH->setObjectName(QStringLiteral("TabSheetH"));
    StringGridH = TabSheetH->Grid();
    SplitterH = TabSheetH->Splitter();
    MemoCommentH = TabSheetH->Memo();
    TabSheetD = new MeasureTab(TableKind::D);
    TabSheetD->setObjectName(QStringLiteral("TabSheetD"));
    StringGridD = TabSheetD->Grid();
    SplitterD = TabSheetD->Splitter();
    MemoCommentD = TabSheetD->Memo();
    TabSheetScan = new ScanTab;
    TabSheetScan->setObjectName(QStringLiteral("TabSheetScan"));
    StringGridScan = TabSheetScan->Grid();
    StringGridScanDetail = TabSheetScan->Detail();
    SplitterScan = TabSheetScan->SplitterScan();
    Splitter1 = TabSheetScan->Splitter1();
    MemoCommentScan = TabSheetScan->Memo();

    // Captions stay empty until MenuFill sets them. It finds each tab by its page and not by its
    // number, so the order here can change without mixing up the captions.
    PageControl1->addTab(TabSheetComment, QString());
    PageControl1->addTab(TabSheetH, QString());
    PageControl1->addTab(TabSheetD, QString());
    PageControl1->addTab(TabSheetScan, QString());

    // The filter reports size changes of the splitter to KeepPaneSizes, while splitterMoved
    // reports drags by the user. Only a drag updates the remembered sizes below.
    for (QSplitter *s : {SplitterH, SplitterD, SplitterScan, Splitter1}) {
        s->installEventFilter(this);
        connect(s, &QSplitter::splitterMoved, this, [this, s] {
            // Three splitters remember their first pane. Splitter1 remembers its second one, the
            // scan comment box, in line with KeepPaneSizes, which fixes the same pane.
            const QList<int> sizes = s->sizes();
            if (sizes.size() != 2)
                return;
            if (s == SplitterH)
                heightStringGridH_ = sizes[0];
            else if (s == SplitterD)
                heightStringGridD_ = sizes[0];
            else if (s == SplitterScan)
                widthStringGridScan_ = sizes[0];
            else
                heightMemoCommentScan_ = sizes[1];
        });
    }
    // Connected after the tabs were added, because adding the first tab already makes it current
    // and would otherwise call PageControl1Change during construction.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);
}

// The button, progress bar, link lamp and cancel button are plain children laid over the bar's
// panels. FormResize gives the first three their places, and LayoutCancelButton is called from
// there for the last.
void TForm1::BuildStatusBar()
{
    StatusBar1 = new TStatusBar({50, 140, 20, 20}, centralWidget());
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->resize(StatusBar1->sizeHint());

    // A flat, transparent button over panel 0 makes the status line clickable and carries its full
    // text as a tooltip. The text that is seen belongs to the panel.
    sbStatus = new QToolButton(StatusBar1);
    sbStatus->setObjectName(QStringLiteral("sbStatus"));
    sbStatus->setAutoRaise(true);
    sbStatus->setFocusPolicy(Qt::NoFocus);
    sbStatus->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"
                                           "QToolButton:hover { border: 1px solid palette(mid); }"));
    connect(sbStatus, &QToolButton::clicked, this, &TForm1::sbStatusClick);

    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The range matches the percentages that ShowProgress passes on. The bar stays hidden until
    // StartProgress shows it.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    ShapeLink = new TShape(StatusBar1);
    ShapeLink->setObjectName(QStringLiteral("ShapeLink"));
    ShapeLink->resize(8, 8);

    sbCancel = new QToolButton(StatusBar1);
    sbCancel->setObjectName(QStringLiteral("sbCancel"));
    sbCancel->setFocusPolicy(Qt::NoFocus);
    sbCancel->hide();
}

// Reads the remembered sizes but does not change them. When the window is made small and then
// large again, the pane can therefore return to the size the user chose.
void TForm1::KeepPaneSizes(QSplitter *s)
{
    // The table (or the scan comment box) keeps its own size; the other pane takes the rest.
    if (s->count() != 2)
        return;
    const QRect r = s->contentsRect();
    // The length that both panes share, measured along the splitter's direction, without the
    // handle between them.
    const int total = (s->orientation() == Qt::Vertical ? r.height() : r.width()) - s->handleWidth();
    // A splitter that has not been laid out yet has no room to divide.
    if (total <= 0)
        return;
    // A stored size never squeezes either pane out of sight.
    if (s == Splitter1) {
        const int memo = KeptPaneSize(heightMemoCommentScan_, total);
        s->setSizes({total - memo, memo});
        return;
    }
    // The remembered size belongs to the first pane here. If total is 300 and KeptPaneSize settles
    // on 100, the panes become 100 and 200, so together they fill the splitter exactly.
    const int want = s == SplitterH   ? heightStringGridH_
                     : s == SplitterD ? heightStringGridD_
                                      : widthStringGridScan_;
    const int first = KeptPaneSize(want, total);
    s->setSizes({first, total - first});
}

// Receives the events of the client area and of the four splitters. The resize is handed on to the
// base class too, so the watched widget still handles it itself.
bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == centralWidget())
            FormResize();
        else if (auto *s = qobject_cast<QSplitter *>(watched))
            KeepPaneSizes(s);
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Start-up

QSize TForm1::ScreenSize() const
{
    // A valid size in the options wins over the real screen, which makes the geometry code
    // independent of the machine. 1024 x 768 is the last resort when there is no screen at all.
    if (options_.screenSize.isValid())
        return options_.screenSize;
    if (QScreen *s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return {1024, 768};
}

// Second half of the start, to be called once after the constructor. The numbered steps depend on
// each other: paths come before the settings file and the log, the language before the texts, and
// the events before the thread. A result of false means that no USB thread was started and the
// program should not go on.
bool TForm1::FormCreate()
{
    // 1. Paths.
    QString exe = options_.exeFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.exeFolder;
    QString userData = options_.userDataFolder.isEmpty()
                           ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                           : options_.userDataFolder;
    // An installed program is not probed for writing: the probe itself would write into bin.
    const QString program =
        ChooseProgramFolder(exe, !IsInstalledLayout(exe) && IsFolderWritable(exe), userData);
    // Set before anything else, because the settings file, the log, the project folder and the
    // help file are all found through Paths().
    Paths() = AppPaths::Make(exe, program);
    ini_ = ProfileFile(Paths().settingsFile, CodePage::System);

    // 2. The USB log of today.
    StartUsbLog();

    // 3. Language.
    const QString langId = ini_.Read(SecConfig, QStringLiteral("LangId"), QString());
    // With a stored language there is no question. "Rus" selects Russian and any other text that
    // is not empty selects English.
    if (!langId.isEmpty()) {
        if (langId == QLatin1String("Rus"))
            ActionLangRusExecute();
        else
            ActionLangEngExecute();
    } else {
        // The dialog gets the two language commands as callbacks, so a choice takes effect through
        // SetLanguage. That also writes LangId, and the next start finds it and does not ask
        // again.
        TfrmLanguage dialog([this] { ActionLangRusExecute(); }, [this] { ActionLangEngExecute(); });
        Dialogs::Exec(dialog);
    }

    // 4. The language command's message is not kept.
    StatusBar1->SetPanelText(0, QString());

    // 5. Geometry, panes, columns and the open tab.
    RestoreGeometry();

    // 6. Memory dump item.
    const bool dump =
        ini_.Read(SecDebug, QStringLiteral("EEPROM"), QStringLiteral("N")).startsWith(QLatin1Char('Y'));
    // Both follow the EEPROM key, which counts as set when its value starts with a capital Y. If
    // the key is missing, N applies and the item stays hidden.
    itmEEPROMRdSplash->setVisible(dump);
    ActionEEPROMRead->setVisible(dump);

    // 7. Folder of the project dialogs.
    ChooseLastProjectDir();

    // 8. Automatic clock setting.
    AClockSynchro->setChecked(ini_.Read(SecConfig, QStringLiteral("ClockSynchro"), QStringLiteral("Y"))
                                  .startsWith(QLatin1Char('Y')));

    // 9. Start counter.
    const int uses = ini_.ReadInteger(SecConfig, QStringLiteral("Uses"), 0);
    // Counts starts, not exits: a missing key reads as 0, so the first start writes 1.
    ini_.Write(SecConfig, QStringLiteral("Uses"), QString::number(uses + 1));

    // 10. Texts and the recent projects.
    MenuFill();
    // Runs after the language step, whatever became of the dialog there, so the menus have their
    // texts even if no language was chosen.
    FillLastOpened();

    // 11. Events of this copy of the program.
    if (!events_.Create(options_.lockFolder)) {
        // Returning here leaves usbThread_ empty. The thread is built on events_ and must not be
        // started without them.
        Dialogs::Warning(this, ShellText::TooManyCopies.Text());
        return false;
    }

    // Working folders that earlier runs left behind when they ended without cleaning up.
    RemoveOrphanWorkFolders(options_.projectTempRoot.isEmpty() ? QDir::tempPath() : options_.projectTempRoot);

    // 12. The USB thread.
    StartUsbThread();
    return true;
}

// Reads the window bounds, column widths, pane sizes and open tab, in that order. The language has
// been applied by then, and nothing is shown yet.
void TForm1::RestoreGeometry()
{
    // Where a key is missing (a first start) the size comes from the screen; stored values win.
    const FirstStartSizes first = FirstStartLayout(ScreenSize());
    StoredMainGeometry stored;
    stored.width = ini_.Read(SecFormMain, QStringLiteral("Width"), QString::number(first.window.width()));
    stored.height = ini_.Read(SecFormMain, QStringLiteral("Height"), QString::number(first.window.height()));
    stored.left = ini_.Read(SecFormMain, QStringLiteral("Left"), QString());
    stored.top = ini_.Read(SecFormMain, QStringLiteral("Top"), QString());
    stored.maximized = ini_.Read(SecFormMain, QStringLiteral("Maximized"), QStringLiteral("0"));
    // The texts read above are passed on unconverted; turning them into bounds that suit the
    // screen, the minimum size and the frame is left to ComputeStartGeometry.
    const StartGeometry g = ComputeStartGeometry(stored, ScreenSize(), minimumSize(), FrameMargins());
    resize(g.bounds.size());
    move(g.bounds.topLeft());
    // Only noted here; ShowAtStart acts on it. The normal bounds have already been set above, so
    // the window has a size to go back to when it leaves the maximized state.
    startMaximized_ = g.maximized;

    // Must come before the pane sizes: the default width of the scan table is the sum of its
    // column widths, as ScanTableFullWidth measures them.
    ApplyColumnWidths();
    stats_->LoadVisibility();
    // A key that is present but no integer still gives 50, as before.
    auto paneSize = [this](const char *key, int firstStart) {
        const QString k = QLatin1String(key);
        // Tells a missing key from a bad one. No value gives the first-start size, "120" gives
        // 120, and a text that is no number falls back to 50.
        if (ini_.Read(SecFormMain, k, QString()).isEmpty())
            return firstStart;
        return ini_.ReadInteger(SecFormMain, k, 50);
    };
    heightStringGridH_ = paneSize("HeightStringGridH", first.gridHeight);
    heightStringGridD_ = paneSize("HeightStringGridD", first.gridHeight);
    heightMemoCommentScan_ = paneSize("HeightMemoCommentScan", first.memoScanHeight);
    widthStringGridScan_ = paneSize("WidthStringGridScan", ScanTableFullWidth());
    TabSheetH->SetGridHeight(heightStringGridH_);
    TabSheetD->SetGridHeight(heightStringGridD_);
    TabSheetScan->SetMemoHeight(heightMemoCommentScan_);
    TabSheetScan->SetScanWidth(widthStringGridScan_);
    // Fits the restored sizes to the room the splitters have at this moment. Later resize events
    // repeat this through the event filter.
    for (QSplitter *s : {SplitterH, SplitterD, SplitterScan, Splitter1})
        KeepPaneSizes(s);

    // Only the first letter counts, so the stored "Scan" is recognised by its S. "Comment", the
    // default "0" and unknown values match none of the letters and leave the description page.
    const QString tab = ini_.Read(SecFormMain, QStringLiteral("OpenTab"), QStringLiteral("0"));
    QWidget *page = TabSheetComment;
    if (tab.startsWith(QLatin1Char('H')))
        page = TabSheetH;
    else if (tab.startsWith(QLatin1Char('D')))
        page = TabSheetD;
    else if (tab.startsWith(QLatin1Char('S')))
        page = TabSheetScan;
    // If this changes the page, PageControl1Change follows and puts the focus into that page's
    // table.
    PageControl1->setCurrentWidget(page);
}

// Width at which the scan table shows its columns without horizontal scrolling. With a frame of 1,
// a scroll bar of 16, no visible row header and columns of 60 and 80, the result is 2 + 16 + 4 +
// 140 = 162.
int TForm1::ScanTableFullWidth() const
{
    int width = 2 * StringGridScan->frameWidth() +
                StringGridScan->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    if (StringGridScan->verticalHeader()->isVisible())
        width += StringGridScan->verticalHeader()->width();
    for (int col = 0; col < StringGridScan->ColCount(); ++col)
        width += StringGridScan->ColWidth(col);
    return width;
}

void TForm1::ApplyColumnWidths()
{
    TabSheetH->LoadColumnWidths(ini_);
    TabSheetD->LoadColumnWidths(ini_);
    TabSheetScan->LoadColumnWidths(ini_);
}

// Prefers the folder stored by an earlier run and otherwise uses Project under the program folder,
// creating it if needed.
void TForm1::ChooseLastProjectDir()
{
    // The default "0" is not an absolute path, so a missing key fails the test below in the same
    // way as a folder that no longer exists.
    const QString stored = ini_.Read(SecProjects, QStringLiteral("LastProjectDir"), QStringLiteral("0"), 511);
    // Only a folder given in full counts; a relative one would depend on the working folder.
    if (QDir::isAbsolutePath(stored) && QFileInfo(stored).isDir()) {
        lastProjectDir_ = stored;
        return;
    }
    const QString folder = Paths().programFolder + QStringLiteral("/Project/");
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        Dialogs::Warning(this,
                         ProjectText::CantCreateFolder.Text() + QLatin1Char('"') + folder + QLatin1Char('"'));
    // Asked again after the attempt to create the folder. If that failed, the warning has been
    // given, and neither the member nor the settings file takes on a folder that is not there.
    if (QFileInfo(folder).isDir()) {
        lastProjectDir_ = folder;
        ini_.Write(SecProjects, QStringLiteral("LastProjectDir"), folder);
    }
}

void TForm1::CreateStatusWindow()
{
    // Makes the history window at most once. Until then frmStatus_ is null, and the methods that
    // use it test for that.
    if (frmStatus_)
        return;
    const QString stored = ini_.Read(SecStatus, QStringLiteral("Height"), QStringLiteral("400"));
    const int screenHeight = ScreenSize().height();
    frmStatus_ = new TfrmStatus(this, HistoryStartHeight(stored, screenHeight), screenHeight);
    frmStatus_->setWindowTitle(ShellText::StatusCaption.Text());
}

QMargins TForm1::FrameMargins() const
{
    // Known once the window system has framed the window; before that a title bar is assumed
    // where windows have one.
    if (const QWindow *w = windowHandle(); w && isVisible() && !w->frameMargins().isNull())
        return w->frameMargins();
    // These two platforms draw no title bars, so no room is set aside for one.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return {};
    // An estimate with only the top margin filled in. ShowAtStart corrects the position once the
    // real frame is known.
    return {0, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 0, 0};
}

// Call after FormCreate, which has set the bounds and startMaximized_.
void TForm1::ShowAtStart()
{
    if (startMaximized_) {
        showMaximized();
        return;
    }
    // The window must be shown before its bounds are checked, because FrameMargins can give the
    // real frame only for a visible window.
    show();
    // The real frame may differ from the one assumed: the window and its status bar stay on the screen.
    const QRect bounds(pos(), size());
    const QRect kept = KeepMainWindowOnScreen(bounds, ScreenSize(), minimumSize(), FrameMargins());
    // A window that already fits is not touched, which avoids a needless second move on the
    // screen.
    if (kept != bounds) {
        resize(kept.size());
        move(kept.topLeft());
    }
}

// Null is allowed and selects noProject_, so project_ can be used everywhere without a null test.
// The window stores the pointer and does not take over the object.
void TForm1::SetProject(ShellProject *project)
{
    project_ = project ? project : &noProject_;
    NewApplicationTitle();
}

// ---------------------------------------------------------------------------------------------
// Language

void TForm1::ActionLangRusExecute()
{
    // The language stays as it is while a command is being waited for. ActionLangEngExecute keeps
    // the same rule.
    if (commandWaiting_)
        return;
    SetLanguage(LangRus);
}

void TForm1::ActionLangEngExecute()
{
    if (commandWaiting_)
        return;
    SetLanguage(LangEng);
}

// Applies a language everywhere and stores it. It may run before the history window exists, as it
// does at the start; the message then goes to the status line alone.
void TForm1::SetLanguage(std::uint8_t lang)
{
    // Comes first because the texts fetched below depend on LangIndex.
    LangIndex.store(lang);
    (lang == LangRus ? ActionLangRus : ActionLangEng)->setChecked(true);
    itmLanguage->setIcon((lang == LangRus ? ActionLangRus : ActionLangEng)->icon());
    SetStatusBarGeneral(QString::fromUtf8(lang == LangRus ? ShellText::RusSelected : ShellText::EngSelected));
    ini_.Write(SecConfig, QStringLiteral("LangId"),
               lang == LangRus ? QStringLiteral("Rus") : QStringLiteral("Eng"));
    MenuFill();
    LoadQtTranslations(lang);
    // Each language has its own help file, so the path is replaced here and the next help command
    // opens the right one.
    Paths().helpFile = Paths().SuppliedFile(QLatin1String(lang == LangRus ? HelpFileRus : HelpFileEng));
}

void TForm1::LoadQtTranslations(std::uint8_t lang)
{
    // The standard dialogs and buttons of Qt itself follow the language too.
    if (qtTranslatorInstalled_) {
        // The same translator object is loaded again below, so the application has to let go of it
        // first. The flag keeps removal and installation in pairs, also for the destructor.
        QCoreApplication::removeTranslator(&qtTranslator_);
        qtTranslatorInstalled_ = false;
    }
    // Qt's built-in texts are English, so English needs no translation file.
    if (lang != LangRus)
        return;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries the combined file first and then the one for the base module. If neither loads, the
    // flag stays false and Qt's own dialogs remain English.
    if (qtTranslator_.load(QStringLiteral("qt_ru"), dir) ||
        qtTranslator_.load(QStringLiteral("qtbase_ru"), dir))
        qtTranslatorInstalled_ = QCoreApplication::installTranslator(&qtTranslator_);
}

// Sets the window's visible texts again in the current language. It is safe to repeat and runs on
// a language change as well as at the start, so captions should be set here and not where the
// widgets are made.
void TForm1::MenuFill()
{
    using namespace ShellText;
    NewApplicationTitle();
    itmFile->setTitle(File());
    ActionNewFile->setText(NewFile());
    ActionNewFile->setToolTip(NewFile());
    ActionOpen->setText(Open());
    ActionOpen->setToolTip(Open());
    itmLastOpened->setTitle(LastOpened());
    ActionHistoryClear->setText(HistoryClear());
    ActionClose->setText(Close());
    ActionClose->setToolTip(Close());
    ActionDeleteProject->setText(DeleteProject());
    ActionSave->setText(Save());
    ActionSave->setToolTip(Save());
    ActionSaveAs->setText(SaveAs());
    ActionReport->setText(Report());
    ActionReport->setToolTip(Report());
    ActionSurveyReport->setText(SurveyReportText::Action.Text());
    ActionExport->setText(ExportText::Action.Text());
    ActionExit->setText(Exit());
    ActionExit->setToolTip(Exit());
    itmEdit->setTitle(Edit());
    ActionUndo->setText(Undo());
    ActionUndo->setToolTip(ProjectText::DefaultUndoHint());
    ActionRedo->setText(Redo());
    ActionRedo->setToolTip(ProjectText::DefaultRedoHint());
    ActionEditCopySelect->setText(CopySelect());
    ActionEditCopyAll->setText(CopyAll());
    ActionEditSelectAll->setText(SelectAll());
    ActionEditDelete->setText(DeleteSelect());
    itmDevice->setTitle(Device());
    ActionGaugeRead->setText(GaugeRead());
    ActionGaugeRead->setToolTip(GaugeRead());
    ActionScreenshot->setText(Screenshot());
    ActionScreenshot->setToolTip(Screenshot());
    ActionSyncDateTime->setText(SyncDateTimeText());
    ActionSyncDateTime->setToolTip(SyncDateTimeText());
    ActionEEPROMRead->setText(EEPROMRead());
    itmParam->setTitle(Param());
    itmLanguage->setTitle(Language());
    ActionLangRus->setText(LangRusText());
    ActionLangEng->setText(LangEngText());
    AClockSynchro->setText(AutoTimeSynchro());
    itmHelp->setTitle(Help());
    ActionHelpChm->setText(HelpChm());
    ActionAbout->setText(About());
    for (QAction *a : {ActionCopyAllH, ActionCopyAllD, ActionCopyAllScan})
        a->setText(CopyAll());
    for (QAction *a : {ActionCopySelectH, ActionCopySelectD, ActionCopySelectScan})
        a->setText(CopySelect());
    ActionSortUp->setText(SortUp());
    ActionSortDn->setText(SortDn());
    ActionSortBlockUp->setText(SortBlockUp());
    ActionSortBlockDn->setText(SortBlockDn());
    for (QAction *a : {ActionDeleteSelectH, ActionDeleteSelectD, ActionDeleteSelectScan})
        a->setText(DeleteSelect());
    PageControl1->setTabText(PageControl1->indexOf(TabSheetComment), TabComment());
    PageControl1->setTabText(PageControl1->indexOf(TabSheetH), TabH());
    PageControl1->setTabText(PageControl1->indexOf(TabSheetD), TabD());
    PageControl1->setTabText(PageControl1->indexOf(TabSheetScan), TabScan());
    // A caption may be shortened on a narrow window, so the tooltip carries it in full.
    for (int i = 0; i < PageControl1->count(); ++i)
        PageControl1->setTabToolTip(i, PageControl1->tabText(i));
    // Windows that are already open change their language too. Here that means the history window
    // and the screenshot viewers that are direct children of this one.
    if (frmStatus_)
        frmStatus_->setWindowTitle(StatusCaption());
    for (TfrmScreenshot *viewer : findChildren<TfrmScreenshot *>(Qt::FindDirectChildrenOnly))
        viewer->SetCaptions();
    // Alt and a letter open a menu and pick its items; the recent projects keep their paths.
    // The statistics' own items take their texts before the menus get their letters.
    if (stats_)
        stats_->SetLanguage(LangIndex.load());
    if (elements_)
        elements_->SetLanguage(LangIndex.load());
    if (survey_)
        survey_->SetLanguage(LangIndex.load());
    // Comes after the texts have been set, since setting a text replaces the whole caption
    // together with its marked letter. A caption changed later would lose its letter in the same
    // way.
    AssignMnemonics(MainMenu1, {itmLastOpened});
    for (QMenu *popup : {PopupMenuH(), PopupMenuD(), PopupMenuScan()})
        AssignMnemonics(popup);
    ApplyTableHeaders();
    FormResize();
}

void TForm1::ApplyTableHeaders()
{
    const std::uint8_t lang = LangIndex.load();
    TabSheetH->SetLanguage(lang);
    TabSheetD->SetLanguage(lang);
    TabSheetScan->SetLanguage(lang);
}

QString TForm1::NewApplicationTitle()
{
    // Builds the title from the file name and the modified and read-only states, and gives it to
    // both the window and the dialogs. The return value is the bare project name, not the title.
    const QString file = project_->ProjectFileName();
    const QString title = ProjectWindowTitle(file, project_->Modified(), project_->ReadOnly());
    setWindowTitle(title);
    Dialogs::SetApplicationTitle(title);
    // The title follows every opening, closing and change of the project, and so do the boxes.
    if (comments_)
        UpdateCommentBoxes();
    return ProjectNameOf(file);
}

// ---------------------------------------------------------------------------------------------
// Status line and history

void TForm1::SetStatusBarGeneral(const QString &text)
{
    // The text goes to three places: the panel, the tooltip and, once the history window exists, a
    // new line with the current time. It touches widgets directly, so other threads must come
    // through ShowStatus.
    StatusBar1->SetPanelText(0, text);
    // The line may be too short for the whole text: it is in the tooltip.
    sbStatus->setToolTip(text);
    if (frmStatus_)
        frmStatus_->AddLine(QTime::currentTime(), text);
    // Painted at once, also in the middle of a long command.
    StatusBar1->repaint();
}

// Can be called from another thread. Unlike SetStatusBarGeneral it adds no line to the history,
// and it also hides the progress bar, since the work it belonged to has failed.
void TForm1::PrintErrorToStatusBar(const QString &text)
{
    RunOnWindowThread([this, text] {
        StatusBar1->SetPanelText(0, text);
        sbStatus->setToolTip(text);
        ProgressBar1->hide();
    });
}

void TForm1::sbStatusClick()
{
    if (!frmStatus_)
        return;
    frmStatus_->ToggleFromStatusLine(ScreenSize());
}

// Sole layout of the client area: buttons on top, status bar at the bottom, pages in between. The
// qMax calls keep widths and heights from going negative in a very small window.
void TForm1::FormResize()
{
    QWidget *client = centralWidget();
    const int cw = client->width();
    const int ch = client->height();
    const int sbh = StatusBar1->sizeHint().height();

    PanelButtonMenu->setGeometry(0, 0, cw, PanelHeight);
    PageControl1->setGeometry(5, PageTop, qMax(0, cw - 10), qMax(0, ch - PageTop - sbh - 5));

    StatusBar1->setGeometry(0, ch - sbh, cw, sbh);
    const int p1 = StatusBar1->PanelWidth(1);
    const int p2 = StatusBar1->PanelWidth(2);
    // Panel 0 takes what the others leave. With panels 1 and 2 at 140 and 20 and a client width of
    // 500, p0 is 320; the progress bar then starts at 323 and is 118 wide, and the lamp sits at
    // 467.
    const int p0 = qMax(0, cw - p1 - p2 - 20);
    StatusBar1->SetPanelWidth(0, p0);
    sbStatus->setGeometry(1, 2, qMax(0, p0 - 2), sbh - 4);
    StatusBar1->SetPanelInset(0, 0);
    LayoutCancelButton(p0, sbh);
    ProgressBar1->setGeometry(p0 + 3, 4, qMax(0, p1 - 22), sbh - 8);
    ShapeLink->setGeometry(p0 + p1 + 7, (sbh - 8) / 2, 8, 8);

    // A docked history window has to be told that the main window has changed its size. An
    // undocked one keeps its own place.
    if (frmStatus_ && frmStatus_->Dock().docked)
        frmStatus_->TimerSaveFormParamTimer();
}

// Passes on the old and the new position, from which the history window can work out how far the
// main window has moved.
void TForm1::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    if (frmStatus_)
        frmStatus_->MainWindowMoved(event->oldPos(), event->pos());
}

void TForm1::PageControl1Change(int index)
{
    // For an index of -1, when there is no page, this is null. It matches none of the pages and
    // the focus stays where it is.
    QWidget *page = PageControl1->widget(index);
    if (page == TabSheetComment)
        MemoComment->setFocus();
    else if (page == TabSheetH)
        StringGridH->setFocus();
    else if (page == TabSheetD)
        StringGridD->setFocus();
    else if (page == TabSheetScan)
        StringGridScan->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Commands of the shell

void TForm1::ActionHelpChmExecute()
{
    OpenHelpFile();
}

void TForm1::ActionAboutExecute()
{
    TAboutBox box(windowTitle(), this);
    Dialogs::Exec(box);
}

void TForm1::AClockSynchroExecute()
{
    // The action has flipped its check mark already.
    ini_.Write(SecConfig, QStringLiteral("ClockSynchro"),
               AClockSynchro->isChecked() ? QStringLiteral("Y") : QStringLiteral("N"));
}

// The window's close button and the exit command share one path. The event is accepted only if the
// exit steps have run; if the user cancels or a command is still running, the window stays open.
void TForm1::closeEvent(QCloseEvent *event)
{
    if (tableCommands_ && tableCommands_->Busy()) {
        event->ignore(); // a sort is storing its order
        return;
    }
    if (exiting_ || ActionExitExecute())
        event->accept();
    else
        event->ignore();
}

bool TForm1::ActionExitExecute()
{
    // The steps below run once. Closing the window during or after them comes back here and gets
    // true straight away.
    if (exiting_)
        return true;
    // Returning false keeps the window open for now. The command is asked to stop, and
    // exitAfterWait_ records that the exit is still wanted.
    if (commandWaiting_) {
        // The project may not be touched until the running command has ended: the exit follows
        // once it has.
        exitAfterWait_ = true;
        CancelWaitingCommand();
        return false;
    }
    // 1. The save question; Cancel keeps the program running.
    if (project_->AskSaveProject(this) == DialogButton::Cancel)
        return false;
    // Set only after the save question, because there is no way back from here. Had it been set
    // earlier, a cancelled exit would let the next close pass without asking.
    exiting_ = true;

    // 2. The USB thread is asked to end.
    TerminateUsbThread();

    // 3. Window geometry.
    if (isMaximized()) {
        // Position and size are not written for a maximized window. The values from the last
        // normal state stay in the file and are there when the window is restored.
        ini_.Write(SecFormMain, QStringLiteral("Maximized"), QStringLiteral("1"));
    } else {
        ini_.Write(SecFormMain, QStringLiteral("Maximized"), QStringLiteral("0"));
        ini_.Write(SecFormMain, QStringLiteral("Left"), QString::number(pos().x()));
        ini_.Write(SecFormMain, QStringLiteral("Top"), QString::number(pos().y()));
        ini_.Write(SecFormMain, QStringLiteral("Width"), QString::number(width()));
        ini_.Write(SecFormMain, QStringLiteral("Height"), QString::number(height()));
    }
    // 4. Panes.
    ini_.Write(SecFormMain, QStringLiteral("HeightStringGridH"), QString::number(heightStringGridH_));
    ini_.Write(SecFormMain, QStringLiteral("HeightStringGridD"), QString::number(heightStringGridD_));
    ini_.Write(SecFormMain, QStringLiteral("HeightMemoCommentScan"), QString::number(heightMemoCommentScan_));
    ini_.Write(SecFormMain, QStringLiteral("WidthStringGridScan"), QString::number(widthStringGridScan_));
    // 5. Open tab.
    QWidget *page = PageControl1->currentWidget();
    // The first letters must stay different from each other, because RestoreGeometry compares
    // nothing else.
    const QString tab = page == TabSheetH      ? QStringLiteral("H")
                        : page == TabSheetD    ? QStringLiteral("D")
                        : page == TabSheetScan ? QStringLiteral("Scan")
                                               : QStringLiteral("Comment");
    ini_.Write(SecFormMain, QStringLiteral("OpenTab"), tab);
    // 6. History window size.
    if (frmStatus_) {
        ini_.Write(SecStatus, QStringLiteral("Width"), QString::number(frmStatus_->width()));
        ini_.Write(SecStatus, QStringLiteral("Height"), QString::number(frmStatus_->height()));
    }
    // 7. The project's working folder.
    project_->RemoveWorkFolder();

    // 8. At most one second for the USB thread.
    const bool ended = WaitUsbThread(1000);

    // 9. The events.
    events_.Close();

    // 10. The end.
    if (options_.endProcess) {
        // With a handler given, the process is not ended here; the handler learns whether the
        // thread finished in time.
        options_.endProcess(ended);
    } else if (ended) {
        // Leaves the event loop in the normal way, so destructors run. This is open only when the
        // thread has ended, as it uses members of this window.
        QCoreApplication::exit(0);
    } else {
        // The thread may be blocked in a call to this window that will never run now; the
        // settings are on disk and the log is closed after every line.
        std::fflush(nullptr);
        // Ends the process without running destructors, so members that the thread may still be
        // using are not destroyed under it. Open C streams are not flushed by this call, hence the
        // line above.
        std::_Exit(0);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Calls of the USB thread

void TForm1::RunOnWindowThread(const std::function<void()> &fn)
{
    // A blocking queued call to the caller's own thread would wait for itself forever, so on the
    // window's thread the function runs directly. From another thread the caller sleeps until the
    // window has run it, which means the window must keep processing events while that thread is
    // alive.
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, fn, Qt::BlockingQueuedConnection);
}

void TForm1::ShowStatus(const QString &text)
{
    RunOnWindowThread([this, text] { SetStatusBarGeneral(text); });
}

// The value is set back to 0 before the bar appears, so the end of the previous run does not show
// for a moment.
void TForm1::StartProgress()
{
    RunOnWindowThread([this] {
        ProgressBar1->setValue(0);
        ProgressBar1->show();
    });
}

void TForm1::ShowProgress(int percent)
{
    // Values outside the range are cut off: 130 shows as 100 and -5 as 0.
    RunOnWindowThread([this, percent] { ProgressBar1->setValue(qBound(0, percent, 100)); });
}

void TForm1::HideProgress()
{
    RunOnWindowThread([this] { ProgressBar1->hide(); });
}

// The check mark is a widget state and is therefore read on the window's thread. If the option is
// off, or the events have not been created, the request is dropped without a message.
void TForm1::RequestAutoClock()
{
    RunOnWindowThread([this] {
        if (AClockSynchro->isChecked() && events_.IsCreated())
            events_[SyncDateTime].Set();
    });
}

// After red, the next call sleeps 20 ms before it changes anything, so red followed by green
// leaves red visible for at least that long. Green followed by red changes at once. The code is
// stored before the colour is painted.
void TForm1::SetLinkColor(const QColor &color, int code)
{
    // A red flash stays visible for a moment before the next colour; the caller waits, not the window.
    if (linkColor_.load() == LinkCodeRed)
        QThread::msleep(20);
    linkColor_.store(code);
    RunOnWindowThread([this, color] { ShapeLink->SetBrushColor(color); });
}

void TForm1::LinkRed()
{
    SetLinkColor(Qt::red, LinkCodeRed);
}
void TForm1::LinkYellow()
{
    SetLinkColor(Qt::yellow, LinkCodeYellow);
}
void TForm1::LinkLime()
{
    SetLinkColor(Qt::green, LinkCodeLime);
}
void TForm1::LinkGray()
{
    SetLinkColor(Qt::gray, LinkCodeGray);
}

// ---------------------------------------------------------------------------------------------
// The USB log and the USB thread. Wired to the USB layer in one place.

void TForm1::StartUsbLog()
{
    LogBegin(Paths().logFile, Paths().settingsFile);
}

void TForm1::StartUsbThread()
{
    // With this option off usbThread_ stays null. TerminateUsbThread and WaitUsbThread accept
    // that, and the exit then counts the thread as ended.
    if (!options_.startUsbThread)
        return;
    // The thread receives the sink of the project set at this moment. SetProject does not give it
    // another one, so the project has to be in place before FormCreate gets here.
    usbThread_ = std::make_unique<USBThread>(events_, *this, project_->Sink(), Paths().programFolder);
    usbThread_->SetTimeScale(options_.usbTimeScale);
    usbThread_->start();
}

// Only asks the thread to end and returns at once. WaitUsbThread has to follow before anything the
// thread uses is taken away.
void TForm1::TerminateUsbThread()
{
    if (usbThread_)
        usbThread_->Terminate();
}

bool TForm1::WaitUsbThread(int timeoutMs)
{
    return WaitForThreadEnd(usbThread_.get(), timeoutMs);
}

// Gives true once the thread has finished, or if there is none, and false when the time runs out.
// The thread must have been started, because one that never ran does not count as finished. Call
// it on the window's thread, whose events it processes.
bool WaitForThreadEnd(QThread *thread, int timeoutMs)
{
    if (!thread)
        return true;
    QElapsedTimer clock;
    clock.start();
    while (!thread->isFinished()) {
        // Worked out afresh in each round, so the time spent on events counts towards the limit as
        // well.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0)
            return false;
        // A call that the thread has marshalled onto this thread runs here, so it can go on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Sleeps at most 5 ms, so that a call queued in the meantime is served soon. Near the
        // limit the rest is shorter: after 998 of 1000 ms it waits 2 ms. A single long wait here
        // would block the very thread it is waiting for.
        thread->wait(QDeadlineTimer(qMin<qint64>(left, 5)));
    }
    return true;
}
