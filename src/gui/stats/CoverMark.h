#pragma once

#include "tables/RowMarkDelegate.h"

// Marks the rows of a table whose cover lies below c_min (GridModel::BelowMinRole): a tinted
// background on the whole row and a warning sign in the cover column, so that the mark does not
// rest on colour alone. Rows left out of the evaluation are struck through.
class CoverMarkDelegate : public RowMarkDelegate
{
    Q_OBJECT
public:
    // coverColumn: the column that carries the sign.
    CoverMarkDelegate(int coverColumn, QObject *parent = nullptr);

    static QColor Tint();

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    int coverColumn_;
};
