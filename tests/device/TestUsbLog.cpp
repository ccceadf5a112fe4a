/*
 * Checks the USB log against a clock and a settings file that the fixture controls. A test writes
 * the switch with Settings(), starts the log with LogBegin(), writes lines and looks at the
 * resulting file. The log keeps its state outside the fixture, so SetUp() and TearDown() both
 * reset it. Tests move the time by changing now, which the installed lambda reads whenever the log
 * asks for the time.
 */
#include "app/UsbLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

class UsbLogTest : public ::testing::Test
{
protected:
    // Must stay declared ahead of logFile and settings, whose initialisers take their paths from
    // it.
    QTemporaryDir dir;
    QString logFile = dir.filePath(QStringLiteral("LogUSB.log"));
    QString settings = dir.filePath(QStringLiteral("ZARNEX.ini"));
    QDateTime now{QDate(2026, 3, 5), QTime(14, 3, 7, 45)};

    void SetUp() override
    {
        ResetUsbLog();
        SetUsbLogClock([this] { return now; });
    }
    void TearDown() override
    {
        // The installed lambda holds a pointer to this fixture, so it is replaced before the
        // fixture is destroyed.
        SetUsbLogClock({});
        ResetUsbLog();
    }
    void Settings(const QByteArray &logUsb)
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Debug]\r\nLogUSB=" + logUsb + "\r\n");
    }
    QByteArray Log() const
    {
        QFile f(logFile);
        // The marker tells a file that was not created from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST_F(UsbLogTest, BannerAndLineShapes)
{
    Settings("Yes");
    LogBegin(logFile, settings);
    LogUSBWrite(QStringLiteral("\r\nDevice NOT found!\r\n"));
    now = now.addMSecs(1000);
    // Line breaks inside a message become spaces, one per character, so CR LF gives two and LF
    // gives one; those at the ends are dropped.
    LogUSBWrite(QStringLiteral("first\r\nsecond\nthird"));
    LogUSBWrite(QStringLiteral("\n\r\n"));
    EXPECT_EQ(Log(), QByteArray("\r\n========== 05.03.2026 ==========\r\n"
                                "14:03:07.045 Device NOT found!\r\n"
                                "14:03:08.045 first  second third\r\n"
                                "14:03:08.045 \r\n"));
}

TEST_F(UsbLogTest, SwitchedOffWritesNothing)
{
    for (const QByteArray &value : {QByteArray("N"), QByteArray("yes"), QByteArray("")}) {
        SCOPED_TRACE(value.constData());
        ResetUsbLog();
        QFile::remove(logFile);
        Settings(value);
        LogBegin(logFile, settings);
        LogUSBWrite(QStringLiteral("line"));
        EXPECT_FALSE(QFile::exists(logFile));
    }
}

TEST_F(UsbLogTest, NewDayGetsItsBannerOnce)
{
    Settings("Y");
    now = QDateTime(QDate(2026, 3, 5), QTime(23, 59, 59, 990));
    LogBegin(logFile, settings);
    LogUSBWrite(QStringLiteral("before"));
    // 20 ms take 23:59:59.990 to 00:00:00.010 of the next day.
    now = now.addMSecs(20);
    LogUSBWrite(QStringLiteral("after"));
    LogUSBWrite(QStringLiteral("again"));
    EXPECT_EQ(Log(), QByteArray("\r\n========== 05.03.2026 ==========\r\n"
                                "23:59:59.990 before\r\n"
                                "\r\n========== 06.03.2026 ==========\r\n"
                                "00:00:00.010 after\r\n"
                                "00:00:00.010 again\r\n"));
}

TEST_F(UsbLogTest, SwitchReadAgainAtNewDay)
{
    Settings("Y");
    LogBegin(logFile, settings);
    LogUSBWrite(QStringLiteral("on"));
    Settings("N");
    now = now.addDays(1);
    LogUSBWrite(QStringLiteral("off now"));
    // Once a day change has switched the log off, a later Y in the file is not picked up at the
    // following one.
    Settings("Y");
    now = now.addDays(1);
    LogUSBWrite(QStringLiteral("stays off"));
    EXPECT_EQ(Log(), QByteArray("\r\n========== 05.03.2026 ==========\r\n14:03:07.045 on\r\n"));
}

TEST_F(UsbLogTest, DeletedFileIsNotRecreatedUntilNextDay)
{
    Settings("Y");
    LogBegin(logFile, settings);
    LogUSBWrite(QStringLiteral("one"));
    ASSERT_TRUE(QFile::remove(logFile));
    LogUSBWrite(QStringLiteral("lost"));
    EXPECT_FALSE(QFile::exists(logFile));
    // The day change creates the file again, with a new banner.
    now = now.addDays(1);
    LogUSBWrite(QStringLiteral("new day"));
    EXPECT_EQ(Log(), QByteArray("\r\n========== 06.03.2026 ==========\r\n14:03:07.045 new day\r\n"));
}

TEST_F(UsbLogTest, LinesFromTwoThreadsNeverInterleave)
{
    Settings("Y");
    LogBegin(logFile, settings);
    const QString a(200, QLatin1Char('a'));
    const QString b(200, QLatin1Char('b'));
    auto writer = [](const QString &text) {
        for (int i = 0; i < 200; ++i)
            LogUSBWrite(text);
    };
    std::thread t1(writer, a), t2(writer, b);
    t1.join();
    t2.join();
    const QList<QByteArray> lines = Log().split('\n');
    int as = 0, bs = 0;
    for (const QByteArray &line : lines) {
        if (line.isEmpty() || line.startsWith('=') || line == "\r")
            continue;
        // The time stamp and its space take 13 characters; the last character is the CR left by
        // splitting at LF.
        const QByteArray body = line.mid(13).chopped(1);
        if (body == a.toLatin1())
            ++as;
        else if (body == b.toLatin1())
            ++bs;
        else
            ADD_FAILURE() << "mixed line: " << line.constData();
    }
    EXPECT_EQ(as, 200);
    EXPECT_EQ(bs, 200);
}
