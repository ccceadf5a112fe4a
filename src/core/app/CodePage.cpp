#include "CodePage.h"

#include <QStringDecoder>

#include <array>

namespace
{
// Unicode of the bytes 0x80..0xFF; 0 marks the one unassigned byte (0x98).
constexpr std::array<char16_t, 64> High1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0000, 0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

char16_t Decode1251(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b >= 0xC0)
        return char16_t(0x0410 + (b - 0xC0)); // А..я
    const char16_t u = High1251[b - 0x80];
    return u ? u : char16_t(0xFFFD);
}

// Returns the byte for a character, or -1 when Windows-1251 has none.
int Encode1251(char16_t u)
{
    if (u < 0x80)
        return u;
    if (u >= 0x0410 && u <= 0x044F)
        return 0xC0 + (u - 0x0410);
    for (int i = 0; i < int(High1251.size()); ++i)
        if (High1251[i] == u)
            return 0x80 + i;
    return -1;
}
} // namespace

QString DecodeWindows1251(const QByteArray &bytes)
{
    QString out;
    out.resize(bytes.size());
    QChar *d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(Decode1251(static_cast<unsigned char>(bytes[i])));
    return out;
}

QByteArray EncodeWindows1251(const QString &text, bool *lossy)
{
    QByteArray out;
    out.reserve(text.size());
    bool replaced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        int b = Encode1251(c.unicode());
        if (b < 0) {
            replaced = true;
            b = '?';
            // A character outside the basic plane is one "?" rather than two.
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
        }
        out.append(char(b));
    }
    if (lossy)
        *lossy = replaced;
    return out;
}

QString DecodeText(const QByteArray &bytes, CodePage cp)
{
    if (cp == CodePage::Windows1251)
        return DecodeWindows1251(bytes);
    // The texts are values and names, never whole files: a leading U+FEFF is a character of the
    // text and stays (the plain conversion would drop it as a byte order mark).
    QStringDecoder decoder(QStringDecoder::System,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

QByteArray EncodeText(const QString &text, CodePage cp, bool *lossy)
{
    if (cp == CodePage::Windows1251)
        return EncodeWindows1251(text, lossy);
    // UTF-8 holds every character; only a broken surrogate pair cannot be written.
    bool replaced = false;
    QString clean;
    clean.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            clean.append(c);
            clean.append(text[++i]);
        } else if (c.isSurrogate()) {
            clean.append(QLatin1Char('?'));
            replaced = true;
        } else {
            clean.append(c);
        }
    }
    if (lossy)
        *lossy = replaced;
    return clean.toLocal8Bit();
}
