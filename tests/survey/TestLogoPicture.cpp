// The logo decoded within bounds: an image whose size is beyond them is refused before its pixels
// are decoded, a drawing with too many elements before it is parsed.

#include "survey/LogoPicture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace
{

QByteArray Png(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 of PNG chunks (ISO 3309), bit by bit.
quint32 Crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

void PutBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// A small PNG whose header claims the given size: its few pixels would be decoded into an image
// of that size.
QByteArray PngClaiming(quint32 width, quint32 height)
{
    QByteArray png = Png(QSize(2, 2));
    // The IHDR chunk: length, type, width, height, ..., its CRC over type and data.
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    PutBigEndian(png, 16, width);
    PutBigEndian(png, 20, height);
    PutBigEndian(png, 29, Crc32(png.mid(12, 17)));
    return png;
}

QByteArray SvgWith(int rects)
{
    QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="80" height="40">)";
    for (int i = 0; i < rects; ++i)
        svg += R"(<rect x="1" y="1" width="2" height="2"/>)";
    return svg + "</svg>";
}

} // namespace

TEST(LogoPicture, ImagesAndDrawingsBeyondTheBoundsAreRefusedWithTheirReason)
{
    const QString source = QStringLiteral("/data/logo");
    const struct {
        const char *what;
        CompanyLogo logo;
        QString fault; // %1: the source
        QSizeF size;   // as decoded; nothing when it is refused
    } cases[] = {
        {"SmallPng", {Png(QSize(300, 100)), LogoFormat::Png}, {}, QSizeF(300, 100)},
        {"PngOfTheLargestSize", {Png(QSize(4000, 4000)), LogoFormat::Png}, {}, QSizeF(4000, 4000)},
        {"PngClaimingAHugeSize",
         {PngClaiming(20000, 20000), LogoFormat::Png},
         QStringLiteral("The image \"%1\" has more than 16 megapixels, the most a logo may have."),
         QSizeF(0, 0)},
        {"PngJustBeyond",
         {PngClaiming(4001, 4000), LogoFormat::Png},
         QStringLiteral("The image \"%1\" has more than 16 megapixels, the most a logo may have."),
         QSizeF(0, 0)},
        {"DamagedPng",
         {Png(QSize(10, 10)).left(40), LogoFormat::Png},
         QStringLiteral("The image \"%1\" is damaged or not supported."),
         QSizeF(0, 0)},
        {"Drawing", {SvgWith(MaxLogoSvgElements - 1), LogoFormat::Svg}, {}, QSizeF(80, 40)},
        {"DrawingWithTooManyElements",
         {SvgWith(MaxLogoSvgElements), LogoFormat::Svg},
         QStringLiteral("The drawing \"%1\" has more than 20000 elements, the most a logo may have."),
         QSizeF(0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString fault;
        const LogoPicture picture = DecodeLogo(c.logo, source, LangEng, &fault);
        EXPECT_EQ(fault, c.fault.isEmpty() ? QString() : c.fault.arg(source));
        EXPECT_EQ(picture.IsNull(), !c.fault.isEmpty());
        EXPECT_EQ(picture.Size(), c.size);
    }
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
