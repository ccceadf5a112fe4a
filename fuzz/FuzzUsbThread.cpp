// libFuzzer target: the instrument's answers. The USB thread serves one request (archive read,
// screen image, memory dump or clock setting) against a link library that lives in this process
// and answers every bulk read with the next bytes of the input. No exchange may hang, touch memory
// outside the buffers it hands to the library, or pass on a record whose transfer failed its
// checksum.
//
// Input: byte 0 the request (bits 0-1: read, screen, dump, clock; bit 2: the viewer's buffer is
// given), byte 1 the number of the transfer that fails (0: none), byte 2 its result code, then the
// bytes the instrument sends, in order. Once they run out every read times out.

#include "device/DeviceCrc32.h"
#include "device/DeviceState.h"
#include "device/UsbEvents.h"
#include "device/UsbThread.h"
#include "device/UsbThreadUi.h"
#include "project/ArchiveRecord.h"
#include "usb/LibUsb.h"

#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_HAS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_HAS_ASAN 1
#endif
#if defined(FUZZ_HAS_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace
{

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "FuzzUsbThread: %s\n", what);
    std::abort();
}

// ---- The link library

struct Link {
    const std::uint8_t *data = nullptr;
    std::size_t size = 0, pos = 0;
    long transfers = 0;
    long failAt = 0;
    int failCode = -110;
    bool open = false;
    // The reads since the last indexed record request (0B), as the instrument answered them.
    bool inRecord = false;
    std::vector<std::vector<std::uint8_t>> recordReads;
};
Link theLink;

usb_device_descriptor MakeDescriptor()
{
    usb_device_descriptor d{};
    d.bLength = sizeof d;
    d.bDescriptorType = 1;
    d.idVendor = InstrumentVendorId;
    d.idProduct = InstrumentProductId;
    d.bNumConfigurations = 1;
    return d;
}

usb_bus theBus{};
struct usb_device theDevice {
};
int handleToken = 0;

void FakeInit() {}
int FakeFindBusses()
{
    return 0;
}
int FakeFindDevices()
{
    return 0;
}
usb_bus *FakeGetBusses()
{
    return &theBus;
}
usb_dev_handle *FakeOpen(struct usb_device *dev)
{
    if (dev != &theDevice)
        Fail("usb_open of a device that is not on the bus");
    if (theLink.open)
        Fail("usb_open of a device that is open already");
    theLink.open = true;
    return reinterpret_cast<usb_dev_handle *>(&handleToken);
}
void CheckHandle(usb_dev_handle *h, const char *call)
{
    if (h != reinterpret_cast<usb_dev_handle *>(&handleToken) || !theLink.open)
        Fail(call);
}
int FakeClose(usb_dev_handle *h)
{
    CheckHandle(h, "usb_close of a handle that is not open");
    theLink.open = false;
    return 0;
}
int FakeSetConfiguration(usb_dev_handle *h, int)
{
    CheckHandle(h, "usb_set_configuration without an open handle");
    return 0;
}
int FakeClaimInterface(usb_dev_handle *h, int)
{
    CheckHandle(h, "usb_claim_interface without an open handle");
    return 0;
}
char *FakeStrerror()
{
    static char text[] = "fuzzed link";
    return text;
}

// The whole region the library may fill must belong to the caller's buffer.
void CheckWritable(const char *bytes, int size)
{
#if defined(FUZZ_HAS_ASAN)
    if (size > 0 && __asan_region_is_poisoned(const_cast<char *>(bytes), std::size_t(size)))
        Fail("a transfer buffer is smaller than the length asked for");
#else
    (void)bytes;
    (void)size;
#endif
}

bool FailsNow()
{
    return ++theLink.transfers == theLink.failAt;
}

int FakeBulkWrite(usb_dev_handle *h, int, char *bytes, int size, int)
{
    CheckHandle(h, "usb_bulk_write without an open handle");
    if (size < 0 || (size > 0 && !bytes))
        Fail("usb_bulk_write of a bad buffer");
    CheckWritable(bytes, size);
    if (FailsNow())
        return theLink.failCode;
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes);
    if (size >= 2 && b[1] == std::uint8_t(0xFF - b[0])) {
        theLink.inRecord = b[0] == 0x0B;
        theLink.recordReads.clear();
    }
    return size;
}

int FakeBulkRead(usb_dev_handle *h, int, char *bytes, int size, int)
{
    CheckHandle(h, "usb_bulk_read without an open handle");
    if (size < 0 || (size > 0 && !bytes))
        Fail("usb_bulk_read of a bad buffer");
    CheckWritable(bytes, size);
    if (FailsNow())
        return theLink.failCode;
    if (theLink.pos >= theLink.size)
        return -110;
    const std::size_t n = std::min<std::size_t>(std::size_t(size), theLink.size - theLink.pos);
    if (n)
        std::memcpy(bytes, theLink.data + theLink.pos, n);
    theLink.pos += n;
    if (theLink.inRecord)
        theLink.recordReads.emplace_back(theLink.data + theLink.pos - n, theLink.data + theLink.pos);
    return int(n);
}

void BindFakeLibrary()
{
    theDevice.descriptor = MakeDescriptor();
    theDevice.bus = &theBus;
    theBus.devices = &theDevice;
    // The process itself stands for the library file: the binding may close it like a library.
    LibUSB.LibraryHandle = dlopen(nullptr, RTLD_NOW);
    if (!LibUSB.LibraryHandle)
        Fail("dlopen of the program");
    auto set = [](LibUsbFunction f, auto fn) { LibUSB.Functions[f] = reinterpret_cast<void *>(fn); };
    set(fn_usb_init, &FakeInit);
    set(fn_usb_find_busses, &FakeFindBusses);
    set(fn_usb_find_devices, &FakeFindDevices);
    set(fn_usb_get_busses, &FakeGetBusses);
    set(fn_usb_open, &FakeOpen);
    set(fn_usb_close, &FakeClose);
    set(fn_usb_set_configuration, &FakeSetConfiguration);
    set(fn_usb_claim_interface, &FakeClaimInterface);
    set(fn_usb_bulk_write, &FakeBulkWrite);
    set(fn_usb_bulk_read, &FakeBulkRead);
    set(fn_usb_strerror, &FakeStrerror);
}

// ---- The window and the project, as the thread sees them

class QuietUi : public UsbThreadUi
{
public:
    void ShowStatus(const QString &) override {}
    void StartProgress() override {}
    void ShowProgress(int percent) override
    {
        if (percent < 0 || percent > 100)
            Fail("progress outside 0..100");
    }
    void HideProgress() override {}
    void RequestAutoClock() override {}
    void LinkRed() override {}
    void LinkYellow() override {}
    void LinkLime() override {}
    void LinkGray() override {}
    void PrintErrorToStatusBar(const QString &) override {}
};

// The 28-byte block of the last record request, put together from the reads as the instrument
// sent them: a 4-byte length field, then that many bytes, until the block is full.
bool LastRecordBlock(std::uint8_t *block)
{
    std::memset(block, 0, 28);
    std::size_t pos = 0;
    const auto &reads = theLink.recordReads;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        std::uint8_t field[4] = {};
        std::memcpy(field, reads[i].data(), std::min<std::size_t>(4, reads[i].size()));
        const std::uint32_t length = GetLE32(field);
        if (length > 28 - pos)
            return false;
        if (length != 0) {
            if (++i >= reads.size())
                return false;
            std::memcpy(block + pos, reads[i].data(), std::min<std::size_t>(length, reads[i].size()));
        }
        pos += length;
    }
    return pos == 28;
}

class CheckingSink : public RecordSink
{
public:
    long handed = 0;
    void ClearReadSummary() override {}
    void RecordHandOver(const ArchiveRecord &record) override
    {
        ++handed;
        if (DeviceGeneration.load() == 0)
            return; // the old generation sends whole records; the store tests them
        std::uint8_t block[28];
        if (!LastRecordBlock(block))
            Fail("a record was handed over without a whole block");
        if (DeviceCrc32(block, ShortRecordSize) != GetLE32(&block[ShortRecordSize]))
            Fail("a record whose block failed its checksum was handed over");
        if (!(AssembleRecord(block) == record))
            Fail("the record handed over is not the one received");
    }
};

class DrivenThread : public USBThread
{
public:
    using USBThread::Pass;
    using USBThread::USBThread;
};

struct Fixture {
    QTemporaryDir dir;
    UsbEvents events;
    QuietUi ui;
    CheckingSink sink;
    std::unique_ptr<DrivenThread> thread;
    std::vector<std::uint8_t> screen = std::vector<std::uint8_t>(ScreenBufferSize);

    Fixture()
    {
        if (!dir.isValid() || !events.Create(dir.path()))
            Fail("fixture");
        BindFakeLibrary();
        thread = std::make_unique<DrivenThread>(events, ui, &sink, dir.path());
        thread->SetTimeScale(0);
        thread->SetClock([] { return QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)); });
        // Binding: the library is bound already.
        thread->Pass();
        if (thread->CurrentLinkState() != LinkState::Idle)
            Fail("the thread does not idle");
    }
};

struct RequestKind {
    UsbEventId Command;
    UsbEventId Done[3];
    UsbRequestId Request;
};
const RequestKind Requests[4] = {
    {DataRdEvent, {DataReadedEvent, DataReadedEvent, DataReadedEvent}, RequestRead},
    {ScreenRdEvent, {ScrReadedEvent, ScrReadedEvent, ScrReadedEvent}, RequestScreen},
    {EEPROMRdEvent, {EEPROMReadedEvent, EEPROMReadedEvent, EEPROMReadedEvent}, RequestDump},
    {SyncDateTime, {SyncDateTimeSuccess, SyncDateTimeError, SyncDateTimeNotSupp}, RequestClock},
};

// Passes after which a request must have ended: connect, version, up to two exchange states,
// closing, and the pass that ends the request.
constexpr int MaxPasses = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Fixture f;
    if (size < 3)
        return 0;
    const RequestKind &kind = Requests[data[0] & 3];
    ScreenBuffer = (data[0] & 4) ? f.screen.data() : nullptr;
    ScreenSize = 0;
    static const int codes[] = {-110, -19, -5, -32, -75, -1, -22, 0};
    theLink.failAt = data[1];
    theLink.failCode = codes[data[2] & 7];
    theLink.data = data + 3;
    theLink.size = size - 3;
    theLink.pos = 0;
    theLink.transfers = 0;
    theLink.inRecord = false;
    theLink.recordReads.clear();

    f.events[kind.Command].Set();
    bool ended = false;
    for (int pass = 0; pass < MaxPasses && !ended; ++pass) {
        f.thread->Pass();
        for (UsbEventId done : kind.Done)
            if (f.events[done].Wait(0))
                ended = true;
        if (f.events.Failed(kind.Request).Wait(0))
            ended = true;
    }
    if (!ended)
        Fail("the request did not end: the exchange hangs");
    // The thread idles again with nothing left over for the next request.
    for (int pass = 0; pass < MaxPasses && f.thread->CurrentLinkState() != LinkState::Idle; ++pass)
        f.thread->Pass();
    if (f.thread->CurrentLinkState() != LinkState::Idle)
        Fail("the thread does not return to Idle");
    for (int e = 0; e < UsbEventCount; ++e)
        f.events[UsbEventId(e)].Wait(0);
    for (UsbRequestId r : {RequestRead, RequestScreen, RequestDump, RequestClock})
        f.events.Failed(r).Wait(0);
    ScreenBuffer = nullptr;
    return 0;
}
