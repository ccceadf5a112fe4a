/*
 * Appends lines to a log file that is opened anew for each one, with all state in one struct
 * behind one mutex. LogBegin must come first: it stores the paths, reads the switch and creates
 * the file with its banner, while LogUSBWrite only adds to a file that exists. The switch is read
 * again when LogUSBWrite meets a new date with logging on; a log that is off stays off until the
 * next LogBegin.
 */
#include "app/UsbLog.h"

#include "app/CodePage.h"
#include "app/Profile.h"

#include <QDate>
#include <QFile>

#include <mutex>

namespace
{

struct LogState {
    std::mutex Mutex;
    QString LogFile;
    QString SettingsFile;
    bool Enabled = false;
    bool DayKnown = false;
    QDate Day;
    std::function<QDateTime()> Clock;
};

LogState &State()
{
    static LogState state;
    return state;
}

QDateTime Now(const LogState &s)
{
    // The clock runs with the mutex held, so it must not call back into the log.
    return s.Clock ? s.Clock() : QDateTime::currentDateTime();
}

void Append(const QString &path, const QString &text, bool create)
{
    if (path.isEmpty())
        return;
    QFile file(path);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Append;
    // Only a banner may create the file; if it is deleted, lines are dropped until the next banner
    // makes it again.
    if (!create && !file.exists())
        return;
    if (!file.open(mode))
        return;
    file.write(EncodeText(text, CodePage::System));
}

// Caller holds the mutex.
void BeginLocked(LogState &s)
{
    const QString value =
        ProfileFile(s.SettingsFile)
            .Read(QStringLiteral("Debug"), QStringLiteral("LogUSB"), QStringLiteral("N"), 9);
    s.Enabled = value.startsWith(QLatin1Char('Y'));
    if (!s.Enabled)
        return;
    const QString banner = QStringLiteral("\r\n========== ") +
                           Now(s).date().toString(QStringLiteral("dd.MM.yyyy")) +
                           QStringLiteral(" ==========\r\n");
    Append(s.LogFile, banner, true);
}

QString OneLine(const QString &text)
{
    qsizetype begin = 0, end = text.size();
    auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (begin < end && isBreak(text[begin]))
        ++begin;
    while (end > begin && isBreak(text[end - 1]))
        --end;
    // For example "\r\nab\ncd\r\n" becomes "ab cd", and an inner "\r\n" leaves two blanks.
    QString line = text.mid(begin, end - begin);
    for (QChar &c : line)
        if (isBreak(c))
            c = QLatin1Char(' ');
    return line;
}

} // namespace

void LogBegin(const QString &logFile, const QString &settingsFile)
{
    LogState &s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.LogFile = logFile;
    s.SettingsFile = settingsFile;
    BeginLocked(s);
}

void LogUSBWrite(const QString &text)
{
    LogState &s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    const QDateTime now = Now(s);
    // The first write fixes the log day, even while logging is off, so it adds no second banner to
    // the one from LogBegin.
    if (!s.DayKnown) {
        s.DayKnown = true;
        s.Day = now.date();
    }
    if (!s.Enabled)
        return;
    if (now.date() != s.Day) {
        BeginLocked(s);
        s.Day = now.date();
        if (!s.Enabled)
            return;
    }
    const QString line =
        now.time().toString(QStringLiteral("hh:mm:ss.zzz ")) + OneLine(text) + QStringLiteral("\r\n");
    Append(s.LogFile, line, false);
}

bool UsbLogEnabled()
{
    LogState &s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return s.Enabled;
}

void SetUsbLogClock(std::function<QDateTime()> clock)
{
    LogState &s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Clock = std::move(clock);
}

// The clock given to SetUsbLogClock is kept.
void ResetUsbLog()
{
    LogState &s = State();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.LogFile.clear();
    s.SettingsFile.clear();
    s.Enabled = false;
    s.DayKnown = false;
    s.Day = QDate();
}
