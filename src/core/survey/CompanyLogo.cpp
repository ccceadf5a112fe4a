#include "CompanyLogo.h"

#include "app/ReplacingFile.h"

#include <QFile>

#include <cctype>

namespace
{

constexpr LogoFormat Formats[] = {LogoFormat::Png, LogoFormat::Jpeg, LogoFormat::Svg};

// The root element of an XML text: the first element name after the declaration, comments and
// the document type.
bool IsSvgText(const QByteArray &bytes)
{
    QByteArray head = bytes.left(4096);
    if (head.startsWith("\xEF\xBB\xBF"))
        head.remove(0, 3);
    qsizetype at = 0;
    for (;;) {
        at = head.indexOf('<', at);
        if (at < 0 || at + 1 >= head.size())
            return false;
        const char next = head[at + 1];
        if (next != '?' && next != '!')
            break;
        at += 2;
    }
    // Only white space may come before the first markup.
    if (!head.left(head.indexOf('<')).trimmed().isEmpty())
        return false;
    const QByteArray name = head.mid(at + 1, 4);
    return name.startsWith("svg") && (name.size() == 3 || !std::isalnum(static_cast<unsigned char>(name[3])));
}

} // namespace

LogoFormat LogoFormatOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return LogoFormat::Png;
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return LogoFormat::Jpeg;
    return IsSvgText(bytes) ? LogoFormat::Svg : LogoFormat::None;
}

QString ReadCompanyLogo(const QString &source, std::uint8_t lang, CompanyLogo *logo)
{
    *logo = {};
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly))
        return CompanyLogoText::Unreadable.Text(lang).arg(source, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return CompanyLogoText::Unreadable.Text(lang).arg(source, file.errorString());
    const LogoFormat format = LogoFormatOf(bytes);
    if (format == LogoFormat::None)
        return CompanyLogoText::NotImage.Text(lang).arg(source);
    *logo = {bytes, format};
    return {};
}

QString CompanyLogoPath(const QString &folder, LogoFormat format)
{
    const char *suffix = format == LogoFormat::Png ? "png" : format == LogoFormat::Jpeg ? "jpg" : "svg";
    return folder + QStringLiteral("/company-logo.") + QLatin1String(suffix);
}

QString StoreCompanyLogo(const CompanyLogo &logo, const QString &folder, std::uint8_t lang, QString *copy)
{
    copy->clear();
    if (logo.Format == LogoFormat::None)
        return CompanyLogoText::NotStored.Text(lang).arg(QString());
    const QString path = CompanyLogoPath(folder, logo.Format);
    QString reason;
    if (!ReplaceFile(path, logo.Bytes, &reason))
        return CompanyLogoText::NotStored.Text(lang).arg(reason);
    for (const LogoFormat other : Formats)
        if (other != logo.Format)
            QFile::remove(CompanyLogoPath(folder, other));
    *copy = path;
    return {};
}

void RemoveCompanyLogo(const QString &folder)
{
    for (const LogoFormat format : Formats)
        QFile::remove(CompanyLogoPath(folder, format));
}
