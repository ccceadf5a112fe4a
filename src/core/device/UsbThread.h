#pragma once

#include "app/TextPair.h"
#include "device/DeviceState.h"
#include "device/UsbEvents.h"
#include "device/UsbThreadUi.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

// The states of the USB thread; the values are those of LinkState.
enum class LinkState : std::uint8_t {
    Connecting = 0,
    ReadingVersion = 1,
    ReadingParameters = 2,
    ReadingRecordsOld = 3,
    DumpingMemory = 4,
    ReadingScreenOld = 5,
    Closing = 8,
    Idle = 9,
    ReadingNewDataMap = 10,
    ReadingRecordsNew = 11,
    ReadingScreenRows = 12,
    SettingClock = 13,
    Binding = 255,
};

// The status of a read that found nothing new on the instrument (the request ends without its
// completion event).
inline constexpr TextPair TextNoNewData{"Нет новых данных для считывания", "No new data for reading"};
// The status when the user gives up waiting for the instrument.
inline constexpr TextPair TextWaitAbandoned{"Ожидание прибора прекращено",
                                            "Waiting for the instrument stopped"};

// The request served after connecting.
enum class PendingCommand : std::uint8_t { ArchiveRead = 0, ScreenImage = 1, ClockSetting = 2 };

// The worker that owns all traffic with the instrument: binds the library, idles polling the
// command events, and per request connects, reads the version and runs the exchange. Every change
// of the window goes through ui; records go to sink.
class USBThread : public QThread
{
public:
    USBThread(UsbEvents &events, UsbThreadUi &ui, RecordSink *sink, const QString &programFolder,
              QObject *parent = nullptr);
    ~USBThread() override;

    // Asks the loop to end at its next pass (the running exchange is finished first).
    void Terminate();
    // Gives up a request that is still waiting for the instrument (or for the library): it is
    // dropped, its failure event is set and the thread returns to Idle. A request that has already
    // connected runs to its end.
    void CancelRequest();

    // For tests: the clock used for the instrument's time (default: local time now), and a factor
    // applied to every sleep and poll of the loop (default 1; small values make tests fast; 0 drops
    // every sleep and wait, for a caller that runs the passes itself and never the loop).
    void SetClock(std::function<QDateTime()> clock);
    void SetTimeScale(double scale);

    // The state, readable from any thread (for tests and diagnostics).
    LinkState CurrentLinkState() const { return linkState_.load(); }
    // Whether the USB library was tried and never loaded (it is loaded anew for each search).
    bool LibraryNeverBound() const { return bindFailed_.load() && !everBound_.load(); }
    // Passes of the loop completed so far, readable from any thread: every call of a pass has
    // been made once the count has gone past it.
    std::uint64_t Passes() const { return passes_.load(); }
    // The version text the instrument told when it was last connected to (empty before), readable
    // from any thread.
    QString InstrumentVersion() const;

    static constexpr int StartDelayMs = 1000;
    static constexpr int PassSleepMs = 50;
    static constexpr int PollWaitMs = 5;
    static constexpr int SettleMs = 300;
    static constexpr int DrainPauseMs = 100;
    // Most bytes drained after a failed exchange: the longest answer of the protocol, the colour
    // screen image of the first generation after its 4-byte length.
    static constexpr std::uint32_t DrainLimit = ScreenBufferSize + 4;

protected:
    void run() override;
    void Execute();
    // One pass of the loop without its sleep: a dropped request, the step of the state, the end of
    // a request. A test or fuzzer may run the passes itself on its own thread instead of run().
    void Pass();

private:
    void Step();
    void StepIdle();
    void StepConnecting();
    bool StepReadingVersion();
    bool StepReadingParameters();
    bool StepReadingRecordsOld();
    bool StepDumpingMemory();
    bool StepReadingScreenOld();
    bool StepReadingNewDataMap();
    bool StepReadingRecordsNew();
    bool StepReadingScreenRows();
    bool StepSettingClock();
    // The exchange failed: red link, the rest of the answer drained. The status says "Link Error",
    // after the cause when one is known.
    void FailedExchange(const TextPair *cause = nullptr);
    // The instrument has nothing new: the link is closed, grey, without progress.
    void NothingNew();
    // The instrument's data cannot be taken: the reason and the advice to update the program
    // are shown and the link is closed.
    void RefuseData(const TextPair &reason);
    // A block arrived with a wrong checksum: the checksum error is shown (the program's version
    // has nothing to do with it), the link is closed, grey, without progress.
    void BadChecksum(const TextPair &text);
    void HandleCancel();
    void EndRequestIfIdle();
    void Complete(UsbEventId id);
    void Show(const QString &text);
    void Sleep(int ms);
    int Scaled(int ms) const;
    bool Write(const std::uint8_t *bytes, int length);
    bool Command(std::uint8_t code);
    bool IndexedCommand(std::uint8_t code, std::uint16_t index);
    bool ChunkedRead(std::uint8_t *buffer, std::uint32_t total);

    UsbEvents &events_;
    UsbThreadUi &ui_;
    RecordSink *sink_;
    QString programFolder_;
    mutable std::mutex versionMutex_;
    QString version_; // under versionMutex_
    std::function<QDateTime()> clock_;
    std::atomic<double> timeScale_{1.0};
    std::atomic<bool> terminated_{false};
    std::atomic<bool> cancel_{false};
    std::atomic<LinkState> linkState_{LinkState::Binding};
    std::atomic<bool> everBound_{false}, bindFailed_{false};
    std::atomic<std::uint64_t> passes_{0};

    PendingCommand pendingCommand_ = PendingCommand::ArchiveRead;
    int currentRequest_ = -1; // UsbRequestId being served, -1 none
    bool completed_ = false;  // its completion event was set

public:
    // Values of the exchange in progress, as the window calls see them.
    QString StatusText;
    std::uint16_t RecordCount = 0;
    std::int32_t Progress = 0;
};
