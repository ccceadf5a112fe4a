#pragma once

#include "app/Profile.h"
#include "tables/GridModel.h"

#include <QPoint>
#include <QPointer>
#include <QTableView>

// One measurement table on the screen. Rows are counted as in the grid model: row 0 is the header,
// data rows from 1; the empty state has two rows. Whole rows are selected, a range of adjacent
// rows by dragging or Shift; cells cannot be edited. Column widths are kept in the settings file
// under section FormMain, key "Width" + the table's object name + "_" + column.
class StringGrid : public QTableView
{
    Q_OBJECT
public:
    static constexpr int DefaultColWidth = 50;
    static constexpr int DefaultRowHeight = 18;
    static constexpr int ElementColWidth = 120;

    // name: the object name, which also names the width keys (for example StringGridH).
    StringGrid(TableKind kind, const QString &name, QWidget *parent = nullptr);

    GridModel &Model() { return model_; }
    const GridModel &Model() const { return model_; }

    // Grid rules (see GridModel).
    int RowCount() const { return model_.RowCount(); }
    int ColCount() const { return model_.ColumnCount(); }
    QString Cell(int col, int row) const { return model_.Cell(col, row); }
    bool IsEmpty() const { return model_.IsEmpty(); }
    int AddLine(const ArchiveRecord &record, std::uint32_t position)
    {
        return model_.AddLine(record, position);
    }
    void Clear() { model_.Clear(); }
    const TableRow *RowAt(int row) const { return model_.RowAt(row); }
    std::optional<std::uint32_t> RecordPosition(int row) const { return model_.RecordPosition(row); }

    // Header texts in the language; rows appended from now on write their rebar text in it.
    void SetLanguage(std::uint8_t lang) { model_.SetLanguage(lang); }
    void SetDecimalPoint(const QString &decimalPoint) { model_.SetDecimalPoint(decimalPoint); }

    // Selection, in grid rows. Without a selection the current row counts; 0 when there is none.
    // A table that shows records has one selected and current row at all times: after a refill,
    // or when the first rows come into an empty table, row 1 unless a row is selected already.
    int SelectionTop() const;
    int SelectionBottom() const;
    // The selection's top row when it shows a record; 0 when none does (an empty table).
    int SelectedDataRow() const;
    // Selects one row, or the rows top to bottom, and makes the top one current.
    void SelectRow(int row) { SelectRows(row, row); }
    void SelectRows(int top, int bottom);

    // Column widths in pixels.
    int ColWidth(int col) const { return columnWidth(col); }
    void SetColWidth(int col, int width) { setColumnWidth(col, width); }

    // The settings file for the column widths (none: widths are not stored).
    void SetProfile(const ProfileFile &profile) { profile_ = profile; }
    QString WidthKey(int col) const;
    // Reads each column's width from its key; a column whose key is missing gets FittingWidth.
    void LoadColumnWidths();
    void LoadColumnWidth(int col);
    // Wide enough for the column's header and its longest texts in both languages (at least 50).
    int FittingWidth(int col) const;
    // Writes each column's width to its key. Runs on every mouse-button release over the table.
    void SaveColumnWidths();

    // Presses in this table update the shared press point (the three main tables do this).
    void SetTracksPress(bool on) { tracksPress_ = on; }
    // Where the last mouse button was pressed in a main table, in that table's coordinates.
    static QPoint GridPressPoint() { return pressPoint_; }
    static StringGrid *GridPressTable() { return pressTable_; }
    // The column under a point in this table's coordinates; -1 beside all columns.
    int ColumnAtPoint(const QPoint &point) const;

signals:
    // The top row of the selection changed (mouse, keyboard or a refill): SelectedDataRow.
    void RowSelected(int row);
    // The context menu is asked for, at a point of the screen: by the right button (the press
    // point is stored by then), or by the context-menu key or Shift+F10, which store the middle of
    // the current cell as the press point.
    void ContextMenuAsked(const QPoint &globalPos);

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void KeepRowSelected();
    void ReportSelectedRow();
    void Pressed(const QPoint &gridPoint);
    void AskContextMenuAtCurrentCell();

    GridModel model_;
    ProfileFile profile_;
    bool tracksPress_ = false;
    int lastTop_ = -1;

    static QPoint pressPoint_;
    static QPointer<StringGrid> pressTable_;
};
