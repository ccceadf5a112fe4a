// A host for the simulated instrument: loads the library like the program does and speaks to it
// with the bytes of the protocol.
#pragma once

#include <usb.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct SimApi {
    void (*init)();
    int (*findBusses)();
    int (*findDevices)();
    usb_bus *(*getBusses)();
    usb_dev_handle *(*open)(struct usb_device *);
    int (*setConfiguration)(usb_dev_handle *, int);
    int (*claimInterface)(usb_dev_handle *, int);
    int (*close)(usb_dev_handle *);
    int (*bulkWrite)(usb_dev_handle *, int, const char *, int, int);
    int (*bulkRead)(usb_dev_handle *, int, char *, int, int);
    char *(*strerror)();
};

// The library, loaded once per test program.
const SimApi &Sim();

// The 32-bit answer checksum and the 16-bit record checksum, written out plainly from their
// definitions (bit by bit), independently of the library.
std::uint32_t ReferenceDeviceCrc(const std::uint8_t *data, std::size_t count);
std::uint16_t ReferenceRecordCrc(const std::uint8_t *bytes, std::size_t words, std::uint16_t seed);

std::uint32_t Le32(const std::uint8_t *p);
inline std::uint32_t Le32(const Bytes &b, std::size_t at = 0)
{
    return Le32(b.data() + at);
}
inline std::uint16_t Le16(const Bytes &b, std::size_t at)
{
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

class SimHost : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the scenario, (re)initialises the library and searches the bus.
    void Load(const std::string &scenario);
    // Load, then opens, configures and claims the instrument as the program does.
    void Connect(const std::string &scenario);
    struct usb_device *FindInstrument() const;
    std::string Path(const std::string &name) const { return dir_ + "/" + name; }
    std::vector<std::string> TraceLines(const std::string &prefix) const;

    int Write(const Bytes &bytes);
    // One read of n bytes; rc receives the library's result.
    Bytes Read(int n, int *rc = nullptr);
    int ReadResult(int n);
    // Command frame, optionally with an index.
    int Command(std::uint8_t code, int index = -1);
    Bytes LengthPrefixed(std::uint32_t cap);
    // Chunk lengths as announced, appended to *lengths when given.
    Bytes Chunked(std::size_t total, std::vector<std::uint32_t> *lengths = nullptr);
    // Generation-0 archive: parameters checked, then every record.
    std::vector<Bytes> OldArchive();
    // Generation-1/2 archive: the map, then every announced record's payload (checksum checked).
    std::vector<Bytes> NewPayloads();

    std::string dir_;
    usb_dev_handle *handle_ = nullptr;
};
