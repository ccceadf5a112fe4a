#include "CliRead.h"

#include "CliOutput.h"
#include "CliProject.h"
#include "device/DeviceState.h"
#include "device/UsbEvents.h"
#include "device/UsbThread.h"
#include "device/UsbThreadUi.h"
#include "project/Project.h"
#include "survey/SurveyDetails.h"
#include "usb/LibUsb.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace
{

namespace ReadText
{
inline constexpr TextPair Created{"создан %1", "created %1"};
inline constexpr TextPair TooManyCopies{"запущено слишком много копий программы",
                                        "too many copies of the program are running"};
inline constexpr TextPair Read{"считано: H %1, D %2, сканов %3", "read: %1 H, %2 D, %3 scans"};
inline constexpr TextPair Added{"добавлено: H %1, D %2, сканов %3", "added: %1 H, %2 D, %3 scans"};
inline constexpr TextPair AlreadyThere{"уже были в проекте: H %1, D %2, сканов %3",
                                       "already in the project: %1 H, %2 D, %3 scans"};
inline constexpr TextPair Dropped{"отброшено из-за неверной контрольной суммы: %1",
                                  "dropped for a wrong checksum: %1"};
inline constexpr TextPair Interrupted{"прервано", "interrupted"};
inline constexpr TextPair NoLibrary{"библиотеку USB %1 не удалось загрузить",
                                    "the USB library %1 could not be loaded"};
inline constexpr TextPair NoAnswer{"прибор не ответил за %1 с", "no instrument answered within %1 s"};
inline constexpr TextPair BrokeOff{"считывание прервалось: %1", "the read broke off: %1"};
inline constexpr TextPair VersionNotKept{"версию прибора не удалось сохранить в проекте",
                                         "the instrument's version could not be kept in the project"};
} // namespace ReadText

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
}

// The USB thread's window side for a terminal. On a terminal the status and the progress share
// one line that is drawn over; otherwise each new status text is a line of its own.
class TerminalUsbUi : public UsbThreadUi
{
public:
    explicit TerminalUsbUi(bool quiet) : quiet_(quiet), terminal_(ErrorIsTerminal()) {}

    void ShowStatus(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        lastStatus_ = text;
        Draw(text, -1);
    }
    void StartProgress() override
    {
        std::lock_guard lock(mutex_);
        percent_ = 0;
    }
    void ShowProgress(int percent) override
    {
        std::lock_guard lock(mutex_);
        if (percent == percent_)
            return;
        percent_ = percent;
        if (terminal_ && !quiet_)
            Redraw();
    }
    void HideProgress() override
    {
        std::lock_guard lock(mutex_);
        percent_ = -1;
    }
    void RequestAutoClock() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkLime() override {}
    void LinkGray() override {}
    void PrintErrorToStatusBar(const QString &text) override
    {
        std::lock_guard lock(mutex_);
        lastError_ = text;
        ++searches_;
        Draw(text, -1);
    }
    // Searches for the instrument that did not find it (or could not use it).
    int FailedSearches()
    {
        std::lock_guard lock(mutex_);
        return searches_;
    }

    QString LastStatus()
    {
        std::lock_guard lock(mutex_);
        return lastStatus_;
    }
    QString LastError()
    {
        std::lock_guard lock(mutex_);
        return lastError_;
    }
    // Ends the line being drawn over, so that what follows starts on a line of its own.
    void Finish()
    {
        std::lock_guard lock(mutex_);
        if (terminal_ && drawn_)
            std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    void Draw(const QString &text, int)
    {
        if (quiet_ || text == line_)
            return; // the search repeats its message every pass: shown once
        line_ = text;
        if (terminal_) {
            Redraw();
        } else {
            const QByteArray bytes = Printable(text).toLocal8Bit() + '\n';
            std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
            std::fflush(stderr);
        }
    }
    void Redraw()
    {
        QString shown = Printable(line_);
        if (percent_ >= 0)
            shown += QStringLiteral(" %1%").arg(percent_);
        const QByteArray bytes = "\r\033[K" + shown.toLocal8Bit();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
        std::fflush(stderr);
        drawn_ = true;
    }

    const bool quiet_;
    const bool terminal_;
    std::mutex mutex_;
    QString line_;
    QString lastStatus_;
    QString lastError_;
    int percent_ = -1;
    int searches_ = 0;
    bool drawn_ = false;
};

// Records from the USB thread go straight into the store; nothing else touches the store while
// the read runs.
class StoreSink : public RecordSink
{
public:
    explicit StoreSink(ProjectStore &store) : store_(store) {}
    void ClearReadSummary() override { store_.ClearReadSummary(); }
    void RecordHandOver(const ArchiveRecord &record) override { store_.RecordHandOver(record); }

private:
    ProjectStore &store_;
};

enum class ReadEnd { Completed, Failed, GaveUp, Interrupted };

} // namespace

int RunRead(const ReadOptions &options)
{
    ProjectForChange project;
    if (!project.Open(options.projectPath, true))
        return ExitFailed;
    ProjectStore &store = project.Store();
    const bool created = project.Created();

    UsbEvents events;
    if (!events.Create()) {
        PrintError(ReadText::TooManyCopies());
        return ExitFailed;
    }
    TerminalUsbUi usbUi(options.quiet);
    StoreSink sink(store);
    QString programFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (programFolder.isEmpty())
        programFolder = QDir::tempPath();
    USBThread thread(events, usbUi, &sink, programFolder);

    store.ClearReadSummary();
    events[DataReadedEvent].Reset();
    events.Failed(RequestRead).Reset();
    events[DataRdEvent].Set();

    interrupted = 0;
    struct sigaction action = {};
    struct sigaction oldInt = {};
    struct sigaction oldTerm = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    thread.start();
    QDeadlineTimer deadline = options.waitSeconds > 0 ? QDeadlineTimer(qint64(options.waitSeconds) * 1000)
                                                      : QDeadlineTimer(QDeadlineTimer::Forever);
    ReadEnd end = ReadEnd::Failed;
    bool cancelled = false, noLibrary = false;
    for (;;) {
        if (events[DataReadedEvent].Wait(100)) {
            end = ReadEnd::Completed;
            break;
        }
        if (events.Failed(RequestRead).Wait(0)) {
            if (cancelled)
                end = interrupted ? ReadEnd::Interrupted : ReadEnd::GaveUp;
            break;
        }
        // A request that has connected runs to its end; one still waiting for the instrument is
        // given up, but only once the instrument has been looked for, so that the message says why.
        // A USB library that cannot be loaded is tried again and again without a search: once the
        // time given is up, that is the answer.
        const bool unbound = thread.LibraryNeverBound();
        if (!cancelled &&
            (interrupted || (deadline.hasExpired() && (usbUi.FailedSearches() > 0 || unbound)))) {
            cancelled = true;
            noLibrary = unbound;
            thread.CancelRequest();
        }
    }
    thread.Terminate();
    thread.wait();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    usbUi.Finish();

    // What reached the archives stays there, also after a read that broke off.
    store.RebuildScanIndex();
    const ReadSummaryCounters c = store.ReadSummary();
    const bool handedOver = c.ReadH != 0 || c.ReadD != 0 || c.ReadScans != 0;
    const bool noNewData = end == ReadEnd::Failed && usbUi.LastStatus() == TextNoNewData();
    if ((handedOver || end == ReadEnd::Completed) &&
        !KeepInstrumentOfRead(store, thread.InstrumentVersion(), QDateTime::currentDateTime()))
        PrintError(QStringLiteral("%1: %2").arg(options.projectPath, ReadText::VersionNotKept.Text()));

    bool saved = true;
    if (created && !handedOver && end != ReadEnd::Completed) {
        // Nothing came: the project this command created goes again.
        project.RemoveCreated();
    } else {
        if (handedOver || store.Modified())
            saved = project.Save();
        // Told only of a project that stays.
        if (saved && created && !options.quiet)
            PrintError(ReadText::Created().arg(options.projectPath));
    }
    if (handedOver || end == ReadEnd::Completed) {
        PrintOut(ReadText::Read().arg(c.ReadH).arg(c.ReadD).arg(c.ReadScans));
        PrintOut(ReadText::Added().arg(c.AddedH).arg(c.AddedD).arg(c.AddedScans));
        PrintOut(ReadText::AlreadyThere().arg(c.MatchedH).arg(c.MatchedD).arg(c.MatchedScans));
        if (c.DroppedBadChecksum > 0)
            PrintOut(ReadText::Dropped().arg(c.DroppedBadChecksum));
    }
    if (!saved)
        return ExitFailed;
    switch (end) {
    case ReadEnd::Completed:
        return ExitOk;
    case ReadEnd::Interrupted:
        PrintError(ReadText::Interrupted());
        return ExitInterrupted;
    case ReadEnd::GaveUp: {
        const QString why =
            noLibrary ? ReadText::NoLibrary().arg(TLibUsb::LibraryFileName()) : usbUi.LastError();
        PrintError(ReadText::NoAnswer().arg(options.waitSeconds) +
                   (why.isEmpty() ? QString() : QStringLiteral(": ") + why));
        return ExitFailed;
    }
    case ReadEnd::Failed:
        break;
    }
    if (noNewData) {
        PrintOut(TextNoNewData());
        return ExitOk;
    }
    PrintError(ReadText::BrokeOff().arg(usbUi.LastStatus()));
    return ExitFailed;
}
