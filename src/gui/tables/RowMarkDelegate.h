#pragma once

#include <QStyledItemDelegate>

// Draws the rows of a table whose readings are left out of the evaluation (GridModel::ExcludedRole)
// struck through and greyed; the reason is the cells' tool tip.
class RowMarkDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
