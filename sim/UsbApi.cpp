// The USB library interface of the simulated instrument: one bus with a root hub and the
// instrument, whose bulk endpoints talk to an Instrument played from the scenario.
#include "Instrument.h"
#include "Scenario.h"

#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#define ZSIM_API extern "C" __attribute__((visibility("default")))

struct usb_dev_handle {
    struct usb_device *device = nullptr;
    bool instrument = false;
    int plugGeneration = 0; // the connection of the instrument this handle was opened on
    int claimError = 0;     // transfers on an interface that could not be claimed fail with it
};

__attribute__((visibility("default"))) struct usb_bus *usb_busses = nullptr;

namespace
{

using namespace zsim;

constexpr std::uint16_t InstrumentVendor = 0x03EB, InstrumentProduct = 0x0140;

struct State {
    std::mutex mutex;
    bool initialised = false;
    bool scenarioRead = false; // false: the scenario file could not be read, the instrument is absent
    Scenario scenario;
    std::unique_ptr<Instrument> instrument;
    long transfers = 0;
    long failedOpens = 0, failedConfigs = 0, failedClaims = 0; // faults of the scenario used up
    bool unpluggedByCount = false;
    long searchesSinceUnplug = 0; // device searches since unplug_after took the instrument away
    bool present = false;
    int plugGeneration = 0;

    // What the last search put into the bus list.
    bool busListed = false;
    bool hubListed = false;
    int listedGeneration = -1; // -1: the instrument is not in the list

    usb_bus bus{};
    struct usb_device hub {
    }, device{};
    usb_endpoint_descriptor hubEndpoint{}, endpoints[2]{};
    usb_interface_descriptor hubAlt{}, alt{};
    usb_interface hubInterface{}, interface {
    };
    usb_config_descriptor hubConfig{}, config{};

    FILE *traceFile = nullptr; // opened at the first line after the scenario was read

    std::vector<std::unique_ptr<usb_dev_handle>> handles;
    std::unordered_set<usb_dev_handle *> open;
    char lastError[256] = "";
};

// Never destroyed: a host may still call in while the process ends.
State &St()
{
    static State *state = new State;
    return *state;
}

// The trace file stays open from one usb_init to the next (a drain of a babbling instrument
// writes a line per byte); every line is flushed, so a reader sees it at once.
void Trace(State &st, const std::string &line)
{
    if (st.scenario.trace.empty())
        return;
    // The trace file's own calls leave errno as the call being traced set it.
    struct KeepErrno {
        int saved = errno;
        ~KeepErrno() { errno = saved; }
    } keep;
    if (st.traceFile == nullptr)
        st.traceFile = std::fopen(st.scenario.trace.c_str(), "a");
    if (st.traceFile != nullptr) {
        std::fputs(line.c_str(), st.traceFile);
        std::fputc('\n', st.traceFile);
        std::fflush(st.traceFile);
    }
}

std::string Hex(const void *data, std::size_t size)
{
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", static_cast<const unsigned char *>(data)[i]);
        s += buf;
    }
    return s;
}

int SetError(State &st, const char *where, int code)
{
    char text[128];
    const char *msg = strerror_r(-code, text, sizeof text);
    std::snprintf(st.lastError, sizeof st.lastError, "%s: %s", where, msg);
    // As the library does: errno tells the failure too (the only report of a failed usb_open).
    errno = -code;
    return code;
}

void BuildDevices(State &st)
{
    std::snprintf(st.bus.dirname, sizeof st.bus.dirname, "001");
    st.bus.location = 1;

    // Root hub: one interrupt endpoint.
    st.hubEndpoint = {
        USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, 0x81, USB_ENDPOINT_TYPE_INTERRUPT, 4, 12, 0, 0, nullptr, 0};
    st.hubAlt = {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 1, USB_CLASS_HUB, 0, 0, 0,
                 &st.hubEndpoint,       nullptr,          0};
    st.hubInterface = {&st.hubAlt, 1};
    st.hubConfig = {USB_DT_CONFIG_SIZE, USB_DT_CONFIG, 25, 1, 1, 0, 0xE0, 0, &st.hubInterface, nullptr, 0};
    st.hub.descriptor = {USB_DT_DEVICE_SIZE,
                         USB_DT_DEVICE,
                         0x0200,
                         USB_CLASS_HUB,
                         0,
                         1,
                         64,
                         0x1D6B,
                         0x0002,
                         0x0601,
                         3,
                         2,
                         1,
                         1};
    st.hub.config = &st.hubConfig;
    st.hub.bus = &st.bus;
    st.hub.devnum = 1;
    std::snprintf(st.hub.filename, sizeof st.hub.filename, "001");

    // The instrument: configuration 1, interface 0, bulk endpoints 0x01 out and 0x82 in.
    st.endpoints[0] = {
        USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, 0x01, USB_ENDPOINT_TYPE_BULK, 64, 0, 0, 0, nullptr, 0};
    st.endpoints[1] = {
        USB_DT_ENDPOINT_SIZE, USB_DT_ENDPOINT, 0x82, USB_ENDPOINT_TYPE_BULK, 64, 0, 0, 0, nullptr, 0};
    st.alt = {USB_DT_INTERFACE_SIZE, USB_DT_INTERFACE, 0, 0, 2, USB_CLASS_VENDOR_SPEC, 0, 0, 0,
              st.endpoints,          nullptr,          0};
    st.interface = {&st.alt, 1};
    st.config = {USB_DT_CONFIG_SIZE, USB_DT_CONFIG, 32, 1, 1, 0, 0x80, 50, &st.interface, nullptr, 0};
    st.device.descriptor = {USB_DT_DEVICE_SIZE, USB_DT_DEVICE,     0x0200, 0, 0, 0, 64,
                            InstrumentVendor,   InstrumentProduct, 0x0100, 0, 0, 0, 1};
    st.device.config = &st.config;
    st.device.bus = &st.bus;
}

void LoadScenario(State &st)
{
    std::vector<std::string> errors;
    std::string text;
    st.scenarioRead = true;
    const char *path = std::getenv("ZARNEX_SIM_SCENARIO");
    if (path == nullptr || *path == '\0') {
        text = DefaultScenarioText();
    } else {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buf;
        buf << in.rdbuf();
        if (!in) {
            errors.push_back(std::string("cannot read the scenario file ") + path);
            st.scenarioRead = false;
        }
        text = buf.str();
    }
    st.instrument.reset();
    if (st.traceFile != nullptr) {
        // The next scenario may name another trace, or the host may have removed this one.
        std::fclose(st.traceFile);
        st.traceFile = nullptr;
    }
    st.scenario = ParseScenario(text, errors);
    st.instrument = std::make_unique<Instrument>(st.scenario);
    for (const std::string &e : errors) {
        std::fprintf(stderr, "zarnexsim: %s\n", e.c_str());
        Trace(st, "ERROR " + e);
    }
}

// Called with the mutex held by every entry point.
State &Ready(std::unique_lock<std::mutex> &)
{
    State &st = St();
    if (!st.initialised) {
        BuildDevices(st);
        LoadScenario(st);
        st.initialised = true;
    }
    return st;
}

bool UnplugFileExists(const State &st)
{
    return !st.scenario.unplugFile.empty() && access(st.scenario.unplugFile.c_str(), F_OK) == 0;
}

// Whether the instrument is on the bus now; each return after an absence is a new connection.
bool Present(State &st)
{
    const bool now = st.scenarioRead && !st.unpluggedByCount && !UnplugFileExists(st);
    if (now && !st.present)
        ++st.plugGeneration;
    st.present = now;
    return now;
}

void Relink(State &st)
{
    st.bus.devices = nullptr;
    struct usb_device *last = nullptr;
    auto append = [&](struct usb_device *d) {
        d->prev = last;
        d->next = nullptr;
        (last ? last->next : st.bus.devices) = d;
        last = d;
    };
    if (st.hubListed)
        append(&st.hub);
    if (st.listedGeneration >= 0)
        append(&st.device);
    st.bus.root_dev = st.hubListed ? &st.hub : nullptr;
}

// The real library does not check its handles: a null one is dereferenced and a closed one has
// been freed, and the host dies of it. So does the host here, loudly, instead of going on.
[[noreturn]] void Misuse(State &st, const char *where, const char *what)
{
    Trace(st, std::string("ABORT ") + where + " " + what);
    std::fprintf(stderr, "zarnexsim: %s called with %s; the real library crashes here\n", where, what);
    std::fflush(stderr);
    std::abort();
}

// 0, or the error a call on this handle gets. A null or closed handle ends the process.
int Check(State &st, usb_dev_handle *h, const char *where)
{
    if (h == nullptr)
        Misuse(st, where, "a null handle");
    if (st.open.count(h) == 0)
        Misuse(st, where, "a closed handle");
    if (h->instrument && (!Present(st) || h->plugGeneration != st.plugGeneration))
        return -ENODEV;
    return 0;
}

// Whether a fault limited to its first `limit` calls (0: every call) applies to this call.
bool Due(long &used, long limit)
{
    if (limit != 0 && used >= limit)
        return false;
    ++used;
    return true;
}

void WaitForTimeout(int waitMs, int timeout)
{
    if (timeout > 0)
        waitMs = std::min(waitMs, timeout);
    if (waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

} // namespace

ZSIM_API void usb_init(void)
{
    std::unique_lock lock(St().mutex);
    State &st = St();
    if (!st.initialised)
        BuildDevices(st);
    st.initialised = true;
    LoadScenario(st);
    st.transfers = 0;
    st.failedOpens = st.failedConfigs = st.failedClaims = 0;
    st.unpluggedByCount = false;
    st.searchesSinceUnplug = 0;
    st.present = false;
    st.busListed = st.hubListed = false;
    st.listedGeneration = -1;
    usb_busses = nullptr;
    Relink(st);
    Trace(st, "INIT");
}

ZSIM_API void usb_set_debug(int) {}

ZSIM_API int usb_find_busses(void)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    if (st.busListed)
        return 0;
    st.busListed = true;
    st.bus.next = st.bus.prev = nullptr;
    usb_busses = &st.bus;
    return 1;
}

ZSIM_API int usb_find_devices(void)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    if (!st.busListed)
        return 0;
    if (st.unpluggedByCount && st.scenario.replugAfter > 0 &&
        ++st.searchesSinceUnplug >= st.scenario.replugAfter) {
        // Plugged in again: a new connection, as after any absence.
        st.unpluggedByCount = false;
        st.searchesSinceUnplug = 0;
    }
    int changes = 0;
    if (!st.hubListed) {
        st.hubListed = true;
        ++changes;
    }
    if (Present(st)) {
        if (st.listedGeneration < 0)
            changes += 1;
        else if (st.listedGeneration != st.plugGeneration)
            changes += 2; // gone and back between two searches
        st.listedGeneration = st.plugGeneration;
        st.device.devnum = std::uint8_t(1 + st.plugGeneration);
        std::snprintf(st.device.filename, sizeof st.device.filename, "%03d", st.device.devnum);
    } else if (st.listedGeneration >= 0) {
        st.listedGeneration = -1;
        ++changes;
    }
    Relink(st);
    Trace(st, "FIND " + std::to_string(changes));
    return changes;
}

ZSIM_API struct usb_bus *usb_get_busses(void)
{
    std::unique_lock lock(St().mutex);
    Ready(lock);
    return usb_busses;
}

ZSIM_API usb_dev_handle *usb_open(struct usb_device *dev)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    if (dev == nullptr)
        Misuse(st, "usb_open", "a null device");
    auto h = std::make_unique<usb_dev_handle>();
    h->device = dev;
    if (dev == &st.device) {
        if (!Present(st) || st.listedGeneration != st.plugGeneration) {
            SetError(st, "usb_open", -ENODEV);
            Trace(st, "OPEN -19");
            return nullptr;
        }
        if (st.scenario.openFailures != 0 && Due(st.failedOpens, st.scenario.openFailures)) {
            // On the bus, yet its device node cannot be opened (no permission, say).
            SetError(st, "usb_open", st.scenario.openError);
            Trace(st, "OPEN " + std::to_string(st.scenario.openError));
            return nullptr;
        }
        h->instrument = true;
        h->plugGeneration = st.plugGeneration;
    } else if (dev != &st.hub) {
        SetError(st, "usb_open", -ENODEV);
        return nullptr;
    }
    usb_dev_handle *raw = h.get();
    st.handles.push_back(std::move(h));
    st.open.insert(raw);
    Trace(st, "OPEN 0");
    return raw;
}

ZSIM_API int usb_close(usb_dev_handle *dev)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    Check(st, dev, "usb_close");
    st.open.erase(dev);
    Trace(st, "CLOSE");
    return 0;
}

ZSIM_API struct usb_device *usb_device(usb_dev_handle *dev)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    Check(st, dev, "usb_device");
    return dev->device;
}

ZSIM_API int usb_set_configuration(usb_dev_handle *dev, int configuration)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    int rc = Check(st, dev, "usb_set_configuration");
    if (rc == 0 && dev->instrument && st.scenario.configError &&
        Due(st.failedConfigs, st.scenario.configFailures))
        rc = st.scenario.configError;
    if (rc == 0 && configuration != 1)
        rc = -EINVAL;
    Trace(st, "CONFIG " + std::to_string(configuration) + " " + std::to_string(rc));
    return rc ? SetError(st, "usb_set_configuration", rc) : 0;
}

ZSIM_API int usb_claim_interface(usb_dev_handle *dev, int interface)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    int rc = Check(st, dev, "usb_claim_interface");
    if (rc == 0 && dev->instrument && st.scenario.claimError &&
        Due(st.failedClaims, st.scenario.claimFailures))
        rc = dev->claimError = st.scenario.claimError;
    if (rc == 0 && interface != 0)
        rc = -EINVAL;
    Trace(st, "CLAIM " + std::to_string(interface) + " " + std::to_string(rc));
    return rc ? SetError(st, "usb_claim_interface", rc) : 0;
}

ZSIM_API int usb_release_interface(usb_dev_handle *dev, int interface)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    int rc = Check(st, dev, "usb_release_interface");
    if (rc == 0 && interface != 0)
        rc = -EINVAL;
    return rc ? SetError(st, "usb_release_interface", rc) : 0;
}

ZSIM_API int usb_set_altinterface(usb_dev_handle *dev, int alternate)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    int rc = Check(st, dev, "usb_set_altinterface");
    if (rc == 0 && alternate != 0)
        rc = -EINVAL;
    return rc ? SetError(st, "usb_set_altinterface", rc) : 0;
}

namespace
{
int Transfer(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout, bool write)
{
    int waitMs = 0;
    int rc;
    {
        std::unique_lock lock(St().mutex);
        State &st = Ready(lock);
        rc = Check(st, dev, write ? "usb_bulk_write" : "usb_bulk_read");
        const long n = ++st.transfers;
        if (rc == 0 && (size < 0 || (size > 0 && bytes == nullptr)))
            rc = -EINVAL;
        // The library forces the direction bit: writes go to OUT, reads to IN endpoints.
        const int endpoint = write ? (ep & ~USB_ENDPOINT_IN) : (ep | USB_ENDPOINT_IN);
        if (rc == 0 && (!dev->instrument || endpoint != (write ? 0x01 : 0x82)))
            rc = -ENOENT;
        if (rc == 0 && dev->claimError)
            rc = dev->claimError;
        if (rc == 0) {
            const auto fault = st.scenario.failTransfers.find(n);
            if (fault != st.scenario.failTransfers.end())
                rc = fault->second;
        }
        auto *data = reinterpret_cast<std::uint8_t *>(bytes);
        if (rc == 0 && write) {
            st.instrument->Receive(data, std::size_t(size));
            rc = size;
        } else if (rc == 0 && st.scenario.babbleFrom != 0 && n >= st.scenario.babbleFrom) {
            // Stuck sending: one byte for every read, whatever was asked.
            if (size > 0)
                data[0] = 0xA5;
            rc = size > 0 ? 1 : 0;
        } else if (rc == 0) {
            const long got = st.instrument->Send(data, std::size_t(size));
            rc = got < 0 ? -ETIMEDOUT : int(got);
        }
        if (write)
            Trace(st, "W " + std::to_string(n) + " " + std::to_string(rc) + " " +
                          (size > 0 && bytes ? Hex(bytes, std::size_t(size)) : std::string()));
        else
            Trace(st, "R " + std::to_string(n) + " " + std::to_string(rc) + " " + std::to_string(size));
        if (st.scenario.unplugAfter == n)
            st.unpluggedByCount = true;
        if (rc < 0)
            SetError(st, write ? "usb_bulk_write" : "usb_bulk_read", rc);
        if (rc == -ETIMEDOUT)
            waitMs = st.scenario.timeoutWaitMs;
    }
    WaitForTimeout(waitMs, timeout);
    return rc;
}
} // namespace

ZSIM_API int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    // The write path never changes the bytes.
    return Transfer(dev, ep, const_cast<char *>(bytes), size, timeout, true);
}

ZSIM_API int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    return Transfer(dev, ep, bytes, size, timeout, false);
}

namespace
{
int NoSuchEndpoint(usb_dev_handle *dev, const char *where)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    const int rc = Check(st, dev, where);
    return SetError(st, where, rc ? rc : -ENOENT);
}

int Stall(usb_dev_handle *dev, const char *where)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    const int rc = Check(st, dev, where);
    return SetError(st, where, rc ? rc : -EPIPE);
}

int Fine(usb_dev_handle *dev, const char *where)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    const int rc = Check(st, dev, where);
    return rc ? SetError(st, where, rc) : 0;
}
} // namespace

ZSIM_API int usb_interrupt_write(usb_dev_handle *dev, int, const char *, int, int)
{
    return NoSuchEndpoint(dev, "usb_interrupt_write");
}

ZSIM_API int usb_interrupt_read(usb_dev_handle *dev, int, char *, int, int)
{
    return NoSuchEndpoint(dev, "usb_interrupt_read");
}

ZSIM_API int usb_control_msg(usb_dev_handle *dev, int, int, int, int, char *, int, int)
{
    return Stall(dev, "usb_control_msg");
}

ZSIM_API int usb_get_string(usb_dev_handle *dev, int, int, char *, size_t)
{
    return Stall(dev, "usb_get_string");
}

ZSIM_API int usb_get_string_simple(usb_dev_handle *dev, int, char *, size_t)
{
    return Stall(dev, "usb_get_string_simple");
}

ZSIM_API int usb_get_descriptor(usb_dev_handle *udev, unsigned char type, unsigned char, void *buf, int size)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    int rc = Check(st, udev, "usb_get_descriptor");
    if (rc == 0 && (type != USB_DT_DEVICE || size < 0 || (size > 0 && buf == nullptr)))
        rc = -EPIPE;
    if (rc)
        return SetError(st, "usb_get_descriptor", rc);
    const int n = std::min(size, int(USB_DT_DEVICE_SIZE));
    std::memcpy(buf, &udev->device->descriptor, std::size_t(n));
    return n;
}

ZSIM_API int usb_get_descriptor_by_endpoint(usb_dev_handle *udev, int, unsigned char type,
                                            unsigned char index, void *buf, int size)
{
    return usb_get_descriptor(udev, type, index, buf, size);
}

ZSIM_API int usb_resetep(usb_dev_handle *dev, unsigned int)
{
    return Fine(dev, "usb_resetep");
}
ZSIM_API int usb_clear_halt(usb_dev_handle *dev, unsigned int)
{
    return Fine(dev, "usb_clear_halt");
}
ZSIM_API int usb_reset(usb_dev_handle *dev)
{
    return Fine(dev, "usb_reset");
}

ZSIM_API int usb_get_driver_np(usb_dev_handle *dev, int, char *, unsigned int)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    const int rc = Check(st, dev, "usb_get_driver_np");
    return SetError(st, "usb_get_driver_np", rc ? rc : -ENODATA);
}

ZSIM_API int usb_detach_kernel_driver_np(usb_dev_handle *dev, int)
{
    std::unique_lock lock(St().mutex);
    State &st = Ready(lock);
    const int rc = Check(st, dev, "usb_detach_kernel_driver_np");
    return SetError(st, "usb_detach_kernel_driver_np", rc ? rc : -ENODATA);
}

ZSIM_API char *usb_strerror(void)
{
    std::unique_lock lock(St().mutex);
    return St().lastError;
}
