#pragma once

#include "tables/TableRows.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

// The data behind one measurement table, with the table's rules in grid terms: row 0 is the header,
// data rows count from 1, and a table without data has exactly two rows, the header and a blank
// row 1. The scan detail may also have its header only, and blank rows for points that could not
// be read. Blank rows are always the last rows.
//
// The item model offered to a view has one row per grid row below the header; the header row is
// the view's horizontal header.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Data role of every cell of a row: true when the row's cover reading lies below the limit
    // set with SetCoverLimit (tables with a cover column only).
    static constexpr int BelowMinRole = Qt::UserRole + 1;

    explicit GridModel(TableKind kind, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    TableKind Kind() const { return rows_.Kind(); }
    int ColumnCount() const { return rows_.ColumnCount(); }

    // Rows of the grid, the header included.
    int RowCount() const;
    // The text of a cell; row 0 is the header. Empty outside the grid and in blank rows.
    QString Cell(int col, int row) const;
    // The empty state: two rows and a blank row 1.
    bool IsEmpty() const;
    // Number of rows that show a record.
    int DataRowCount() const { return int(rows_.Size()); }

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
    // permutation of the data rows or the sizes differ.
    bool ReorderRows(const std::vector<std::int32_t> &order, const std::vector<std::uint32_t> &positions);
    // The stored positions of the data rows, in row order.
    std::vector<std::uint32_t> RowPositions() const;

    // The language of the header texts and of the rebar texts of rows appended from now on.
    void SetLanguage(std::uint8_t lang);
    std::uint8_t Language() const { return lang_; }
    // The decimal separator of the H column (the user's locale by default).
    void SetDecimalPoint(const QString &decimalPoint);
    const QString &DecimalPoint() const { return decimalPoint_; }

    // Rows whose cover reading lies below the limit are marked (BelowMinRole); none without one.
    void SetCoverLimit(std::optional<double> limit);
    std::optional<double> CoverLimit() const { return coverLimit_; }
    // Whether the data row (grid rows, from 1) is marked.
    bool BelowLimit(int row) const;

    const TableRows &Rows() const { return rows_; }

private:
    void ReleaseBlankRows();

    TableRows rows_;
    int blankRows_ = 1;
    std::uint8_t lang_;
    QString decimalPoint_;
    std::optional<double> coverLimit_;
};
