// The tables' context menus: wiring of the table commands into the main window.

#include "FormMain.h"

#include "elements/ElementCommands.h"
#include "stats/StatsSide.h"
#include "survey/SurveyCommands.h"
#include "tables/TableTabs.h"

#include "AppPaths.h"
#include "elements/ElementRanges.h"
#include "project/Project.h"
#include "tables/CommentBoxes.h"
#include "tables/TableCommands.h"

#include <QAction>
#include <QMenu>
#include <QTabWidget>

// Creates stats_, which SetupElements connects to and reads the project requirement from, so this
// has to run before it. The hooks capture only the form and ask for the store, the command state
// and the title when they are called, not now.
void TForm1::SetupStats()
{
    StatsSide::Hooks hooks;
    hooks.Store = [this]() -> ProjectStore * { return &Store(); };
    hooks.Changed = [this] { NewApplicationTitle(); };
    hooks.Status = [this](const QString &text) { SetStatusBarGeneral(text); };
    // Here a read-only project also forbids changes. The element and survey windows test the busy
    // state of the table commands instead.
    hooks.MayChange = [this] { return !CommandWaiting() && !Store().ReadOnly(); };
    stats_ = new StatsSide(TabSheetH, TabSheetD, TabSheetScan, ini_, std::move(hooks), this);
    itmParam->addSeparator();
    itmParam->addAction(stats_->PaneAction());
    itmParam->addAction(stats_->RequiredAction());
}

// Needs SetupStats and SetupTableCommands to have run: the connection below takes stats_ as its
// sender, and the three popup menus are fetched from tableCommands_.
void TForm1::SetupElements()
{
    ElementWindow w;
    w.Window = this;
    w.Store = [this]() -> ProjectStore * { return &Store(); };
    w.MayChange = [this] { return !CommandWaiting() && !tableCommands_->Busy(); };
    w.Changed = [this] { NewApplicationTitle(); };
    w.Status = [this](const QString &text) { SetStatusBarGeneral(text); };
    w.ProjectRequirement = [this] { return stats_->Settings(); };
    w.GridH = StringGridH;
    w.GridD = StringGridD;
    w.GridScan = StringGridScan;
    elements_ = new ElementCommands(w, this);
    itmParam->addAction(elements_->ManagerAction());
    connect(stats_, &StatsSide::ElementsAsked, elements_, &ElementCommands::OpenManager);
    elements_->AddToMenu(PopupMenuH(), StringGridH);
    elements_->AddToMenu(PopupMenuD(), StringGridD);
    elements_->AddToMenu(PopupMenuScan(), StringGridScan);
    TabSheetH->AddAboveTable(elements_->MakeFilterBar(StringGridH));
    TabSheetD->AddAboveTable(elements_->MakeFilterBar(StringGridD));
    TabSheetScan->AddAboveTable(elements_->MakeFilterBar(StringGridScan));
}

// Builds the survey commands and places their two actions in different menus: the details go into
// the File menu just before the report action, the company block into the settings menu.
void TForm1::SetupSurvey()
{
    SurveyWindow w;
    w.Window = this;
    w.Store = [this]() -> ProjectStore * { return &Store(); };
    w.MayChange = [this] { return !CommandWaiting() && !tableCommands_->Busy(); };
    w.Changed = [this] { NewApplicationTitle(); };
    w.Status = [this](const QString &text) { SetStatusBarGeneral(text); };
    // Gathers the dates of the readings in tables H, D and Scan, in that order. A record without a
    // time is skipped, and the result is neither sorted nor freed of duplicates: three readings of
    // one day give that day three times.
    w.ReadingDates = [this] {
        std::vector<QDate> dates;
        for (const StringGrid *grid : {StringGridH, StringGridD, StringGridScan}) {
            const TableRows &rows = grid->Model().AllRows();
            for (std::size_t i = 0; i < rows.Size(); ++i)
                if (const std::optional<QDateTime> t = RecordTime(rows.At(i).Record))
                    dates.push_back(t->date());
        }
        return dates;
    };
    w.Settings = &ini_;
    w.DataFolder = [] { return Paths().programFolder; };
    survey_ = new SurveyCommands(w, this);
    itmFile->insertAction(ActionReport, survey_->DetailsAction());
    itmParam->addAction(survey_->CompanyAction());
    survey_->DetailsAction()->setEnabled(false); // until a project is open
}

// Creates tableCommands_, on which the popup menus, the sorting and the MayChange hooks of the
// element and survey windows depend. The grids and the actions must exist by now, as their
// pointers are copied into the structures here.
void TForm1::SetupTableCommands()
{
    TableWindow w;
    w.Window = this;
    w.Store = [this]() -> ProjectStore & { return Store(); };
    w.GridH = StringGridH;
    w.GridD = StringGridD;
    w.GridScan = StringGridScan;
    w.ActiveGrid = [this] { return ActiveGrid(); };
    w.StatusGeneral = [this](const QString &text) { SetStatusBarGeneral(text); };
    w.StatusPanel = [this](const QString &text) {
        StatusBar1->SetPanelText(0, text);
        // A repaint draws at once, so the text appears even while a long command keeps the event
        // loop from running.
        StatusBar1->repaint();
    };
    w.ShowRowComment = [this](StringGrid *grid) { ShowRowComment(grid); };
    w.StringGridScanClick = [this] { StringGridScanClick(); };
    // The grid is emptied before it is filled again. Whatever is neither H nor D is refilled as
    // the Scan table.
    w.RefillGrid = [this](StringGrid *grid) {
        ClearStringGrid(grid);
        if (grid == StringGridH)
            FillStringGridH();
        else if (grid == StringGridD)
            FillStringGridD();
        else
            FillStringGridScan();
    };

    // The entries are matched by position, and each group of three is in the order H, D, Scan.
    // Swapping two of them would tie a command to another table.
    TableCommands::Actions a{{ActionCopyAllH, ActionCopyAllD, ActionCopyAllScan},
                             {ActionCopySelectH, ActionCopySelectD, ActionCopySelectScan},
                             ActionSortUp,
                             ActionSortDn,
                             ActionSortBlockUp,
                             ActionSortBlockDn,
                             {ActionDeleteSelectH, ActionDeleteSelectD, ActionDeleteSelectScan}};
    tableCommands_ = new TableCommands(w, a, this);

    // The Edit menu: the same commands on the open tab's table.
    connect(ActionEditCopySelect, &QAction::triggered, this, [this] {
        if (StringGrid *grid = ActiveGrid())
            tableCommands_->CopySelect(grid);
    });
    connect(ActionEditCopyAll, &QAction::triggered, this, [this] {
        if (StringGrid *grid = ActiveGrid())
            tableCommands_->CopyAll(grid);
    });
    connect(ActionEditDelete, &QAction::triggered, this, [this] {
        if (StringGrid *grid = ActiveGrid())
            tableCommands_->DeleteSelect(grid);
    });
    connect(ActionEditSelectAll, &QAction::triggered, this, [this] {
        // The range starts at 1 and ends at the row count less one: a grid of 5 rows gives
        // SelectRows(1, 4).
        if (StringGrid *grid = ActiveGrid())
            grid->SelectRows(1, grid->RowCount() - 1);
    });
    // Attaching the actions to the grids lets the grids offer their shortcuts too. Copying the
    // whole table is not among them.
    for (StringGrid *grid : {StringGridH, StringGridD, StringGridScan})
        grid->addActions({ActionEditCopySelect, ActionEditSelectAll, ActionEditDelete});
    // The three tables' commands are switched on and off together.
    for (QAction *a : {ActionCopySelectH, ActionDeleteSelectH})
        connect(a, &QAction::changed, this, &TForm1::UpdateEditCommands);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::UpdateEditCommands);
    // The signals report later changes only, so the starting state is set by hand.
    UpdateEditCommands();
}

// Gives null when the open page holds none of the three tables, so callers have to test the result
// before using it.
StringGrid *TForm1::ActiveGrid() const
{
    QWidget *page = PageControl1->currentWidget();
    return page == TabSheetH      ? StringGridH
           : page == TabSheetD    ? StringGridD
           : page == TabSheetScan ? StringGridScan
                                  : nullptr;
}

// The H actions stand for those of all three tables, which are switched together. Setting the Edit
// actions here does not call this method again, because only the H actions and the tab change are
// connected to it.
void TForm1::UpdateEditCommands()
{
    const bool table = ActiveGrid() != nullptr;
    for (QAction *a : {ActionEditCopySelect, ActionEditCopyAll, ActionEditSelectAll})
        a->setEnabled(table && ActionCopySelectH->isEnabled());
    ActionEditDelete->setEnabled(table && ActionDeleteSelectH->isEnabled());
}

// This and the two getters below go through tableCommands_ and can be called only after
// SetupTableCommands.
QMenu *TForm1::PopupMenuH() const
{
    return tableCommands_->PopupMenuH();
}

QMenu *TForm1::PopupMenuD() const
{
    return tableCommands_->PopupMenuD();
}

QMenu *TForm1::PopupMenuScan() const
{
    return tableCommands_->PopupMenuScan();
}

void TForm1::ActionSortExecute(QAction *sender)
{
    tableCommands_->ActionSortExecute(sender);
}

// The reports and the export also call this directly before they read the comments, so that an
// edit still pending in a box is not left out.
void TForm1::TimerWriteCommentTimer()
{
    comments_->Editor().FlushPending();
}

// A grid that is none of the three, null included, is ignored.
void TForm1::ShowRowComment(StringGrid *grid)
{
    if (grid == StringGridH)
        comments_->Editor().ShowRowComment(CommentBox::H);
    else if (grid == StringGridD)
        comments_->Editor().ShowRowComment(CommentBox::D);
    else if (grid == StringGridScan)
        comments_->Editor().ShowRowComment(CommentBox::Scan);
}

// Nothing here watches the three conditions, so this has to be called again whenever a command
// starts or ends or the project is opened, closed or changes its read-only state.
void TForm1::UpdateCommentBoxes()
{
    comments_->SetEditable(!commandWaiting_ && Store().IsOpen() && !Store().ReadOnly());
}
