#pragma once

#include <QTabBar>
#include <QTabWidget>

// Tab bar that keeps every tab in sight: when the captions do not fit, the longest ones are
// shortened first, so that short captions stay whole.
class TPageTabBar : public QTabBar
{
    Q_OBJECT
public:
    using QTabBar::QTabBar;
    // The tabs' widths depend on the owner's width: laid out again after it changed.
    void Relayout();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    int WidthCap() const;
};

// The page control of the main window.
class TPageControl : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPageControl(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// The largest width w such that the sum of min(natural[i], w) is at most available (the widths
// unchanged when they fit).
int TabWidthCap(const QList<int> &natural, int available);
