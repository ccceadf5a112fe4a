#include "app/UsbLog.h"
#include "device/UsbEvents.h"
#include "device/UsbThread.h"
#include "device/UsbThreadUi.h"
#include "project/ArchiveRecord.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef ZARNEX_SIM_LIBRARY

// The simulated instrument of this build (its path is written by the build).
extern const char zarnex_sim_library[];

namespace
{

// Window calls that cost nothing; the records are only counted. Times the record phase of a read:
// from the "Data Read" message that ends the map to the hand-over of the last record.
class CountingUi : public UsbThreadUi, public RecordSink
{
public:
    using Clock = std::chrono::steady_clock;

    void ShowStatus(const QString &text) override
    {
        if (text == QString::fromUtf8("Чтение данных") || text == QLatin1String("Data Read"))
            begin = Clock::now();
    }
    void StartProgress() override {}
    void ShowProgress(int) override {}
    void HideProgress() override {}
    void RequestAutoClock() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkLime() override {}
    void LinkGray() override {}
    void PrintErrorToStatusBar(const QString &) override {}
    void ClearReadSummary() override {}
    void RecordHandOver(const ArchiveRecord &) override
    {
        end = Clock::now();
        records.fetch_add(1, std::memory_order_release);
    }

    Clock::time_point begin, end;
    std::atomic<int> records{0};
};

} // namespace

// A generation-2 read of 1,500 new records from the simulated instrument, which answers at once:
// the thread's own cost per record (transfers through the library interface, checksums, assembly).
// Argument 1 runs it with the USB log on (a line per transfer, the file opened for each).
static void BM_UsbThreadRead1500(benchmark::State &state)
{
    constexpr int Records = 1500;
    QTemporaryDir dir;
    const QString scenario = dir.filePath(QStringLiteral("scenario.txt"));
    {
        QFile f(scenario);
        if (!f.open(QIODevice::WriteOnly)) {
            state.SkipWithError("scenario file");
            return;
        }
        f.write("generation = 2\ngenerate = h=1000 d=440 scans=6 points=10 seed=3\n");
    }
    if (state.range(0) == 1) {
        QFile ini(dir.filePath(QStringLiteral("ZARNEX.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Debug]\r\nLogUSB=Y\r\n");
        ini.close();
        LogBegin(dir.filePath(QStringLiteral("LogUSB.log")), ini.fileName());
    }
    qputenv("ZARNEX_LIBUSB", ZARNEX_SIM_LIBRARY);
    qputenv("ZARNEX_SIM_SCENARIO", scenario.toLocal8Bit());

    UsbEvents events;
    if (!events.Create(dir.path())) {
        state.SkipWithError("events");
        return;
    }
    CountingUi ui;
    USBThread thread(events, ui, &ui, dir.path());
    thread.SetTimeScale(0.001);
    thread.start();

    double seconds = 0;
    for (auto _ : state) {
        ui.records = 0;
        events[DataRdEvent].Set();
        while (!events[DataReadedEvent].Wait(1000)) {
            if (events.Failed(RequestRead).Wait(0)) {
                state.SkipWithError("read failed");
                break;
            }
        }
        while (thread.CurrentLinkState() != LinkState::Idle)
            std::this_thread::yield();
        if (ui.records.load(std::memory_order_acquire) != Records) {
            state.SkipWithError("wrong record count");
            break;
        }
        const double phase = std::chrono::duration<double>(ui.end - ui.begin).count();
        seconds += phase;
        state.SetIterationTime(phase);
    }
    // The figure to hold against the budget of 20 microseconds per record.
    if (state.iterations() > 0)
        state.counters["us_per_record"] = seconds * 1e6 / (double(state.iterations()) * Records);
    thread.Terminate();
    thread.wait();
    ResetUsbLog();
}
BENCHMARK(BM_UsbThreadRead1500)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

#endif
