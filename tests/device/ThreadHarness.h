#pragma once

#include "BuildPaths.h"
#include "EnvGuard.h"
#include "RecordingUi.h"
#include "UsbLogSetup.h"
#include "app/TextPair.h"
#include "app/UsbLog.h"
#include "device/UsbEvents.h"
#include "device/UsbThread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A USB thread on the simulated instrument, with its sleeps shortened, the log on, and every
// window call written down.
class ThreadHarness : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString logFile = dir.filePath(QStringLiteral("LogUSB.log"));
    EnvGuard libEnv{"ZARNEX_LIBUSB"};
    EnvGuard scenarioEnv{"ZARNEX_SIM_SCENARIO"};
    UsbEvents events;
    RecordingUi ui;
    std::unique_ptr<USBThread> thread;
    QString programFolder = dir.path();
    QDateTime clockNow{QDate(2021, 3, 5), QTime(14, 7, 9, 500)};
    double timeScale = 0.02;

    // Every wait of these tests ends on its condition; the limit only keeps a broken build from
    // hanging, and is far beyond what a loaded machine needs.
    static constexpr int Generous = 120000;

    std::uint8_t oldLang = 0;

    void SetUp() override
    {
        oldLang = LangIndex.load();
        LangIndex = LangEng;
        ASSERT_EQ(BeginUsbLogIn(dir), logFile);
        ASSERT_TRUE(events.Create(dir.path()));
#ifdef ZARNEX_SIM_LIBRARY
        qputenv("ZARNEX_LIBUSB", ZARNEX_SIM_LIBRARY);
#endif
        qunsetenv("ZARNEX_SIM_SCENARIO");
    }
    void TearDown() override
    {
        Stop();
        ResetUsbLog();
        LangIndex = oldLang;
    }

    QString tracePath = dir.filePath(QStringLiteral("trace.txt"));

    // Writes the scenario file (with a trace of the bus traffic) and names it for the simulator.
    void Scenario(const QByteArray &text)
    {
        QFile::remove(tracePath);
        QFile f(dir.filePath(QStringLiteral("scenario.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.write("\ntrace = " + tracePath.toLocal8Bit() + "\n");
        f.close();
        qputenv("ZARNEX_SIM_SCENARIO", f.fileName().toLocal8Bit());
    }
    QStringList Trace() const
    {
        QFile f(tracePath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The bytes of every bulk write the instrument received, as upper-case hex without blanks.
    QStringList Writes() const
    {
        QStringList out;
        for (const QString &line : Trace()) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (parts.size() >= 4 && parts[0] == QLatin1String("W"))
                out << parts.mid(3).join(QString()).toUpper();
        }
        return out;
    }
    int TraceCount(const QString &word) const
    {
        int n = 0;
        for (const QString &line : Trace())
            if (line.startsWith(word + QLatin1Char(' ')) || line == word)
                ++n;
        return n;
    }

    // Starts the thread and waits until it idles.
    void Start()
    {
        Launch();
        ASSERT_TRUE(WaitState(LinkState::Idle)) << "thread never reached Idle";
    }
    void Launch()
    {
        thread = std::make_unique<USBThread>(events, ui, &ui, programFolder);
        thread->SetTimeScale(timeScale);
        thread->SetClock([this] { return clockNow; });
        thread->start();
    }
    void Stop()
    {
        if (!thread)
            return;
        thread->Terminate();
        EXPECT_TRUE(thread->wait(Generous));
        thread.reset();
    }

    // Waits until condition holds (true) or the limit has passed (false).
    static bool WaitFor(const std::function<bool()> &condition, int timeoutMs = Generous)
    {
        QElapsedTimer t;
        t.start();
        while (!condition()) {
            if (t.elapsed() > timeoutMs)
                return false;
            QThread::msleep(1);
        }
        return true;
    }
    bool WaitState(LinkState state, int timeoutMs = Generous)
    {
        return WaitFor([&] { return thread->CurrentLinkState() == state; }, timeoutMs);
    }

    enum class Outcome { Completed, Failed, Timeout };
    // Posts a request and waits for its completion event or its failure event, as the window does.
    Outcome Request(UsbEventId command, UsbEventId done, UsbRequestId request, int timeoutMs = Generous)
    {
        events[command].Set();
        return Await(done, request, timeoutMs);
    }
    Outcome Await(UsbEventId done, UsbRequestId request, int timeoutMs = Generous)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (events[done].Wait(1))
                return Outcome::Completed;
            if (events.Failed(request).Wait(0))
                return Outcome::Failed;
        }
        return Outcome::Timeout;
    }
    // After a request: waits until the thread idles again and the pass that got it there, with
    // every window call of it, is over.
    void Settle()
    {
        ASSERT_TRUE(WaitState(LinkState::Idle));
        const std::uint64_t seen = thread->Passes();
        ASSERT_TRUE(WaitFor([&] { return thread->Passes() >= seen + 2; }));
    }

    QStringList LogLines() const
    {
        return UsbLogLines(logFile);
    }
};
