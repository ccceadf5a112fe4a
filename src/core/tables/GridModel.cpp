#include "GridModel.h"

#include "stats/CoverStats.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

GridModel::GridModel(TableKind kind, QObject *parent)
    : QAbstractTableModel(parent), rows_(kind), lang_(LangIndex.load(std::memory_order_relaxed)),
      decimalPoint_(QLocale().decimalPoint())
{
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.Size()) + blankRows_;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (role == BelowMinRole && index.isValid())
        return BelowLimit(index.row() + 1);
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    return rows_.CellText(index.column(), std::size_t(index.row()), decimalPoint_);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return Cell(section, 0);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

int GridModel::RowCount() const
{
    return 1 + int(rows_.Size()) + blankRows_;
}

QString GridModel::Cell(int col, int row) const
{
    if (row == 0) {
        const auto headers = TableHeaders(Kind());
        if (col < 0 || std::size_t(col) >= headers.size())
            return {};
        return headers[std::size_t(col)].Text(lang_);
    }
    if (row < 0)
        return {};
    return rows_.CellText(col, std::size_t(row - 1), decimalPoint_);
}

bool GridModel::IsEmpty() const
{
    return rows_.Empty() && blankRows_ == 1;
}

void GridModel::ReleaseBlankRows()
{
    if (blankRows_ == 0 || IsEmpty())
        return;
    const int first = int(rows_.Size());
    beginRemoveRows(QModelIndex(), first, first + blankRows_ - 1);
    blankRows_ = 0;
    endRemoveRows();
}

int GridModel::AddLine(const ArchiveRecord &record, std::uint32_t position)
{
    ReleaseBlankRows();
    if (IsEmpty()) {
        blankRows_ = 0;
        rows_.Append(record, position, lang_);
        emit dataChanged(index(0, 0), index(0, ColumnCount() - 1));
        return 1;
    }
    const int row = int(rows_.Size());
    beginInsertRows(QModelIndex(), row, row);
    rows_.Append(record, position, lang_);
    endInsertRows();
    return row + 1;
}

void GridModel::AddLines(const std::vector<TableRow> &rows)
{
    if (rows.empty())
        return;
    ReleaseBlankRows();
    auto rest = rows.begin();
    if (IsEmpty()) {
        // The first row takes the blank row 1; the others are inserted below it.
        rows_.Append(rows.front().Record, rows.front().Position, rows.front().Lang);
        blankRows_ = 0;
        emit dataChanged(index(0, 0), index(0, ColumnCount() - 1));
        ++rest;
    }
    if (rest == rows.end())
        return;
    const int first = int(rows_.Size());
    beginInsertRows(QModelIndex(), first, first + int(rows.end() - rest) - 1);
    rows_.Reserve(rows_.Size() + std::size_t(rows.end() - rest));
    rows_.Append(rest, rows.end());
    endInsertRows();
}

void GridModel::Clear()
{
    if (IsEmpty())
        return;
    beginResetModel();
    rows_.Clear();
    blankRows_ = 1;
    endResetModel();
}

void GridModel::SetHeaderOnly()
{
    beginResetModel();
    rows_.Clear();
    blankRows_ = 0;
    endResetModel();
}

void GridModel::SetRows(std::uint32_t rowCount, const std::vector<TableRow> &rows)
{
    beginResetModel();
    rows_.Clear();
    const std::size_t shown = std::min<std::size_t>(rows.size(), rowCount);
    rows_.Append(rows.begin(), rows.begin() + std::ptrdiff_t(shown));
    blankRows_ = int(rowCount - shown);
    endResetModel();
}

const TableRow *GridModel::RowAt(int row) const
{
    if (row < 1 || std::size_t(row - 1) >= rows_.Size())
        return nullptr;
    return &rows_.At(std::size_t(row - 1));
}

std::optional<std::uint32_t> GridModel::RecordPosition(int row) const
{
    if (const TableRow *r = RowAt(row))
        return r->Position;
    return std::nullopt;
}

void GridModel::SwapRows(int rowA, int rowB)
{
    if (!RowAt(rowA) || !RowAt(rowB) || rowA == rowB)
        return;
    rows_.Swap(std::size_t(rowA - 1), std::size_t(rowB - 1));
    const int last = ColumnCount() - 1;
    emit dataChanged(index(rowA - 1, 0), index(rowA - 1, last));
    emit dataChanged(index(rowB - 1, 0), index(rowB - 1, last));
}

bool GridModel::ReorderRows(const std::vector<std::int32_t> &order,
                            const std::vector<std::uint32_t> &positions)
{
    const std::size_t n = rows_.Size();
    if (order.size() != n || positions.size() != n)
        return false;
    std::vector<bool> seen(n, false);
    for (const std::int32_t from : order) {
        if (from < 0 || std::size_t(from) >= n || seen[std::size_t(from)])
            return false;
        seen[std::size_t(from)] = true;
    }
    if (n == 0)
        return true;
    // The rows stay; what they show changes. Selection and current row keep their rows.
    rows_.Reorder(order);
    for (std::size_t i = 0; i < n; ++i)
        rows_.SetPosition(i, positions[i]);
    emit dataChanged(index(0, 0), index(int(n) - 1, ColumnCount() - 1));
    return true;
}

std::vector<std::uint32_t> GridModel::RowPositions() const
{
    std::vector<std::uint32_t> positions(rows_.Size());
    for (std::size_t i = 0; i < rows_.Size(); ++i)
        positions[i] = rows_.At(i).Position;
    return positions;
}

void GridModel::SetLanguage(std::uint8_t lang)
{
    lang_ = lang;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount() - 1);
}

void GridModel::SetDecimalPoint(const QString &decimalPoint)
{
    decimalPoint_ = decimalPoint;
    if (!rows_.Empty())
        emit dataChanged(index(0, 0), index(int(rows_.Size()) - 1, ColumnCount() - 1));
}

void GridModel::SetCoverLimit(std::optional<double> limit)
{
    if (limit == coverLimit_)
        return;
    coverLimit_ = limit;
    if (!rows_.Empty())
        emit dataChanged(index(0, 0), index(int(rows_.Size()) - 1, ColumnCount() - 1), {BelowMinRole});
}

bool GridModel::BelowLimit(int row) const
{
    const auto columns = TableColumns(Kind());
    if (!coverLimit_ || std::find(columns.begin(), columns.end(), ColumnField::Cover) == columns.end())
        return false;
    const TableRow *r = RowAt(row);
    return r && CoverReading(r->Record) < *coverLimit_;
}
