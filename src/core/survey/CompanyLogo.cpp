/*
 * Reads an image file as a logo after checking its kind, size and first bytes, and keeps a copy in
 * a folder under a fixed name for each format. The checks are made on the open descriptor, so they
 * concern the very file that is then read, even if the path is changed meanwhile. Storing writes
 * the new copy before it deletes those in the other formats, so a failed write loses nothing.
 * Faults are returned as text, and an empty string means success.
 */
#include "CompanyLogo.h"

#include "app/ReplacingFile.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Storing and removing walk this list, so a further format needs an entry here as well as a suffix
// in CompanyLogoPath.
constexpr LogoFormat Formats[] = {LogoFormat::Png, LogoFormat::Jpeg, LogoFormat::Svg};

// The root element of an XML text: the first element name after the declaration, comments and
// the document type.
bool IsSvgText(const QByteArray &bytes)
{
    // The root element has to begin within these 4096 bytes to be found. The byte order mark goes
    // first because trimmed() would not count it as white space.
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
    // Takes one character more than "svg" to see where the name ends: "svg>" and "svg " match,
    // "svgx" does not.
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
    // Shifting by 20 makes bytes of megabytes: 4 becomes 4194304.
    constexpr qint64 limit = qint64(MaxLogoMegabytes) << 20;
    const auto unreadable = [&](int error) {
        return CompanyLogoText::Unreadable.Text(lang).arg(source, qt_error_string(error));
    };
    const auto tooLarge = [&] {
        return CompanyLogoText::TooLarge.Text(lang).arg(source).arg(MaxLogoMegabytes);
    };
    // Opened without waiting (a pipe would wait for a writer), then taken only when what was
    // opened is a regular file: a device such as /dev/zero never ends.
    int fd = -1;
    do
        fd = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return unreadable(errno);
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may set errno itself.
        const int error = errno;
        ::close(fd);
        return unreadable(error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return CompanyLogoText::NotAFile.Text(lang).arg(source);
    }
    if (st.st_size > limit) {
        ::close(fd);
        return tooLarge();
    }
    // The file may grow while it is read: no more than the limit and a byte is taken.
    QByteArray bytes(qsizetype(st.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    for (;;) {
        // The buffer starts one byte larger than the file, so a file of unchanged size never fills
        // it and the next read returns 0. A full buffer means that the file grew: it is enlarged
        // up to limit + 1 bytes, and filling that too proves the file too large.
        if (size == bytes.size()) {
            if (size > limit)
                break;
            bytes.resize(std::min<qsizetype>(limit + 1, size * 2 + 4096));
        }
        const ssize_t n = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return unreadable(error);
        }
        if (n == 0)
            break;
        size += n;
    }
    ::close(fd);
    if (size > limit)
        return tooLarge();
    // Cuts off the tail that no read has filled; the buffer was never initialised.
    bytes.truncate(size);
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
    // Cleared first, so that after a fault the caller holds no path to a copy.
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
