#include "TableCommands.h"

#include "app/Dialogs.h"
#include "project/Project.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenu>

namespace
{
// Clears a flag when it goes, whichever way the sort ends.
struct BusyFlag {
    explicit BusyFlag(bool &flag) : flag_(flag) { flag_ = true; }
    ~BusyFlag() { flag_ = false; }
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

private:
    bool &flag_;
};
} // namespace

TableCommands::TableCommands(const TableWindow &window, const Actions &actions, QObject *parent)
    : QObject(parent), window_(window), actions_(actions)
{
    static const char *const names[3] = {"PopupMenuH", "PopupMenuD", "PopupMenuScan"};
    StringGrid *grids[3] = {window_.GridH, window_.GridD, window_.GridScan};
    for (int k = 0; k < 3; ++k) {
        QMenu *menu = new QMenu(window_.Window);
        menu->setObjectName(QLatin1String(names[k]));
        menu->addAction(actions_.CopyAll[k]);
        menu->addAction(actions_.CopySelect[k]);
        menu->addSeparator();
        menu->addAction(actions_.SortUp);
        menu->addAction(actions_.SortDn);
        menu->addSeparator();
        menu->addAction(actions_.SortBlockUp);
        menu->addAction(actions_.SortBlockDn);
        menu->addSeparator();
        menu->addAction(actions_.DeleteSelect[k]);
        menus_[k] = menu;

        StringGrid *grid = grids[k];
        grid->setContextMenuPolicy(Qt::DefaultContextMenu);
        connect(grid, &StringGrid::ContextMenuAsked, this,
                [this, grid](const QPoint &at) { Popup(grid, at); });
        connect(actions_.CopyAll[k], &QAction::triggered, this, [this, grid] { CopyAll(grid); });
        connect(actions_.CopySelect[k], &QAction::triggered, this, [this, grid] { CopySelect(grid); });
        connect(actions_.DeleteSelect[k], &QAction::triggered, this, [this, grid] { DeleteSelect(grid); });
    }
    for (QAction *a : {actions_.SortUp, actions_.SortDn, actions_.SortBlockUp, actions_.SortBlockDn})
        connect(a, &QAction::triggered, this, [this, a] { ActionSortExecute(a); });
}

QMenu *TableCommands::MenuOf(const StringGrid *grid) const
{
    return grid == window_.GridH      ? menus_[0]
           : grid == window_.GridD    ? menus_[1]
           : grid == window_.GridScan ? menus_[2]
                                      : nullptr;
}

void TableCommands::PreparePopup(const StringGrid *grid)
{
    // The sorts are disabled as a whole while a command waits for the instrument.
    const bool block = actions_.SortUp->isEnabled() && grid->SelectionTop() != grid->SelectionBottom();
    actions_.SortBlockUp->setEnabled(block);
    actions_.SortBlockDn->setEnabled(block);
}

void TableCommands::Popup(StringGrid *grid, const QPoint &globalPos)
{
    QMenu *menu = MenuOf(grid);
    if (!menu || busy_)
        return;
    PreparePopup(grid);
    menu->popup(globalPos);
}

QString TableCommands::ArchivePath(const StringGrid *grid) const
{
    ProjectStore &store = window_.Store();
    return grid == window_.GridH   ? store.ArchHPath()
           : grid == window_.GridD ? store.ArchDPath()
                                   : store.ArchScanPath();
}

// ---------------------------------------------------------------------------------------------
// Sorting

void TableCommands::ActionSortExecute(QAction *sender)
{
    if (busy_)
        return;
    ProjectStore &store = window_.Store();
    StringGrid *grid = window_.ActiveGrid();
    if (!store.IsOpen() || !grid)
        return;
    // The undo step writes a pending comment edit first, while its row still shows its record.
    store.PushUndo(UndoTextsSort);
    if (grid == window_.GridScan)
        SortScanTable(sender);
    else
        SortTable(grid, sender);
}

void TableCommands::SortScanTable(QAction *sender)
{
    SortTable(window_.GridScan, sender);
}

void TableCommands::SortTable(StringGrid *grid, QAction *sender)
{
    ProjectStore &store = window_.Store();
    GridModel &model = grid->Model();
    // A table showing one element's rows is sorted whole: the table keeps one stored order, and
    // the filter applies again afterwards.
    const RowFilter filter = model.Filter();
    struct FilterAgain {
        GridModel &model;
        RowFilter filter;
        ~FilterAgain() { model.SetFilter(filter); }
    } again{model, filter};
    model.SetFilter({});
    const int n = model.DataRowCount();
    if (n < 2)
        return;
    const bool block =
        filter.Kind == RowFilter::All && (sender == actions_.SortBlockUp || sender == actions_.SortBlockDn);
    const bool ascending = sender == actions_.SortUp || sender == actions_.SortBlockUp;
    int s = 0, e = n - 1;
    if (block) {
        s = std::clamp(grid->SelectionTop() - 1, 0, n - 1);
        e = std::clamp(grid->SelectionBottom() - 1, s, n - 1);
    }
    int c = grid->ColumnAtPoint(StringGrid::GridPressPoint());
    if (c < 0)
        c = grid->ColCount() + 1;

    const TextPair &prefix = block ? SortText::ProgressBlock : SortText::ProgressTable;
    window_.StatusGeneral(prefix.Text());
    std::vector<std::int32_t> order;
    {
        // Input waits until the sort is over; the window repaints and shows the progress.
        BusyFlag busy(busy_);
        int shown = -1;
        order = ExchangeSortOrder(
            model.Rows(), model.DecimalPoint(), c, s, e,
            ascending ? SortDirection::Ascending : SortDirection::Descending, [&](int percent) {
                if (percent == shown)
                    return;
                shown = percent;
                window_.StatusPanel(prefix.Text() + QString::number(percent) + QLatin1Char('%'));
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            });
    }

    const bool scan = grid == window_.GridScan;
    const std::uint32_t count = scan                    ? store.ScanCount()
                                : grid == window_.GridH ? store.CountH()
                                                        : store.CountD();
    const std::vector<std::uint32_t> before = model.RowPositions();
    const std::vector<std::int32_t> p = StoredOrder(before, order, count);
    int result = RewriteReadFailed;
    if (!p.empty())
        result = scan ? store.ReorderScans(p) : store.ReorderRecords(ArchivePath(grid), p);
    if (result != RewriteDone) {
        // The archive keeps its order, and so does the table: it shows what is stored.
        const QString text = TableCommandText::NotSorted.Text();
        window_.StatusGeneral(text);
        Dialogs::Warning(window_.Window, text);
        return;
    }
    // Each row now shows the record stored at the row's own place.
    model.ReorderRows(order, before);
    if (scan && store.ScanCount() != count) {
        // Scans that came next to each other with the same number, date and hour are one scan now.
        const int row = grid->SelectionTop();
        window_.RefillGrid(grid);
        grid->SelectRow(std::clamp(row, 1, std::max(1, grid->RowCount() - 1)));
    }

    window_.ShowRowComment(grid);
    if (scan)
        window_.StringGridScanClick();
    if (c < grid->ColCount())
        window_.StatusGeneral((block ? SortText::SortedBlock : SortText::SortedTable).Text() +
                              grid->Cell(c, 0) + QLatin1Char('"'));
    else
        window_.StatusGeneral(SortText::SortedCombined.Text());
}

// ---------------------------------------------------------------------------------------------
// Copying

void TableCommands::CopyAll(StringGrid *grid)
{
    CopyGridToClipboard(grid, 1, grid->RowCount() - 1, grid->ColCount());
}

void TableCommands::CopySelect(StringGrid *grid)
{
    CopyGridToClipboard(grid, grid->SelectionTop(), grid->SelectionBottom(), grid->ColCount());
}

bool TableCommands::CopyGridToClipboard(StringGrid *grid, int firstRow, int lastRow, int colCount)
{
    firstRow = std::max(firstRow, 1);
    lastRow = std::min(lastRow, grid->RowCount() - 1);
    // An empty table, or no row selected: the clipboard keeps what it has.
    if (grid->Cell(1, 1).isEmpty() || firstRow > lastRow) {
        Dialogs::Simple(window_.Window, TableCommandText::NoDataToCopy.Text());
        return false;
    }
    // Unicode text, the platform's way; the lines are those of the 8-bit text.
    QGuiApplication::clipboard()->setText(CopyGridText(grid->Model(), firstRow, lastRow, colCount));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deleting

void TableCommands::DeleteSelect(StringGrid *grid)
{
    if (busy_)
        return;
    ProjectStore &store = window_.Store();
    const int t = grid->SelectionTop();
    if (!store.IsOpen() || grid->IsEmpty() || t < 1)
        return;
    // Every table's deletion can be undone, not only table H's: a slip of the mouse must not lose
    // measurements for good. The undo step writes a pending comment edit first, while its row
    // still shows its record.
    store.PushUndo(UndoTextsDelete);

    const int b = std::clamp(grid->SelectionBottom(), t, std::max(t, grid->Model().DataRowCount()));
    // Records are addressed by the places their rows keep: rows of damaged records are not shown,
    // so row numbers and places may differ.
    std::vector<std::uint32_t> positions;
    for (int row = t; row <= b; ++row)
        if (const std::optional<std::uint32_t> pos = grid->RecordPosition(row))
            positions.push_back(*pos);
    int result = RewriteDone;
    bool changed = false;
    const QString path = ArchivePath(grid);
    for (const PositionRun &run : PositionRunsDescending(positions)) {
        result = store.DeleteRecords(path, int(run.First) + 1, int(run.First + run.Count));
        if (result != RewriteDone)
            break;
        changed = true;
    }
    if (result == RewriteReadFailed || result == RewriteWriteFailed) {
        Dialogs::Warning(window_.Window, (result == RewriteReadFailed ? TableCommandText::ReadError
                                                                      : TableCommandText::WriteError)
                                             .Text());
        if (!changed)
            return; // the table still shows the archive as it is
    }

    window_.RefillGrid(grid);
    const int row = std::min(t, grid->RowCount() - 1);
    grid->SelectRow(row);
    grid->scrollTo(grid->Model().index(row - 1, 0));
    if (grid == window_.GridScan)
        window_.StringGridScanClick();
    window_.ShowRowComment(grid);
    if (result == RewriteDone)
        window_.StatusGeneral(TableCommandText::Deleted.Text());
}
