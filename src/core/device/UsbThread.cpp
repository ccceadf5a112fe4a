/*
 * Serves the window's requests over the instrument's USB link, one at a time, as a state machine
 * on its own thread. Execute repeats Pass, which applies a cancel, runs the step of the current
 * linkState_ and ends a request that is back in Idle. StepIdle takes a posted event; read, screen
 * and clock requests then go through Connecting and the version exchange, whose answer picks the
 * next step, while a dump finds the instrument itself. A step returns false for a broken exchange,
 * which Step passes to FailedExchange. A request that was taken ends with its completion event or
 * its Failed event.
 */
#include "device/UsbThread.h"

#include "app/CodePage.h"
#include "app/ReplacingFile.h"
#include "app/TextPair.h"
#include "device/ClockTexts.h"
#include "device/DeviceCrc32.h"
#include "device/DeviceState.h"
#include "project/ArchiveRecord.h"
#include "project/ProjectTexts.h"
#include "usb/LibUsb.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <bit>
#include <memory>
#include <new>
#include <vector>

namespace
{

const TextPair TextVersionRead{"Чтение версии", "Version Read"};
const TextPair TextParametersRead{"Чтение параметров", "Parameters Read"};
const TextPair TextLinkError{"Ошибка связи", "Link Error"};
const TextPair TextOldProgram{
    "Чтение из прибора невозможно (возможно, устаревшая версия программы связи)",
    "Reading from the instrument is not possible (possibly an outdated version of the link program)"};
const TextPair TextWrongProtocol{"Неверная версия протокола", "Wrong version of the protocol"};
const TextPair TextWrongRecordSize{"Не совпадает размер результата в архиве",
                                   "The size of the result in the archive does not match"};
const TextPair TextTooManyRecords{"Количество записей превышает размер архива",
                                  "The number of entries exceeds the size of the archive"};
const TextPair TextDataRead{"Чтение данных", "Data Read"};
const TextPair TextDataReaded{"Данные считаны", "Data read"};
const TextPair TextNoMemory{"Ошибка выделения памяти", "A memory allocation error"};
const TextPair TextCrcError{"Ошибка контрольной суммы", "CRC Error"};
const TextPair TextCrc16Error{"Ошибка контрольной суммы", "CRC16 Error"};
const TextPair TextScreenReading{"Чтение образа экрана прибора", "Reading the image of the display screen"};
const TextPair TextScreenshotReading{"Чтение образа экрана...", "Screenshot reading..."};
const TextPair TextScreenSaved{
    "Образ экрана прибора считан в файл \"Screenshot.bmp\" и буфер обмена",
    "The image of the instrument's screen is read to the file \"Screenshot.bmp\" and to the clipboard"};
const TextPair TextScreenReaded{"Образ экрана считан", "Screenshot read"};
const TextPair TextDumpReading{"Чтение EEPROM-памяти прибора", "Reading the EEPROM-memory of the device"};
const TextPair TextCheckConnection{"Проверьте подключение", "Check Connection"};
const TextPair TextDumpSaved{"EEPROM-память прибора считана в файл \"EEPROM.bin\"",
                             "The EEPROM memory of the instrument is read to the file \"EEPROM.bin\""};

// Size of the whole map block, including the checksum in its last four bytes.
constexpr std::uint32_t NewDataMapSize = 15848;
// The leading words whose set bits are counted as records: 120 * 32 = 3840 bits at most.
constexpr std::size_t NewDataMapWords = 120;
constexpr std::uint32_t NewRecordBlockSize = 28;
constexpr int VersionTextMax = 99;
constexpr int ParametersMax = 512;
constexpr int MaxOldRecords = 1500;
constexpr int OldRecordHeadSize = 8;
// 320 rows of 480 bytes make 153600 bytes, exactly ScreenBufferSize.
constexpr int OldScreenRowBytes = 480;
constexpr int OldScreenRows = 320;
constexpr int DumpBlockBuffer = 512;
constexpr std::uint8_t ClockAccepted = 0x0D;

// A chunked block may be split into at most this many more chunk headers than it has bytes; an
// instrument that keeps announcing empty chunks ends the exchange instead of holding it for ever.
constexpr std::uint32_t SpareChunks = 16;

// Keeps a window's request from waiting for ever: the completion events of each request.
bool IsCompletionOf(UsbEventId event, int request)
{
    switch (request) {
    case RequestRead:
        return event == DataReadedEvent;
    case RequestDump:
        return event == EEPROMReadedEvent;
    case RequestScreen:
        return event == ScrReadedEvent;
    // All three answers end a clock request, so a refusal by the instrument is not reported as
    // Failed as well.
    case RequestClock:
        return event == SyncDateTimeSuccess || event == SyncDateTimeError || event == SyncDateTimeNotSupp;
    default:
        return false;
    }
}

// The twelfth character of the version text decides: '1' to '8' give generation 1, 'M' gives 2,
// and anything else, or a shorter text, counts as the old generation 0.
std::uint8_t GenerationOf(const QByteArray &text)
{
    if (text.size() < 12)
        return 0;
    const char c = text[11];
    if (c >= '1' && c <= '8')
        return 1;
    if (c == 'M')
        return 2;
    return 0;
}

// The file of a memory dump. A regular file (or none yet) is written under a temporary name
// beside it and replaced only by a whole dump, so that a dump that breaks off leaves the earlier
// one as it was; a device or a pipe under that name is written straight into.
class DumpFile
{
public:
    // Opens the file at once; the caller must ask IsOpen before it calls Write or Finish.
    explicit DumpFile(const QString &path) : path_(path), file_(path) { open_ = file_.Open(); }
    const QString &Path() const { return path_; }
    bool IsOpen() const { return open_; }
    bool Write(const std::uint8_t *bytes, qint64 size)
    {
        // A short write counts as a failure, since a dump with a gap must not replace the earlier
        // one.
        return file_.write(reinterpret_cast<const char *>(bytes), size) == size;
    }
    // Ends the open file: a whole dump takes the file's place, any other leaves no temporary file
    // behind. True when the whole dump is in the file.
    bool Finish(bool whole)
    {
        if (!whole) {
            file_.Cancel();
            return false;
        }
        return file_.Commit();
    }

private:
    QString path_;
    TargetFile file_;
    bool open_ = false;
};

} // namespace

// events and ui are used until Execute ends and must live that long. sink may be null: the record
// steps then read everything but hand nothing over.
USBThread::USBThread(UsbEvents &events, UsbThreadUi &ui, RecordSink *sink, const QString &programFolder,
                     QObject *parent)
    : QThread(parent), events_(events), ui_(ui), sink_(sink), programFolder_(programFolder)
{
}

USBThread::~USBThread() = default;

// Only raises a flag that Execute tests between passes, so a step already running, such as a long
// record transfer, goes to its end first.
void USBThread::Terminate()
{
    terminated_.store(true);
}

// Takes effect at the start of the next pass, where HandleCancel consumes the flag and decides by
// the state whether the request can still be dropped.
void USBThread::CancelRequest()
{
    cancel_.store(true);
}

// StepSettingClock reads clock_ without a lock, so it has to be set before the thread is started.
void USBThread::SetClock(std::function<QDateTime()> clock)
{
    clock_ = std::move(clock);
}

void USBThread::SetTimeScale(double scale)
{
    timeScale_.store(scale < 0 ? 0 : scale);
}

void USBThread::run()
{
    Execute();
}

// Any positive time stays at least 1 ms unless the scale is 0: 50 ms at scale 0.01 gives 0.5, cut
// to 0 and raised to 1. Scale 0 removes the waits altogether.
int USBThread::Scaled(int ms) const
{
    const double scale = timeScale_.load();
    if (ms <= 0 || scale == 0)
        return 0;
    const int scaled = int(ms * scale);
    return std::max(scaled, 1); // never a busy loop
}

void USBThread::Sleep(int ms)
{
    QThread::msleep(unsigned(Scaled(ms)));
}

void USBThread::Show(const QString &text)
{
    StatusText = text;
    ui_.ShowStatus(StatusText);
}

// Signals the event and notes whether it ends the current request. Without that note
// EndRequestIfIdle would raise the Failed event too, and a later request of the same kind could
// meet a stale failure.
void USBThread::Complete(UsbEventId id)
{
    events_[id].Set();
    if (IsCompletionOf(id, currentRequest_))
        completed_ = true;
}

void USBThread::Execute()
{
    Sleep(StartDelayMs);
    linkState_.store(LinkState::Binding);
    while (!terminated_.load()) {
        Sleep(PassSleepMs);
        Pass();
    }
    // A request still waiting for the instrument will not be served any more.
    if (currentRequest_ >= 0 && !completed_)
        events_.Failed(UsbRequestId(currentRequest_)).Set();
    currentRequest_ = -1;
    // The device is closed before the library that serves it is freed.
    LibUSB.CloseDevice();
    LibUSB.FreeLibUsb();
}

// The order matters: a cancel is applied before the step can start an exchange, and the end of a
// request is checked after the step, so a step that returns to Idle wakes the waiting side in the
// same pass.
void USBThread::Pass()
{
    HandleCancel();
    Step();
    EndRequestIfIdle();
    passes_.fetch_add(1);
}

// The one place where a request that ran its course is cleared. Steps that give up need only lead
// the state back to Idle without calling Complete; the Failed event follows from here.
void USBThread::EndRequestIfIdle()
{
    if (linkState_.load() != LinkState::Idle || currentRequest_ < 0)
        return;
    if (!completed_)
        events_.Failed(UsbRequestId(currentRequest_)).Set();
    currentRequest_ = -1;
    completed_ = false;
}

void USBThread::HandleCancel()
{
    // Reading and clearing in one atomic exchange keeps a cancel that arrives during this pass for
    // the next one.
    if (!cancel_.exchange(false))
        return;
    const LinkState state = linkState_.load();
    if (state == LinkState::Binding || state == LinkState::Idle) {
        // Requests posted but not taken yet are dropped.
        static constexpr std::pair<UsbEventId, UsbRequestId> commands[] = {
            {DataRdEvent, RequestRead},
            {EEPROMRdEvent, RequestDump},
            {ScreenRdEvent, RequestScreen},
            {SyncDateTime, RequestClock},
        };
        // Wait(0) both tests and consumes the event, so a dropped request cannot be taken by a
        // later StepIdle.
        for (const auto &[event, request] : commands)
            if (events_[event].Wait(0))
                events_.Failed(request).Set();
        return;
    }
    // StepDumpingMemory does its whole transfer within one step, so finding that state at the
    // start of a pass means that no instrument has answered yet.
    if (state == LinkState::Connecting || state == LinkState::DumpingMemory) {
        // Still looking for the instrument: nothing has been exchanged yet.
        ui_.HideProgress();
        // Step runs StepIdle still in this pass. If that takes a new request, its take lambda
        // fails the cancelled one; otherwise EndRequestIfIdle does.
        linkState_.store(LinkState::Idle);
    }
    // Any other state has connected; the request runs to its end.
}

// Runs one state per pass. A false result means that the exchange broke; steps that refuse the
// data or have reported the failure themselves set the next state and return true.
void USBThread::Step()
{
    bool finished = true;
    switch (linkState_.load()) {
    case LinkState::Binding:
        if (LibUSB.LoadLibUsb() == LibUsbBound) {
            everBound_.store(true);
            linkState_.store(LinkState::Idle);
        } else {
            // The state stays Binding, so the library is tried again on the next pass.
            bindFailed_.store(true);
        }
        break;
    case LinkState::Connecting:
        StepConnecting();
        break;
    case LinkState::ReadingVersion:
        finished = StepReadingVersion();
        break;
    case LinkState::ReadingParameters:
        finished = StepReadingParameters();
        break;
    case LinkState::ReadingRecordsOld:
        finished = StepReadingRecordsOld();
        break;
    case LinkState::DumpingMemory:
        finished = StepDumpingMemory();
        break;
    case LinkState::ReadingScreenOld:
        finished = StepReadingScreenOld();
        break;
    // A request that comes here without Complete is reported as failed by EndRequestIfIdle in this
    // same pass, once the device is closed.
    case LinkState::Closing:
        LibUSB.CloseDevice();
        ui_.HideProgress();
        linkState_.store(LinkState::Idle);
        break;
    case LinkState::Idle:
        StepIdle();
        break;
    case LinkState::ReadingNewDataMap:
        finished = StepReadingNewDataMap();
        break;
    case LinkState::ReadingRecordsNew:
        finished = StepReadingRecordsNew();
        break;
    case LinkState::ReadingScreenRows:
        finished = StepReadingScreenRows();
        break;
    case LinkState::SettingClock:
        finished = StepSettingClock();
        break;
    default:
        linkState_.store(LinkState::Idle);
        break;
    }
    if (!finished)
        FailedExchange();
}

// Polls the four request events in turn, each with its own wait, so an empty pass lasts about four
// waits. When several are posted, all are consumed and the last one in this order is served; the
// others get their Failed event.
void USBThread::StepIdle()
{
    const int wait = Scaled(PollWaitMs);
    auto take = [&](UsbRequestId request) {
        // A request taken before in this pass is overwritten and dropped.
        if (currentRequest_ >= 0 && !completed_)
            events_.Failed(UsbRequestId(currentRequest_)).Set();
        currentRequest_ = request;
        completed_ = false;
    };
    if (events_[DataRdEvent].Wait(wait)) {
        take(RequestRead);
        linkState_.store(LinkState::Connecting);
        pendingCommand_ = PendingCommand::ArchiveRead;
    }
    if (events_[EEPROMRdEvent].Wait(wait)) {
        take(RequestDump);
        // pendingCommand_ is left alone, because a dump skips the version exchange where it is
        // read.
        linkState_.store(LinkState::DumpingMemory);
    }
    if (events_[ScreenRdEvent].Wait(wait)) {
        take(RequestScreen);
        linkState_.store(LinkState::Connecting);
        pendingCommand_ = PendingCommand::ScreenImage;
    }
    if (events_[SyncDateTime].Wait(wait)) {
        take(RequestClock);
        linkState_.store(LinkState::Connecting);
        pendingCommand_ = PendingCommand::ClockSetting;
    }
}

void USBThread::StepConnecting()
{
    // With no instrument found the state stays Connecting, so the search repeats on each pass
    // until a cancel or the end of the thread.
    if (LibUSB.FindDevice(&ui_) != 0)
        return;
    Show(TextVersionRead());
    ui_.LinkLime();
    Sleep(SettleMs);
    linkState_.store(LinkState::ReadingVersion);
}

// An empty archive ends the request without its completion event, so the waiting side gets Failed
// although the exchange itself went well.
void USBThread::NothingNew()
{
    linkState_.store(LinkState::Closing);
    Show(TextNoNewData());
    ui_.LinkGray();
    ui_.HideProgress();
}

// Used when the answer arrived whole but its contents do not fit. The reason is shown first and
// the general hint second, so the hint is what remains in StatusText; Closing hides the progress.
void USBThread::RefuseData(const TextPair &reason)
{
    Show(reason());
    Show(TextOldProgram());
    linkState_.store(LinkState::Closing);
}

// Leaves through Closing, without the red lamp and the draining of FailedExchange.
void USBThread::BadChecksum(const TextPair &text)
{
    Show(text());
    ui_.LinkGray();
    ui_.HideProgress();
    linkState_.store(LinkState::Closing);
}

// Ends a broken exchange: reports it, then empties the line so that leftover bytes are not taken
// for the answer to the next command. With a cause the status reads, for instance, "CRC Error
// (Link Error)".
void USBThread::FailedExchange(const TextPair *cause)
{
    linkState_.store(LinkState::Idle);
    Show(cause ? (*cause)() + QStringLiteral(" (") + TextLinkError() + QStringLiteral(")") : TextLinkError());
    ui_.LinkRed();
    // An instrument that keeps sending would hold the thread for ever: no more is drained than
    // the longest answer of the protocol.
    std::uint8_t byte = 0;
    // Stops at the first read that does not deliver exactly one byte, be it an empty line or an
    // error.
    for (std::uint32_t n = 0; n < DrainLimit && LibUSB.ReadData(&byte, 1) == 1; ++n) {
    }
    Sleep(DrainPauseMs);
    ui_.HideProgress();
}

bool USBThread::Write(const std::uint8_t *bytes, int length)
{
    return LibUSB.WriteData(bytes, length) >= 0;
}

bool USBThread::Command(std::uint8_t code)
{
    // The second byte is the complement of the code, so command 0x01 goes out as 01 FE.
    const std::uint8_t frame[2] = {code, std::uint8_t(0xFF - code)};
    return Write(frame, 2);
}

bool USBThread::IndexedCommand(std::uint8_t code, std::uint16_t index)
{
    // The index follows low byte first: code 0x0B with index 300 (0x012C) goes out as 0B F4 2C 01.
    const std::uint8_t frame[4] = {code, std::uint8_t(0xFF - code), std::uint8_t(index),
                                   std::uint8_t(index >> 8)};
    return Write(frame, 4);
}

// Reads a block of exactly total bytes that arrives in pieces, each preceded by its length in four
// bytes, low byte first. A 28-byte block may come as 20 and 8 bytes: they land at positions 0 and
// 20, and remaining goes 28, 8, 0. The buffer must hold total bytes.
bool USBThread::ChunkedRead(std::uint8_t *buffer, std::uint32_t total)
{
    std::uint32_t remaining = total;
    std::uint32_t position = 0;
    std::uint32_t chunks = 0;
    while (remaining != 0) {
        // For 28 bytes 44 chunks are allowed, and the 45th ends the read.
        if (++chunks > total + SpareChunks)
            return false;
        std::uint8_t field[4] = {};
        if (LibUSB.ReadData(field, 4) < 0)
            return false;
        const std::uint32_t length = GetLE32(field);
        // Tested before the read: a longer chunk would overrun the buffer and wrap the unsigned
        // remaining round to a huge count.
        if (length > remaining)
            return false; // would run past the block
        if (length != 0 && LibUSB.ReadData(buffer + position, int(length)) < 0)
            return false;
        position += length;
        remaining -= length;
    }
    return true;
}

QString USBThread::InstrumentVersion() const
{
    // version_ is replaced by the USB thread, so the copy is made under the lock.
    const std::lock_guard lock(versionMutex_);
    return version_;
}

bool USBThread::StepReadingVersion()
{
    if (!Command(0x01))
        return false;
    std::uint8_t field[4] = {};
    if (LibUSB.ReadData(field, 4) < 0)
        return false;
    const std::uint32_t announced = GetLE32(field);
    // The limit is applied while the value is still unsigned; a huge announced length cast to int
    // first could turn negative and slip under it.
    int n = int(std::min<std::uint32_t>(announced, VersionTextMax));
    char text[VersionTextMax + 1] = {};
    const int got = LibUSB.ReadData(text, n);
    if (got < 0)
        return false;
    // A shorter answer than announced shortens the text, so the unused rest of the buffer does not
    // become blanks in it.
    if (got < n)
        n = got;
    QByteArray version(text, n);
    // Zeros are replaced, not removed, so the character that GenerationOf looks at keeps its
    // position.
    version.replace('\0', ' ');
    const std::uint8_t generation = GenerationOf(version);
    // Stored before the next state is chosen, because StepReadingScreenRows takes its row count
    // and row length from it.
    DeviceGeneration.store(generation);

    const QString versionText = DecodeWindows1251(version);
    {
        // The lock covers only the assignment; the status is shown after it is released.
        const std::lock_guard lock(versionMutex_);
        version_ = versionText;
    }
    Show(versionText);
    Show(TextParametersRead());

    switch (pendingCommand_) {
    case PendingCommand::ArchiveRead:
        linkState_.store(generation == 0 ? LinkState::ReadingParameters : LinkState::ReadingNewDataMap);
        break;
    case PendingCommand::ScreenImage:
        linkState_.store(generation == 0 ? LinkState::ReadingScreenOld : LinkState::ReadingScreenRows);
        break;
    case PendingCommand::ClockSetting:
        if (generation == 0) {
            // Generation 0 gets no clock command. The request is completed with its own "not
            // supported" event, so no Failed event follows when the state goes to Idle.
            Complete(SyncDateTimeNotSupp);
            linkState_.store(LinkState::Idle);
            Show(ClockText::NotSupported());
            ui_.HideProgress();
            ui_.LinkGray();
        } else {
            linkState_.store(LinkState::SettingClock);
        }
        break;
    }
    return true;
}

bool USBThread::StepReadingParameters()
{
    ui_.StartProgress();
    if (!Command(0x02))
        return false;
    std::uint8_t field[4] = {};
    if (LibUSB.ReadData(field, 4) < 0)
        return false;
    const int n = int(std::min<std::uint32_t>(GetLE32(field), ParametersMax));
    // Zeroed beforehand, so bytes that a shorter announced length leaves out read as 0 and fail
    // the checks below.
    std::uint8_t params[ParametersMax] = {};
    if (LibUSB.ReadData(params, n) < 0)
        return false;

    // Returns true because the link worked; false would make Step report a link error and drain
    // the line.
    auto refuse = [&](const TextPair &reason) {
        RefuseData(reason);
        return true;
    };
    if (params[0] != 1)
        return refuse(TextWrongProtocol);
    if (params[1] != 0x20)
        return refuse(TextWrongRecordSize);
    // The count is stored low byte first: 2C 01 means 300. Exactly 1500 records are still
    // accepted.
    RecordCount = GetLE16(&params[2]);
    if (RecordCount > MaxOldRecords)
        return refuse(TextTooManyRecords);
    if (RecordCount == 0) {
        NothingNew();
        return true;
    }
    linkState_.store(LinkState::ReadingRecordsOld);
    Show(TextDataRead());
    ui_.LinkLime();
    return true;
}

bool USBThread::StepReadingRecordsOld()
{
    if (!Command(0x03))
        return false;
    if (sink_)
        sink_->ClearReadSummary();
    std::uint8_t head[OldRecordHeadSize] = {};
    if (LibUSB.ReadData(head, OldRecordHeadSize) < 0)
        return false;
    // The answer starts with its own count, which replaces the one from the parameters, and
    // carries the record size in bytes 4 to 7.
    RecordCount = GetLE16(&head[0]);
    if (GetLE32(&head[4]) != ArchiveRecord::Size) {
        RefuseData(TextWrongRecordSize);
        return true;
    }
    // All records are collected before the first is handed over, so a transfer that breaks off
    // gives the sink none of them.
    std::vector<ArchiveRecord> records;
    try {
        records.resize(RecordCount);
    } catch (const std::bad_alloc &) {
        // Reported like the other data errors; the open project stays untouched.
        Show(TextNoMemory());
        linkState_.store(LinkState::Closing);
        return true;
    }
    for (int i = 0; i < RecordCount; ++i) {
        // Runs from 5 to just under 100: with 20 records the first gives 5 and the last 19 * 95 /
        // 20 + 5 = 95. With no records the loop, and so the division, is skipped.
        Progress = i * 95 / RecordCount + 5;
        ui_.ShowProgress(Progress);
        if (LibUSB.ReadData(records[i].Bytes.data(), int(ArchiveRecord::Size)) < 0)
            return false;
    }
    if (sink_)
        for (const ArchiveRecord &r : records)
            sink_->RecordHandOver(r);
    // Signalled only after the last hand-over, so whoever wakes on it finds all records delivered.
    Complete(DataReadedEvent);
    ui_.RequestAutoClock();
    linkState_.store(LinkState::Closing);
    Show(TextDataReaded() + QStringLiteral(" (") + QString::number(RecordCount) + QStringLiteral(")"));
    ui_.LinkGray();
    return true;
}

bool USBThread::StepReadingNewDataMap()
{
    ui_.StartProgress();
    if (!Command(0x0A))
        return false;
    if (sink_)
        sink_->ClearReadSummary();
    std::vector<std::uint8_t> map(NewDataMapSize, 0);
    if (!ChunkedRead(map.data(), NewDataMapSize))
        return false;
    // The checksum covers everything before the last four bytes, which hold the expected value.
    if (DeviceCrc32(map.data(), NewDataMapSize - 4) != GetLE32(&map[NewDataMapSize - 4])) {
        // Taken as a failed exchange, which names the checksum as its cause.
        FailedExchange(&TextCrcError);
        // FailedExchange has already run with its cause; false would make Step run it again and
        // overwrite the text with the plain link error.
        return true;
    }
    unsigned bits = 0;
    // Each set bit stands for one record: words 5 and 0x80000000 give 2 + 1 = 3. The sum is at
    // most 3840, so the cast to 16 bits loses nothing.
    for (std::size_t w = 0; w < NewDataMapWords; ++w)
        bits += unsigned(std::popcount(GetLE32(&map[w * 4])));
    RecordCount = std::uint16_t(bits);
    if (RecordCount == 0) {
        NothingNew();
        return true;
    }
    linkState_.store(LinkState::ReadingRecordsNew);
    Show(TextDataRead());
    ui_.LinkLime();
    return true;
}

bool USBThread::StepReadingRecordsNew()
{
    ui_.StartProgress();
    std::uint8_t block[NewRecordBlockSize];
    for (int i = 0; i < RecordCount; ++i) {
        // Records are asked for by their running number from 0, not by the position of their bit
        // in the map.
        if (!IndexedCommand(0x0B, std::uint16_t(i)))
            return false;
        std::fill(std::begin(block), std::end(block), 0);
        if (!ChunkedRead(block, NewRecordBlockSize))
            return false;
        // The checksum stands right behind the ShortRecordSize bytes it covers.
        if (DeviceCrc32(block, ShortRecordSize) != GetLE32(&block[ShortRecordSize])) {
            BadChecksum(TextCrc16Error);
            return true;
        }
        Progress = i * 95 / RecordCount + 5;
        ui_.ShowProgress(Progress);
        // Unlike the old protocol, each record is handed over as soon as it is checked, so after a
        // later failure the sink keeps the earlier ones while the request ends as failed.
        if (sink_)
            sink_->RecordHandOver(AssembleRecord(block));
    }
    Complete(DataReadedEvent);
    ui_.RequestAutoClock();
    linkState_.store(LinkState::Closing);
    Show(TextDataReaded() + QStringLiteral(" (") + QString::number(RecordCount) + QStringLiteral(")"));
    ui_.LinkGray();
    return true;
}

bool USBThread::StepReadingScreenOld()
{
    Show(TextScreenReading());
    Show(TextScreenshotReading());
    ui_.LinkLime();
    if (!Command(0x05))
        return false;
    Sleep(SettleMs);
    std::uint8_t field[4] = {};
    if (LibUSB.ReadData(field, 4) < 0)
        return false;
    ScreenSize = GetLE32(field);
    // Without a buffer from the viewer the image is still taken off the wire, then dropped.
    std::vector<std::uint8_t> scratch;
    // ScreenBuffer is the viewer's own memory; it is only filled here, and has to stay valid until
    // the request has ended.
    std::uint8_t *target = ScreenBuffer;
    if (!target) {
        scratch.resize(ScreenBufferSize);
        target = scratch.data();
    }
    // ScreenSize keeps the size the instrument announced, while the read is limited to what the
    // buffer holds.
    const std::uint32_t n = std::min(ScreenSize, ScreenBufferSize);
    // A full image is read row by row in 320 transfers of 480 bytes; a smaller one comes in a
    // single transfer.
    if (n == ScreenBufferSize) {
        for (int row = 0; row < OldScreenRows; ++row)
            if (LibUSB.ReadData(target + row * OldScreenRowBytes, OldScreenRowBytes) < 0)
                return false;
    } else if (LibUSB.ReadData(target, int(n)) < 0) {
        return false;
    }
    // Closed here because the step goes straight to Idle and so passes by Closing.
    LibUSB.CloseDevice();
    Show(TextScreenSaved());
    // The viewer reads ScreenBuffer and ScreenSize once this event wakes it, so both must be
    // filled before.
    Complete(ScrReadedEvent);
    ui_.RequestAutoClock();
    linkState_.store(LinkState::Idle);
    Show(TextScreenReaded());
    ui_.LinkGray();
    return true;
}

bool USBThread::StepReadingScreenRows()
{
    const std::uint8_t generation = DeviceGeneration.load();
    // Generation 1 sends 320 rows of 480 bytes and generation 2 sends 240 rows of 640; either way
    // 153600 bytes, so the rows fit ScreenBuffer exactly.
    const int rows = ScreenRows(generation);
    const int rowBytes = ScreenRowBytes(generation);
    // Four bytes more than a row, for the checksum that follows it.
    std::vector<std::uint8_t> row(std::size_t(rowBytes) + 4);
    ui_.StartProgress();
    ui_.LinkLime();
    for (int r = 0; r < rows; ++r) {
        if (!IndexedCommand(0x0C, std::uint16_t(r)))
            return false;
        std::fill(row.begin(), row.end(), 0);
        if (LibUSB.ReadData(row.data(), rowBytes + 4) < 0)
            return false;
        if (DeviceCrc32(row.data(), std::size_t(rowBytes)) != GetLE32(&row[std::size_t(rowBytes)])) {
            BadChecksum(TextCrc16Error);
            return true;
        }
        // Without a buffer the rows are still read and checked, then dropped.
        if (ScreenBuffer)
            std::copy(row.begin(), row.begin() + rowBytes,
                      ScreenBuffer + std::size_t(r) * std::size_t(rowBytes));
        // Integer division keeps this within 0 to 100: with 320 rows the first gives 200 / 320 = 0
        // and the last 32100 / 320 = 100.
        Progress = ((r + 1) * 100 + 100) / rows;
        ui_.ShowProgress(Progress);
    }
    // Set only after the last row, so an image that breaks off leaves the size as the viewer set
    // it.
    ScreenSize = ScreenBufferSize;
    Show(TextScreenSaved());
    Complete(ScrReadedEvent);
    ui_.RequestAutoClock();
    linkState_.store(LinkState::Idle);
    Show(TextScreenReaded());
    ui_.HideProgress();
    ui_.LinkGray();
    return true;
}

bool USBThread::StepDumpingMemory()
{
    Show(TextDumpReading());
    // The state is unchanged when no instrument is found, so the next pass searches again.
    if (LibUSB.FindDevice(&ui_) != 0) {
        Show(TextCheckConnection());
        ui_.LinkYellow();
        return true;
    }
    ui_.StartProgress();
    ui_.LinkLime();
    if (!Command(0x04))
        return false;
    Sleep(SettleMs);
    std::uint8_t head[4] = {};
    if (LibUSB.ReadData(head, 4) < 0)
        return false;
    // Two 16-bit values, low byte first: 00 02 40 00 means 64 blocks of 512 bytes.
    const std::uint16_t blockSize = GetLE16(&head[0]);
    const std::uint16_t blockCount = GetLE16(&head[2]);

    DumpFile file(QDir(programFolder_).filePath(QStringLiteral("EEPROM.bin")));
    bool saved = file.IsOpen();
    if (!saved)
        Show(ProjectText::CantSaveFile.Text());
    // Blocks larger than the usual 512 bytes get a buffer of their own size.
    std::vector<std::uint8_t> block(std::max<std::size_t>(DumpBlockBuffer, blockSize), 0);
    for (int n = blockCount; n >= 1; --n) {
        if (LibUSB.ReadData(block.data(), blockSize) < 0)
            return false; // the earlier dump stays as it was
        // The blocks are still taken off the wire after the file has failed.
        if (saved)
            saved = file.Write(block.data(), blockSize);
        // n counts down, so with 64 blocks the progress runs from 0 to 99. With no blocks the
        // loop, and so the division, is skipped.
        Progress = 100 - n * 100 / blockCount;
        ui_.ShowProgress(Progress);
    }
    LibUSB.CloseDevice();
    // From here saved means that the finished file is in place: Finish discards the file after a
    // failed write and can itself still fail when it commits.
    if (file.IsOpen())
        saved = file.Finish(saved);
    if (saved) {
        Show(TextDumpSaved());
        Complete(EEPROMReadedEvent);
        ui_.RequestAutoClock();
    } else {
        // A dump that did not reach its file is no success: the request ends without its event.
        Show(ProjectText::CantSaveFile.Text() + QDir::toNativeSeparators(file.Path()));
    }
    linkState_.store(LinkState::Idle);
    ui_.LinkGray();
    ui_.HideProgress();
    return true;
}

bool USBThread::StepSettingClock()
{
    // Read once, so that date and time belong to the same moment even around midnight.
    const QDateTime now = clock_ ? clock_() : QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    // The order is second, minute, hour, day, month, year. The year keeps only the low byte of
    // year + 48, which counts from 2000: 2024 + 48 = 2072, less 2048, gives 24.
    const std::uint8_t payload[6] = {
        std::uint8_t(time.second()), std::uint8_t(time.minute()), std::uint8_t(time.hour()),
        std::uint8_t(date.day()),    std::uint8_t(date.month()),  std::uint8_t(date.year() + 48),
    };
    if (!Command(0x0D))
        return false;
    if (!Write(payload, 6))
        return false;
    std::uint8_t ack = 0;
    if (LibUSB.ReadData(&ack, 1) < 0)
        return false;
    // Any other answer byte is a refusal by the instrument. It still completes the request, with
    // the error event; only a broken transfer ends it as Failed.
    if (ack == ClockAccepted) {
        Complete(SyncDateTimeSuccess);
        Show(ClockText::Set());
    } else {
        Complete(SyncDateTimeError);
        Show(ClockText::NotSet());
    }
    linkState_.store(LinkState::Closing);
    ui_.LinkGray();
    return true;
}
