/*
 * Loads the simulated USB library, drives it as a USB host would and turns its answers back into
 * blocks and records. Load writes a scenario file, names it in the environment and initialises the
 * library again; Connect goes on to open, configure and claim, which fills the handle that the
 * transfer helpers use. Command sends a request and the reading helpers must then take the parts
 * of the answer in the order they are sent. The reference checksums are computed here, so a wrong
 * one in the library cannot confirm itself.
 */
#include "BuildPaths.h"
#include "SimHost.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
// F is deduced from the SimApi member, so the cast yields just that member's type. A missing
// symbol aborts the program, because a later call would go through a null pointer.
template <typename F> void Resolve(void *lib, const char *name, F &out)
{
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (out == nullptr) {
        ADD_FAILURE() << "missing " << name;
        std::abort();
    }
}
} // namespace

const SimApi &Sim()
{
    // A function-local static is initialised once, even with several threads, and the library
    // stays open so that the pointers remain valid.
    static const SimApi api = [] {
        SimApi a{};
        // RTLD_NOW makes unresolved symbols fail here, where dlerror can name them, and RTLD_LOCAL
        // keeps the library's usb_ names out of the lookup of other loaded objects.
        void *lib = dlopen(ZARNEX_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (lib == nullptr) {
            ADD_FAILURE() << dlerror();
            std::abort();
        }
        Resolve(lib, "usb_init", a.init);
        Resolve(lib, "usb_find_busses", a.findBusses);
        Resolve(lib, "usb_find_devices", a.findDevices);
        Resolve(lib, "usb_get_busses", a.getBusses);
        Resolve(lib, "usb_open", a.open);
        Resolve(lib, "usb_set_configuration", a.setConfiguration);
        Resolve(lib, "usb_claim_interface", a.claimInterface);
        Resolve(lib, "usb_close", a.close);
        Resolve(lib, "usb_bulk_write", a.bulkWrite);
        Resolve(lib, "usb_bulk_read", a.bulkRead);
        Resolve(lib, "usb_strerror", a.strerror);
        return a;
    }();
    return api;
}

std::uint32_t ReferenceDeviceCrc(const std::uint8_t *data, std::size_t count)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        // Every data byte is widened to a 32-bit word sent high byte first, so three zero bytes
        // precede it: three data bytes cost 96 shift steps.
        const std::uint8_t word[4] = {0, 0, 0, data[i]};
        for (std::uint8_t byte : word) {
            r ^= std::uint32_t(byte) << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        }
    }
    return r;
}

std::uint16_t ReferenceRecordCrc(const std::uint8_t *bytes, std::size_t words, std::uint16_t seed)
{
    unsigned s = seed;
    for (std::size_t w = 0; w < words; ++w)
        for (int k = 0; k < 16; ++k) {
            // Bits are taken lowest first and the low byte before the high one; k = 9 reads bit 1
            // of the word's second byte.
            const unsigned bit = (bytes[2 * w + k / 8] >> (k % 8)) & 1u;
            const unsigned f = bit ^ ((s >> 15) & 1) ^ ((s >> 11) & 1) ^ ((s >> 8) & 1) ^ ((s >> 6) & 1);
            s = ((s << 1) | f) & 0xFFFF;
        }
    return std::uint16_t(s);
}

std::uint32_t Le32(const std::uint8_t *p)
{
    // The top byte is cast before the shift, since a value from 0x80 up would not fit a signed
    // int. The bytes 01 02 00 00 give 513.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

void SimHost::SetUp()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "zarnexsim-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so dir_ can take the name only afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
}

void SimHost::TearDown()
{
    if (handle_ != nullptr)
        Sim().close(handle_);
    unsetenv("ZARNEX_SIM_SCENARIO");
    // With an error code remove_all reports a failure instead of throwing out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void SimHost::Load(const std::string &scenario)
{
    // A test may load several scenarios; the old handle is closed before init starts the library
    // anew.
    if (handle_ != nullptr)
        Sim().close(handle_);
    handle_ = nullptr;
    std::filesystem::remove(Path("trace.txt"));
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the library starts.
    std::ofstream(Path("scenario.txt")) << "trace = " << Path("trace.txt") << "\n" << scenario;
    setenv("ZARNEX_SIM_SCENARIO", Path("scenario.txt").c_str(), 1);
    Sim().init();
    Sim().findBusses();
    Sim().findDevices();
}

void SimHost::Connect(const std::string &scenario)
{
    Load(scenario);
    struct usb_device *dev = FindInstrument();
    ASSERT_NE(dev, nullptr);
    handle_ = Sim().open(dev);
    ASSERT_NE(handle_, nullptr);
    ASSERT_EQ(Sim().setConfiguration(handle_, 1), 0);
    ASSERT_EQ(Sim().claimInterface(handle_, 0), 0);
}

struct usb_device *SimHost::FindInstrument() const
{
    for (usb_bus *bus = Sim().getBusses(); bus != nullptr; bus = bus->next)
        for (struct usb_device *d = bus->devices; d != nullptr; d = d->next)
            if (d->descriptor.idVendor == 0x03EB && d->descriptor.idProduct == 0x0140)
                return d;
    return nullptr;
}

std::vector<std::string> SimHost::TraceLines(const std::string &prefix) const
{
    std::ifstream in(Path("trace.txt"));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

int SimHost::Write(const Bytes &bytes)
{
    return Sim().bulkWrite(handle_, 0x01, reinterpret_cast<const char *>(bytes.data()), int(bytes.size()),
                           1000);
}

Bytes SimHost::Read(int n, int *rc)
{
    Bytes b(std::size_t(n), 0xEE);
    const int r = Sim().bulkRead(handle_, 0x82, reinterpret_cast<char *>(b.data()), n, 1000);
    if (rc != nullptr)
        *rc = r;
    // A failed read has a negative result and comes back empty, like a read of no bytes; rc tells
    // the two apart.
    b.resize(std::size_t(std::max(r, 0)));
    return b;
}

int SimHost::ReadResult(int n)
{
    int rc;
    Read(n, &rc);
    return rc;
}

int SimHost::Command(std::uint8_t code, int index)
{
    // The second byte complements the first, so 0x0A is followed by 0xF5. An index follows low
    // byte first: 300 becomes 2C 01.
    Bytes frame{code, std::uint8_t(0xFF - code)};
    if (index >= 0) {
        frame.push_back(std::uint8_t(index));
        frame.push_back(std::uint8_t(index >> 8));
    }
    return Write(frame);
}

Bytes SimHost::LengthPrefixed(std::uint32_t cap)
{
    const Bytes len = Read(4);
    EXPECT_EQ(len.size(), 4u);
    if (len.size() != 4)
        return {};
    return Read(int(std::min(Le32(len), cap)));
}

Bytes SimHost::Chunked(std::size_t total, std::vector<std::uint32_t> *lengths)
{
    Bytes block;
    while (block.size() < total) {
        const Bytes len = Read(4);
        if (len.size() != 4) {
            ADD_FAILURE() << "chunk length missing after " << block.size() << " bytes";
            return block;
        }
        const std::uint32_t l = Le32(len);
        if (lengths != nullptr)
            lengths->push_back(l);
        // A length of zero would bring the loop no further, and one beyond the rest would overfill
        // the block. The subtraction cannot wrap, as the loop runs only while block is shorter
        // than total.
        if (l == 0 || l > total - block.size()) {
            ADD_FAILURE() << "chunk of " << l << " with " << total - block.size() << " left";
            return block;
        }
        const Bytes part = Read(int(l));
        EXPECT_EQ(part.size(), l);
        block.insert(block.end(), part.begin(), part.end());
    }
    return block;
}

std::vector<Bytes> SimHost::OldArchive()
{
    EXPECT_EQ(Command(0x02), 2);
    const Bytes params = LengthPrefixed(512);
    EXPECT_GE(params.size(), 4u);
    EXPECT_EQ(Command(0x03), 2);
    const Bytes head = Read(8);
    EXPECT_EQ(head.size(), 8u);
    if (head.size() != 8)
        return {};
    EXPECT_EQ(Le32(head, 4), 32u);
    std::vector<Bytes> records;
    for (unsigned i = 0; i < Le16(head, 0); ++i)
        records.push_back(Read(32));
    return records;
}

std::vector<Bytes> SimHost::NewPayloads()
{
    EXPECT_EQ(Command(0x0A), 2);
    const Bytes map = Chunked(15848);
    EXPECT_EQ(map.size(), 15848u);
    if (map.size() != 15848)
        return {};
    EXPECT_EQ(Le32(map, 15844), ReferenceDeviceCrc(map.data(), 15844));
    unsigned count = 0;
    // The first 480 bytes hold one bit per record slot, 3840 in all, so the number of set bits is
    // the number of records to fetch.
    for (std::size_t i = 0; i < 480; ++i)
        count += unsigned(__builtin_popcount(map[i]));
    std::vector<Bytes> payloads;
    for (unsigned i = 0; i < count; ++i) {
        // The index counts the marked records, not the slots: with slots 1 and 3 marked, index 0
        // fetches slot 1.
        EXPECT_EQ(Command(0x0B, int(i)), 4);
        Bytes block = Chunked(28);
        EXPECT_EQ(block.size(), 28u);
        if (block.size() != 28)
            break;
        EXPECT_EQ(Le32(block, 24), ReferenceDeviceCrc(block.data(), 24)) << "record " << i;
        block.resize(24);
        payloads.push_back(block);
    }
    return payloads;
}
