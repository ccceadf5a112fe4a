/*
 * Carries the tool's output to the standard streams, to descriptors and to files. Lines meant for
 * reading go through Printable and are flushed one by one, errors with the tool's name in front.
 * Raw bytes go through WriteAll, which WriteOutput uses for standard output, while a named path
 * goes to ReplaceFile with the signals held. PrintJson escapes its own text, since an escape such
 * as \x1b is not valid JSON, and then hands it to WriteOutput.
 */
#include "CliOutput.h"

#include "app/ReplacingFile.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// A backslash already in the text passes unchanged, so the result is for reading and cannot be
// turned back with certainty.
QString Printable(const QString &text)
{
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7f && u <= 0x9f);
    };
    if (std::none_of(text.begin(), text.end(), control))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (!control(c)) {
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            // Two hex digits are enough, as the highest control character here is 0x9f: U+0007
            // becomes \x07 and U+009B becomes \x9b.
            out += QStringLiteral("\\x%1").arg(int(c.unicode()), 2, 16, QLatin1Char('0'));
        }
    }
    return out;
}

void PrintOut(const QString &line)
{
    const QByteArray bytes = Printable(line).toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString &line)
{
    const QByteArray bytes = "zarnex-cli: " + Printable(line).toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// A text that ends in a line break gives one more, empty line, since split keeps the empty last
// part.
void PrintOutLines(const QString &text)
{
    for (const QString &line : text.split(QLatin1Char('\n')))
        PrintOut(line);
}

bool ErrorIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool WriteAll(int fd, const void *data, std::size_t size, QString *error)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes sets no errno, so it is reported as EIO instead of being tried again
        // without end.
        if (n <= 0) {
            *error = SystemReason(n < 0 ? errno : EIO);
            return false;
        }
        // A pipe or terminal may take fewer bytes than asked: if 60 of 100 are taken, the next
        // round writes the last 40.
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

// The earlier mask is kept in old_, so the destructor restores exactly what was blocked before,
// also when one holder lives inside another.
SignalsHeld::SignalsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
}

SignalsHeld::~SignalsHeld()
{
    sigprocmask(SIG_SETMASK, &old_, nullptr);
}

bool WriteOutput(const QString &path, const QByteArray &data, QString *error)
{
    if (path == QLatin1String("-")) {
        // WriteAll bypasses the buffer of stdout, so what is still buffered has to go out first to
        // keep the order.
        std::fflush(stdout);
        return WriteAll(STDOUT_FILENO, data.constData(), std::size_t(data.size()), error);
    }
    // Interrupted in between, a temporary file would stay: an interruption waits until the
    // target is complete or the temporary file is gone again.
    const SignalsHeld held;
    return ReplaceFile(path, data, error);
}

bool PrintJson(const QJsonDocument &json)
{
    QString error;
    // The encoder escapes the control characters below U+0020; DEL and the C1 controls, which
    // JSON allows as they are, are escaped too, so that no control character reaches a terminal.
    QByteArray text = json.toJson(QJsonDocument::Indented);
    const auto c1 = [&](qsizetype i) {
        return uchar(text[i]) == 0xC2 && i + 1 < text.size() && uchar(text[i + 1]) >= 0x80 &&
               uchar(text[i + 1]) <= 0x9F;
    };
    qsizetype i = 0;
    while (i < text.size() && text[i] != '\x7f' && !c1(i))
        ++i;
    if (i < text.size()) {
        QByteArray escaped = text.left(i);
        for (; i < text.size(); ++i) {
            if (text[i] == '\x7f') {
                escaped += "\\u007f";
            } else if (c1(i)) {
                escaped += "\\u00" + QByteArray::number(uchar(text[i + 1]), 16);
                ++i;
            } else {
                escaped += text[i];
            }
        }
        text = std::move(escaped);
    }
    if (WriteOutput(QStringLiteral("-"), text, &error))
        return true;
    PrintError(OutputText::CannotWrite().arg(OutputText::StandardOutput(), error));
    return false;
}
