#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

// A status bar whose panels and child controls the window places itself.
class TStatusBar : public QWidget
{
    Q_OBJECT
public:
    explicit TStatusBar(const QVector<int> &panelWidths, QWidget *parent = nullptr);

    int PanelCount() const { return int(widths_.size()); }
    int PanelWidth(int i) const { return widths_.value(i); }
    void SetPanelWidth(int i, int width);
    QString PanelText(int i) const { return texts_.value(i); }
    void SetPanelText(int i, const QString &text);
    // Left edge of a panel.
    int PanelLeft(int i) const;
    // Room at the right of a panel that a control placed over it covers; its text ends before.
    void SetPanelInset(int i, int inset);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<int> widths_;
    QVector<int> insets_;
    QStringList texts_;
};

// The round link indicator.
class TShape : public QWidget
{
    Q_OBJECT
public:
    explicit TShape(QWidget *parent = nullptr);
    QColor BrushColor() const { return color_; }
    void SetBrushColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor color_;
};
