/*
 * Keeps the statistics panes and the cover map in step with the tables. Signals of the table
 * models, their selections and the panes end in Schedule, which runs one single-shot timer; its
 * timeout calls Refresh, which fills the map and then the panes in sight. A pane out of sight is
 * marked stale and is filled once its Show event arrives. The acceptance settings come from the
 * open project through ReloadSettings and are used for panes, map, table marks and reports alike.
 * ReportBlock computes its figures on request, apart from the panes and the timer.
 */
#include "StatsSide.h"

#include "app/Dialogs.h"
#include "maps/CoverMapView.h"
#include "project/Project.h"
#include "stats/CoverMark.h"
#include "stats/StatsSample.h"
#include "stats/StatsTexts.h"
#include "tables/TableTabs.h"

#include <QAction>
#include <QEvent>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <cmath>

namespace
{
const QString Section = QStringLiteral("Statistics");
const QString VisibleKey = QStringLiteral("PaneVisible");
} // namespace

// Until ReloadSettings is called the settings are the defaults, even if a project is open.
// LoadVisibility and SetLanguage come last because they use the panes, both actions and the
// connected timer.
StatsSide::StatsSide(MeasureTab *h, MeasureTab *d, ScanTab *scan, ProfileFile &settings, Hooks hooks,
                     QObject *parent)
    : QObject(parent), h_(h), d_(d), scan_(scan), ini_(settings), hooks_(std::move(hooks)),
      lang_(LangIndex.load())
{
    panes_[0] = new StatsPane(false);
    panes_[1] = new StatsPane(false);
    panes_[2] = new StatsPane(true);
    panes_[0]->setObjectName(QStringLiteral("StatsPaneH"));
    panes_[1]->setObjectName(QStringLiteral("StatsPaneD"));
    panes_[2]->setObjectName(QStringLiteral("StatsPaneScan"));
    // The map next to the table, the statistics at the edge.
    map_ = new CoverMapView;
    // The map stays hidden until RefreshMap finds the filter on an element with a grid.
    map_->hide();
    h_->AddSidePane(map_, 1);
    h_->AddSidePane(panes_[0]);
    d_->AddSidePane(panes_[1]);
    scan_->AddSidePane(panes_[2]);
    // The store is asked for at each call and not kept, so the path follows the opening and
    // closing of projects. It is empty when the hook is not set or no project is open.
    const auto projectFile = [this] {
        const ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
        return store && store->IsOpen() ? store->ProjectFileName() : QString();
    };
    for (StatsPane *p : panes_) {
        p->installEventFilter(this);
        connect(p, &StatsPane::RequiredAsked, this, &StatsSide::EditRequired);
        connect(p, &StatsPane::ElementsAsked, this, &StatsSide::ElementsAsked);
        connect(p, &StatsPane::ScopeChanged, this, [this] { Schedule(); });
        p->SetProjectFile(projectFile);
    }

    map_->SetProjectFile(projectFile);
    map_->SetStatus(hooks_.Status);
    // The index counts from 0 in the order in which RefreshMap passed the records, which is the
    // row order of table H. SelectRow counts data rows from 1, the model index from 0: record 4
    // selects row 5 and scrolls to index row 4.
    connect(map_, &CoverMapView::ReadingChosen, this, [this](std::size_t record) {
        StringGrid *grid = h_->Grid();
        grid->SelectRow(int(record) + 1);
        grid->scrollTo(grid->Model().index(int(record), 0));
    });

    paneAction_ = new QAction(this);
    paneAction_->setObjectName(QStringLiteral("ActionStatsPane"));
    paneAction_->setCheckable(true);
    requiredAction_ = new QAction(this);
    requiredAction_->setObjectName(QStringLiteral("ActionRequiredCover"));
    // This runs for a click and for setChecked from SetPanesVisible. The nested call ends there,
    // since the check state then already matches, and the choice is written to the settings file
    // either way.
    connect(paneAction_, &QAction::toggled, this, [this](bool on) {
        SetPanesVisible(on);
        ini_.Write(Section, VisibleKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    connect(requiredAction_, &QAction::triggered, this, &StatsSide::EditRequired);

    Watch(h_->Grid());
    Watch(d_->Grid());
    Watch(scan_->Grid());
    Watch(scan_->Detail());

    // Changes come in bursts (a read appends row by row): the panes follow once the burst is over.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &StatsSide::Refresh);

    // The marked columns belong to the same three models that get c_min in ReloadSettings; a grid
    // added here needs its limit there too.
    for (auto [grid, column] :
         {std::pair{h_->Grid(), 4}, std::pair{d_->Grid(), 4}, std::pair{scan_->Detail(), 1}})
        grid->setItemDelegate(new CoverMarkDelegate(column, grid));
    LoadVisibility();
    SetLanguage(lang_);
}

void StatsSide::LoadVisibility()
{
    // With its signals blocked the action does not emit toggled, so the value just read is not
    // written back to the settings file.
    const QSignalBlocker block(paneAction_);
    SetPanesVisible(ini_.ReadInteger(Section, VisibleKey, 0) != 0);
}

StatsPane *StatsSide::Pane(int tab) const
{
    return tab >= 0 && tab < 3 ? panes_[tab] : nullptr;
}

// The connections hold for the model and selection model the grid has now; a grid given others
// later would have to be watched again. Inserted rows and changed data wait RowsDelayMs, the rest
// a zero delay, which still joins several signals of one event into a single refresh.
void StatsSide::Watch(StringGrid *grid)
{
    GridModel *m = &grid->Model();
    const auto now = [this] { Schedule(); };
    const auto soon = [this] { ScheduleAfterRows(); };
    connect(m, &GridModel::modelReset, this, now);
    connect(m, &GridModel::layoutChanged, this, now);
    connect(m, &GridModel::dataChanged, this, soon);
    connect(m, &GridModel::rowsInserted, this, soon);
    connect(m, &GridModel::rowsRemoved, this, now);
    connect(m, &GridModel::ElementsChanged, this, now);
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, now);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, now);
}

// A running timer is never pushed back. With 80 ms left, Schedule(0) restarts it at 0, while
// Schedule(100) leaves the 80 ms alone, so during a long read the panes are refreshed from time to
// time and do not wait for its end.
void StatsSide::Schedule(int delayMs)
{
    // A change that wants the panes sooner than the one waiting brings the update forward.
    if (!timer_.isActive() || timer_.remainingTime() > delayMs)
        timer_.start(delayMs);
}

// While the panes are off, Refresh returns before it touches the stale flags, so these may be out
// of date. Switching on therefore refreshes at once and does not rely on them.
void StatsSide::SetPanesVisible(bool visible)
{
    visible_ = visible;
    for (StatsPane *p : panes_)
        p->setVisible(visible);
    if (paneAction_->isChecked() != visible)
        paneAction_->setChecked(visible);
    if (visible)
        Refresh();
}

// Without an open project the default settings replace those of the last one. The limit goes to
// the scan detail and not to the list of scans, as the detail holds the cover column that is
// marked.
void StatsSide::ReloadSettings()
{
    const ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
    settings_ = store && store->IsOpen() ? ReadAcceptance(store->CommentPath()) : AcceptanceSettings{};
    for (StringGrid *g : {h_->Grid(), d_->Grid(), scan_->Detail()})
        g->Model().SetCoverLimit(settings_.CMin);
    Schedule();
}

void StatsSide::EditRequired()
{
    // Nothing happens without an open project. A MayChange hook that is not set counts as
    // permission.
    ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
    if (!store || !store->IsOpen() || (hooks_.MayChange && !hooks_.MayChange()))
        return;
    AcceptanceDialog dialog(settings_, h_->window());
    if (Dialogs::Exec(dialog) != QDialog::Accepted)
        return;
    const AcceptanceChange change = ChangeAcceptance(*store, dialog.Settings());
    if (change == AcceptanceChange::Failed && hooks_.Status)
        hooks_.Status(StatsSideText::NotStored.Text());
    if (change != AcceptanceChange::Unchanged && hooks_.Changed)
        hooks_.Changed();
    // The settings are read again from the project instead of taken from the dialog, so panes and
    // marks show what is stored, also after a failed change.
    ReloadSettings();
}

// The scope texts are put together in this class in lang_, so the panes need a refresh besides
// their own SetLanguage.
void StatsSide::SetLanguage(std::uint8_t lang)
{
    lang_ = lang;
    paneAction_->setText(StatsSideText::PaneAction.Text(lang));
    requiredAction_->setText(StatsSideText::RequiredAction.Text(lang));
    for (StatsPane *p : panes_)
        p->SetLanguage(lang);
    Schedule();
}

void StatsSide::RefreshNow()
{
    // A waiting update would only repeat the work done here.
    timer_.stop();
    Refresh();
}

void StatsSide::Refresh()
{
    // The map comes before the check of visible_ because it is shown independently of the panes.
    RefreshMap();
    if (!visible_)
        return;
    // Only the pane in sight is computed; the others when their tab is shown.
    for (int i = 0; i < 3; ++i) {
        // isVisible is also false for a pane whose tab is not in front, as it takes the parents
        // into account.
        if (!panes_[i]->isVisible()) {
            stale_[i] = true;
            continue;
        }
        stale_[i] = false;
        if (i == 2)
            RefreshScan();
        else
            RefreshTable(panes_[i], i == 0 ? h_->Grid() : d_->Grid());
    }
}

// The refresh is scheduled, not run inside the Show event, and the event is passed on unchanged.
bool StatsSide::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show)
        for (int i = 0; i < 3; ++i)
            if (watched == panes_[i] && stale_[i])
                Schedule();
    return QObject::eventFilter(watched, event);
}

// Without elements the pane gets plain statistics judged by the project's settings. With elements
// the rows are gathered here one by one, so that excluded ones can be dropped and counted. Rows
// count from 1 and both ends of the range belong to it.
void StatsSide::RefreshTable(StatsPane *pane, StringGrid *grid)
{
    const GridModel &m = grid->Model();
    const RowRange range = StatsRowRange(m.DataRowCount(), grid->SelectionTop(), grid->SelectionBottom());
    const ProjectElements *elements = m.Elements();
    if (!elements || elements->IsEmpty()) {
        const QString scope = range.Selection
                                  ? StatsPaneText::Selection.Text(lang_).arg(range.First).arg(range.Last)
                                  : StatsPaneText::AllRows.Text(lang_).arg(m.DataRowCount());
        pane->Show(scope, RowReadings(m.Rows(), range), settings_);
        // No rows hide a summary left from the time when the project had elements.
        pane->ShowSummary({});
        return;
    }
    // Readings left out of the evaluation are not counted; the filter's element sets the requirement.
    std::vector<double> readings;
    std::size_t excluded = 0;
    for (int row = range.First; row <= range.Last; ++row) {
        const TableRow *r = m.RowAt(row);
        if (!r)
            continue;
        // Counted before the reading is looked at, so an excluded row without a finite reading is
        // counted too. With rows 3–7 selected and two of them excluded, the scope reads "Selected
        // rows 3–7 (2 excluded)" and at most three readings are judged.
        if (m.ExclusionOfRow(row)) {
            ++excluded;
            continue;
        }
        const double x = CoverReading(r->Record);
        if (std::isfinite(x))
            readings.push_back(x);
    }
    const RowFilter &filter = m.Filter();
    // The element is null when the filter is of another kind or its id is no longer found; scope
    // and requirement then fall back to those of the whole project.
    const Element *element = filter.Kind == RowFilter::OfElement ? elements->Find(filter.Id) : nullptr;
    // A selection takes precedence in the text only: selected rows of a filtered element are still
    // judged by that element's requirement.
    QString scope = range.Selection ? StatsPaneText::Selection.Text(lang_).arg(range.First).arg(range.Last)
                    : element
                        ? StatsPaneText::ElementScope.Text(lang_).arg(element->Name).arg(m.DataRowCount())
                    : filter.Kind == RowFilter::WithoutElement
                        ? StatsPaneText::WithoutElementScope.Text(lang_).arg(m.DataRowCount())
                        : StatsPaneText::AllRows.Text(lang_).arg(m.DataRowCount());
    if (excluded > 0)
        scope += StatsPaneText::ExcludedScope.Text(lang_).arg(excluded);
    const ElementRequirement requirement =
        element ? EffectiveRequirement(*element, settings_) : RequirementOf(settings_);
    pane->ShowVerdict(scope, readings, EvaluateElement(readings, requirement));
    // All rows shown: the verdict of each element besides.
    const CommentBox table = grid == d_->Grid() ? CommentBox::D : CommentBox::H;
    // The summary is made from AllRows, so a selection narrows the statistics above it but not the
    // summary.
    pane->ShowSummary(filter.Kind == RowFilter::All && m.HasElementColumn()
                          ? SummarizeElements(*elements, settings_, table, m.AllRows())
                          : std::vector<ElementSummaryRow>{});
}

void StatsSide::RefreshMap()
{
    // The map is filled from the rows the filter shows: those of its element, so that the reading of
    // a cell is the table's row of the same index.
    const GridModel &m = h_->Grid()->Model();
    const ProjectElements *elements = m.Elements();
    const RowFilter &filter = m.Filter();
    const Element *element =
        elements && filter.Kind == RowFilter::OfElement ? elements->Find(filter.Id) : nullptr;
    // Both the filter's element and its grid are needed. The check that follows relies on this:
    // past it, element and element->Grid can be dereferenced.
    map_->setVisible(element && element->Grid);
    // isVisibleTo ignores whether tab H is in front. The map is thus filled behind another tab
    // too, which it needs, having no stale flag to catch up by.
    if (!map_->isVisibleTo(h_))
        return;
    std::vector<ArchiveRecord> records;
    records.reserve(m.Rows().Size());
    for (std::size_t i = 0; i < m.Rows().Size(); ++i)
        records.push_back(m.Rows().At(i).Record);
    MapFigureInput input;
    // Must come before SetMap, which is handed the records by move.
    input.Map = FillCoverMap(*element->Grid, ElementMapReadings(*elements, element->Id, records));
    input.Requirement = EffectiveRequirement(*element, settings_);
    input.Element = element->Name;
    input.Lang = lang_;
    const ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
    map_->SetMap(std::move(input), std::move(records),
                 store && store->IsOpen() ? store->CommentPath() : QString());
}

void StatsSide::RefreshScan()
{
    StatsPane *pane = panes_[2];
    const GridModel &scans = scan_->Grid()->Model();
    const ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
    std::vector<std::uint32_t> entries;
    int first = 1, last = scans.DataRowCount();
    if (!pane->AllScans()) {
        // When no range is selected, the one scan at SelectionTop is taken, or row 1 if that is
        // less than 1. SelectionTop 4 gives first = last = 4.
        const RowRange range = StatsRowRange(scans.DataRowCount(), scan_->Grid()->SelectionTop(),
                                             scan_->Grid()->SelectionBottom());
        first = range.Selection ? range.First : std::max(1, scan_->Grid()->SelectionTop());
        last = range.Selection ? range.Last : first;
    }
    // Scans left out of the evaluation are not counted.
    const bool exclusions = scans.Elements() && !scans.Elements()->Excluded[2].isEmpty();
    // Rows without a record position are skipped, which also covers row 1 of an empty table.
    for (int r = first; r <= last; ++r)
        if (const auto pos = scans.RecordPosition(r); pos && !(exclusions && scans.ExclusionOfRow(r)))
            entries.push_back(*pos);
    // The points are read from the project's scan archive by record position. Without an open
    // project the list stays empty, and the pane is filled all the same so that no old figures
    // remain.
    std::vector<double> readings;
    if (store && store->IsOpen())
        readings = ScanPointReadings(store->ArchScanPath(), store->ArchScanIndPath(), entries);
    // Along the scan: the points the detail shows.
    const GridModel &detail = scan_->Detail()->Model();
    const std::vector<double> along = RowReadings(detail.Rows(), RowRange{1, detail.DataRowCount(), false});
    // The number after the colon is that of the scans counted, not of their points.
    const QString scope =
        (pane->AllScans() ? StatsPaneText::AllScans : StatsPaneText::SelectedScans).Text(lang_) +
        QStringLiteral(": ") + QString::number(entries.size());
    // With elements, the points are judged by the requirement of the element the filter shows.
    const ProjectElements *elements = scans.Elements();
    if (!elements || elements->IsEmpty()) {
        pane->Show(scope, readings, settings_, along);
        return;
    }
    const RowFilter &filter = scans.Filter();
    const Element *element = filter.Kind == RowFilter::OfElement ? elements->Find(filter.Id) : nullptr;
    pane->ShowVerdict(scope, readings,
                      EvaluateElement(readings, element ? EffectiveRequirement(*element, settings_)
                                                        : RequirementOf(settings_)),
                      along);
}

// Selections play no part here, but the filter does, as only the rows shown are gone through. The
// requirement is the project's own, also when the filter shows an element.
ReportStatistics StatsSide::ReportBlock(bool scan) const
{
    std::vector<double> readings;
    // The rows the table shows, without those left out of the evaluation.
    const GridModel &m = (scan ? scan_->Grid() : h_->Grid())->Model();
    const bool exclusions = m.Elements() && !m.Elements()->Excluded[scan ? 2 : 0].isEmpty();
    if (scan) {
        const ProjectStore *store = hooks_.Store ? hooks_.Store() : nullptr;
        if (store && store->IsOpen()) {
            std::vector<std::uint32_t> entries;
            for (int row = 1; row <= m.DataRowCount(); ++row)
                if (!(exclusions && m.ExclusionOfRow(row)))
                    entries.push_back(*m.RecordPosition(row));
            readings = ScanPointReadings(store->ArchScanPath(), store->ArchScanIndPath(), entries);
        }
    } else {
        for (int row = 1; row <= m.DataRowCount(); ++row)
            if (!(exclusions && m.ExclusionOfRow(row)))
                if (const double x = CoverReading(m.RowAt(row)->Record); std::isfinite(x))
                    readings.push_back(x);
    }
    const QString dp = LangDecimalPoint(lang_);
    // Computed once and used both for the statistics lines and for the acceptance lines placed
    // after them.
    const SampleStats stats = ComputeSampleStats(readings);
    ReportStatistics block;
    block.lines = SampleStatsLines(stats, lang_, dp);
    const std::vector<StatsLine> acceptance =
        AcceptanceLines(EvaluateAcceptance(readings, stats, settings_), settings_, lang_, dp);
    block.lines.insert(block.lines.end(), acceptance.begin(), acceptance.end());
    // Each chart gets its own copy of the readings, so the block does not depend on the tables
    // once it is returned.
    for (const ChartKind kind : {ChartKind::Histogram, ChartKind::Cumulative}) {
        ChartInput in;
        in.Kind = kind;
        in.Readings = readings;
        in.Settings = settings_;
        in.Lang = lang_;
        block.charts.push_back(std::move(in));
    }
    return block;
}
