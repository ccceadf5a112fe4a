#pragma once

#include "elements/Elements.h"
#include "tables/TableRows.h"

#include <QAbstractTableModel>

#include <memory>
#include <optional>
#include <vector>

// Which rows a table shows: all of them, those of no element, or those of one element.
struct RowFilter {
    enum Mode { All, WithoutElement, OfElement };
    Mode Kind = All;
    int Id = 0; // of the element, for OfElement
    friend bool operator==(const RowFilter &, const RowFilter &) = default;
};

// The data behind one measurement table, with the table's rules in grid terms: row 0 is the header,
// data rows count from 1, and a table without data has exactly two rows, the header and a blank
// row 1. The scan detail may also have its header only, and blank rows for points that could not
// be read. Blank rows are always the last rows.
//
// The item model offered to a view has one row per grid row below the header; the header row is
// the view's horizontal header.
//
// A table of H, D or Scan may know the project's elements: it then has one more column, the
// element of each row, and can show the rows of one element only (a filter). The grid rows, Rows()
// and everything addressed by grid row are then the rows shown; AllRows() are all rows, in the
// table's one order.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Data role of every cell of a row: true when the row's cover reading lies below the limit
    // set with SetCoverLimit (tables with a cover column only).
    static constexpr int BelowMinRole = Qt::UserRole + 1;
    // Data role of every cell of a row: true when the row's record is left out of the evaluation.
    // The tool tip of its cells gives the reason.
    static constexpr int ExcludedRole = Qt::UserRole + 2;

    explicit GridModel(TableKind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TableKind Kind() const { return rows_.Kind(); }
    // The table's columns, and the element column after them when it is shown.
    int ColumnCount() const { return rows_.ColumnCount() + (HasElementColumn() ? 1 : 0); }

    // Rows of the grid, the header included.
    int RowCount() const;
    // The text of a cell; row 0 is the header. Empty outside the grid and in blank rows.
    QString Cell(int col, int row) const;
    // The empty state: two rows and a blank row 1.
    bool IsEmpty() const;
    // Number of rows that show a record.
    int DataRowCount() const { return int(rows_.Size()); }

    // The project's elements and the table whose assignments apply (none: no element column and
    // no filter). The column is shown while the project has elements; a filter on an element that
    // is gone shows all rows again.
    void SetElements(std::shared_ptr<const ProjectElements> elements, CommentBox table);
    const ProjectElements *Elements() const { return elements_.get(); }
    bool HasElementColumn() const { return elements_ && !elements_->List.empty(); }
    int ElementColumn() const { return rows_.ColumnCount(); }
    void SetFilter(RowFilter filter);
    const RowFilter &Filter() const { return filter_; }
    bool Filtered() const { return filter_.Kind != RowFilter::All; }
    // The record key of a data row (empty for the header and blank rows), its element (0: none)
    // and the reason it is excluded for.
    QString RowKey(int row) const;
    int ElementIdOfRow(int row) const;
    std::optional<QString> ExclusionOfRow(int row) const;

    // Appends a record as a data row and returns its row: row 1 when the table is empty (the row
    // count stays 2), else a new last row. Other blank rows are dropped first.
    int AddLine(const ArchiveRecord &record, std::uint32_t position);
    // Appends many rows at once, by the same rule, with one notification to the views.
    void AddLines(const std::vector<TableRow> &rows);
    // The empty state. The header stays.
    void Clear();
    // Header row only (the scan detail with no scan to show).
    void SetHeaderOnly();
    // Exactly rowCount data rows: the given rows first, blank rows after them.
    void SetRows(std::uint32_t rowCount, const std::vector<TableRow> &rows);

    // The record of a data row and where it is kept; nothing for the header and blank rows.
    const TableRow *RowAt(int row) const;
    std::optional<std::uint32_t> RecordPosition(int row) const;
    // Exchanges two data rows whole (record, position and texts).
    void SwapRows(int rowA, int rowB);
    // Data row i (0-based) becomes the one that stood at order[i], with the stored position
    // positions[i]; both cover every data row. False, and nothing changes, when order is no
    // permutation of the data rows or the sizes differ, or a filter hides rows.
    bool ReorderRows(const std::vector<std::int32_t> &order, const std::vector<std::uint32_t> &positions);
    // The stored positions of the data rows, in row order.
    std::vector<std::uint32_t> RowPositions() const;

    // The language of the header texts and of the rebar texts of rows appended from now on.
    void SetLanguage(std::uint8_t lang);
    std::uint8_t Language() const { return lang_; }
    // The decimal separator of the H column (the user's locale by default).
    void SetDecimalPoint(const QString &decimalPoint);
    const QString &DecimalPoint() const { return decimalPoint_; }

    // Rows whose cover reading lies below the limit (the project's c_min) are marked (BelowMinRole).
    void SetCoverLimit(std::optional<double> limit);
    std::optional<double> CoverLimit() const { return coverLimit_; }
    // Whether the data row (grid rows, from 1) is marked.
    bool BelowLimit(int row) const;
    // The limit of the data row: its element's c_min when the element has a requirement of its own,
    // else the table's limit.
    std::optional<double> LimitOfRow(int row) const;

    // The rows shown, and all rows of the table (the same without a filter).
    const TableRows &Rows() const { return rows_; }
    const TableRows &AllRows() const { return Filtered() ? all_ : rows_; }

signals:
    // The elements or the filter changed.
    void ElementsChanged();

private:
    void ReleaseBlankRows();
    bool Shows(const TableRow &row) const;
    // Rows_ becomes the rows of all_ that the filter shows (inside a model reset).
    void ApplyFilter();
    // The rows come into all_ and the shown ones into the view.
    void AddFiltered(std::vector<TableRow>::const_iterator first, std::vector<TableRow>::const_iterator last);

    TableRows rows_;
    TableRows all_; // with a filter: every row; else empty
    std::shared_ptr<const ProjectElements> elements_;
    CommentBox table_ = CommentBox::H;
    RowFilter filter_;
    int blankRows_ = 1;
    std::uint8_t lang_;
    QString decimalPoint_;
    std::optional<double> coverLimit_;
};
