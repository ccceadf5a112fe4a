#pragma once

#include "tables/TableTexts.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One data row: the record it shows, where that record is kept and the language of its rebar text.
// Position is the record's index in its archive file (record i at byte 32 * i) for tables H and D,
// the scan's entry in the scan index for table Scan and the point's index within its scan for the
// scan detail. Records that fail their checksum get no row, so row numbers and positions may differ;
// code that changes the archive goes by Position.
struct TableRow {
    ArchiveRecord Record;
    std::uint32_t Position = 0;
    std::uint8_t Lang = LangRus;
};

// The data rows of one table in display order. Texts are made when they are asked for, so a table
// of many rows holds little more than its records.
class TableRows
{
public:
    explicit TableRows(TableKind kind) : kind_(kind) {}

    TableKind Kind() const { return kind_; }
    int ColumnCount() const { return int(TableColumns(kind_).size()); }

    std::size_t Size() const { return rows_.size(); }
    bool Empty() const { return rows_.empty(); }
    const TableRow &At(std::size_t i) const { return rows_[i]; }

    void Append(const ArchiveRecord &record, std::uint32_t position, std::uint8_t lang)
    {
        rows_.push_back(TableRow{record, position, lang});
    }
    void Append(const std::vector<TableRow> &rows) { Append(rows.begin(), rows.end()); }
    void Append(std::vector<TableRow>::const_iterator first, std::vector<TableRow>::const_iterator last)
    {
        rows_.insert(rows_.end(), first, last);
    }
    void Reserve(std::size_t n) { rows_.reserve(n); }
    void Clear()
    {
        rows_.clear();
        rows_.shrink_to_fit();
    }
    void Swap(std::size_t a, std::size_t b) { std::swap(rows_[a], rows_[b]); }
    void SetPosition(std::size_t i, std::uint32_t position) { rows_[i].Position = position; }
    // Row i becomes the row that stood at order[i]; order is a permutation of the rows.
    void Reorder(const std::vector<std::int32_t> &order)
    {
        std::vector<TableRow> moved;
        moved.reserve(rows_.size());
        for (const std::int32_t from : order)
            moved.push_back(rows_[std::size_t(from)]);
        rows_.swap(moved);
    }

    // The text of column col of data row i (0-based); empty for a column the table does not have.
    QString CellText(int col, std::size_t i, const QString &decimalPoint) const;

private:
    TableKind kind_;
    std::vector<TableRow> rows_;
};
