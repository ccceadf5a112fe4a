// Every transfer of every exchange cut off in turn: the simulated instrument is unplugged after
// transfer k (k = 0 .. the exchange's last transfer) and plugged in again at the next device
// search. Nothing hangs or crashes, the records stored before the cut stay in the project, an
// earlier memory dump stays as it was, and the next request after the replug completes.

#include "ThreadHarness.h"

#include "device/DeviceState.h"
#include "project/ArchiveRecord.h"
#include "project/Project.h"

#include <QDir>
#include <QElapsedTimer>

#include <set>

#ifdef ZARNEX_SIM_LIBRARY

namespace
{

// The read's records go to a project store, as the window passes them on.
class StoreSink : public RecordSink
{
public:
    explicit StoreSink(RecordingUi &ui) : ui_(ui) {}
    ProjectStore *Store = nullptr;
    void ClearReadSummary() override
    {
        ui_.ClearReadSummary();
        Store->ClearReadSummary();
    }
    void RecordHandOver(const ArchiveRecord &record) override
    {
        ui_.RecordHandOver(record);
        Store->RecordHandOver(record);
    }

private:
    RecordingUi &ui_;
};

struct Exchange {
    const char *Name;
    const char *Scenario;
    UsbEventId Command;
    UsbEventId Done;
    UsbRequestId Request;
    int Shards = 1; // the long sweeps are cut into shards that ctest runs side by side
};

// Small instruments keep the sweeps short: every transfer of each exchange is still cut once.
const Exchange Exchanges[] = {
    {"read-gen0", "generation = 0\ngenerate = h=3 d=2 scans=1 points=3 seed=5\n", DataRdEvent,
     DataReadedEvent, RequestRead},
    {"read-gen1", "generation = 1\nchunk = 8192\ngenerate = h=3 d=2 scans=1 points=3 seed=5\n", DataRdEvent,
     DataReadedEvent, RequestRead},
    {"read-gen2", "generation = 2\ngenerate = h=3 d=2 scans=1 points=3 seed=5\n", DataRdEvent,
     DataReadedEvent, RequestRead},
    {"screen-gen0", "generation = 0\nscreen = mono\n", ScreenRdEvent, ScrReadedEvent, RequestScreen},
    {"screen-gen2", "generation = 2\n", ScreenRdEvent, ScrReadedEvent, RequestScreen, 12},
    {"dump", "generation = 2\ndump = 64x6\n", EEPROMRdEvent, EEPROMReadedEvent, RequestDump},
    {"clock", "generation = 2\nclock = ok\n", SyncDateTime, SyncDateTimeSuccess, RequestClock},
};

// One shard of an exchange's sweep: the cuts after transfer k with k % shards == shard.
struct Sweep {
    const Exchange *X;
    int Shard;
};

void PrintTo(const Sweep &s, std::ostream *os)
{
    *os << s.X->Name << " shard " << s.Shard + 1;
}

std::vector<Sweep> Sweeps()
{
    std::vector<Sweep> out;
    for (const Exchange &x : Exchanges)
        for (int s = 0; s < x.Shards; ++s)
            out.push_back({&x, s});
    return out;
}

class UnplugSweep : public ThreadHarness, public ::testing::WithParamInterface<Sweep>
{
protected:
    StoreSink sink{ui};
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(ScreenBufferSize);
    NullProjectUi projectUi;
    std::unique_ptr<ProjectStore> store;

    void SetUp() override
    {
        ThreadHarness::SetUp();
        ResetUsbLog(); // thousands of exchanges: no log
        timeScale = 0.001;
        ScreenBuffer = screen.data();
    }
    void TearDown() override
    {
        ThreadHarness::TearDown();
        ScreenBuffer = nullptr;
    }

    void LaunchWithStore()
    {
        thread = std::make_unique<USBThread>(events, ui, &sink, programFolder);
        thread->SetTimeScale(timeScale);
        thread->SetClock([this] { return clockNow; });
        thread->start();
        ASSERT_TRUE(WaitState(LinkState::Idle));
    }
    void NewProject(int k)
    {
        store.reset();
        store = std::make_unique<ProjectStore>(projectUi, DiskFileIo(),
                                               dir.filePath(QStringLiteral("temp%1").arg(k)));
        sink.Store = store.get();
        ASSERT_TRUE(store->CreateProject(dir.filePath(QStringLiteral("p%1.expl").arg(k))));
    }
    // The records in the project's archives, each valid and none twice.
    std::vector<ArchiveRecord> Stored()
    {
        store->RebuildScanIndex();
        std::vector<ArchiveRecord> out;
        std::set<std::array<std::uint8_t, 32>> seen;
        for (const QString &path : {store->ArchHPath(), store->ArchDPath(), store->ArchScanPath()}) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_EQ(bytes.size() % 32, 0);
            for (qsizetype at = 0; at + 32 <= bytes.size(); at += 32) {
                const ArchiveRecord r = ArchiveRecord::FromBytes(bytes.constData() + at);
                EXPECT_TRUE(IsValidRecord(r));
                EXPECT_TRUE(seen.insert(r.Bytes).second) << "a record is stored twice";
                out.push_back(r);
            }
        }
        return out;
    }
    int Transfers() const { return TraceCount(QStringLiteral("W")) + TraceCount(QStringLiteral("R")); }
};

} // namespace

TEST_P(UnplugSweep, EveryTransferCutInTurn)
{
    const Exchange &x = *GetParam().X;
    const int shard = GetParam().Shard;
    const bool isRead = x.Request == RequestRead;
    const QString dump = QDir(programFolder).filePath(QStringLiteral("EEPROM.bin"));

    // A clean run: how many transfers the exchange takes, and what it brings.
    Scenario(x.Scenario);
    NewProject(-1);
    LaunchWithStore();
    ASSERT_EQ(Request(x.Command, x.Done, x.Request), Outcome::Completed);
    Settle();
    const int total = Transfers();
    const std::size_t wholeArchive = isRead ? Stored().size() : 0;
    Stop();
    ASSERT_GT(total, 2);
    if (isRead) {
        ASSERT_GT(wholeArchive, 5u);
    }

    int points = 0;
    QElapsedTimer clock;
    clock.start();
    for (int k = shard; k < total; k += x.Shards) {
        SCOPED_TRACE(std::string(x.Name) + ": unplugged after transfer " + std::to_string(k));
        // k = 0: the first transfer already finds the instrument gone.
        // No trace: the clean run has counted the transfers.
        QFile scenario(dir.filePath(QStringLiteral("sweep.txt")));
        ASSERT_TRUE(scenario.open(QIODevice::WriteOnly | QIODevice::Truncate));
        scenario.write(QByteArray(x.Scenario) +
                       (k == 0 ? QByteArray("fail_transfer = 1:-19\n")
                               : "unplug_after = " + QByteArray::number(k) + "\n") +
                       "replug_after = 1\n");
        scenario.close();
        qputenv("ZARNEX_SIM_SCENARIO", scenario.fileName().toLocal8Bit());
        NewProject(k);
        // An earlier dump, which a dump that breaks off leaves as it was.
        const QByteArray earlier = "earlier dump " + QByteArray::number(k);
        {
            QFile f(dump);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(earlier), earlier.size());
        }
        const std::size_t handedBefore = ui.Records().size();
        LaunchWithStore();

        const Outcome cut = Request(x.Command, x.Done, x.Request);
        ASSERT_NE(cut, Outcome::Timeout) << "the request hangs";
        Settle();
        if (isRead) {
            // What was handed over before the cut is in the project, and nothing else.
            const std::size_t handed = ui.Records().size() - handedBefore;
            EXPECT_EQ(Stored().size(), handed);
        }
        if (x.Request == RequestDump) {
            EXPECT_EQ(cut, Outcome::Failed);
            QFile f(dump);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), earlier);
            EXPECT_EQ(QDir(programFolder).entryList({QStringLiteral("EEPROM*")}, QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("EEPROM.bin")})
                << "no temporary file is left";
        }
        // Plugged in again: the next request completes.
        const std::size_t handedMid = ui.Records().size();
        ASSERT_EQ(Request(x.Command, x.Done, x.Request), Outcome::Completed)
            << "no completion after the replug";
        Settle();
        if (isRead) {
            EXPECT_EQ(ui.Records().size() - handedMid, wholeArchive);
            EXPECT_EQ(Stored().size(), wholeArchive) << "the second read completes the project";
        }
        if (x.Request == RequestScreen) {
            EXPECT_EQ(ScreenSize, DeviceGeneration.load() == 0 ? 1024u : ScreenBufferSize);
        }
        if (x.Request == RequestDump) {
            EXPECT_EQ(QFileInfo(dump).size(), 64 * 6);
        }
        Stop();
        ++points;
        if (HasFatalFailure())
            return;
    }
    std::printf("%s (shard %d of %d): %d fault points in %lld ms\n", x.Name, shard + 1, x.Shards, points,
                static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(points, (total - shard + x.Shards - 1) / x.Shards);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, UnplugSweep, ::testing::ValuesIn(Sweeps()), [](const auto &info) {
    std::string n = info.param.X->Name;
    std::replace(n.begin(), n.end(), '-', '_');
    if (info.param.X->Shards > 1)
        n += "_" + std::to_string(info.param.Shard + 1);
    return n;
});

#endif
