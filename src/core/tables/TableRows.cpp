/*
 * Makes a cell's text on request from its row's record and language, after checking column and
 * row.
 */
#include "TableRows.h"

QString TableRows::CellText(int col, std::size_t i, const QString &decimalPoint) const
{
    const auto columns = TableColumns(kind_);
    if (col < 0 || std::size_t(col) >= columns.size() || i >= rows_.size())
        return {};
    const TableRow &row = rows_[i];
    return FieldText(columns[std::size_t(col)], row.Record, row.Lang, decimalPoint);
}
