/*
 * Paints the program's icons in code, so no picture files are needed. Tool and flag icons pass a
 * paint function to Draw, which runs it once per resolution on a 16 x 16 coordinate grid; Page and
 * Arrow are shapes shared by several of them. The program icon has its own loop, as it is drawn on
 * a 64 x 64 grid in four real sizes. In every picture later shapes cover earlier ones, so the
 * order of the drawing calls matters. Nothing is cached: each call draws the icon anew.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace
{

// Draws on a 16 x 16 grid into a pixmap of twice the size, for sharp pictures on dense screens.
QIcon Draw(const std::function<void(QPainter &)> &paint, int size = 16)
{
    QIcon icon;
    // The paint function runs twice, so it must draw the same picture each time. With size 16 the
    // pixmaps are 16 and 32 pixels wide.
    for (int scale : {1, 2}) {
        QPixmap pm(size * scale, size * scale);
        // A new pixmap has undefined contents, so it is cleared before painting.
        pm.fill(Qt::transparent);
        {
            // The inner block ends the painter before the pixmap is changed and handed to the
            // icon.
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            // Maps the 16-unit grid to the whole pixmap: at size 16 and scale 2 the factor is 2,
            // so x = 16 falls on pixel 32.
            p.scale(scale * size / 16.0, scale * size / 16.0);
            paint(p);
        }
        // Set only after painting, because a painter on a pixmap with a ratio would scale by it
        // once more. The 32-pixel pixmap then counts as 16 units wide.
        pm.setDevicePixelRatio(scale);
        icon.addPixmap(pm);
    }
    return icon;
}

const QColor Ink(40, 40, 40);

// A sheet with a folded upper right corner. The coordinates end in .5 so that a pen of width 1
// fills whole pixels: the line at 3.5 covers 3 to 4. The pen and brush stay set for the caller.
void Page(QPainter &p, const QColor &fill = Qt::white)
{
    QPainterPath path;
    path.moveTo(3.5, 1.5);
    path.lineTo(9.5, 1.5);
    path.lineTo(12.5, 4.5);
    path.lineTo(12.5, 14.5);
    path.lineTo(3.5, 14.5);
    path.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(fill);
    p.drawPath(path);
    // These two lines close the cut corner into the fold.
    p.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    p.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
}

// The right arrow is the left one mirrored at x = 8, each x becoming 16 - x: the arc starts at 4
// or at 12. A change to one branch needs its mirror in the other.
void Arrow(QPainter &p, bool left)
{
    QPainterPath arc;
    p.setPen(QPen(QColor(30, 90, 180), 2, Qt::SolidLine, Qt::RoundCap));
    // With a brush the open arc would be filled as an area.
    p.setBrush(Qt::NoBrush);
    if (left) {
        arc.moveTo(4, 7);
        arc.cubicTo(7, 3, 13, 4, 13, 9);
        arc.cubicTo(13, 12, 11, 13, 9, 13);
    } else {
        arc.moveTo(12, 7);
        arc.cubicTo(9, 3, 3, 4, 3, 9);
        arc.cubicTo(3, 12, 5, 13, 7, 13);
    }
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 180));
    const QPointF tip = left ? QPointF(2, 8.5) : QPointF(14, 8.5);
    const double dx = left ? 1 : -1;
    QPolygonF head;
    // dx points from the tip back to the arc. For the left arrow the corners are (2, 8.5), (7, 3)
    // and (7.5, 9); for the right one (14, 8.5), (9, 3) and (8.5, 9).
    head << tip << QPointF(tip.x() + dx * 5, tip.y() - 5.5) << QPointF(tip.x() + dx * 5.5, tip.y() + 0.5);
    p.drawPolygon(head);
}

} // namespace

// The switch has no default, and a value without a case falls through to the end and gives an
// empty icon.
QIcon MakeToolIcon(ToolIcon which)
{
    switch (which) {
    case ToolIcon::NewFile:
        return Draw([](QPainter &p) {
            Page(p);
            p.setPen(QPen(QColor(230, 160, 0), 1.5));
            // A plus sign centred on (12, 12), lying over the lower right edge of the sheet.
            p.drawLine(QPointF(12, 9), QPointF(12, 15));
            p.drawLine(QPointF(9, 12), QPointF(15, 12));
        });
    case ToolIcon::Open:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(120, 90, 20), 1));
            p.setBrush(QColor(240, 200, 90));
            p.drawRect(QRectF(1.5, 3.5, 12, 10));
            p.drawRect(QRectF(1.5, 2.5, 5, 2));
            QPolygonF front;
            // The slanted front covers the lower part of the folder's back, which makes it look
            // open.
            front << QPointF(3.5, 6.5) << QPointF(15.5, 6.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5);
            p.setBrush(QColor(250, 220, 130));
            p.drawPolygon(front);
        });
    case ToolIcon::Save:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(20, 40, 90), 1));
            p.setBrush(QColor(60, 100, 190));
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(QColor(200, 200, 200));
            p.drawRect(QRectF(4, 9.5, 8, 5));
            p.setBrush(QColor(20, 40, 90));
            p.drawRect(QRectF(9, 2.5, 2, 3));
        });
    case ToolIcon::Close:
        return Draw([](QPainter &p) {
            Page(p);
            p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
            // The cross lies over the lower right part of the sheet, reaching past its edge at
            // 12.5.
            p.drawLine(QPointF(9, 9), QPointF(14, 14));
            p.drawLine(QPointF(14, 9), QPointF(9, 14));
        });
    case ToolIcon::Undo:
        return Draw([](QPainter &p) { Arrow(p, true); });
    case ToolIcon::Redo:
        return Draw([](QPainter &p) { Arrow(p, false); });
    case ToolIcon::Read:
        return Draw([](QPainter &p) {
            // The instrument with an arrow going down into the computer.
            p.setPen(QPen(Ink, 1));
            p.setBrush(QColor(250, 200, 40));
            p.drawRoundedRect(QRectF(3.5, 0.5, 9, 8), 1.5, 1.5);
            p.setBrush(QColor(40, 70, 60));
            p.drawRect(QRectF(5.5, 2, 5, 3));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 140, 40));
            QPolygonF arrow;
            // The shaft is 3 units wide from 8.5 to 11, then the head spreads to 9 units and
            // narrows to the tip at (8, 15.5), all symmetrical about x = 8.
            arrow << QPointF(6.5, 8.5) << QPointF(9.5, 8.5) << QPointF(9.5, 11) << QPointF(12.5, 11)
                  << QPointF(8, 15.5) << QPointF(3.5, 11) << QPointF(6.5, 11);
            p.drawPolygon(arrow);
        });
    case ToolIcon::Screenshot:
        return Draw([](QPainter &p) {
            p.setPen(QPen(Ink, 1));
            p.setBrush(QColor(70, 70, 70));
            p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1, 1);
            p.setBrush(QColor(120, 200, 240));
            p.drawRect(QRectF(3, 4, 10, 6));
            p.setBrush(QColor(70, 70, 70));
            p.drawRect(QRectF(6.5, 11.5, 3, 2));
            p.drawRect(QRectF(4.5, 13.5, 7, 1.5));
        });
    case ToolIcon::Report:
        return Draw([](QPainter &p) {
            p.setPen(QPen(Ink, 1));
            p.setBrush(Qt::white);
            // The upper sheet is drawn before the printer's body and the lower one after it, so
            // the paper seems to go in behind and come out in front.
            p.drawRect(QRectF(4.5, 1.5, 7, 5));
            p.setBrush(QColor(150, 150, 160));
            p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4.5, 10.5, 7, 4.5));
            p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(20, 160, 40));
            p.drawEllipse(QPointF(12.5, 8.5), 0.9, 0.9);
        });
    case ToolIcon::Clock:
        return Draw([](QPainter &p) {
            p.setPen(QPen(Ink, 1));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
            p.setPen(QPen(Ink, 1.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(8, 8), QPointF(8, 3.5));
            p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
            // The third hand is thinner and red, and is drawn last so that it lies over the other
            // two at the centre.
            p.setPen(QPen(QColor(200, 30, 30), 1));
            p.drawLine(QPointF(8, 8), QPointF(5, 11));
        });
    }
    return {};
}

// Language 0 gives the flag with white, blue and red bands; any other value gives the one with the
// crosses.
QIcon MakeFlagIcon(int lang)
{
    return Draw([lang](QPainter &p) {
        // The smoothing set by Draw is switched off so that the straight edges do not blur into
        // neighbouring pixels.
        p.setRenderHint(QPainter::Antialiasing, false);
        const QRectF r(0, 3, 16, 10);
        if (lang == 0) {
            // Ten units are split into three bands starting at 3, 6.33 and 9.67. The first two are
            // 3.34 high and so reach the next band without a gap, and the last ends at 13.
            p.fillRect(QRectF(0, 3, 16, 3.34), Qt::white);
            p.fillRect(QRectF(0, 6.33, 16, 3.34), QColor(0, 57, 166));
            p.fillRect(QRectF(0, 9.67, 16, 3.33), QColor(213, 43, 30));
        } else {
            p.fillRect(r, QColor(1, 33, 105));
            p.setRenderHint(QPainter::Antialiasing, true);
            // Without the clip the thick ends of the diagonals would stick out beyond the corners
            // of the flag.
            p.setClipRect(r);
            p.setPen(QPen(Qt::white, 2.5));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.topRight());
            p.setPen(QPen(QColor(200, 16, 46), 1));
            p.drawLine(r.topLeft(), r.bottomRight());
            p.drawLine(r.bottomLeft(), r.topRight());
            p.setRenderHint(QPainter::Antialiasing, false);
            // The upright cross is painted over the diagonals, first white and 4 units wide, then
            // red and 2 wide, which leaves a white edge of 1 unit on each side.
            p.fillRect(QRectF(6, 3, 4, 10), Qt::white);
            p.fillRect(QRectF(0, 6, 16, 4), Qt::white);
            p.fillRect(QRectF(7, 3, 2, 10), QColor(200, 16, 46));
            p.fillRect(QRectF(0, 7, 16, 2), QColor(200, 16, 46));
        }
        p.setClipping(false);
        // A pen of width 0 is one pixel wide at either scale.
        p.setPen(QPen(QColor(90, 90, 90), 0));
        p.setBrush(Qt::NoBrush);
        // The half unit keeps the right and lower border inside the picture: at scale 2, x = 15.5
        // falls on 31, the last column of 32.
        p.drawRect(r.adjusted(0, 0, -0.5, -0.5));
    });
}

// Every size is drawn from the shapes rather than scaled from one picture, so each has its own
// smooth edges.
QIcon MakeProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // The factor is 0.25 at size 16 and 1 at size 64, so the pen of width 2 becomes half a
        // pixel in the smallest picture.
        p.scale(size / 64.0, size / 64.0);
        // A yellow handheld instrument over a bar in concrete.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(170, 170, 165));
        p.drawRect(QRectF(2, 44, 60, 18));
        p.setBrush(QColor(110, 60, 30));
        p.drawEllipse(QPointF(32, 54), 6, 6);
        p.setPen(QPen(QColor(40, 40, 40), 2));
        p.setBrush(QColor(250, 200, 40));
        p.drawRoundedRect(QRectF(14, 4, 36, 38), 6, 6);
        p.setBrush(QColor(40, 70, 60));
        p.drawRoundedRect(QRectF(20, 10, 24, 14), 2, 2);
        p.setPen(QPen(QColor(140, 230, 160), 2));
        p.drawLine(QPointF(24, 20), QPointF(30, 14));
        p.drawLine(QPointF(30, 14), QPointF(40, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 60, 60));
        p.drawEllipse(QPointF(26, 33), 3, 3);
        p.drawEllipse(QPointF(38, 33), 3, 3);
        // The painter would otherwise live to the end of the loop body and still be active on the
        // pixmap when the icon takes it.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
