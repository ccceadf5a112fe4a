/*
 * Shows the message history in a window that docks to the main window. A move or resize by the
 * user reaches CheckDockedState, which works out the dock state and starts a timer; when that
 * fires, the window is snapped into place. snapping_ is set around the program's own moves so that
 * they are not taken for the user's. Hiding or closing clears the dock state, so a hidden window
 * is no longer attached.
 */
#include "Status.h"

#include "AppPaths.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QVBoxLayout>

TfrmStatus::TfrmStatus(QWidget *mainWindow, int storedHeightOrDefault, int screenHeight)
    : QWidget(mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName(QStringLiteral("frmStatus"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo1);

    // The lower limit is applied last and so wins: with a screen height of 1080, a stored 2000
    // gives 1080 and a stored 10 gives 50.
    int h = storedHeightOrDefault;
    if (h > screenHeight)
        h = screenHeight;
    if (h < 50)
        h = 50;
    resize(DesignWidth, h);

    TimerSaveFormParam.setObjectName(QStringLiteral("TimerSaveFormParam"));
    // Each start begins the second anew, so during a drag the snap waits until the window has been
    // still for one second.
    TimerSaveFormParam.setSingleShot(true);
    TimerSaveFormParam.setInterval(1000);
    connect(&TimerSaveFormParam, &QTimer::timeout, this, &TfrmStatus::TimerSaveFormParamTimer);

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpFile(); });
}

void TfrmStatus::AddLine(const QTime &time, const QString &text)
{
    Memo1->appendPlainText(time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(": ") + text);
}

QStringList TfrmStatus::Lines() const
{
    QStringList lines = Memo1->toPlainText().split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty string; without this check an empty history would
    // count as one line.
    if (lines.size() == 1 && lines.first().isEmpty())
        lines.clear();
    return lines;
}

bool TfrmStatus::CanPlaceWindows()
{
    // The prefix test also covers platform names such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect TfrmStatus::OuterRect(const QWidget *w)
{
    return w->frameGeometry();
}

void TfrmStatus::SetOuterRect(QWidget *w, const QRect &r, const QWidget *frameLike)
{
    const QRect outer = w->frameGeometry();
    const QRect inner = w->geometry();
    // r includes the frame but resize takes the inner size. With an outer width of 646 and an
    // inner width of 630, extraW is 16, and a wanted 700 becomes resize(684). For a top-level
    // window move already takes the frame's corner, so it needs no such correction.
    int extraW = outer.width() - inner.width();
    int extraH = outer.height() - inner.height();
    if (frameLike && !w->isVisible() && outer == inner) {
        extraW = frameLike->frameGeometry().width() - frameLike->geometry().width();
        extraH = frameLike->frameGeometry().height() - frameLike->geometry().height();
    }
    if (r.size() != outer.size())
        w->resize(r.width() - extraW, r.height() - extraH);
    if (r.topLeft() != outer.topLeft())
        w->move(r.topLeft());
}

void TfrmStatus::CheckDockedState()
{
    if (!CanPlaceWindows())
        return;
    // Started even when the result is not docked; the timer's handler then returns without doing
    // anything.
    TimerSaveFormParam.start(1000);
    dock_ = ComputeDockState(OuterRect(this), OuterRect(main_));
}

void TfrmStatus::TimerSaveFormParamTimer()
{
    if (!dock_.docked)
        return;
    // ToggleFromStatusLine also calls this directly, so a run still pending is cancelled.
    TimerSaveFormParam.stop();
    QRect target = SnapHistory(OuterRect(this), OuterRect(main_), dock_);
    // screen_ stays empty until the window is first placed from the status line; before that the
    // screen limit is skipped.
    if (!screen_.isEmpty())
        target = KeepStripOnScreen(target, dock_, screen_);
    snapping_ = true;
    SetOuterRect(this, target, main_);
    snapping_ = false;
}

void TfrmStatus::ToggleFromStatusLine(const QSize &screen)
{
    if (isVisible()) {
        hide();
        dock_ = {};
        return;
    }
    if (!CanPlaceWindows()) {
        show();
        raise();
        return;
    }
    screen_ = screen;
    QRect r = OuterRect(this);
    const DockState placed = PlaceHistoryForOpening(&r, OuterRect(main_), screen);
    dock_ = placed;
    snapping_ = true;
    if (placed.docked)
        SetOuterRect(this, r, main_);
    TimerSaveFormParamTimer();
    show();
    snapping_ = false;
    raise();
    // The window frame is known only once the window is shown; snap again with it.
    if (dock_.docked)
        TimerSaveFormParam.start(1000);
}

void TfrmStatus::MainWindowMoved(const QPoint &oldPos, const QPoint &newPos)
{
    if (!CanPlaceWindows())
        return;
    TimerSaveFormParam.start(1000);
    if (!isVisible())
        return;
    if (!dock_.docked) {
        CheckDockedState();
        return;
    }
    snapping_ = true;
    // Shifting by the same distance keeps the offset at once: a main window going from (100, 100)
    // to (130, 90) moves this one by (30, -10). The timer started above snaps it exactly
    // afterwards.
    move(pos() + (newPos - oldPos));
    snapping_ = false;
}

void TfrmStatus::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (isVisible() && !snapping_)
        CheckDockedState();
}

void TfrmStatus::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (isVisible() && !snapping_)
        CheckDockedState();
}

void TfrmStatus::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window; it lives for the whole run.
    event->ignore();
    hide();
    dock_ = {};
}
