/*
 * Holds the rows of one table and gives Qt views their texts, marks and tool tips, worked out when
 * asked for. Grid rows count from 1 below the header while model rows count from 0, so methods
 * convert by one. With a filter on, all_ holds the whole table and rows_ copies of the matching
 * rows; without one, rows_ is the table and all_ is empty. A change of the filter, or rows added
 * under one, first moves all_ back into rows_ and then lets ApplyFilter split it again, inside a
 * model reset.
 */
#include "GridModel.h"

#include "stats/CoverCompare.h"
#include "stats/CoverStats.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

GridModel::GridModel(TableKind kind, QObject *parent)
    : QAbstractTableModel(parent), rows_(kind), all_(kind), lang_(LangIndex.load(std::memory_order_relaxed)),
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
    if (!index.isValid())
        return {};
    const int row = index.row() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return Cell(index.column(), row);
    case BelowMinRole:
        return BelowLimit(row);
    case ExcludedRole:
        return elements_ && ExclusionOfRow(row).has_value();
    case Qt::ToolTipRole:
        if (elements_)
            if (const std::optional<QString> reason = ExclusionOfRow(row))
                return ElementText::ExcludedTip.Text(lang_) + *reason;
        return {};
    default:
        return {};
    }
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
    if (HasElementColumn() && col == ElementColumn()) {
        if (row == 0)
            return ElementText::ColumnHeader.Text(lang_);
        const Element *e = RowAt(row) ? elements_->Find(ElementIdOfRow(row)) : nullptr;
        return e ? e->Name : QString();
    }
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
    // The blank count matters: no rows and no blank is the header-only state, and no rows with
    // several blanks is a scan whose points could not be read.
    return rows_.Empty() && blankRows_ == 1;
}

// Makes room for new rows, as blank rows must stay last. The empty state is left alone, because
// its blank row is taken over by the first record. With 3 data rows and 2 blank ones, model rows 3
// to 4 go.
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
    if (Filtered()) {
        const std::vector<TableRow> one{TableRow{record, position, lang_}};
        AddFiltered(one.begin(), one.end());
        // The record went to the end of all_ and the filter keeps the order, so if shown it is the
        // last data row. 0 means the filter hides it.
        return Shows(one.front()) ? DataRowCount() : 0;
    }
    ReleaseBlankRows();
    // The first record fills the blank row, so the row count stays the same; announcing an insert
    // would give views one row too many.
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
    if (Filtered()) {
        AddFiltered(rows.begin(), rows.end());
        return;
    }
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
    // The last index is inclusive. When 3 rows come into an empty table, the first has filled row
    // 1 above, so first is 1 and the end is 1 + 2 - 1 = 2.
    beginInsertRows(QModelIndex(), first, first + int(rows.end() - rest) - 1);
    rows_.Reserve(rows_.Size() + std::size_t(rows.end() - rest));
    rows_.Append(rest, rows.end());
    endInsertRows();
}

void GridModel::Clear()
{
    // all_ is checked too: a filter that matches nothing makes the table look empty while all_
    // still holds records.
    if (IsEmpty() && all_.Empty())
        return;
    beginResetModel();
    rows_.Clear();
    all_.Clear();
    blankRows_ = 1;
    endResetModel();
}

void GridModel::SetHeaderOnly()
{
    beginResetModel();
    rows_.Clear();
    all_.Clear();
    blankRows_ = 0;
    endResetModel();
}

void GridModel::SetRows(std::uint32_t rowCount, const std::vector<TableRow> &rows)
{
    beginResetModel();
    rows_.Clear();
    all_.Clear();
    // Rows beyond rowCount are dropped, which also keeps the subtraction below from wrapping. With
    // rowCount 5 and 3 rows given, 2 blank rows follow.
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
    if (Filtered() || order.size() != n || positions.size() != n)
        return false;
    std::vector<bool> seen(n, false);
    // With n entries in range and none repeated, order names every row once. The check ends before
    // anything changes, so a refusal leaves the table as it was.
    for (const std::int32_t from : order) {
        if (from < 0 || std::size_t(from) >= n || seen[std::size_t(from)])
            return false;
        seen[std::size_t(from)] = true;
    }
    if (n == 0)
        return true;
    // The rows stay; what they show changes. Selection and current row keep their rows.
    rows_.Reorder(order);
    // Positions belong to the new places, so they are set after the reorder. Order {2, 0, 1} with
    // positions {7, 8, 9} puts the old third row first, with position 7.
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
    // The cells are not announced: a stored row carries its own Lang and does not take the new
    // one.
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
    if (std::find(columns.begin(), columns.end(), ColumnField::Cover) == columns.end())
        return false;
    const std::optional<double> limit = LimitOfRow(row);
    // Without a limit r stays null, and r is tested first below, so *limit is read only when there
    // is one.
    const TableRow *r = limit ? RowAt(row) : nullptr;
    // A reading left out of the evaluation is not judged.
    return r && CoverCompare::Below(CoverReading(r->Record), *limit) && !(elements_ && ExclusionOfRow(row));
}

// If the table's limit is 20 and the row's element has a CMin of 30, the row is judged by 30.
// Otherwise coverLimit_ applies, which may itself be unset.
std::optional<double> GridModel::LimitOfRow(int row) const
{
    // An element with a requirement of its own judges its rows by it.
    if (elements_ && !elements_->List.empty())
        if (const Element *e = elements_->Find(ElementIdOfRow(row)); e && e->Requirement)
            return e->Requirement->CMin;
    return coverLimit_;
}

// ---- Elements and the filter

void GridModel::SetElements(std::shared_ptr<const ProjectElements> elements, CommentBox table)
{
    RowFilter filter = filter_;
    const bool listed = elements && !elements->List.empty();
    if (!listed || (filter.Kind == RowFilter::OfElement && !elements->Find(filter.Id)))
        filter = RowFilter{};
    const bool hadColumn = HasElementColumn();
    // Filtered() still speaks of the old filter here, so this branch also covers a filter that
    // falls away because its element is gone.
    if (Filtered() || filter != filter_) {
        // Which rows show may change with any assignment: the rows are laid out anew.
        beginResetModel();
        if (Filtered()) {
            rows_ = std::move(all_);
            all_ = TableRows(Kind());
        }
        elements_ = std::move(elements);
        table_ = table;
        filter_ = filter;
        ApplyFilter();
        endResetModel();
    } else {
        // The rows stay (and the selection with them); the element column comes or goes.
        if (hadColumn && !listed)
            beginRemoveColumns(QModelIndex(), ElementColumn(), ElementColumn());
        else if (!hadColumn && listed)
            beginInsertColumns(QModelIndex(), ElementColumn(), ElementColumn());
        // The swap stands between the begin and end calls because ColumnCount reads elements_, and
        // the count must change after the announcement. hadColumn and listed are fixed beforehand,
        // so both ends take the same branch.
        elements_ = std::move(elements);
        table_ = table;
        if (hadColumn && !listed)
            endRemoveColumns();
        else if (!hadColumn && listed)
            endInsertColumns();
        if (!rows_.Empty())
            emit dataChanged(index(0, 0), index(int(rows_.Size()) - 1, ColumnCount() - 1));
    }
    emit ElementsChanged();
}

void GridModel::SetFilter(RowFilter filter)
{
    // A filter that cannot apply becomes the unfiltered state. With the same check in SetElements,
    // a filter is on only while elements_ is set, which Shows relies on when it reads elements_
    // without a test.
    if (!HasElementColumn() || (filter.Kind == RowFilter::OfElement && !elements_->Find(filter.Id)))
        filter = RowFilter{};
    if (filter == filter_)
        return;
    beginResetModel();
    if (Filtered()) {
        // The whole table returns to rows_, where ApplyFilter expects it, and the moved-from all_
        // is replaced by an empty one.
        rows_ = std::move(all_);
        all_ = TableRows(Kind());
    }
    filter_ = filter;
    ApplyFilter();
    endResetModel();
    emit ElementsChanged();
}

QString GridModel::RowKey(int row) const
{
    const TableRow *r = RowAt(row);
    return r ? RecordCommentKeyOf(r->Record) : QString();
}

int GridModel::ElementIdOfRow(int row) const
{
    // Assigned has one map per table, found at the CommentBox value less one. Testing for an empty
    // map first spares building a record key for every cell a view asks for.
    if (!elements_ || elements_->Assigned[std::size_t(table_) - 1].isEmpty())
        return 0;
    const QString key = RowKey(row);
    return key.isEmpty() ? 0 : elements_->Assigned[std::size_t(table_) - 1].value(key, 0);
}

std::optional<QString> GridModel::ExclusionOfRow(int row) const
{
    if (!elements_ || elements_->Excluded[std::size_t(table_) - 1].isEmpty())
        return std::nullopt;
    const QString key = RowKey(row);
    return key.isEmpty() ? std::nullopt : elements_->ExclusionOf(table_, key);
}

bool GridModel::Shows(const TableRow &row) const
{
    if (!Filtered())
        return true;
    const int id = elements_->Assigned[std::size_t(table_) - 1].value(RecordCommentKeyOf(row.Record), 0);
    return filter_.Kind == RowFilter::WithoutElement ? id == 0 : id == filter_.Id;
}

// Expects the whole table in rows_ and a reset begun by the caller. Of 5 rows with 2 matching,
// all_ gets the 5 and rows_ copies of the 2, in the same order.
void GridModel::ApplyFilter()
{
    if (Filtered()) {
        all_ = std::move(rows_);
        rows_ = TableRows(Kind());
        for (std::size_t i = 0; i < all_.Size(); ++i)
            if (Shows(all_.At(i)))
                rows_.Append(all_.At(i).Record, all_.At(i).Position, all_.At(i).Lang);
    }
    // Nothing to show looks like an empty table; the scan detail is never filtered.
    blankRows_ = rows_.Empty() ? 1 : 0;
}

// Call it only while a filter is on: without one all_ is empty, and moving it into rows_ would
// lose the table.
void GridModel::AddFiltered(std::vector<TableRow>::const_iterator first,
                            std::vector<TableRow>::const_iterator last)
{
    beginResetModel();
    rows_ = std::move(all_);
    all_ = TableRows(Kind());
    rows_.Append(first, last);
    ApplyFilter();
    endResetModel();
}
