#pragma once

#include "stats/StatsPane.h"

#include "app/Profile.h"
#include "reports/ReportPreview.h"

#include <QObject>
#include <QTimer>

#include <functional>

class CoverMapView;
class MeasureTab;
class ProjectStore;
class QAction;
class ScanTab;
class StringGrid;

namespace StatsSideText
{
inline constexpr TextPair PaneAction{"Панель статистики", "Statistics pane"};
inline constexpr TextPair RequiredAction{"Требуемый защитный слой...", "Required cover..."};
inline constexpr TextPair NotStored{"Требуемый защитный слой не удалось сохранить в проекте",
                                    "The required cover could not be stored in the project"};
} // namespace StatsSideText

// The statistics panes of the H, D and Scan tabs and the project's required cover: the panes follow
// the tables (selection, sort, deletion, undo, read) and the rows below c_min are marked in the
// tables. Beside table H, the cover map of the element its filter shows when that element has a grid;
// it follows the table too, shown or not the panes. Whether the panes are shown is kept in the settings file,
// section Statistics, key PaneVisible.
class StatsSide : public QObject
{
    Q_OBJECT
public:
    struct Hooks {
        // The open project's store; nullptr when there is none.
        std::function<ProjectStore *()> Store;
        // The project was changed through the store (title, undo button).
        std::function<void()> Changed;
        std::function<void(const QString &)> Status;
        // False while the project may not be changed (read-only, a command waits).
        std::function<bool()> MayChange;
    };

    StatsSide(MeasureTab *h, MeasureTab *d, ScanTab *scan, ProfileFile &settings, Hooks hooks,
              QObject *parent = nullptr);

    QAction *PaneAction() const { return paneAction_; }
    QAction *RequiredAction() const { return requiredAction_; }
    StatsPane *Pane(int tab) const; // 0 H, 1 D, 2 Scan
    CoverMapView *Map() const { return map_; }
    bool PanesVisible() const { return visible_; }
    void SetPanesVisible(bool visible);
    // Shows or hides the panes as the settings file says (after it is known).
    void LoadVisibility();

    // The required cover of the open project (after open, close, undo and redo).
    void ReloadSettings();
    const AcceptanceSettings &Settings() const { return settings_; }
    // The dialog of the required cover; the change is one undoable step.
    void EditRequired();

    void SetLanguage(std::uint8_t lang);
    // The statistics block of a report: all rows of table H, or all points of all scans.
    ReportStatistics ReportBlock(bool scan) const;
    // Recomputes the panes now (the tables changed); normally they follow on their own.
    void RefreshNow();

signals:
    // The manager of the elements is asked for (from a pane).
    void ElementsAsked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Watch(StringGrid *grid);
    // The panes follow after delayMs; rows appended one by one (a read) are taken together.
    void Schedule(int delayMs = 0);
    void ScheduleAfterRows() { Schedule(RowsDelayMs); }
    static constexpr int RowsDelayMs = 100;
    void Refresh();
    void RefreshTable(StatsPane *pane, StringGrid *grid);
    void RefreshScan();
    void RefreshMap();

    MeasureTab *h_, *d_;
    ScanTab *scan_;
    ProfileFile &ini_;
    Hooks hooks_;
    StatsPane *panes_[3];
    CoverMapView *map_;
    QAction *paneAction_, *requiredAction_;
    QTimer timer_;
    bool visible_ = false;
    bool stale_[3] = {true, true, true};
    AcceptanceSettings settings_;
    std::uint8_t lang_;
};
