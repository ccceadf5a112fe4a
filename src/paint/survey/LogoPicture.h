#pragma once

#include "app/TextPair.h"
#include "survey/CompanyLogo.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>

class QSvgRenderer;

// The logo of the company block decoded for drawing, within bounds: a raster image of at most
// MaxLogoMegapixels (its size is read before it is decoded), a drawing of at most
// MaxLogoSvgElements elements. A file within MaxLogoMegabytes of either kind is thus decoded in
// bounded time and memory.

inline constexpr int MaxLogoMegapixels = 16;
inline constexpr int MaxLogoSvgElements = 20000;

namespace LogoPictureText
{
inline constexpr TextPair TooManyPixels{
    "Изображение \"%1\" больше %2 мегапикселей, наибольшего размера логотипа.",
    "The image \"%1\" has more than %2 megapixels, the most a logo may have."};
inline constexpr TextPair TooComplex{
    "Рисунок \"%1\" содержит более %2 элементов, наибольшего числа для логотипа.",
    "The drawing \"%1\" has more than %2 elements, the most a logo may have."};
} // namespace LogoPictureText

// A logo as it was decoded: an image or a drawing.
struct LogoPicture {
    QImage Image;
    std::shared_ptr<QSvgRenderer> Svg;
    bool IsNull() const { return Image.isNull() && !Svg; }
    // Its own size; empty for a drawing that gives none.
    QSizeF Size() const;
};

// Decodes the logo read from source (named in the faults). Nothing, and a fault to tell in
// *fault, when it is damaged, not supported or beyond the bounds.
LogoPicture DecodeLogo(const CompanyLogo &logo, const QString &source, std::uint8_t lang, QString *fault);

// Reads the logo file (see ReadCompanyLogo) and decodes it.
LogoPicture LoadLogo(const QString &path, std::uint8_t lang, QString *fault);
