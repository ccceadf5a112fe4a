#pragma once

#include "app/UsbLog.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Starts the USB log afresh in folder dir, switched on by a settings file there; returns the
// log file's path, empty when the settings file could not be written.
inline QString BeginUsbLogIn(const QTemporaryDir &dir)
{
    ResetUsbLog();
    QFile ini(dir.filePath(QStringLiteral("ZARNEX.ini")));
    if (!ini.open(QIODevice::WriteOnly) || ini.write("[Debug]\r\nLogUSB=Y\r\n") < 0)
        return {};
    ini.close();
    const QString logFile = dir.filePath(QStringLiteral("LogUSB.log"));
    LogBegin(logFile, ini.fileName());
    return logFile;
}

// The lines of a USB log without their time stamps and the day's banner.
inline QStringList UsbLogLines(const QString &logFile)
{
    QFile f(logFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
        if (!line.isEmpty() && !line.startsWith(QStringLiteral("==========")))
            out << line.mid(13);
    return out;
}
