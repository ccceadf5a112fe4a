#pragma once

#include "tables/StringGrid.h"
#include "tables/TableSort.h"

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QWidget;
class ProjectStore;

namespace TableCommandText
{
inline constexpr TextPair NoDataToCopy{"Нет данных для копирования", "No data to copy"};
inline constexpr TextPair ReadError{"Ошибка чтения файла архива", "Read error"};
inline constexpr TextPair WriteError{"Ошибка записи файла архива", "Write error"};
inline constexpr TextPair Deleted{"Выделенные результаты удалены", "The selected results deleted"};
inline constexpr TextPair NotSorted{
    "Новый порядок строк не удалось сохранить в проекте; таблица осталась в прежнем порядке.",
    "The new order of the rows could not be stored in the project; the table keeps its previous order."};
} // namespace TableCommandText

// What the table commands use of the main window. The window fills it in; every member is set.
struct TableWindow {
    QWidget *Window = nullptr;
    std::function<ProjectStore &()> Store;
    StringGrid *GridH = nullptr, *GridD = nullptr, *GridScan = nullptr;
    // The table of the open tab: H, D or Scan; nullptr on the description tab.
    std::function<StringGrid *()> ActiveGrid;
    // Status line and history (SetStatusBarGeneral), and the status line alone (progress).
    std::function<void(const QString &)> StatusGeneral;
    std::function<void(const QString &)> StatusPanel;
    // Shows the comment of a table's current row (pending edits are written by the undo step that
    // every command takes first).
    std::function<void(StringGrid *)> ShowRowComment;
    // The points of the scan in the selected row of the scan table (StringGridScanClick).
    std::function<void()> StringGridScanClick;
    // Refills of the three tables from the archives (ClearStringGrid, then FillStringGrid...).
    std::function<void(StringGrid *)> RefillGrid;
};

// The commands of the three tables' context menus: sorting, copying and deleting rows. The menus
// PopupMenuH, PopupMenuD and PopupMenuScan open on a right click in their table (which first
// stores the press point that chooses the sort column), or on the context-menu key or Shift+F10
// over the current cell.
class TableCommands : public QObject
{
    Q_OBJECT
public:
    struct Actions {
        QAction *CopyAll[3];    // H, D, Scan
        QAction *CopySelect[3]; // H, D, Scan
        QAction *SortUp, *SortDn, *SortBlockUp, *SortBlockDn;
        QAction *DeleteSelect[3]; // H, D, Scan
    };

    TableCommands(const TableWindow &window, const Actions &actions, QObject *parent = nullptr);

    QMenu *PopupMenuH() const { return menus_[0]; }
    QMenu *PopupMenuD() const { return menus_[1]; }
    QMenu *PopupMenuScan() const { return menus_[2]; }
    QMenu *MenuOf(const StringGrid *grid) const;

    // Run just before a menu opens: the block sorts need two or more selected rows.
    void PopupMenuHPopup() { PreparePopup(window_.GridH); }
    void PopupMenuDPopup() { PreparePopup(window_.GridD); }
    void PopupMenuScanPopup() { PreparePopup(window_.GridScan); }
    void PreparePopup(const StringGrid *grid);
    // Prepares and opens the table's menu at a point of the screen.
    void Popup(StringGrid *grid, const QPoint &globalPos);

    // The four sort commands; the table is the open tab's. ActionSortExecute hands the scan table
    // over to SortScanTable.
    void ActionSortExecute(QAction *sender);
    void SortScanTable(QAction *sender);

    void CopyAll(StringGrid *grid);
    void CopySelect(StringGrid *grid);
    // Places the texts of rows first to last (grid rows) on the clipboard; false for an empty table
    // (the user is told, the clipboard is left alone).
    bool CopyGridToClipboard(StringGrid *grid, int firstRow, int lastRow, int colCount);

    // Deletes the selected rows of the table from the project.
    void DeleteSelect(StringGrid *grid);

    // True while a sort runs; commands that change the project are held off meanwhile.
    bool Busy() const { return busy_; }

private:
    void SortTable(StringGrid *grid, QAction *sender);
    QString ArchivePath(const StringGrid *grid) const;

    TableWindow window_;
    Actions actions_;
    QMenu *menus_[3];
    bool busy_ = false;
};
