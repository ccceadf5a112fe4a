/*
 * Draws a panelled status bar and a round indicator with QPainter alone. The bar keeps widths,
 * texts and insets in parallel lists under one panel index; the setters ignore an index out of
 * range and request a repaint, and paintEvent lays the panels out from left to right. The
 * indicator just fills an ellipse with its current colour.
 */
#include "StatusBar.h"

#include <QPainter>
#include <QStyleOption>

TStatusBar::TStatusBar(const QVector<int> &panelWidths, QWidget *parent)
    : QWidget(parent), widths_(panelWidths)
{
    // One text for each width: paintEvent indexes texts_ by the panels of widths_ without a
    // further check.
    for (int i = 0; i < widths_.size(); ++i)
        texts_ << QString();
}

void TStatusBar::SetPanelWidth(int i, int width)
{
    if (i < 0 || i >= widths_.size())
        return;
    widths_[i] = qMax(0, width);
    update();
}

void TStatusBar::SetPanelText(int i, const QString &text)
{
    if (i < 0 || i >= texts_.size())
        return;
    texts_[i] = text;
    update();
}

void TStatusBar::SetPanelInset(int i, int inset)
{
    if (i < 0 || i >= widths_.size())
        return;
    // insets_ is empty until the first call, and resize fills it with zeros. paintEvent reads it
    // through value(), which gives 0 while it is empty.
    insets_.resize(widths_.size());
    if (insets_[i] == inset)
        return;
    insets_[i] = inset;
    update();
}

int TStatusBar::PanelLeft(int i) const
{
    int x = 0;
    // For widths 100, 50 and 80, panel 2 starts at 150. An index past the end gives the sum of all
    // widths, a negative one 0.
    for (int k = 0; k < i && k < widths_.size(); ++k)
        x += widths_[k];
    return x;
}

QSize TStatusBar::sizeHint() const
{
    return {200, qMax(22, fontMetrics().height() + 8)};
}

void TStatusBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    int x = 0;
    for (int i = 0; i < widths_.size(); ++i) {
        // The last panel takes what is left.
        const int w = i + 1 == widths_.size() ? qMax(widths_[i], width() - x) : widths_[i];
        const QRect cell(x + 1, 2, w - 2, height() - 3);
        // Darker lines at the top and left and lighter ones at the bottom and right make the panel
        // look sunken.
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(cell.topLeft(), cell.topRight());
        p.drawLine(cell.topLeft(), cell.bottomLeft());
        p.setPen(palette().color(QPalette::Light));
        p.drawLine(cell.bottomLeft(), cell.bottomRight());
        p.drawLine(cell.topRight(), cell.bottomRight());
        if (!texts_[i].isEmpty()) {
            p.setPen(palette().color(QPalette::WindowText));
            // The inset shortens the text's room, so the ellipsis appears before a control placed
            // over the panel.
            const QRect textRect = cell.adjusted(4, 0, -4 - insets_.value(i), 0);
            p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                       fontMetrics().elidedText(texts_[i], Qt::ElideRight, textRect.width()));
        }
        x += w;
    }
}

TShape::TShape(QWidget *parent) : QWidget(parent)
{
    color_ = palette().color(QPalette::Button); // the system's scroll-bar colour
    // Leaves the corners outside the ellipse unpainted.
    setAttribute(Qt::WA_TranslucentBackground);
}

void TShape::SetBrushColor(const QColor &color)
{
    color_ = color;
    update();
}

void TShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(color_);
    // The one-pixel outline is centred on its path, so half a pixel is taken off each side to keep
    // it from being cut at the widget's edge.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
