/*
 * Runs an archive read and then a clock setting through the system's USB library, so the library
 * calls are real and just the instrument is emulated. The fixture hangs Respond() on the device;
 * it recognises a command by its length and bytes and answers blocks in the framing built by
 * Chunk(). The test then compares the records handed over, the commands received, the status texts
 * and the log. The device's command list keeps growing, so the read's commands are checked before
 * the clock is requested.
 */
#include "EmulatedUsbDevice.h"
#include "ThreadHarness.h"

#include "device/DeviceCrc32.h"
#include "project/ArchiveRecord.h"
#include "usb/LibUsb.h"

#include <cstring>

namespace
{

void PutLE32(std::vector<std::uint8_t> &out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A block with its length in front and its checksum behind, as the newer instruments send them.
std::vector<std::uint8_t> Chunk(std::vector<std::uint8_t> body)
{
    const std::uint32_t crc = DeviceCrc32(body.data(), body.size());
    std::vector<std::uint8_t> out;
    // The length counts the four checksum bytes but not itself: the 15844-byte map is announced as
    // 15848. The checksum covers the body alone.
    PutLE32(out, std::uint32_t(body.size() + 4));
    out.insert(out.end(), body.begin(), body.end());
    PutLE32(out, crc);
    return out;
}

// Builds a short record as it travels on the wire; bytes not set here stay zero. The number goes
// low byte first, so 101 gives 0x65 0x00.
std::vector<std::uint8_t> Payload(std::uint16_t number, std::uint8_t kind, std::uint8_t second)
{
    std::vector<std::uint8_t> p(ShortRecordSize, 0);
    p[0] = second;
    p[1] = 30; // minute
    p[2] = 11; // hour
    p[3] = 17; // day
    p[4] = 6;  // month
    p[5] = 24; // year
    p[6] = std::uint8_t(number);
    p[7] = std::uint8_t(number >> 8);
    p[8] = kind;
    p[10] = 1;  // rebar
    p[12] = 12; // diameter
    const float cover = 31.5f;
    std::memcpy(&p[16], &cover, 4);
    return p;
}

// The real USB library against an emulated generation-2 instrument.
class EndToEnd : public ThreadHarness
{
protected:
    EmulatedUsbDevice device{InstrumentVendorId, InstrumentProductId};
    std::vector<std::vector<std::uint8_t>> payloads = {Payload(101, 0, 1), Payload(102, 1, 2),
                                                       Payload(103, 0, 3)};

    void SetUp() override
    {
        ThreadHarness::SetUp();
        qunsetenv("ZARNEX_LIBUSB"); // the system's library
        // A skip here leaves the test body unrun, so onCommand need not be set.
        if (!device.IsReady())
            GTEST_SKIP() << device.Error();
        device.onCommand = [this](const std::vector<std::uint8_t> &c) { Respond(c); };
    }

    void Respond(const std::vector<std::uint8_t> &c)
    {
        if (c.size() == 2 && c[0] == 0x01 && c[1] == 0xFE) {
            // The version text goes out with a length but no checksum, and without its closing
            // zero: 22 characters.
            const char text[] = "ZARNEX v2.1M test unit";
            std::vector<std::uint8_t> answer;
            PutLE32(answer, sizeof text - 1);
            answer.insert(answer.end(), text, text + sizeof text - 1);
            device.Answer(answer);
        } else if (c.size() == 2 && c[0] == 0x0A && c[1] == 0xF5) {
            std::vector<std::uint8_t> map(15844, 0);
            map[0] = 0x05;   // two records in the first word
            map[200] = 0x80; // and one in word 50
            device.Answer(Chunk(map));
        } else if (c.size() == 4 && c[0] == 0x0B && c[1] == 0xF4) {
            // The index counts the marked records, not their places in the map, so the three marks
            // are asked for as 0, 1 and 2. An index past the end gets no answer.
            const std::size_t i = std::size_t(c[2] | (c[3] << 8));
            if (i < payloads.size())
                device.Answer(Chunk(payloads[i]));
        } else if (c.size() == 6) {
            device.Answer({0x0D}); // clock payload accepted
        }
    }
};

} // namespace

TEST_F(EndToEnd, Generation2ReadThroughTheSystemLibrary)
{
    LangIndex = LangEng;
    Start();
    ASSERT_EQ(Request(DataRdEvent, DataReadedEvent, RequestRead), Outcome::Completed);
    Settle();

    const auto records = ui.Records();
    ASSERT_EQ(records.size(), payloads.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i], AssembleRecord(payloads[i].data()));
        EXPECT_TRUE(IsValidRecord(records[i]));
    }
    EXPECT_EQ(records[1].Number(), 102u);
    EXPECT_EQ(records[1].Kind(), 1);

    const std::vector<std::vector<std::uint8_t>> expected = {
        {0x01, 0xFE}, {0x0A, 0xF5}, {0x0B, 0xF4, 0, 0}, {0x0B, 0xF4, 1, 0}, {0x0B, 0xF4, 2, 0}};
    EXPECT_EQ(device.Commands(), expected);
    EXPECT_TRUE(ui.Calls(QStringLiteral("status:")).contains(QStringLiteral("ZARNEX v2.1M test unit")));
    EXPECT_TRUE(ui.Calls(QStringLiteral("status:")).contains(QStringLiteral("Data read (3)")));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("Device found!")));
    EXPECT_TRUE(LogLines().contains(QStringLiteral("LibUsb WriteData(), 2 byte(s), OK (0A F5)")));

    // The clock over the same path.
    ASSERT_EQ(Request(SyncDateTime, SyncDateTimeSuccess, RequestClock), Outcome::Completed);
    Settle();
    const auto commands = device.Commands();
    ASSERT_GE(commands.size(), 2u);
    // Second 9, minute 7, hour 14, day 5, month 3 and year 21, one byte each.
    EXPECT_EQ(commands.back(), (std::vector<std::uint8_t>{0x09, 0x07, 0x0E, 0x05, 0x03, 0x15}));
}
