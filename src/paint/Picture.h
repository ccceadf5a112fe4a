#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

// A picture drawn by a function into a rectangle (a chart, a map), as an image or a file.
using PicturePainter = std::function<void(QPainter &painter, const QRectF &rect)>;

// The picture on white, size pixels.
QImage RenderPicture(const PicturePainter &paint, const QSize &size);
// The picture as a PNG image, or as SVG (vector, with its title), replacing the file whole; false
// when it could not be written (a file is then left as it was; a device or a pipe may have got part
// of it), with the reason in *reason.
bool SavePicturePng(const PicturePainter &paint, const QSize &size, const QString &path,
                    QString *reason = nullptr);
bool SavePictureSvg(const PicturePainter &paint, const QSize &size, const QString &title, const QString &path,
                    QString *reason = nullptr);
