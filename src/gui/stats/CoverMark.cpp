/*
 * Marks table rows by a flag in the model: initStyleOption asks each index for BelowMinRole and,
 * where it is true, changes the style option from which the cell is drawn.
 */
#include "CoverMark.h"

#include "stats/StatsPane.h"
#include "tables/GridModel.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace
{
// A small red triangle with an exclamation mark, drawn once.
QIcon WarningSign()
{
    // A QPixmap needs the running QApplication, so the icon is built at the first call and not at
    // program start.
    static const QIcon icon = [] {
        QPixmap pm(14, 14);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(ChartCMinColor);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(7, 0.5), QPointF(13.5, 13), QPointF(0.5, 13)}));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(7, 4.5), QPointF(7, 8.5));
        p.drawPoint(QPointF(7, 11));
        return QIcon(pm);
    }();
    return icon;
}
} // namespace

CoverMarkDelegate::CoverMarkDelegate(int coverColumn, QObject *parent)
    : RowMarkDelegate(parent), coverColumn_(coverColumn)
{
}

QColor CoverMarkDelegate::Tint()
{
    return QColor(255, 215, 215);
}

void CoverMarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    // The base fills the option first; run afterwards, it could overwrite the tint and the icon.
    RowMarkDelegate::initStyleOption(option, index);
    if (!index.data(GridModel::BelowMinRole).toBool())
        return;
    option->backgroundBrush = Tint();
    if (index.column() == coverColumn_) {
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = WarningSign();
        option->decorationSize = QSize(14, 14);
    }
}
