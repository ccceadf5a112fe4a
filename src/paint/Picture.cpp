/*
 * Runs a paint function against an image, a PNG file or an SVG file. Both savers write through a
 * TargetFile and end in Finish, which commits a complete output or cancels it and passes on the
 * reason.
 */
#include "Picture.h"

#include "app/ReplacingFile.h"

#include <QPainter>
#include <QSvgGenerator>

QImage RenderPicture(const PicturePainter &paint, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the fill must come before painting.
    image.fill(Qt::white);
    QPainter p(&image);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

namespace
{

// Ends the output: true when it is whole, otherwise the reason is told.
bool Finish(TargetFile &file, bool written, QString *reason)
{
    // A failed output is cancelled and never reaches Commit. On success *reason is left untouched.
    if (!written)
        file.Cancel();
    const bool ok = written && file.Commit();
    if (!ok && reason)
        *reason = file.Reason();
    return ok;
}

} // namespace

bool SavePicturePng(const PicturePainter &paint, const QSize &size, const QString &path, QString *reason)
{
    TargetFile file(path);
    if (!file.Open())
        return Finish(file, false, reason);
    return Finish(file, RenderPicture(paint, size).save(&file, "PNG"), reason);
}

bool SavePictureSvg(const PicturePainter &paint, const QSize &size, const QString &title, const QString &path,
                    QString *reason)
{
    TargetFile file(path);
    if (!file.Open())
        return Finish(file, false, reason);
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(size);
    // A view box equal to the size makes one drawing unit one pixel, as in the PNG.
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter p;
    if (!p.begin(&svg))
        return Finish(file, false, reason);
    paint(p, QRectF(QPointF(0, 0), QSizeF(size)));
    // Ending the painter completes the SVG document, so it has to happen before Finish commits the
    // file.
    return Finish(file, p.end(), reason);
}
