// The instrument's answers, driven byte by byte as a host would.
#include "SimHost.h"

#include "project/ArchiveRecord.h"

#include <algorithm>
#include <cstring>

namespace
{

// The tests rely on these five records and their order, which gives slots 0 to 4. The third and
// fourth are two points of the same scan, and the last has the largest 16-bit number.
const char *Archive = "record = H 1 15.03.21 12:34:56 d=12 h=25.5 rebar=0\n"
                      "record = D 2 15.03.21 12:40:01 d=16 h=31.2 rebar=1\n"
                      "record = S 3 15.03.21 13:05:00 d=10 h=20.5 rebar=2 point=1\n"
                      "record = S 3 15.03.21 13:05:09 d=10 h=22.0 rebar=2 point=2\n"
                      "record = H 65535 01.01.22 00:00:00 d=40 h=80 rebar=3\n";

std::string Gen(int g)
{
    // Ends the line, so that further settings can simply be appended.
    return "generation = " + std::to_string(g) + "\n";
}

ArchiveRecord AsRecord(const Bytes &b)
{
    // Passes a bare pointer without a length, so the caller has to check the size of b first.
    return ArchiveRecord::FromBytes(b.data());
}

} // namespace

// Ties the reference functions to fixed results. The other tests judge the instrument by them, so
// a slip in them would otherwise look like a fault of the instrument.
TEST(SimChecksumReference, WorkedExamples)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ReferenceDeviceCrc(abc, 3), 0x9C518B2Cu);
    const std::uint8_t zeros[30] = {};
    EXPECT_EQ(ReferenceRecordCrc(zeros, 15, 0xAA55), 0x0BCB);
}

using SimProtocol = SimHost;

TEST_F(SimProtocol, VersionTextDecidesTheGeneration)
{
    // In the last case the scenario file contains the escapes as text and the library turns them
    // into bytes. The expected string needs its explicit length of 8, because a plain literal
    // would end at the zero byte after ABC.
    struct Case {
        std::string scenario;
        std::string expected; // empty: only the 12th character is checked
        char twelfth;         // '\0': not a digit 1-8 nor M
    } cases[] = {
        {Gen(0), "", '\0'},
        {Gen(1), "", '1'},
        {Gen(2), "", 'M'},
        {Gen(2) + "version = ABC\\0DEF\\x41\n", std::string("ABC\0DEFA", 8), '\0'},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Connect(c.scenario);
        ASSERT_EQ(Command(0x01), 2);
        const Bytes text = LengthPrefixed(99);
        if (!c.expected.empty())
            EXPECT_EQ(std::string(text.begin(), text.end()), c.expected);
        else if (c.twelfth == 'M')
            EXPECT_EQ(text.at(11), 'M');
        else if (c.twelfth == '1')
            EXPECT_TRUE(text.at(11) >= '1' && text.at(11) <= '8');
        else
            EXPECT_FALSE(text.at(11) == 'M' || (text.at(11) >= '1' && text.at(11) <= '8'));
    }
}

TEST_F(SimProtocol, LongVersionLeavesTheRestUnreadUntilTheNextCommand)
{
    Connect(Gen(2) + "version = " + std::string(150, 'v') + "\n");
    ASSERT_EQ(Command(0x01), 2);
    EXPECT_EQ(Le32(Read(4)), 150u);
    EXPECT_EQ(Read(99).size(), 99u);
    // The 150 bytes come as 99 and 51: a short read leaves the rest waiting instead of dropping
    // it.
    EXPECT_EQ(Read(99).size(), 51u); // still there
    ASSERT_EQ(Command(0x01), 2);
    // The length is a transfer of its own, so even a read of 99 bytes returns just its 4 bytes.
    EXPECT_EQ(Read(99).size(), 4u); // a new command starts a new answer
}

TEST_F(SimProtocol, CommandsOutsideTheGenerationOrMalformedGetNoAnswer)
{
    // The frames fail for different reasons: a code the generation does not know, a wrong second
    // byte (01 needs FE, not FF), a missing index, or an index just past the end, such as record 5
    // of slots 0 to 4 or row 240 of rows 0 to 239.
    struct Case {
        int generation;
        Bytes frame;
    } cases[] = {
        {2, {0x02, 0xFD}},       {2, {0x03, 0xFC}}, {2, {0x05, 0xFA}}, {0, {0x0A, 0xF5}},
        {0, {0x0C, 0xF3, 0, 0}}, {1, {0x01, 0xFF}}, {1, {0x0B, 0xF4}}, {2, {0x0C, 0xF3, 0xF0, 0}},
        {2, {0x0B, 0xF4, 5, 0}}, {2, {0x77, 0x88}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.frame));
        Connect(Gen(c.generation) + Archive);
        // The write still succeeds in full, so a host learns of the refusal only when its read
        // times out.
        EXPECT_EQ(Write(c.frame), int(c.frame.size()));
        EXPECT_EQ(ReadResult(4), -110);
    }
}

TEST_F(SimProtocol, OldGenerationSendsParametersAndWholeRecords)
{
    Connect(Gen(0) + Archive);
    ASSERT_EQ(Command(0x02), 2);
    // Version 1, record size 32 and the count 5 with its low byte first.
    EXPECT_EQ(LengthPrefixed(512), (Bytes{1, 0x20, 5, 0}));
    const std::vector<Bytes> records = OldArchive();
    ASSERT_EQ(records.size(), 5u);
    // The first one is the worked example: number 1, 12:34:56 on 15.03.21, H, rod, 12 mm, 25.5 mm.
    const Bytes example{0x01, 0, 0, 0, 0x38, 0x22, 0x0C, 0x0F, 0x03, 0x15,
                        0,    0, 0, 0, 0x0C, 0,    0,    0,    0xCC, 0x41};
    // Compares the first 20 bytes, with the time as seconds, minutes, hours and the date as day,
    // month, year, all binary: 38 22 0C is 12:34:56. The last four, 00 00 CC 41, are the float
    // 25.5 in little-endian order.
    EXPECT_TRUE(std::equal(example.begin(), example.end(), records[0].begin()));
    for (const Bytes &r : records) {
        ASSERT_EQ(r.size(), 32u);
        // The checksum covers the first 30 bytes as 15 words and fills the last two.
        EXPECT_EQ(Le16(r, 30), ReferenceRecordCrc(r.data(), 15, 0xAA55));
        EXPECT_TRUE(IsValidRecord(AsRecord(r)));
    }
    EXPECT_EQ(AsRecord(records[1]).Kind(), 1);
    EXPECT_FLOAT_EQ(AsRecord(records[1]).Cover(), 31.2f);
    EXPECT_EQ(AsRecord(records[3]).Point(), 2);
    EXPECT_EQ(AsRecord(records[4]).Number(), 65535u);
    EXPECT_EQ(AsRecord(records[4]).Rebar(), 3);
    EXPECT_EQ(ReadResult(32), -110); // nothing more
}

TEST_F(SimProtocol, OldGenerationParameterAndHeadFaults)
{
    // Each setting falsifies one field and leaves the others true, so a host's checks can be tried
    // one at a time. For example, the count 1501 is 0x05DD and arrives as DD 05, while a length of
    // 6 pads the parameters with zeros.
    struct Case {
        std::string faults;
        Bytes params;
        unsigned headCount;
        std::uint32_t headSize;
    } cases[] = {
        {"params_version = 2\n", {2, 0x20, 5, 0}, 5, 32},
        {"params_record_size = 33\n", {1, 33, 5, 0}, 5, 32},
        {"params_count = 1501\n", {1, 0x20, 0xDD, 0x05}, 5, 32},
        {"params_count = 0\n", {1, 0x20, 0, 0}, 5, 32},
        {"params_length = 6\n", {1, 0x20, 5, 0, 0, 0}, 5, 32},
        {"head_count = 3\n", {1, 0x20, 5, 0}, 3, 32},
        {"head_count = 0\n", {1, 0x20, 5, 0}, 0, 32},
        {"head_count = 7\n", {1, 0x20, 5, 0}, 7, 32},
        {"head_record_size = 24\n", {1, 0x20, 5, 0}, 5, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.faults);
        Connect(Gen(0) + Archive + c.faults);
        ASSERT_EQ(Command(0x02), 2);
        EXPECT_EQ(LengthPrefixed(512), c.params);
        ASSERT_EQ(Command(0x03), 2);
        const Bytes head = Read(8);
        ASSERT_EQ(head.size(), 8u);
        EXPECT_EQ(Le16(head, 0), c.headCount);
        EXPECT_EQ(Le32(head, 4), c.headSize);
        // The number of records sent follows the announced count, not the archive: with 7 the
        // reads 5 and 6 deliver invalid records, and with 3 the last two are held back.
        for (unsigned i = 0; i < c.headCount; ++i) {
            const Bytes r = Read(32);
            ASSERT_EQ(r.size(), 32u);
            // Beyond the archive the instrument sends erased memory.
            EXPECT_EQ(IsValidRecord(AsRecord(r)), i < 5) << i;
        }
        EXPECT_EQ(ReadResult(32), -110);
    }
}

TEST_F(SimProtocol, NewGenerationRecordsAssembleIntoTheOldGenerationsRecords)
{
    // The archive is built anew for every connection, so the comparison needs the generated part
    // to come out the same each time; the scenario gives a fixed seed for it.
    const std::string archive = std::string(Archive) + "generate = h=6 d=4 scans=2 seed=9 number=10\n";
    Connect(Gen(0) + archive);
    const std::vector<Bytes> old = OldArchive();
    for (int g : {1, 2}) {
        SCOPED_TRACE(g);
        Connect(Gen(g) + archive);
        const std::vector<Bytes> payloads = NewPayloads();
        ASSERT_EQ(payloads.size(), old.size());
        // The 24-byte payloads must assemble into the very records that the old generation sends
        // whole, in the same order.
        for (std::size_t i = 0; i < old.size(); ++i)
            EXPECT_EQ(AssembleRecord(payloads[i].data()), AsRecord(old[i])) << i;
    }
}

TEST_F(SimProtocol, NewDataMapMarksTheNewRecords)
{
    // Marks may also lie on slots without a record, such as 100. 3839 is the last slot, because
    // the map has 480 bytes of 8 bits.
    struct Case {
        std::string scenario;
        std::vector<unsigned> bits;
        std::uint8_t tail;
    } cases[] = {
        {"new = all\n", {0, 1, 2, 3, 4}, 0},
        {"new = none\n", {}, 0},
        {"new = 1,3\n", {1, 3}, 0},
        {"new = 0-2, 100, 3839\nmap_tail = 0xFF\n", {0, 1, 2, 100, 3839}, 0xFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Connect(Gen(2) + Archive + c.scenario);
        ASSERT_EQ(Command(0x0A), 2);
        const Bytes map = Chunked(15848);
        ASSERT_EQ(map.size(), 15848u);
        EXPECT_EQ(Le32(map, 15844), ReferenceDeviceCrc(map.data(), 15844));
        std::vector<unsigned> bits;
        // Bits are numbered from the lowest bit of little-endian 32-bit words: slot 100 is bit 4
        // of word 3, which starts at byte 12.
        for (unsigned b = 0; b < 3840; ++b)
            if ((Le32(map, 4 * (b / 32)) >> (b % 32)) & 1)
                bits.push_back(b);
        EXPECT_EQ(bits, c.bits);
        // The bytes between the bits and the checksum carry no marks but are covered by the
        // checksum, so a host must not expect them to be zero.
        EXPECT_TRUE(std::all_of(map.begin() + 480, map.begin() + 15844, [&](auto v) { return v == c.tail; }));
    }
}

TEST_F(SimProtocol, NewRecordsFollowTheMapAndEmptySlotsReadAsErased)
{
    // Slots 1 and 3 hold the second and fourth record, while slot 200 is marked but empty.
    Connect(Gen(1) + Archive + "new = 1,3,200\n");
    const std::vector<Bytes> payloads = NewPayloads();
    ASSERT_EQ(payloads.size(), 3u);
    EXPECT_EQ(AssembleRecord(payloads[0].data()).Number(), 2u);
    EXPECT_EQ(AssembleRecord(payloads[1].data()).Point(), 2);
    EXPECT_EQ(payloads[2], Bytes(24, 0xFF));
    EXPECT_EQ(AssembleRecord(payloads[2].data()).Kind(), 0xFF); // belongs to no table
}

TEST_F(SimProtocol, ChunkedAnswersSplitSmallGiveTheSameBlocks)
{
    Connect(Gen(2) + Archive);
    ASSERT_EQ(Command(0x0A), 2);
    const Bytes whole = Chunked(15848);
    ASSERT_EQ(Command(0x0B, 4), 4);
    const Bytes record = Chunked(28);

    Connect(Gen(2) + Archive + "chunk = 10\n");
    std::vector<std::uint32_t> lengths;
    ASSERT_EQ(Command(0x0A), 2);
    // Chunked joins the parts, so the result must not depend on where the instrument splits them.
    EXPECT_EQ(Chunked(15848, &lengths), whole);
    // Rounded up: 15848 bytes in tens make 1584 full chunks and a last one of 8, 1585 together.
    EXPECT_EQ(lengths.size(), (15848u + 9) / 10);
    EXPECT_EQ(lengths.back(), 15848u % 10);
    // Chunked appends to the list, so the lengths of the map have to go first.
    lengths.clear();
    ASSERT_EQ(Command(0x0B, 4), 4);
    EXPECT_EQ(Chunked(28, &lengths), record);
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{10, 10, 8}));
}

TEST_F(SimProtocol, ChecksumAndOverrunFaults)
{
    // A checksum fault can be aimed at one record, so record 1 must stay good while record 2 is
    // spoilt.
    struct Case {
        std::string fault;
        int command;
        int index;
        std::uint32_t total;
        bool overrun;
        bool crcGood;
    } cases[] = {
        {"bad_crc = map\n", 0x0A, -1, 15848, false, false},
        {"bad_crc = record:2\n", 0x0B, 2, 28, false, false},
        {"bad_crc = record:2\n", 0x0B, 1, 28, false, true},
        {"overrun = map\n", 0x0A, -1, 15848, true, true},
        {"overrun = record\n", 0x0B, 0, 28, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Connect(Gen(2) + Archive + c.fault);
        ASSERT_EQ(Command(std::uint8_t(c.command), c.index), c.index < 0 ? 2 : 4);
        // Read by hand, because Chunked reports a length beyond the total as a failure. The
        // surplus bytes are really sent, not just announced.
        if (c.overrun) {
            const std::uint32_t len = Le32(Read(4));
            EXPECT_GT(len, c.total);
            EXPECT_EQ(Read(int(len)).size(), len);
            continue;
        }
        const Bytes block = Chunked(c.total);
        ASSERT_EQ(block.size(), c.total);
        EXPECT_EQ(Le32(block, c.total - 4) == ReferenceDeviceCrc(block.data(), c.total - 4), c.crcGood);
    }
}

TEST_F(SimProtocol, OldGenerationRecordChecksumFault)
{
    Connect(Gen(0) + Archive + "bad_crc = record:1\n");
    const std::vector<Bytes> records = OldArchive();
    ASSERT_EQ(records.size(), 5u);
    // Here the spoilt checksum is part of the 32-byte record, so the validity check finds it, and
    // the neighbours stay valid.
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(IsValidRecord(AsRecord(records[i])), i != 1) << i;
}

TEST_F(SimProtocol, ScreenRowsOfTheNewGenerations)
{
    struct Case {
        int generation;
        // A row has two bytes per pixel, so 240 pixels take 480 bytes and 320 take 640.
        int rows, rowBytes, width;
    } cases[] = {{1, 320, 480, 240}, {2, 240, 640, 320}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.generation);
        Connect(Gen(c.generation) + "screen_pattern = index\nbad_crc = row:5\n");
        for (int r = 0; r < c.rows; ++r) {
            ASSERT_EQ(Command(0x0C, r), 4);
            // The row and its 4 checksum bytes come in one transfer, without a length in front.
            const Bytes row = Read(c.rowBytes + 4);
            ASSERT_EQ(row.size(), std::size_t(c.rowBytes + 4));
            EXPECT_EQ(Le32(row, std::size_t(c.rowBytes)) ==
                          ReferenceDeviceCrc(row.data(), std::size_t(c.rowBytes)),
                      r != 5)
                << r;
            // The pattern numbers the pixels through the whole picture and wraps at 16 bits: the
            // last pixel of generation 1 is 319 * 240 + 239 = 76799, stored as 11263. A swapped or
            // shifted row would show.
            for (int x : {0, c.width - 1})
                ASSERT_EQ(Le16(row, std::size_t(2 * x)), std::uint16_t(r * c.width + x));
        }
        // The row after the last one is accepted as a frame but gets no answer.
        ASSERT_EQ(Command(0x0C, c.rows), 4);
        EXPECT_EQ(ReadResult(c.rowBytes + 4), -110);
    }
}

TEST_F(SimProtocol, PictureHasAFrameAndColours)
{
    Connect(Gen(2));
    Bytes image;
    for (int r = 0; r < 240; ++r) {
        ASSERT_EQ(Command(0x0C, r), 4);
        Bytes row = Read(644);
        ASSERT_EQ(row.size(), 644u);
        // Drops the checksum, so that the rows join into one picture without gaps.
        image.insert(image.end(), row.begin(), row.begin() + 640);
    }
    auto pixel = [&](int x, int y) { return Le16(image, std::size_t(2 * (y * 320 + x))); };
    EXPECT_EQ(pixel(0, 0), 0xFFFF); // white frame
    EXPECT_EQ(pixel(319, 239), 0xFFFF);
    std::vector<std::uint16_t> distinct;
    for (std::size_t i = 0; i < image.size(); i += 2)
        distinct.push_back(Le16(image, i));
    // unique removes only equal neighbours and binary_search needs order, so the pixels are sorted
    // first.
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GE(distinct.size(), 8u);
    EXPECT_TRUE(std::binary_search(distinct.begin(), distinct.end(), std::uint16_t(0xF800))); // red bar
}

TEST_F(SimProtocol, OldGenerationScreenImages)
{
    // screen_size changes the announced length. With 200000 the test still takes the 320 rows of
    // 480 bytes that make up the real 153600, and with 1000 it reads that much of the monochrome
    // image.
    struct Case {
        std::string scenario;
        std::uint32_t announced;
        int reads, readSize;
    } cases[] = {
        {"screen = mono\nscreen_pattern = index\n", 1024, 1, 1024},
        {"screen = colour\nscreen_pattern = index\n", 153600, 320, 480},
        {"screen = colour\nscreen_pattern = index\nscreen_size = 200000\n", 200000, 320, 480},
        {"screen = mono\nscreen_pattern = index\nscreen_size = 1000\n", 1000, 1, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Connect(Gen(0) + c.scenario);
        ASSERT_EQ(Command(0x05), 2);
        EXPECT_EQ(Le32(Read(4)), c.announced);
        Bytes image;
        for (int i = 0; i < c.reads; ++i) {
            const Bytes part = Read(c.readSize);
            ASSERT_EQ(part.size(), std::size_t(c.readSize));
            image.insert(image.end(), part.begin(), part.end());
        }
        // Positions on both sides of a row end or of a byte's wrap are checked. 76799 is the last
        // of 240 * 320 pixels, and 999 is the last byte of the shortest image.
        if (c.readSize == 480) // 16-bit pixels numbered from the top left
            for (std::size_t i : {0u, 1u, 239u, 240u, 76799u})
                EXPECT_EQ(Le16(image, 2 * i), std::uint16_t(i));
        else
            for (std::size_t i : {0u, 1u, 255u, 256u, 999u})
                EXPECT_EQ(image[i], std::uint8_t(i));
    }
}

TEST_F(SimProtocol, MonochromePictureHasInkAndPaper)
{
    Connect(Gen(0) + "screen = mono\n");
    ASSERT_EQ(Command(0x05), 2);
    ASSERT_EQ(Le32(Read(4)), 1024u);
    const Bytes image = Read(1024);
    ASSERT_EQ(image.size(), 1024u);
    EXPECT_EQ(image[0] & 1, 1);                   // frame at the top left
    // Addresses the image as 8 strips of 128 bytes, so this is byte 1023, the last one.
    EXPECT_EQ(image[7 * 128 + 127] & 0x80, 0x80); // and the bottom right
    // Counts bytes with any ink in them, not pixels: neither an almost blank picture nor one
    // without a single empty byte will pass.
    const auto ink = std::count_if(image.begin(), image.end(), [](auto b) { return b != 0; });
    EXPECT_GT(ink, 100);
    EXPECT_LT(ink, 1024);
}

TEST_F(SimProtocol, MemoryDump)
{
    // An empty scenario shows the default of 64 blocks of 256 bytes. A dump of no blocks still has
    // its head.
    struct Case {
        std::string scenario;
        unsigned block, blocks;
        int fill; // -1: counting pattern
    } cases[] = {
        {"", 256, 64, -1},
        {"dump = 512x3\ndump_fill = 0xA5\n", 512, 3, 0xA5},
        {"dump = 1024x2\n", 1024, 2, -1},
        {"dump = 256x0\n", 256, 0, -1},
    };
    for (int g : {0, 2})
        for (const Case &c : cases) {
            SCOPED_TRACE(c.scenario);
            Connect(Gen(g) + c.scenario);
            ASSERT_EQ(Command(0x04), 2);
            const Bytes head = Read(4);
            ASSERT_EQ(head.size(), 4u);
            EXPECT_EQ(Le16(head, 0), c.block);
            EXPECT_EQ(Le16(head, 2), c.blocks);
            Bytes dump;
            for (unsigned n = 0; n < c.blocks; ++n) {
                const Bytes block = Read(int(c.block));
                ASSERT_EQ(block.size(), c.block);
                dump.insert(dump.end(), block.begin(), block.end());
            }
            // The counting pattern mixes in the high part of the position, so blocks in the wrong
            // order are noticed: byte 0x0102 is 02 ^ 01 = 03, whereas byte 0x0002 is 02.
            for (std::size_t i = 0; i < dump.size(); ++i)
                ASSERT_EQ(dump[i], c.fill >= 0 ? c.fill : ((i & 0xFF) ^ (i >> 8)) & 0xFF) << i;
            EXPECT_EQ(ReadResult(int(c.block)), -110);
        }
}

TEST_F(SimProtocol, ClockAnswers)
{
    // The payload runs from seconds up to the year, in binary: 0x15 is 21. The second one differs
    // only in its month, 13, which even a willing clock refuses.
    const Bytes march5{0x09, 0x07, 0x0E, 0x05, 0x03, 0x15}; // 14:07:09 on 5 March 2021
    const Bytes badMonth{0x09, 0x07, 0x0E, 0x05, 0x0D, 0x15};
    struct Case {
        std::string scenario;
        Bytes payload;
        int answer; // -1: no answer
    } cases[] = {
        {Gen(2) + "clock = ok\n", march5, 0x0D},
        {Gen(1), march5, 0x0D},
        {Gen(2) + "clock = ok\n", badMonth, 0x00},
        {Gen(2) + "clock = refuse\n", march5, 0x00},
        {Gen(2) + "clock = refuse\nclock_refuse = 0x42\n", march5, 0x42},
        {Gen(2) + "clock = silent\n", march5, -1},
        {Gen(0), march5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scenario);
        Connect(c.scenario);
        ASSERT_EQ(Command(0x0D), 2);
        // The time is a second write without a frame. It is accepted in full even where no answer
        // follows, as with generation 0.
        ASSERT_EQ(Write(c.payload), 6);
        int rc;
        const Bytes ack = Read(1, &rc);
        if (c.answer < 0) {
            EXPECT_EQ(rc, -110);
        } else {
            ASSERT_EQ(ack.size(), 1u);
            EXPECT_EQ(ack[0], c.answer);
        }
        const std::vector<std::string> writes = TraceLines("W ");
        // Command and payload must be two separate transfers. Each trace line gives the number,
        // the length and the bytes in hex.
        ASSERT_EQ(writes.size(), 2u);
        EXPECT_EQ(writes[0], "W 1 2 0D F2");
        EXPECT_EQ(writes[1],
                  "W 2 6 " + std::string(c.payload == march5 ? "09 07 0E 05 03 15" : "09 07 0E 05 0D 15"));
    }
}
