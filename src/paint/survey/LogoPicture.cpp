#include "LogoPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QSvgRenderer>

namespace
{

// The number of elements in an XML text: its start tags, with no regard to comments and the like.
qsizetype ElementCount(const QByteArray &text, qsizetype stopAfter)
{
    qsizetype count = 0;
    for (qsizetype at = text.indexOf('<'); at >= 0 && count <= stopAfter; at = text.indexOf('<', at + 1)) {
        const char next = at + 1 < text.size() ? text[at + 1] : '\0';
        if (next != '/' && next != '!' && next != '?')
            ++count;
    }
    return count;
}

} // namespace

QSizeF LogoPicture::Size() const
{
    return Svg ? QSizeF(Svg->defaultSize()) : QSizeF(Image.size());
}

LogoPicture DecodeLogo(const CompanyLogo &logo, const QString &source, std::uint8_t lang, QString *fault)
{
    LogoPicture picture;
    fault->clear();
    const QString undrawable = CompanyLogoText::Undrawable.Text(lang).arg(source);
    if (logo.Format == LogoFormat::Svg) {
        if (ElementCount(logo.Bytes, MaxLogoSvgElements) > MaxLogoSvgElements) {
            *fault = LogoPictureText::TooComplex.Text(lang).arg(source).arg(MaxLogoSvgElements);
            return picture;
        }
        auto svg = std::make_shared<QSvgRenderer>(logo.Bytes);
        if (svg->isValid())
            picture.Svg = std::move(svg);
        else
            *fault = undrawable;
        return picture;
    }
    if (logo.Format == LogoFormat::None) {
        *fault = CompanyLogoText::NotImage.Text(lang).arg(source);
        return picture;
    }
    QByteArray bytes = logo.Bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, logo.Format == LogoFormat::Png ? "png" : "jpeg");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);
    // The size the file gives is checked before a pixel is decoded; the allocation limit stands
    // behind it for a file whose size says one thing and whose data another.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        *fault = undrawable;
        return picture;
    }
    if (qint64(size.width()) * size.height() > qint64(MaxLogoMegapixels) * 1000 * 1000) {
        *fault = LogoPictureText::TooManyPixels.Text(lang).arg(source).arg(MaxLogoMegapixels);
        return picture;
    }
    reader.setAllocationLimit(MaxLogoMegapixels * 4 + 16);
    picture.Image = reader.read();
    if (picture.Image.isNull())
        *fault = undrawable;
    return picture;
}

LogoPicture LoadLogo(const QString &path, std::uint8_t lang, QString *fault)
{
    CompanyLogo logo;
    *fault = ReadCompanyLogo(path, lang, &logo);
    if (!fault->isEmpty())
        return {};
    return DecodeLogo(logo, path, lang, fault);
}
