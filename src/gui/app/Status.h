#pragma once

#include "WindowRules.h"

#include <QTime>
#include <QTimer>
#include <QWidget>

class QPlainTextEdit;

// The message history: every status message of the run with its time. It attaches itself to an
// edge of the main window and travels with it.
class TfrmStatus : public QWidget
{
    Q_OBJECT
public:
    // mainWindow is the window it docks to; screenHeight bounds its stored height.
    TfrmStatus(QWidget *mainWindow, int storedHeightOrDefault, int screenHeight);

    static constexpr int DesignWidth = 630;

    // One line "hh:mm:ss: text".
    void AddLine(const QTime &time, const QString &text);
    QPlainTextEdit *Memo() const { return Memo1; }
    QStringList Lines() const;

    const DockState &Dock() const { return dock_; }
    void SetDock(const DockState &state) { dock_ = state; }

    // Recomputes the dock state from the two windows' positions and restarts the snap timer.
    void CheckDockedState();
    // Snaps a docked window to the main window (the snap timer's work).
    void TimerSaveFormParamTimer();
    // Status text clicked: hides the window, or places and shows it.
    void ToggleFromStatusLine(const QSize &screen);
    // The main window moved from oldPos to newPos (outer positions).
    void MainWindowMoved(const QPoint &oldPos, const QPoint &newPos);

    QTimer *SnapTimer() { return &TimerSaveFormParam; }

    // False where windows cannot place themselves (a native Wayland session): the history window
    // then opens wherever the desktop puts it and never docks.
    static bool CanPlaceWindows();

    // Outer bounds of a top-level window, frame included, and the way to set them.
    static QRect OuterRect(const QWidget *w);
    // Gives w the outer bounds r. A window not shown yet has no frame to go by: the frame of
    // frameLike (a window of the same kind that is shown) stands in for it.
    static void SetOuterRect(QWidget *w, const QRect &r, const QWidget *frameLike = nullptr);

protected:
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *main_;
    QPlainTextEdit *Memo1;
    QTimer TimerSaveFormParam;
    DockState dock_;
    bool snapping_ = false;
    QSize screen_; // of the last opening from the status line; empty before it
};
