/*
 * Marks excluded rows by altering the cell's style option and leaves the painting to Qt.
 */
#include "RowMarkDelegate.h"

#include "tables/GridModel.h"

#include <QPalette>

void RowMarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // Runs first, since it fills the font changed below.
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.data(GridModel::ExcludedRole).toBool())
        return;
    option->font.setStrikeOut(true);
    option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Disabled, QPalette::Text));
}
