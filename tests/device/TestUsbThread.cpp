/*
 * Drives the USB worker thread against a simulated instrument and checks what the window, the log
 * and the wire get to see. A test describes the instrument with Scenario(), starts the thread,
 * raises a request event and waits for its completion or failure; then it compares the recorded
 * window calls, the commands written and the library trace. Runs that share one test clear the
 * recorded calls first and stop the thread last, so that one case does not leak into the next. The
 * tests cover archive reads, waiting and cancelling, the version text, the clock, the screen image
 * and the memory dump.
 */
#include "ThreadHarness.h"

#include "app/TextPair.h"
#include "device/DeviceState.h"
#include "project/ArchiveRecord.h"
#include "usb/LibUsb.h"

#include <QDir>
#include <QRegularExpression>

#include <tuple>

#ifdef ZARNEX_SIM_LIBRARY

namespace
{

// The start of the status-line call that says the instrument is missing, in the current language.
QString NotConnectedCall()
{
    // The language is looked up at call time, so the text follows a change of LangIndex. The
    // result serves as a prefix for ui.Calls(), so whatever follows this sentence in the recorded
    // call does not matter.
    return LangIndex.load() == LangRus
               ? QStringLiteral("error:Прибор не подключен к шине USB или выключен.")
               : QStringLiteral("error:The instrument is not connected to USB or is switched off.");
}

// Compared with whole entries of ui.Calls(), so it carries the "status:" prefix itself. It is
// expected after a refused generation 0 answer and must be absent after a checksum error.
const QString M1 = QStringLiteral(
    "status:Reading from the instrument is not possible (possibly an outdated version of the link program)");

// True when every entry of seq occurs in calls, in this order (others may come between).
::testing::AssertionResult InOrder(const QStringList &calls, const QStringList &seq)
{
    // The position in calls moves forward across the whole of seq and is not set back, which is
    // what makes the check one of order. One pass is enough: taking the earliest match for an
    // entry leaves the most room for those after it.
    qsizetype at = 0;
    for (const QString &want : seq) {
        while (at < calls.size() && calls[at] != want)
            ++at;
        if (at == calls.size())
            return ::testing::AssertionFailure() << "missing in order: " << want.toStdString() << "\ncalls:\n"
                                                 << calls.join(QLatin1Char('\n')).left(4000).toStdString();
        // Steps past the match, so an entry listed twice needs two calls: a sequence with "lime"
        // in two places is not satisfied by a single "lime".
        ++at;
    }
    return ::testing::AssertionSuccess();
}

// Twelve results numbered 1 to 12, H and D in turn, on 15.03.21 from 10:00:01 on.
QByteArray TwelveRecords()
{
    // Result i gets minute i and second i + 10: number 1 is an H at 10:01:11, number 12 a D at
    // 10:12:22. Tests can therefore check a record's minute and kind from its number alone.
    QByteArray s;
    for (int i = 1; i <= 12; ++i)
        s += QStringLiteral("record = %1 %2 15.03.21 10:%3:%4 d=12 h=25.5\n")
                 .arg(i % 2 ? QLatin1Char('H') : QLatin1Char('D'))
                 .arg(i)
                 .arg(i, 2, 10, QLatin1Char('0'))
                 .arg(i + 10, 2, 10, QLatin1Char('0'))
                 .toLatin1();
    return s;
}

// Keeps the order of the hand-over and any duplicates, so a comparison with a list of numbers also
// fails on swapped or repeated records.
std::vector<std::uint32_t> Numbers(const std::vector<ArchiveRecord> &records)
{
    std::vector<std::uint32_t> out;
    for (const auto &r : records)
        out.push_back(r.Number());
    return out;
}

// A screen buffer as the viewer owns it, with a guard zone behind it that must stay untouched.
class ScreenFixture : public ThreadHarness
{
protected:
    static constexpr std::size_t Guard = 4096;
    // The fill value marks bytes that were not written. GuardIntact() looks for it behind the
    // first ScreenBufferSize bytes, where a transfer that runs past the image would leave its
    // traces.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(ScreenBufferSize + Guard, 0xA5);

    void SetUp() override
    {
        ThreadHarness::SetUp();
        ScreenBuffer = buffer.data();
        ScreenSize = 0;
    }
    void TearDown() override
    {
        ThreadHarness::TearDown();
        // ScreenBuffer points into this fixture's vector, so it is cleared before the vector is
        // destroyed with the fixture. The harness is torn down first, while the buffer is still
        // there.
        ScreenBuffer = nullptr;
    }
    bool GuardIntact() const
    {
        for (std::size_t i = ScreenBufferSize; i < buffer.size(); ++i)
            if (buffer[i] != 0xA5)
                return false;
        return true;
    }
    // Pixels are 16 bits wide with the low byte first. The index counts pixels from the start of
    // the buffer, not bytes, and is not checked against its size.
    std::uint16_t Pixel(std::size_t index) const
    {
        return std::uint16_t(buffer[2 * index] | (buffer[2 * index + 1] << 8));
    }
};

} // namespace

// ---- Archive read, generations 1 and 2 ----

class NewProtocolRead : public ThreadHarness, public ::testing::WithParamInterface<std::tuple<int, int>>
{
};

// Marks six of the twelve records as new and expects just those, in the order of the map. The
// marks count from 0 and the record numbers from 1, so the marks 1, 3-6 and 11 stand for the
// numbers 2, 4, 5, 6, 7 and 12.
TEST_P(NewProtocolRead, HandsOverTheMarkedRecordsInOrder)
{
    const auto [generation, chunk] = GetParam();
    Scenario(QStringLiteral("generation = %1\nchunk = %2\nnew = 1,3-6,11\n")
                 .arg(generation)
                 .arg(chunk)
                 .toLatin1() +
             TwelveRecords());
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();

    const auto records = ui.Records();
    EXPECT_EQ(Numbers(records), (std::vector<std::uint32_t>{2, 4, 5, 6, 7, 12}));
    for (const auto &r : records) {
        EXPECT_TRUE(IsValidRecord(r));
        // TwelveRecords() makes odd numbers H, which is kind 0, and even numbers D, which is kind
        // 1.
        EXPECT_EQ(r.Kind(), r.Number() % 2 ? 0 : 1);
        EXPECT_EQ(r.Day(), 15);
        EXPECT_EQ(r.Month(), 3);
        EXPECT_EQ(r.Year(), 21);
        EXPECT_EQ(r.Minute(), r.Number());
    }
    EXPECT_EQ(DeviceGeneration.load(), generation);
    EXPECT_EQ(ui.Clears(), 1);
    // The bar starts at 5 and shares the remaining 95 among the six records, rounded down: the
    // second record shows 5 + 95 / 6 = 20, the last 5 + 5 * 95 / 6 = 84. The value is told when a
    // record is begun, so 100 does not appear.
    EXPECT_EQ(ui.Calls(QStringLiteral("progress:")),
              (QStringList{QStringLiteral("5"), QStringLiteral("20"), QStringLiteral("36"),
                           QStringLiteral("52"), QStringLiteral("68"), QStringLiteral("84")}));
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:Version Read"), QStringLiteral("lime"),
                                     QStringLiteral("status:Parameters Read"), QStringLiteral("start"),
                                     QStringLiteral("clearsummary"), QStringLiteral("status:Data Read"),
                                     QStringLiteral("lime"), QStringLiteral("start"),
                                     QStringLiteral("progress:5"), QStringLiteral("record"),
                                     QStringLiteral("autoclock"), QStringLiteral("status:Data read (6)"),
                                     QStringLiteral("gray"), QStringLiteral("hide")}));
    EXPECT_FALSE(ui.Calls().contains(QStringLiteral("red")));
    // A wait of 0 is a mere look at the event: a completed read must not have raised the failure
    // as well.
    EXPECT_FALSE(events.Failed(RequestRead).Wait(0));
    // One version command, one map command, then one command per marked record. The last two bytes
    // are the position among the marked records, low byte first, and not the record's number or
    // its place in the map: number 12 is the sixth mark and is asked for as 0500.
    EXPECT_EQ(Writes(),
              (QStringList{QStringLiteral("01FE"), QStringLiteral("0AF5"), QStringLiteral("0BF40000"),
                           QStringLiteral("0BF40100"), QStringLiteral("0BF40200"), QStringLiteral("0BF40300"),
                           QStringLiteral("0BF40400"), QStringLiteral("0BF40500")}));
    EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (01 FE)")));
    EXPECT_TRUE(log.contains(QStringLiteral("LibUsb WriteData(), 4 byte(s), OK (0B F4 05 00)")));
    EXPECT_TRUE(log.contains(QStringLiteral("Device found!")));
    EXPECT_TRUE(log.contains(QStringLiteral("Device closed! (DeviceHandle=NULL)")));
}

// Two generations with two chunk settings make four runs. The expectations are the same in each,
// so the way an answer is cut into chunks must not show in the records, the progress or the
// commands.
INSTANTIATE_TEST_SUITE_P(GenerationsAndChunks, NewProtocolRead,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 7)));

using UsbThreadSim = ThreadHarness;

// An empty map ends the request as failed, because no completion event is raised, yet it is not
// treated as a link error: the indicator goes gray and the device is closed as after a finished
// read.
TEST_F(UsbThreadSim, NothingNewEndsWithoutCompletion)
{
    // Bits beyond the 120 words of the map do not count.
    Scenario("generation = 2\nnew = none\nmap_tail = 0xFF\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    EXPECT_TRUE(ui.Records().empty());
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:No new data for reading"), QStringLiteral("gray"),
                                     QStringLiteral("hide")}));
    // With no marks, no record command follows the map.
    EXPECT_EQ(Writes(), (QStringList{QStringLiteral("01FE"), QStringLiteral("0AF5")}));
    EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
}

// Damages the checksum of the map, which comes before the records, so none may be handed over.
// Unlike a damaged record, this ends with a red indicator and leaves the device open.
TEST_F(UsbThreadSim, MapChecksumErrorIsALinkError)
{
    Scenario("generation = 2\nbad_crc = map\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    EXPECT_TRUE(ui.Records().empty());
    // The cause comes first; a damaged block says nothing about the program's version.
    EXPECT_EQ(ui.Calls(QStringLiteral("status:")).last(), QStringLiteral("CRC Error (Link Error)"));
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:CRC Error (Link Error)"), QStringLiteral("red"),
                                     QStringLiteral("hide")}));
    EXPECT_FALSE(ui.Calls().contains(M1));
    EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 0); // left open for the next request
}

// The damaged record is counted from 0, so record 2 is the third one: numbers 1 and 2 were already
// handed over and stay. The read still counts as failed, and neither the red indicator nor the
// automatic clock step follows.
TEST_F(UsbThreadSim, RecordChecksumErrorKeepsTheRecordsBefore)
{
    Scenario("generation = 1\nbad_crc = record:2\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    EXPECT_EQ(Numbers(ui.Records()), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(ui.Calls(QStringLiteral("status:")).last(), QStringLiteral("CRC16 Error"));
    EXPECT_TRUE(InOrder(
        ui.Calls(), {QStringLiteral("status:CRC16 Error"), QStringLiteral("gray"), QStringLiteral("hide")}));
    EXPECT_FALSE(ui.Calls().contains(M1));
    EXPECT_FALSE(ui.Calls().contains(QStringLiteral("red")));
    EXPECT_FALSE(ui.Calls().contains(QStringLiteral("autoclock")));
    EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
}

// An answer whose chunks add up to more than the announced block must fail the read as a link
// error. It is tried once in the map and once in a record, and in neither case may a record reach
// the window.
TEST_F(UsbThreadSim, ChunksOverrunningTheBlockFailTheExchange)
{
    for (const char *what : {"map", "record"}) {
        SCOPED_TRACE(what);
        ui.Clear();
        Scenario(QByteArray("generation = 2\noverrun = ") + what + "\n" + TwelveRecords());
        Start();
        ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
        Settle();
        EXPECT_TRUE(ui.Records().empty());
        EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:Link Error"), QStringLiteral("red"),
                                         QStringLiteral("hide")}));
        Stop();
    }
}

TEST_F(UsbThreadSim, UnplugInTheMiddleOfTheRecords)
{
    // Transfers: 1-3 version, 4-6 map, then three per record; the third record's body is lost.
    Scenario("generation = 2\nunplug_after = 14\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    // Two complete records take transfers 7 to 12. Transfers 13 and 14 are the third record's
    // command and length, so the cut after 14 hits its body.
    EXPECT_EQ(Numbers(ui.Records()), (std::vector<std::uint32_t>{1, 2}));
    // With twelve records the second one shows 5 + 95 / 12 = 12, rounded down.
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("progress:12"), QStringLiteral("status:Link Error"),
                                     QStringLiteral("red"), QStringLiteral("hide")}));
    EXPECT_FALSE(ui.Calls().contains(QStringLiteral("autoclock")));
    EXPECT_FALSE(events[DataReadedEvent].Wait(0));
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("LibUsb ReadData(), 28 byte(s), ERROR LibUsb: No such device")));
    // The drain gave up at once.
    EXPECT_TRUE(log.contains(QStringLiteral("LibUsb ReadData(), 1 byte(s), ERROR LibUsb: No such device")));

    // The next request looks for the instrument again and keeps waiting for it.
    ui.Clear();
    // The event is set directly instead of through Request(), because this request is not meant to
    // end by itself: the instrument stays away until the test cancels.
    events[DataRdEvent].Set();
    // Seeing the message twice proves that the thread went on searching after the first miss and
    // did not give the request up.
    ASSERT_TRUE(WaitFor([&] { return ui.Calls(NotConnectedCall()).size() >= 2; }));
    EXPECT_EQ(thread->CurrentLinkState(), LinkState::Connecting);
    EXPECT_FALSE(events.Failed(RequestRead).Wait(0));
    // Cancelling is what ends the waiting request. It is reported through the same failure event
    // as a broken exchange, and the thread goes back to Idle.
    thread->CancelRequest();
    EXPECT_EQ(Await(DataReadedEvent, RequestRead), Outcome::Failed);
    EXPECT_TRUE(WaitState(LinkState::Idle));
}

TEST_F(UsbThreadSim, TransferErrorsAreLoggedWithTheirTexts)
{
    // Transfer 1 writes the version command and transfer 2 reads the four length bytes, so the
    // failure strikes the first read. No error code is given here, and the simulation then reports
    // a time-out.
    Scenario("generation = 2\nfail_transfer = 2\n");
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("LibUsb ReadData(), 4 byte(s), ERROR LibUsb: Time-out")))
        << log.join('\n').toStdString();
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:Link Error"), QStringLiteral("red")}));
}

// ---- Archive read, generation 0 ----

TEST_F(UsbThreadSim, OldProtocolReadsTheWholeArchiveFirst)
{
    // Ten points of one scan: they share the number 7 and differ in the point and the second, so
    // the order is checked through Point().
    QByteArray records;
    for (int i = 1; i <= 10; ++i)
        records += QStringLiteral("record = S 7 16.03.21 09:15:%1 d=10 h=20.5 rebar=2 point=%2\n")
                       .arg(i, 2, 10, QLatin1Char('0'))
                       .arg(i)
                       .toLatin1();
    Scenario("generation = 0\n" + records);
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    const auto got = ui.Records();
    ASSERT_EQ(got.size(), 10u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_TRUE(IsValidRecord(got[i]));
        EXPECT_EQ(got[i].Point(), i + 1);
        EXPECT_EQ(got[i].Kind(), 2);
    }
    // Same scale as in the newer generations: 5 plus 95 / 10 per record, rounded down, so 14.5
    // shows as 14 and the tenth record as 90.
    EXPECT_EQ(ui.Calls(QStringLiteral("progress:")).join(QLatin1Char(',')),
              QStringLiteral("5,14,24,33,43,52,62,71,81,90"));
    // Every record is read before the first is handed over.
    const QStringList calls = ui.Calls();
    // The last progress value must come before the first record call. This is the difference from
    // the newer generations, where records are handed over while the read is still going on.
    EXPECT_LT(calls.lastIndexOf(QStringLiteral("progress:90")), calls.indexOf(QStringLiteral("record")));
    EXPECT_TRUE(InOrder(
        calls, {QStringLiteral("start"), QStringLiteral("status:Data Read"), QStringLiteral("lime"),
                QStringLiteral("clearsummary"), QStringLiteral("record"), QStringLiteral("autoclock"),
                QStringLiteral("status:Data read (10)"), QStringLiteral("gray"), QStringLiteral("hide")}));
    // Three commands for ten records: this generation sends the archive as a whole and is not
    // asked for single records.
    EXPECT_EQ(Writes(),
              (QStringList{QStringLiteral("01FE"), QStringLiteral("02FD"), QStringLiteral("03FC")}));
}

TEST_F(UsbThreadSim, OldProtocolAnswersThatAreRefused)
{
    // Each case spoils one value of the answers that precede the records. Twelve records are on
    // offer, so an empty result shows that the refusal came before the hand-over. The count 1501
    // is one above the largest archive accepted, which OldProtocolCounts reads with 1500 records.
    const struct {
        const char *scenario;
        const char *reason;
    } cases[] = {
        {"params_version = 2", "Wrong version of the protocol"},
        {"params_record_size = 31", "The size of the result in the archive does not match"},
        {"params_count = 1501", "The number of entries exceeds the size of the archive"},
        {"head_record_size = 30", "The size of the result in the archive does not match"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        Scenario(QByteArray("generation = 0\n") + c.scenario + "\n" + TwelveRecords());
        Start();
        ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
        Settle();
        EXPECT_TRUE(ui.Records().empty());
        EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:") + QString::fromLatin1(c.reason), M1,
                                         QStringLiteral("hide")}));
        // The indicator stays lime.
        EXPECT_FALSE(ui.Calls().contains(QStringLiteral("gray")));
        EXPECT_FALSE(ui.Calls().contains(QStringLiteral("red")));
        // A refused answer closes the device, although the indicator is left as it was.
        EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
        Stop();
    }
}

TEST_F(UsbThreadSim, OldProtocolCounts)
{
    // No records at all: nothing new.
    Scenario("generation = 0\n");
    // An archive without records ends like an empty map of the newer generations: a failed request
    // with the "no new data" status, not a completed read of 0.
    Start();
    EXPECT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Failed);
    Settle();
    EXPECT_TRUE(
        InOrder(ui.Calls(), {QStringLiteral("status:No new data for reading"), QStringLiteral("gray")}));
    Stop();

    // The head's count wins over the parameters': none read, yet the read is complete.
    ui.Clear();
    // Here the parameters announce twelve records and the head none. The read has already begun by
    // then, so it completes with "Data read (0)" instead of reporting that there is nothing new.
    Scenario("generation = 0\nhead_count = 0\n" + TwelveRecords());
    Start();
    EXPECT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    EXPECT_TRUE(ui.Records().empty());
    EXPECT_TRUE(ui.Calls().contains(QStringLiteral("status:Data read (0)")));
    Stop();

    // The largest archive is accepted.
    ui.Clear();
    // 1500 is the upper limit itself, the counterpart to the refused 1501.
    Scenario("generation = 0\ngenerate = h=1500 d=0 scans=0 seed=5\n");
    Start();
    EXPECT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    EXPECT_EQ(ui.Records().size(), 1500u);
    EXPECT_TRUE(ui.Calls().contains(QStringLiteral("status:Data read (1500)")));
}

// ---- Requests in Idle, waiting, cancelling, exit ----

TEST_F(UsbThreadSim, OnlyTheLastOfSeveralPendingRequestsIsServed)
{
    Scenario("generation = 2\n" + TwelveRecords());
    // Both events are set before the thread runs, so it finds them pending together. The clock is
    // served, and the read ends through its failure event, so a window waiting for it is not left
    // hanging.
    events[DataRdEvent].Set();
    events[SyncDateTime].Set();
    Launch();
    EXPECT_EQ(Await(SyncDateTimeSuccess, RequestClock), Outcome::Completed);
    ASSERT_TRUE(WaitState(LinkState::Idle));
    EXPECT_TRUE(events.Failed(RequestRead).Wait(0)); // the dropped read is told
    EXPECT_FALSE(events[DataReadedEvent].Wait(0));
    EXPECT_TRUE(ui.Records().empty());
    // The version exchange and the two clock commands, with nothing of the read in between. The
    // payload holds second 9, minute 7, hour 14, day 5, month 3 and year 21.
    EXPECT_EQ(Writes(),
              (QStringList{QStringLiteral("01FE"), QStringLiteral("0DF2"), QStringLiteral("09070E050315")}));
}

TEST_F(UsbThreadSim, WithoutTheLibraryRequestsWaitUntilCancelled)
{
    // Names a library file that does not exist, so binding fails on each pass and the thread does
    // not get as far as searching for a device.
    qputenv("ZARNEX_LIBUSB", dir.filePath(QStringLiteral("absent.so")).toLocal8Bit());
    Launch();
    events[DataRdEvent].Set();
    // Several passes try to bind the library; none takes the request.
    ASSERT_TRUE(
        WaitFor([&] { return LogLines().count(QStringLiteral("=    Initialize LibUsb      =")) >= 3; }));
    // A request raised in this state stays pending: the window is told nothing, neither a status
    // nor a failure, until CancelRequest() ends it.
    EXPECT_EQ(thread->CurrentLinkState(), LinkState::Binding);
    EXPECT_TRUE(ui.Calls().isEmpty());
    EXPECT_FALSE(events.Failed(RequestRead).Wait(0));
    thread->CancelRequest();
    EXPECT_EQ(Await(DataReadedEvent, RequestRead), Outcome::Failed);
}

TEST_F(UsbThreadSim, ARequestWaitsForTheInstrumentToBePluggedIn)
{
    // The simulated instrument counts as unplugged while this file exists. Creating it pulls the
    // plug and removing it puts the plug back, without restarting the thread.
    const QString unplugged = dir.filePath(QStringLiteral("unplugged"));
    QFile(unplugged).open(QIODevice::WriteOnly);
    Scenario("generation = 2\nunplug_file = " + unplugged.toLocal8Bit() + "\n" + TwelveRecords());
    Start();
    events[DataRdEvent].Set();
    ASSERT_TRUE(WaitFor([&] { return ui.Calls(NotConnectedCall()).size() >= 2; }));
    // While the instrument is missing the thread stays in Connecting and the request stays open,
    // so plugging it in completes the same request without a second one.
    EXPECT_EQ(thread->CurrentLinkState(), LinkState::Connecting);
    EXPECT_FALSE(events.Failed(RequestRead).Wait(0));
    ASSERT_TRUE(QFile::remove(unplugged));
    EXPECT_EQ(Await(DataReadedEvent, RequestRead), Outcome::Completed);
    EXPECT_EQ(ui.Records().size(), 12u);
}

// The start of the status-line call that says this user may not use the instrument.
QString NoPermissionCall()
{
    // The text comes from a pair that follows the current language, so the helper is called at the
    // point of comparison and its result is not stored.
    return QStringLiteral("error:") + UsbNoPermissionText.Text();
}

TEST_F(UsbThreadSim, NullHandleFromTheLibraryIsNotFound)
{
    // The instrument is listed but cannot be opened three times: the read waits, then runs. A
    // refusal for want of permission says so and names the fix; any other says it is missing.
    const struct {
        const char *scenario;
        const char *trace; // trace line of a failed open
        bool permission;
    } cases[] = {
        {"open_fail = 3", "OPEN -13", true},
        {"open_fail = 3:-1", "OPEN -1", true},
        {"open_fail = 3:-19", "OPEN -19", false},
        {"open_fail = 3:-5", "OPEN -5", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        Scenario(QByteArray("generation = 2\n") + c.scenario + "\n" + TwelveRecords());
        // The log goes on growing over the cases, unlike the calls cleared above, so the count
        // before the run is subtracted below.
        const qsizetype notOpenedBefore = LogLines().count(QStringLiteral("Device NOT opened!"));
        Start();
        ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
        Settle();
        EXPECT_EQ(ui.Records().size(), 12u);
        // The permission message must come once per refused open and not at all in the other
        // cases.
        EXPECT_EQ(ui.Calls(NoPermissionCall()).size(), c.permission ? 3 : 0);
        if (!c.permission) {
            EXPECT_GE(ui.Calls(NotConnectedCall()).size(), 3);
        }
        QStringList setup;
        for (const QString &line : Trace())
            if (line.startsWith(QLatin1String("OPEN")) || line.startsWith(QLatin1String("CONFIG")) ||
                line.startsWith(QLatin1String("CLAIM")))
                setup << line;
        // Nothing was called on the missing handles.
        const QString failed = QString::fromLatin1(c.trace);
        EXPECT_EQ(setup, (QStringList{failed, failed, failed, QStringLiteral("OPEN 0"),
                                      QStringLiteral("CONFIG 1 0"), QStringLiteral("CLAIM 0 0")}));
        EXPECT_EQ(LogLines().count(QStringLiteral("Device NOT opened!")) - notOpenedBefore, 3);
        Stop();
    }

    // It never opens: the request keeps waiting until the window gives up.
    ui.Clear();
    // With a million refusals the instrument does not open within the test. Three attempts in the
    // trace show that the thread keeps trying; after that, cancelling must still work and bring it
    // back to Idle.
    Scenario("generation = 2\nopen_fail = 1000000\n" + TwelveRecords());
    Start();
    events[DataRdEvent].Set();
    ASSERT_TRUE(WaitFor([&] { return TraceCount(QStringLiteral("OPEN")) >= 3; }));
    EXPECT_FALSE(events.Failed(RequestRead).Wait(0));
    thread->CancelRequest();
    EXPECT_EQ(Await(DataReadedEvent, RequestRead), Outcome::Failed);
    EXPECT_TRUE(WaitState(LinkState::Idle));
    EXPECT_TRUE(ui.Records().empty());
}

TEST_F(UsbThreadSim, RefusedConfigurationOrClaimIsTriedAgainWithAFreshHandle)
{
    // A scenario value reads as error code and number of refusals: -13:2 refuses twice and then
    // lets the step succeed. The read must complete in each case, with one message per refusal.
    const struct {
        const char *scenario;
        const char *refused; // trace line of a refusal
        int refusals;
        const char *text; // null: the message of a missing permission
    } cases[] = {
        {"claim_error = -13:2", "CLAIM 0 -13", 2, nullptr},
        {"claim_error = -1:1", "CLAIM 0 -1", 1, nullptr},
        {"claim_error = -16:1", "CLAIM 0 -16", 1, "LibUsb: strerror reports \"Resource device\""},
        {"config_error = -1:1", "CONFIG 1 -1", 1, nullptr},
        {"config_error = -13:2", "CONFIG 1 -13", 2, nullptr},
        {"config_error = -5:1", "CONFIG 1 -5", 1, "LibUsb: I/O error"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        Scenario(QByteArray("generation = 2\n") + c.scenario + "\n" + TwelveRecords());
        Start();
        ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
        Settle();
        EXPECT_EQ(ui.Records().size(), 12u);
        const QString shown =
            c.text ? QStringLiteral("error:") + QString::fromLatin1(c.text) : NoPermissionCall();
        EXPECT_EQ(ui.Calls(shown).size(), c.refusals);
        // A refused set-up is retried and is not a link error, so the red indicator must not show
        // up.
        EXPECT_FALSE(ui.Calls().contains(QStringLiteral("red")));
        // Each refused handle was closed before the next open; the read's own end closes the last.
        QStringList opens;
        // Keeps the opens, the closes and the refusals of this case and drops the other trace
        // lines, so the list shows how the handles were paired.
        for (const QString &line : Trace())
            if (line.startsWith(QLatin1String("OPEN")) || line == QLatin1String("CLOSE") ||
                line == QLatin1String(c.refused))
                opens << line;
        QStringList expected;
        // Two refusals give OPEN, refusal, CLOSE twice and then OPEN, CLOSE: eight entries. A
        // handle that was kept after a refusal would lack its CLOSE here.
        for (int i = 0; i < c.refusals; ++i)
            expected << QStringLiteral("OPEN 0") << QString::fromLatin1(c.refused) << QStringLiteral("CLOSE");
        expected << QStringLiteral("OPEN 0") << QStringLiteral("CLOSE");
        EXPECT_EQ(opens, expected);
        Stop();
    }
}

TEST_F(UsbThreadSim, DrainOfAnInstrumentThatKeepsSendingIsBounded)
{
    // The version's length field times out; from then on every read gets a byte. (The log is
    // off: a line per drained byte only costs time here.)
    ResetUsbLog();
    Scenario("generation = 2\nfail_transfer = 2\nbabble = 3\n");
    Start();
    // A drain of this length is slow in a sanitizer build on a busy machine: a longer limit.
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead, 5 * Generous), Outcome::Failed);
    Settle();
    EXPECT_TRUE(InOrder(
        ui.Calls(), {QStringLiteral("status:Link Error"), QStringLiteral("red"), QStringLiteral("hide")}));
    // Counts the reads that asked for one byte and got one, which is how the drain takes leftover
    // data off the wire. The simulation does not run dry, so the number must equal DrainLimit
    // exactly.
    int drained = 0;
    for (const QString &line : Trace())
        if (line.startsWith(QLatin1String("R ")) && line.endsWith(QLatin1String(" 1 1")))
            ++drained;
    EXPECT_EQ(drained, int(USBThread::DrainLimit));
}

TEST_F(UsbThreadSim, ExitWhileIdleEndsWithinAPass)
{
    // Set before Start() so that the thread runs with unscaled waiting times.
    timeScale = 1.0;
    Scenario("generation = 2\n");
    Start();
    // The pass that sees the flag is the last one, whatever the machine's load.
    const std::uint64_t before = thread->Passes();
    thread->Terminate();
    ASSERT_TRUE(thread->wait(Generous));
    EXPECT_LE(thread->Passes(), before + 1);
    // The thread object is destroyed before the end of the log and the library's binding are
    // examined.
    thread.reset();
    const QStringList log = LogLines();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.mid(log.size() - 3),
              (QStringList{QStringLiteral("LibUsb close..."), QStringLiteral("LibUsb closed!"),
                           QStringLiteral("=============================")}));
    EXPECT_FALSE(LibUSB.IsBound());
}

// ---- Version text ----

TEST_F(UsbThreadSim, VersionTextDecidesTheGeneration)
{
    // The version texts differ in their twelfth character: 3 and 8 lead to generation 1, M to
    // generation 2, and 9, 0 or no character at all to generation 0. The last case has zero bytes
    // inside the text; they are shown as spaces and do not end it, so the M is still found.
    const struct {
        const char *version;
        const char *shown;
        int generation;
    } cases[] = {
        {"ZARNEX v1.23", "ZARNEX v1.23", 1},     {"ZARNEX v1.28 rev", "ZARNEX v1.28 rev", 1},
        {"ZARNEX v1.2M", "ZARNEX v1.2M", 2},     {"ZARNEX v1.29", "ZARNEX v1.29", 0},
        {"ZARNEX v1.20", "ZARNEX v1.20", 0},     {"ZARNEX v1.2", "ZARNEX v1.2", 0},
        {"ZAR\\0EX\\0v1.2M", "ZAR EX v1.2M", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        ui.Clear();
        Scenario(QByteArray("generation = 2\nversion = ") + c.version + "\n");
        Start();
        // The clock request serves as a cheap probe, as it begins with the version exchange.
        // Generation 0 cannot set the clock and answers with a different event, which also counts
        // as a completion.
        const UsbEventId expected = c.generation == 0 ? SyncDateTimeNotSupp : SyncDateTimeSuccess;
        ASSERT_EQ(Request(SyncDateTime, expected, RequestClock), Outcome::Completed);
        Settle();
        EXPECT_EQ(DeviceGeneration.load(), c.generation);
        EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:") + QString::fromLatin1(c.shown),
                                         QStringLiteral("status:Parameters Read")}));
        Stop();
    }
}

TEST_F(UsbThreadSim, LongVersionTextIsCutAt99)
{
    // The text has 150 characters, of which the first 99 are read and shown. The M in twelfth
    // place makes it generation 2, so the clock request can succeed.
    const QByteArray text = QByteArray(11, 'A') + 'M' + QByteArray(138, 'B');
    Scenario("generation = 2\nversion = " + text + "\n");
    Start();
    ASSERT_EQ(Request(SyncDateTime, SyncDateTimeSuccess, RequestClock), Outcome::Completed);
    Settle();
    EXPECT_TRUE(ui.Calls().contains(QStringLiteral("status:") + QString::fromLatin1(text.left(99))));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("LibUsb ReadData(), 99 byte(s), OK (41 41 41 41)")));
}

// ---- Clock ----

TEST_F(UsbThreadSim, ClockAnswers)
{
    // Success, refusal and lack of support are three different answers to the window. Each one
    // completes the request with its own event; a failure is kept for a broken exchange, as in
    // SilentClockIsALinkError.
    const struct {
        const char *scenario;
        UsbEventId event;
        const char *status;
        bool sent;
    } cases[] = {
        {"generation = 2\nclock = ok", SyncDateTimeSuccess, "Time set successfully", true},
        {"generation = 1\nclock = refuse\nclock_refuse = 0x0E", SyncDateTimeError, "Time not set, error",
         true},
        {"generation = 0", SyncDateTimeNotSupp, "Time is not set, not supported by this device", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        Scenario(QByteArray(c.scenario) + "\n");
        Start();
        ASSERT_EQ(Request(SyncDateTime, c.event, RequestClock), Outcome::Completed);
        Settle();
        EXPECT_TRUE(InOrder(
            ui.Calls(), {QStringLiteral("status:") + QString::fromLatin1(c.status), QStringLiteral("gray")}));
        const QStringList writes = Writes();
        // With generation 0 the exchange ends after the version: nothing of the clock is sent, and
        // the device stays open. In the other two cases it is closed afterwards, even when the
        // instrument refuses the time.
        if (c.sent) {
            EXPECT_EQ(writes, (QStringList{QStringLiteral("01FE"), QStringLiteral("0DF2"),
                                           QStringLiteral("09070E050315")}));
            EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
        } else {
            EXPECT_EQ(writes, QStringList{QStringLiteral("01FE")});
            EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 0);
        }
        Stop();
    }
}

TEST_F(UsbThreadSim, ClockPayloadFollowsTheComputersTime)
{
    // The largest values for the date and time fields within the century. The 999 milliseconds
    // must be dropped and not rounded up, which would carry into the next year.
    clockNow = QDateTime(QDate(2099, 12, 31), QTime(23, 59, 58, 999));
    Scenario("generation = 2\n");
    Start();
    ASSERT_EQ(Request(SyncDateTime, SyncDateTimeSuccess, RequestClock), Outcome::Completed);
    Settle();
    // Second 58 is 3A, minute 59 is 3B, hour 23 is 17, day 31 is 1F, month 12 is 0C and year 99 is
    // 63. value() yields an empty string if fewer than three commands were written, so the check
    // fails without going out of range.
    EXPECT_EQ(Writes().value(2), QStringLiteral("3A3B171F0C63"));
}

// No answer at all is a link error and fails the request, in contrast to a refusal, which
// completes it with SyncDateTimeError.
TEST_F(UsbThreadSim, SilentClockIsALinkError)
{
    Scenario("generation = 2\nclock = silent\n");
    Start();
    ASSERT_EQ(Request(SyncDateTime, SyncDateTimeSuccess, RequestClock), Outcome::Failed);
    Settle();
    EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:Link Error"), QStringLiteral("red")}));
}

// ---- Screen image ----

using ScreenImage = ScreenFixture;

TEST_F(ScreenImage, RowsOfTheNewerGenerations)
{
    for (const int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        ui.Clear();
        // Refilled for each generation, so pixels left over from the run before cannot pass for
        // new ones and the guard zone starts intact.
        std::fill(buffer.begin(), buffer.end(), 0xA5);
        ScreenSize = 0;
        Scenario(QStringLiteral("generation = %1\nscreen_pattern = index\n").arg(generation).toLatin1());
        Start();
        ASSERT_EQ(Request(ScreenRdEvent, ScrReadedEvent, RequestScreen), Outcome::Completed);
        Settle();
        EXPECT_EQ(ScreenSize, ScreenBufferSize);
        // With the index pattern pixel i holds i itself, cut to 16 bits, so a row stored in the
        // wrong place shows at once. The loop stops at the first difference to keep the report
        // short.
        for (std::size_t i = 0; i < ScreenBufferSize / 2; ++i)
            if (Pixel(i) != std::uint16_t(i)) {
                ADD_FAILURE() << "pixel " << i << " is " << Pixel(i);
                break;
            }
        EXPECT_TRUE(GuardIntact());
        // Generation 1 is asked for 320 rows and generation 2 for 240, yet both must fill the same
        // buffer size.
        const int rows = generation == 1 ? 320 : 240;
        const QStringList writes = Writes();
        ASSERT_EQ(writes.size(), rows + 1);
        EXPECT_EQ(writes[1], QStringLiteral("0CF30000"));
        // The row number goes low byte first: row 319 is 0x013F and is written as 3F01, row 239 is
        // 0x00EF and is written as EF00.
        EXPECT_EQ(writes.last(), generation == 1 ? QStringLiteral("0CF33F01") : QStringLiteral("0CF3EF00"));
        const QStringList progress = ui.Calls(QStringLiteral("progress:"));
        ASSERT_EQ(progress.size(), rows);
        EXPECT_EQ(progress.first(), QStringLiteral("0"));
        // Unlike the archive read, the screen's progress runs from 0 and does reach 100 with the
        // last row.
        EXPECT_EQ(progress.last(), QStringLiteral("100"));
        EXPECT_TRUE(
            InOrder(ui.Calls(), {QStringLiteral("start"), QStringLiteral("lime"),
                                 QStringLiteral("status:The image of the instrument's screen is read to the "
                                                "file \"Screenshot.bmp\" and to the clipboard"),
                                 QStringLiteral("autoclock"), QStringLiteral("status:Screenshot read"),
                                 QStringLiteral("hide"), QStringLiteral("gray")}));
        EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 0); // left open
        Stop();
    }
}

TEST_F(ScreenImage, RowChecksumError)
{
    Scenario("generation = 2\nbad_crc = row:5\n");
    Start();
    ASSERT_EQ(Request(ScreenRdEvent, ScrReadedEvent, RequestScreen), Outcome::Failed);
    Settle();
    // The size stays 0, so rows that arrived before the damaged one are not announced as an image.
    EXPECT_EQ(ScreenSize, 0u);
    // Rows count from 0: the version command and rows 0 to 5 make seven writes, and none follows
    // the damaged row.
    EXPECT_EQ(Writes().size(), 7);
    EXPECT_EQ(ui.Calls(QStringLiteral("status:")).last(), QStringLiteral("CRC16 Error"));
    EXPECT_TRUE(InOrder(
        ui.Calls(), {QStringLiteral("status:CRC16 Error"), QStringLiteral("gray"), QStringLiteral("hide")}));
    EXPECT_FALSE(ui.Calls().contains(M1));
    EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
}

TEST_F(ScreenImage, OldGenerationForms)
{
    const struct {
        const char *scenario;
        std::uint32_t size;
        int reads480;
    } cases[] = {
        {"screen = mono", 1024, 0},
        {"screen = colour", 153600, 320},
        {"screen = colour\nscreen_size = 157696", 157696, 320},
        {"screen = mono\nscreen_size = 5000", 5000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        std::fill(buffer.begin(), buffer.end(), 0xA5);
        ScreenSize = 0;
        Scenario(QByteArray("generation = 0\nscreen_pattern = index\n") + c.scenario + "\n");
        Start();
        ASSERT_EQ(Request(ScreenRdEvent, ScrReadedEvent, RequestScreen), Outcome::Completed);
        Settle();
        EXPECT_EQ(ScreenSize, c.size);
        EXPECT_TRUE(GuardIntact());
        // Counts the trace lines of reads that end in 480, the bytes of one colour row. The mono
        // forms must have none.
        int reads480 = 0;
        for (const QString &line : Trace())
            if (line.startsWith(QLatin1String("R ")) && line.endsWith(QLatin1String(" 480")))
                ++reads480;
        EXPECT_EQ(reads480, c.reads480);
        if (c.size == 1024) {
            for (std::size_t k = 0; k < 1024; ++k)
                ASSERT_EQ(buffer[k], k % 256) << k;
        }
        if (c.reads480 == 320) {
            // A sample from the middle of the image: with 240 pixels per row this is row 100,
            // column 17, whose index is 24017.
            EXPECT_EQ(Pixel(240 * 100 + 17), 240 * 100 + 17);
        }
        // Generation 0 closes the device after a screen image, whereas the newer generations leave
        // it open.
        EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
        EXPECT_TRUE(InOrder(ui.Calls(), {QStringLiteral("status:Reading the image of the display screen"),
                                         QStringLiteral("status:Screenshot reading..."),
                                         QStringLiteral("lime"), QStringLiteral("autoclock"),
                                         QStringLiteral("status:Screenshot read"), QStringLiteral("gray")}));
        EXPECT_FALSE(ui.Calls().contains(QStringLiteral("start")));
        Stop();
    }
}

TEST_F(ScreenImage, NewerGenerationKeepsTheDeviceOpenForTheNextRequest)
{
    Scenario("generation = 2\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(ScreenRdEvent, ScrReadedEvent, RequestScreen), Outcome::Completed);
    Settle();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    // The read took over the handle that the screen image left open, so there is a single OPEN for
    // two requests.
    EXPECT_EQ(TraceCount(QStringLiteral("OPEN")), 1);
    // Nothing changed on the bus: the open handle was used without a word in the log.
    EXPECT_EQ(LogLines().count(QStringLiteral("Device found!")), 1);
    // Both requests did search the bus, but the second search found the instrument unchanged and
    // had no new device to report.
    EXPECT_EQ(LogLines().count(QStringLiteral("Device search...")), 2);
    // After a read the device was closed: the next read opens it afresh.
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    EXPECT_EQ(TraceCount(QStringLiteral("OPEN")), 2);
}

TEST_F(ScreenImage, InstrumentPluggedOutAndInIsOpenedAfresh)
{
    const QString unplugged = dir.filePath(QStringLiteral("unplugged"));
    Scenario("generation = 2\nunplug_file = " + unplugged.toLocal8Bit() + "\n" + TwelveRecords());
    Start();
    ASSERT_EQ(Request(ScreenRdEvent, ScrReadedEvent, RequestScreen), Outcome::Completed);
    Settle();
    // Gone while the handle is still open; a read waits for it, then it comes back.
    QFile(unplugged).open(QIODevice::WriteOnly);
    // Drops the calls of the screen request, so a missing-instrument message seen below belongs to
    // the read.
    ui.Clear();
    events[DataRdEvent].Set();
    ASSERT_TRUE(WaitFor([&] { return !ui.Calls(NotConnectedCall()).isEmpty(); }));
    ASSERT_TRUE(QFile::remove(unplugged));
    ASSERT_EQ(Await(DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();
    EXPECT_EQ(ui.Records().size(), 12u);
    EXPECT_EQ(TraceCount(QStringLiteral("OPEN")), 2);
    // The stale handle was let go before the new one was opened.
    const QStringList trace = Trace();
    const qsizetype secondOpen = trace.lastIndexOf(QRegularExpression(QStringLiteral("^OPEN")));
    EXPECT_TRUE(trace.mid(0, secondOpen).contains(QStringLiteral("CLOSE")));
}

// ---- Memory dump ----

class MemoryDump : public ThreadHarness
{
protected:
    // The expected dump: byte i is its position within a 256-byte page combined by XOR with the
    // page number. Byte 256 is 1 and byte 257 is 0, so pages differ from one another and a lost,
    // repeated or swapped one is noticed.
    static QByteArray Counter(int size)
    {
        QByteArray out(size, 0);
        for (int i = 0; i < size; ++i)
            out[i] = char(((i % 256) ^ (i / 256)) & 0xFF);
        return out;
    }
    QByteArray DumpFile() const
    {
        QFile f(QDir(programFolder).filePath(QStringLiteral("EEPROM.bin")));
        // The marker keeps a missing file apart from an empty one, which is the correct result of
        // a dump with no blocks.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
};

TEST_F(MemoryDump, BlocksGoToTheFile)
{
    // A dump setting gives block size times block count: 1024x4 is 4096 bytes. Without a setting
    // the instrument sends 64 blocks, 16384 bytes in all. With 0 blocks the request still
    // completes and leaves an empty file.
    const struct {
        const char *scenario;
        int size;
        int blocks;
    } cases[] = {{"", 16384, 64}, {"dump = 1024x4", 4096, 4}, {"dump = 100x0", 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scenario);
        ui.Clear();
        {
            // A previous dump is replaced.
            QFile old(QDir(programFolder).filePath(QStringLiteral("EEPROM.bin")));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            // Longer than any dump in the table, so remains of the old file would show in the
            // comparison.
            old.write(QByteArray(50000, 'x'));
        }
        Scenario(QByteArray("generation = 1\n") + c.scenario + "\n");
        Start();
        ASSERT_EQ(Request(EEPROMRdEvent, EEPROMReadedEvent, RequestDump), Outcome::Completed);
        Settle();
        EXPECT_EQ(DumpFile(), Counter(c.size));
        const QStringList progress = ui.Calls(QStringLiteral("progress:"));
        EXPECT_EQ(progress.size(), c.blocks);
        if (c.blocks == 64) {
            EXPECT_EQ(progress.first(), QStringLiteral("0"));
            EXPECT_EQ(progress.last(), QStringLiteral("99"));
        }
        EXPECT_EQ(Writes(), QStringList{QStringLiteral("04FB")}); // no version exchange
        EXPECT_TRUE(InOrder(
            ui.Calls(),
            {QStringLiteral("status:Reading the EEPROM-memory of the device"), QStringLiteral("start"),
             QStringLiteral("lime"),
             QStringLiteral("status:The EEPROM memory of the instrument is read to the file \"EEPROM.bin\""),
             QStringLiteral("autoclock"), QStringLiteral("gray"), QStringLiteral("hide")}));
        EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
        Stop();
    }
}

TEST_F(MemoryDump, FileThatCannotBeWrittenFailsTheDump)
{
    // Three ways to fail: the folder does not exist, a folder occupies the file's name, or the
    // file opens but cannot take the data.
    const QString missing = dir.filePath(QStringLiteral("missing/folder"));
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    const QString full = dir.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/EEPROM.bin"))); // a folder in its place
    ASSERT_TRUE(QDir().mkpath(full));
    // Linux offers /dev/full, on which writes fail for lack of space; a link to it under the
    // dump's name plays a full disk. Where the device or the link is not available, this case is
    // passed over.
    const bool haveFullDevice =
        QFile::exists(QStringLiteral("/dev/full")) &&
        QFile::link(QStringLiteral("/dev/full"), full + QStringLiteral("/EEPROM.bin"));
    const struct {
        QString folder;
        bool opens; // the file is created, its writes fail
    } cases[] = {{missing, false}, {blocked, false}, {full, true}};
    for (const auto &c : cases) {
        if (c.folder == full && !haveFullDevice)
            continue;
        SCOPED_TRACE(c.folder.toStdString());
        ui.Clear();
        programFolder = c.folder;
        Scenario("generation = 2\ndump = 64x8\n");
        Start();
        ASSERT_EQ(Request(EEPROMRdEvent, EEPROMReadedEvent, RequestDump), Outcome::Failed);
        Settle();
        const QStringList calls = ui.Calls();
        // Every block is still taken off the wire, then the failure is told, with the file's name.
        EXPECT_EQ(ui.Calls(QStringLiteral("progress:")).size(), 8);
        // The entry without a path is expected only when the file could not be opened. The message
        // with the path, checked below, comes in all three cases.
        EXPECT_EQ(calls.contains(QStringLiteral("status:Can't save file ")), !c.opens);
        const QString path = QDir::toNativeSeparators(QDir(c.folder).filePath(QStringLiteral("EEPROM.bin")));
        EXPECT_TRUE(
            InOrder(calls, {QStringLiteral("progress:88"), QStringLiteral("status:Can't save file ") + path,
                            QStringLiteral("gray"), QStringLiteral("hide")}));
        EXPECT_FALSE(calls.contains(
            QStringLiteral("status:The EEPROM memory of the instrument is read to the file \"EEPROM.bin\"")));
        EXPECT_FALSE(calls.contains(QStringLiteral("autoclock")));
        // The link itself worked, so a file error ends with the gray indicator and a closed
        // device, not with red.
        EXPECT_FALSE(calls.contains(QStringLiteral("red")));
        EXPECT_EQ(TraceCount(QStringLiteral("CLOSE")), 1);
        Stop();
    }
}

TEST_F(MemoryDump, WaitsForTheInstrumentAndCanBeCancelled)
{
    const QString unplugged = dir.filePath(QStringLiteral("unplugged"));
    QFile(unplugged).open(QIODevice::WriteOnly);
    Scenario("generation = 2\ndump = 32x2\nunplug_file = " + unplugged.toLocal8Bit() + "\n");
    Start();
    events[EEPROMRdEvent].Set();
    // Two rounds of the connection check show that the dump is repeating its search and has not
    // given up after the first.
    ASSERT_TRUE(WaitFor([&] {
        return ui.Calls(QStringLiteral("status:Check Connection")).size() >= 2 &&
               ui.Calls().count(QStringLiteral("yellow")) >= 2;
    }));
    // A dump waits for the instrument in its own state, unlike a read, which waits in Connecting.
    EXPECT_EQ(thread->CurrentLinkState(), LinkState::DumpingMemory);
    ASSERT_TRUE(QFile::remove(unplugged));
    EXPECT_EQ(Await(EEPROMReadedEvent, RequestDump), Outcome::Completed);
    // Two blocks of 32 bytes.
    EXPECT_EQ(DumpFile().size(), 64);
    Settle();

    // Gone again: this time the window gives up.
    QFile(unplugged).open(QIODevice::WriteOnly);
    // Clears the messages of the first wait, so the next check proves that the second request is
    // waiting as well before it is cancelled.
    ui.Clear();
    events[EEPROMRdEvent].Set();
    ASSERT_TRUE(WaitFor([&] { return !ui.Calls(QStringLiteral("status:Check Connection")).isEmpty(); }));
    thread->CancelRequest();
    EXPECT_EQ(Await(EEPROMReadedEvent, RequestDump), Outcome::Failed);
    EXPECT_TRUE(WaitState(LinkState::Idle));
}

#endif
