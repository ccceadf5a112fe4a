#include "CliOutput.h"

#include "app/ReplacingFile.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

void PrintOut(const QString &line)
{
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void PrintError(const QString &line)
{
    const QByteArray bytes = "zarnex-cli: " + line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
    std::fflush(stderr);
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
        if (n <= 0) {
            *error = SystemReason(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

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
    if (WriteOutput(QStringLiteral("-"), json.toJson(QJsonDocument::Indented), &error))
        return true;
    PrintError(OutputText::CannotWrite().arg(OutputText::StandardOutput(), error));
    return false;
}
