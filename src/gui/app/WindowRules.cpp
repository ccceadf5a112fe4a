/*
 * Turns stored texts and plain rectangles into window positions and sizes, working in pixels on a
 * screen whose corner is 0, 0. The main window's two entry points share KeepOnScreen, which clamps
 * the size first because the position limits depend on it. For the history window,
 * ComputeDockState or PlaceHistoryForOpening yields a DockState, and SnapHistory and
 * KeepStripOnScreen take that state to adjust the bounds. No state is kept between calls, so the
 * caller has to hold the DockState. PlaceOverOwner alone touches widgets.
 */
#include "WindowRules.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace
{

// The integer in text, or def when the text is missing or not a decimal integer.
int IntOr(const QString &text, int def)
{
    if (text.isEmpty())
        return def;
    bool ok = false;
    // Trimming lets " 500 " pass; "12px" or a number too large for int clears ok and gives def.
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : def;
}

// The first pixel past the rectangle, one more than QRect::right(): x 100 with width 50 gives 150.
// Windows that touch therefore have equal edges.
int Right(const QRect &r)
{
    return r.x() + r.width();
}
int Bottom(const QRect &r)
{
    return r.y() + r.height();
}

// The minimum is applied after the screen limit, so it wins on a small screen. With 8 pixels of
// frame on each side and a screen 1024 wide, a wanted width of 2000 becomes 1008; a minimum of
// 1100 would then raise it to 1100.
QSize ClampedSize(const QSize &wanted, const QSize &screen, const QSize &minimum, const QMargins &frame)
{
    int width = wanted.width();
    if (width > screen.width() - frame.left() - frame.right())
        width = screen.width() - frame.left() - frame.right();
    if (width < minimum.width())
        width = minimum.width();
    int height = wanted.height();
    if (height > screen.height() - frame.top() - frame.bottom())
        height = screen.height() - frame.top() - frame.bottom();
    if (height < minimum.height())
        height = minimum.height();
    return {width, height};
}

// Position and size apart: a stored position far off may not fit into a rectangle.
QRect KeepOnScreen(int left, int top, const QSize &wanted, const QSize &screen, const QSize &minimum,
                   const QMargins &frame)
{
    const QSize size = ClampedSize(wanted, screen, minimum, frame);
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const int sw = screen.width();
    const int sh = screen.height();

    if (left > sw - outerWidth)
        left = sw - outerWidth;
    else if (left < 0)
        left = 0;
    // Only a screen narrower than the minimum leaves the window wider than the screen.
    if (left < 0)
        left = 0;

    // With a screen height of 768 and an outer height of 600 the limit is 168: top 168 stays, top
    // 200 becomes 143. With an outer height of 760, top 10 becomes 8 - 25 = -17, which the last
    // test brings to 0.
    if (top > sh - outerHeight)
        top = sh - outerHeight - 25; // leaves room for a task bar at the bottom
    else if (top < 0)
        top = 0;
    // A window as tall as the screen would otherwise lose its title bar above the screen.
    if (top < 0)
        top = 0;
    return {QPoint(left, top), size};
}

} // namespace

QRect KeepMainWindowOnScreen(const QRect &bounds, const QSize &screen, const QSize &minimum,
                             const QMargins &frame)
{
    return KeepOnScreen(bounds.x(), bounds.y(), bounds.size(), screen, minimum, frame);
}

StartGeometry ComputeStartGeometry(const StoredMainGeometry &stored, const QSize &screen,
                                   const QSize &minimum, const QMargins &frame)
{
    // The size is settled before the position because centring needs the final outer size. With no
    // stored values, a 1000 x 800 screen, no frame and a smaller minimum, 500 x 400 lands at 250,
    // 200.
    const QSize size =
        ClampedSize(QSize(IntOr(stored.width, 500), IntOr(stored.height, 400)), screen, minimum, frame);
    const int outerWidth = size.width() + frame.left() + frame.right();
    const int outerHeight = size.height() + frame.top() + frame.bottom();
    const int left = IntOr(stored.left, (screen.width() - outerWidth) / 2);
    const int top = IntOr(stored.top, (screen.height() - outerHeight) / 2);

    StartGeometry g;
    g.bounds = KeepOnScreen(left, top, size, screen, minimum, frame);
    g.maximized = stored.maximized.startsWith(QLatin1Char('1'));
    return g;
}

int KeptPaneSize(int wanted, int total, int minPane)
{
    // Besides sharing a small space, this test keeps the bounds of std::clamp in order, which it
    // requires. A total of 50 with minPane 30 gives 25, and a total of 0 still gives 1. With a
    // total of 200, a wanted 190 becomes 170.
    if (total < 2 * minPane)
        return std::max(1, total / 2);
    return std::clamp(wanted, minPane, total - minPane);
}

QPoint KeepLanguageDialogOnScreen(const QPoint &pos, const QSize &screen)
{
    // The dialog's size is not known here, so 50 pixels stand in for it: on a screen 1000 wide, x
    // 950 stays and x 960 goes to 500.
    QPoint p = pos;
    if (p.x() < 0)
        p.setX(0);
    else if (p.x() > screen.width() - 50)
        p.setX(screen.width() / 2);
    if (p.y() < 0)
        p.setY(0);
    else if (p.y() > screen.height() - 50)
        p.setY(screen.height() / 2);
    return p;
}

QPoint KeepDialogOnScreen(const QRect &bounds, const QSize &screen)
{
    QPoint p = bounds.topLeft();
    if (p.x() < 0)
        p.setX(0);
    else if (p.x() > screen.width() - bounds.width())
        p.setX(screen.width() - bounds.width());
    if (p.y() < 0)
        p.setY(0);
    else if (p.y() > screen.height() - bounds.height())
        p.setY(screen.height() - bounds.height());
    return p;
}

int HistoryStartHeight(const QString &stored, int screenHeight)
{
    bool ok = false;
    int h = stored.trimmed().toInt(&ok, 10);
    if (!ok)
        h = screenHeight / 2;
    if (h > screenHeight)
        h = screenHeight;
    // Raised last, so the minimum wins over the screen: a screen height of 80 gives 100.
    if (h < HistoryMinHeight)
        h = HistoryMinHeight;
    return h;
}

bool EdgesNear(int a, int b)
{
    return std::abs(a - b) < 10;
}

DockState ComputeDockState(const QRect &h, const QRect &m)
{
    DockState s;
    // The first near pair decides, so at a corner, where two pairs may be near, above and below
    // win over left and right. A history bottom at 195 is near a main top at 200.
    if (EdgesNear(Bottom(h), m.y()))
        s.side = DockSide::Above;
    else if (EdgesNear(h.y(), Bottom(m)))
        s.side = DockSide::Below;
    else if (EdgesNear(Right(h), m.x()))
        s.side = DockSide::Left;
    else if (EdgesNear(h.x(), Right(m)))
        s.side = DockSide::Right;
    else
        return {};

    if (s.side == DockSide::Above || s.side == DockSide::Below) {
        // Near edges are not enough: the two windows must also overlap or touch along that edge. A
        // history ending at x 90 over a main window starting at 100 is not docked.
        if (Right(h) < m.x() || h.x() > Right(m))
            return {};
        s.startAligned = EdgesNear(h.x(), m.x());
        s.endAligned = EdgesNear(Right(h), Right(m));
    } else {
        if (Bottom(h) < m.y() || h.y() > Bottom(m))
            return {};
        s.startAligned = EdgesNear(h.y(), m.y());
        s.endAligned = EdgesNear(Bottom(h), Bottom(m));
    }
    s.docked = true;
    return s;
}

QRect SnapHistory(const QRect &history, const QRect &m, const DockState &s)
{
    if (!s.docked)
        return history;
    QRect h = history;
    // First the docked edge is closed up, then the window is aligned along that edge.
    switch (s.side) {
    case DockSide::Above:
        h.moveTop(m.y() - h.height());
        break;
    case DockSide::Below:
        h.moveTop(Bottom(m));
        break;
    case DockSide::Left:
        h.moveLeft(m.x() - h.width());
        break;
    case DockSide::Right:
        h.moveLeft(Right(m));
        break;
    case DockSide::None:
        return history;
    }
    if (s.side == DockSide::Above || s.side == DockSide::Below) {
        // Both ends aligned: the history takes the main window's width. One end aligned: it keeps
        // its width and that end is made to meet. For a main window from 100 to 900 and a history
        // 300 wide, the right end alone gives x 600.
        if (s.startAligned) {
            h.moveLeft(m.x());
            if (s.endAligned)
                h.setWidth(m.width());
        } else if (s.endAligned) {
            h.moveLeft(Right(m) - h.width());
        }
    } else {
        if (s.startAligned) {
            h.moveTop(m.y());
            if (s.endAligned)
                h.setHeight(m.height());
        } else if (s.endAligned) {
            h.moveTop(Bottom(m) - h.height());
        }
    }
    return h;
}

DockState PlaceHistoryForOpening(QRect *history, const QRect &m, const QSize &screen)
{
    const int w = history->width();
    const int h = history->height();
    DockState s;
    if (h < screen.height() - m.y() - m.height()) {
        history->moveTo(m.x(), Bottom(m));
        // Both ends are marked as aligned although only the left edges were brought together;
        // SnapHistory with this state gives the history the main window's width.
        s = {true, DockSide::Below, true, true};
    } else if (h < m.y()) {
        history->moveTo(m.x(), m.y() - h);
        s = {true, DockSide::Above, true, true};
    } else if (w <= screen.width() - Right(m) || w <= m.x()) {
        // Beside: the top edges together unless that would take the bottom off the screen.
        const int top = std::clamp(m.y(), 0, std::max(0, screen.height() - h));
        const bool right = w <= screen.width() - Right(m);
        history->moveTo(right ? Right(m) : m.x() - w, top);
        // The flags are taken from the real position. Main top 300, history height 600 and screen
        // height 768 give top 168, so the top edges do not count as aligned.
        s = {true, right ? DockSide::Right : DockSide::Left, top == m.y(), top + h == Bottom(m)};
    } else if (const int below = screen.height() - Bottom(m), above = m.y();
               std::max(below, above) >= HistoryMinHeight) {
        // A main window of two thirds of the screen leaves a strip above and below it: the
        // history fills the larger strip rather than covering the tables.
        if (below >= above) {
            // Both strips were too low for h in the tests above, so this never makes the history
            // higher. Its width stays.
            history->setRect(m.x(), Bottom(m), w, below);
            s = {true, DockSide::Below, true, true};
        } else {
            history->setRect(m.x(), 0, w, above);
            s = {true, DockSide::Above, true, true};
        }
    } else {
        // The inner std::max keeps the clamp's upper bound from falling below 0 when the history
        // is larger than the screen; it then starts at 0.
        history->moveTo(std::clamp(history->x(), 0, std::max(0, screen.width() - w)),
                        std::clamp(history->y(), 0, std::max(0, screen.height() - h)));
    }
    return s;
}

QRect KeepStripOnScreen(const QRect &history, const DockState &state, const QSize &screen)
{
    QRect r = history;
    if (!state.docked)
        return r;
    // setTop and setBottom move one edge and leave the opposite one, which faces the main window,
    // in place. QRect counts its bottom row as inside, hence the height less 1.
    if (state.side == DockSide::Above && r.top() < 0)
        r.setTop(0);
    else if (state.side == DockSide::Below && Bottom(r) > screen.height())
        r.setBottom(screen.height() - 1);
    // Cutting 30 rows off a height of 120 would leave 90, below the minimum, so the uncut bounds
    // are returned.
    return r.height() >= HistoryMinHeight ? r : history;
}

void PlaceOverOwner(QWidget &dialog)
{
    // Frame geometry is used throughout because QWidget::move places the frame, not the client
    // area. Without an owner the dialog starts from its present position.
    QRect r = dialog.frameGeometry();
    if (QWidget *owner = dialog.parentWidget()) {
        const QRect o = owner->frameGeometry();
        r.moveTo(o.x() + (o.width() - r.width()) / 2, o.y() + (o.height() - r.height()) / 2);
    }
    if (QScreen *screen = QGuiApplication::primaryScreen())
        dialog.move(KeepDialogOnScreen(r, screen->geometry().size()));
    else
        dialog.move(r.topLeft());
}

FirstStartSizes FirstStartLayout(const QSize &screen)
{
    FirstStartSizes sizes;
    // A 1920 x 1080 screen gives 1280 x 720. The screen is the outer limit, so one of 480 x 360
    // gives just that.
    const int width = std::min(screen.width(), std::max(500, screen.width() * 2 / 3));
    const int height = std::min(screen.height(), std::max(400, screen.height() * 2 / 3));
    sizes.window = QSize(width, height);
    // The tab's own height: the window less tool bar, tab row, status bar and margins.
    const int page = std::max(100, height - 100);
    // For a window height of 720 the page is 620, the grid 465 and the comment box 124.
    sizes.gridHeight = std::max(50, page * 3 / 4);
    sizes.memoScanHeight = std::max(50, page / 5);
    return sizes;
}
