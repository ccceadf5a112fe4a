#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The USB log: one time-stamped line per event of the USB layer, written only while the LogUSB
// key of section Debug begins with "Y". Safe to call from any thread; the file is opened and
// closed for every line.

// Starts a log day: reads the switch from the settings file and, when logging is on, appends the
// date banner to the log file. Remembers both paths for later lines and days.
void LogBegin(const QString &logFile, const QString &settingsFile);
// Writes one line "hh:mm:ss.zzz " + text; line breaks at the ends are dropped, inner ones become
// blanks. A change of date starts a new log day first.
void LogUSBWrite(const QString &text);

// True while lines are written (callers may skip building a line otherwise).
bool UsbLogEnabled();

// The clock the log reads (default: the local time). For tests.
void SetUsbLogClock(std::function<QDateTime()> clock);
// Forgets the paths, the switch and the log day, as at program start. For tests.
void ResetUsbLog();
