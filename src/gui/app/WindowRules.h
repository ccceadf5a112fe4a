#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// Geometry rules of the windows, kept free of widgets so that they can be checked on their own.
// Rectangles are outer window bounds; right = left + width, bottom = top + height.

// The main window's stored bounds as read from the settings file; an empty text is a missing key.
struct StoredMainGeometry {
    QString left, top, width, height, maximized;
};

struct StartGeometry {
    QRect bounds;
    bool maximized = false;
};

// Bounds of the main window at start (position of its frame, size of its client area): width and
// height clamped to the screen and raised to the minimum, left and top defaulting to centred and
// clamped, all with the window's frame around the client area. A value that is not an integer
// counts as missing.
StartGeometry ComputeStartGeometry(const StoredMainGeometry &stored, const QSize &screen,
                                   const QSize &minimum, const QMargins &frame = {});

// The clamps of the start applied to bounds (frame position, client size): the whole window with
// its frame, and so its status bar, on the screen, at least the minimum size. A window too far
// down goes up by 25 pixels more, above a task bar.
QRect KeepMainWindowOnScreen(const QRect &bounds, const QSize &screen, const QSize &minimum,
                             const QMargins &frame = {});

// Sizes for a first start, taken from the screen where the settings file has no value: a window of
// two thirds of the screen (never below 500 x 400 nor above the screen), the tables H and D
// taking three quarters of their tab, the scan comment box a fifth of its tab.
struct FirstStartSizes {
    QSize window;
    int gridHeight = 50;
    int memoScanHeight = 50;
};
FirstStartSizes FirstStartLayout(const QSize &screen);

// The fewest pixels a pane beside a splitter keeps when a stored size would squeeze it.
inline constexpr int MinPaneSize = 30;
// Size of the pane that keeps its own size in a two-pane splitter with total pixels to share: the
// wanted size, but both panes keep at least minPane pixels (half each when there is less room).
int KeptPaneSize(int wanted, int total, int minPane = MinPaneSize);

// The language dialog keeps itself on the screen: off the left or top edge it goes to 0; too far
// right (or down) it goes to the middle of the screen.
QPoint KeepLanguageDialogOnScreen(const QPoint &pos, const QSize &screen);

// The About box keeps itself wholly on the screen.
QPoint KeepDialogOnScreen(const QRect &bounds, const QSize &screen);

class QWidget;
// Centres a dialog over its owner window and keeps it on the primary screen.
void PlaceOverOwner(QWidget &dialog);

// Height of the history window at creation from its stored text (read with the default "400"):
// half the screen when not an integer, at most the screen height, at least HistoryMinHeight.
inline constexpr int HistoryMinHeight = 100;
int HistoryStartHeight(const QString &stored, int screenHeight);

// Where the history window sits relative to the main window.
enum class DockSide { None, Above, Below, Left, Right };

struct DockState {
    bool docked = false;
    DockSide side = DockSide::None;
    bool startAligned = false; // left edges (above, below) or top edges (left, right)
    bool endAligned = false;   // right edges or bottom edges
    bool operator==(const DockState &) const = default;
};

// Two edges are near when they are less than 10 pixels apart.
bool EdgesNear(int a, int b);

// The dock state that the history window's position gives.
DockState ComputeDockState(const QRect &history, const QRect &main);

// The history window's bounds after snapping to the main window; unchanged when not docked.
QRect SnapHistory(const QRect &history, const QRect &main, const DockState &state);

// Opening the history from the status line: below the main window when there is room, else above
// it, else beside it on the right, else on the left (top edges aligned where the screen allows),
// else below or above it, made as low as the larger strip of screen there when that strip is at
// least HistoryMinHeight high, else where it is, not docked, but moved onto the screen. Returns the
// new state.
DockState PlaceHistoryForOpening(QRect *history, const QRect &main, const QSize &screen);

// A history window docked above or below that runs off the screen (its frame became known only
// once shown) loses the part beyond the screen's edge, as long as HistoryMinHeight remains.
QRect KeepStripOnScreen(const QRect &history, const DockState &state, const QSize &screen);
