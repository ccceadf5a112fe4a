#include "PageControl.h"

#include <QResizeEvent>

#include <algorithm>

int TabWidthCap(const QList<int> &natural, int available)
{
    int total = 0;
    int widest = 0;
    for (int w : natural) {
        total += w;
        widest = std::max(widest, w);
    }
    if (total <= available || natural.isEmpty())
        return widest;
    // Water-filling from the widest down.
    QList<int> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    int fixed = 0;
    for (int i = 0; i < sorted.size(); ++i) {
        const int rest = int(sorted.size()) - i;
        const int cap = (available - fixed) / rest;
        if (cap <= sorted[i])
            return std::max(cap, 0);
        fixed += sorted[i];
    }
    return widest;
}

int TPageTabBar::WidthCap() const
{
    QList<int> natural;
    for (int i = 0; i < count(); ++i)
        natural << QTabBar::tabSizeHint(i).width();
    const QWidget *owner = parentWidget();
    const int available = (owner ? owner->width() : width()) - 4;
    return TabWidthCap(natural, available);
}

QSize TPageTabBar::tabSizeHint(int index) const
{
    QSize s = QTabBar::tabSizeHint(index);
    s.setWidth(std::min(s.width(), WidthCap()));
    return s;
}

void TPageTabBar::Relayout()
{
    // The bar keeps the sizes of its tabs until something it knows of changes; setting the elide
    // mode makes it measure them again (a shortened caption comes back whole when there is room).
    setElideMode(elideMode());
    updateGeometry();
}

QSize TPageTabBar::minimumTabSizeHint(int index) const
{
    return tabSizeHint(index);
}

TPageControl::TPageControl(QWidget *parent) : QTabWidget(parent)
{
    auto *bar = new TPageTabBar(this);
    bar->setUsesScrollButtons(false);
    bar->setElideMode(Qt::ElideRight);
    bar->setExpanding(false);
    setTabBar(bar);
}

void TPageControl::resizeEvent(QResizeEvent *event)
{
    if (event->size().width() != event->oldSize().width())
        static_cast<TPageTabBar *>(tabBar())->Relayout();
    QTabWidget::resizeEvent(event);
}
