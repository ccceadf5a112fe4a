#include "Picture.h"

#include "app/ReplacingFile.h"

#include <QPainter>
#include <QSvgGenerator>

QImage RenderPicture(const PicturePainter &paint, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

bool SavePicturePng(const PicturePainter &paint, const QSize &size, const QString &path)
{
    ReplacingFile file(path);
    return file.Open() && RenderPicture(paint, size).save(&file, "PNG") && file.Commit();
}

bool SavePictureSvg(const PicturePainter &paint, const QSize &size, const QString &title, const QString &path)
{
    ReplacingFile file(path);
    if (!file.Open())
        return false;
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter p;
    if (!p.begin(&svg))
        return false;
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return p.end() && file.Commit();
}
