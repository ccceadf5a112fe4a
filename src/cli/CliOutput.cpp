#include "CliOutput.h"

#include <QSaveFile>

#include <cstdio>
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

bool WriteFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    if (path == QLatin1String("-")) {
        const bool ok =
            std::fwrite(data.constData(), 1, std::size_t(data.size()), stdout) == std::size_t(data.size()) &&
            std::fflush(stdout) == 0;
        if (!ok && error)
            *error = QStringLiteral("standard output could not be written");
        return ok;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}
