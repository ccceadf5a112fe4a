/*
 * Checks the 32-byte archive record, its 16-bit checksum and the index that groups records into
 * scans. Two helpers make the input, one from fixed bytes and one through the setters, and both
 * seal the record last, because a byte changed after sealing makes the checksum stale. Expected
 * bytes and numbers are mostly written out by hand, so an error shared by a writer and its reader
 * still shows.
 */
#include "project/ArchiveRecord.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// The copied head covers bytes 0 to 19: the number, then second, minute, hour, then day, month,
// year. Byte 14 is the diameter, 0x0C = 12, and bytes 16 to 19 are the little-endian float
// 0x41CC0000 = 25.5. Bytes 20 to 29 stay as a new record has them, and the fixed checksum expected
// below depends on them too.
ArchiveRecord ExampleH()
{
    // Number 1, 12:34:56 on 15.03.21, kind H, bar type 0, D 12 mm, H 25.5 mm.
    const std::uint8_t head[20] = {0x01, 0x00, 0x00, 0x00, 0x38, 0x22, 0x0C, 0x0F, 0x03, 0x15,
                                   0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0xCC, 0x41};
    ArchiveRecord r;
    std::memcpy(r.Bytes.data(), head, sizeof head);
    r.Seal();
    return r;
}

ArchiveRecord Scan(std::uint32_t number, std::uint8_t hour, std::uint8_t minute, std::uint8_t day = 1)
{
    ArchiveRecord r;
    r.SetNumber(number);
    r.SetKind(2);
    r.SetDate(day, 6, 24);
    r.SetTime(hour, minute, 0);
    // Sealing must follow the setters, since it stores a checksum of the bytes as they are at that
    // moment.
    r.Seal();
    return r;
}

} // namespace

TEST(RecordCrc16, WorkedExamples)
{
    // The length counts 16-bit words, so 15 words are these 30 bytes, the part of a record before
    // its checksum. With zero words the start value comes back unchanged.
    const std::uint8_t zeros[30] = {};
    EXPECT_EQ(RecordCrc16(zeros, 15, 0xAA55), 0x0BCB);
    EXPECT_EQ(RecordCrc16(zeros, 0, 0x1234), 0x1234);

    const ArchiveRecord r = ExampleH();
    EXPECT_EQ(r.Crc(), 0x8A49);
    // The checksum is stored low byte first: 0x8A49 gives 0x49 in byte 30 and 0x8A in byte 31.
    EXPECT_EQ(r.Bytes[30], 0x49);
    EXPECT_EQ(r.Bytes[31], 0x8A);
}

TEST(RecordCrc16, FastFormAgreesWithTheBitwiseForm)
{
    std::uint8_t data[64];
    std::uint32_t seed = 99;
    for (int round = 0; round < 2000; ++round) {
        for (auto &b : data) {
            // The unsigned product wraps by definition, so the data are the same on each run. The
            // byte is taken from bit 16 up because the low bits of such a generator repeat
            // quickly.
            seed = seed * 1103515245u + 12345u;
            b = std::uint8_t(seed >> 16);
        }
        // Lengths run from 0 to 32 words, and 32 words are exactly the 64 bytes of the buffer.
        const int words = round % 33;
        const std::uint16_t start = std::uint16_t(seed >> 8);
        ASSERT_EQ(RecordCrc16(data, words, start), RecordCrc16Bitwise(data, words, start)) << round;
    }
}

TEST(ArchiveRecord, FieldsOfTheExample)
{
    const ArchiveRecord r = ExampleH();
    EXPECT_EQ(r.Number(), 1u);
    EXPECT_EQ(r.Hour(), 12);
    EXPECT_EQ(r.Minute(), 34);
    EXPECT_EQ(r.Second(), 56);
    EXPECT_EQ(r.Day(), 15);
    EXPECT_EQ(r.Month(), 3);
    EXPECT_EQ(r.Year(), 21);
    EXPECT_EQ(r.Kind(), 0);
    EXPECT_EQ(r.Rebar(), 0);
    EXPECT_EQ(r.Diameter(), 12);
    EXPECT_FLOAT_EQ(r.Cover(), 25.5f);
}

TEST(IsValidRecord, NumberAndChecksum)
{
    EXPECT_TRUE(IsValidRecord(ExampleH()));

    // Both numbers are refused although the checksum is right, so validity needs a matching
    // checksum and a number that is neither 0 nor all ones.
    for (std::uint32_t bad : {0u, 0xFFFFFFFFu}) {
        ArchiveRecord r = ExampleH();
        r.SetNumber(bad);
        r.Seal();
        EXPECT_TRUE(HasValidCrc(r));
        EXPECT_FALSE(IsValidRecord(r)) << bad;
    }
}

TEST(IsValidRecord, EveryFlippedBitFails)
{
    const ArchiveRecord good = ExampleH();
    // The 256 flips include the checksum's own two bytes. Bit 37, for instance, is bit 5 of byte
    // 4.
    for (int bit = 0; bit < 32 * 8; ++bit) {
        ArchiveRecord r = good;
        r.Bytes[bit / 8] ^= std::uint8_t(1u << (bit % 8));
        EXPECT_FALSE(IsValidRecord(r)) << "bit " << bit;
    }
}

TEST(AssembleRecord, LayoutAndValidity)
{
    // Each input byte holds 0x10 plus its index, so the result shows where it came from. Bytes 6
    // and 7 become the number, 0 to 5 go to 4, 8 to 13 go to 10, 16 to 21 go to 16, and 22 and 23
    // go to 28. Bytes 14 and 15 do not appear in the record.
    std::uint8_t p[24];
    for (int i = 0; i < 24; ++i)
        p[i] = std::uint8_t(0x10 + i);
    p[6] = 0x34;
    p[7] = 0x12;
    const ArchiveRecord r = AssembleRecord(p);
    const std::uint8_t expect[30] = {0x34, 0x12, 0x00, 0x00, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                                     0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x20, 0x21, 0x22, 0x23,
                                     0x24, 0x25, 0xFF, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x26, 0x27};
    EXPECT_EQ(0, std::memcmp(r.Bytes.data(), expect, 30));
    EXPECT_EQ(r.Number(), 0x1234u);
    EXPECT_TRUE(IsValidRecord(r));

    struct Case {
        std::uint8_t lo, hi;
        bool valid;
        std::uint32_t number;
    };
    // The 16-bit number is widened with zeros, so 0xFFFF becomes 65535 and stays valid; it is not
    // the refused 0xFFFFFFFF.
    for (const Case c :
         {Case{0x00, 0x00, false, 0}, Case{0xFF, 0xFF, true, 65535}, Case{0x01, 0x00, true, 1}}) {
        p[6] = c.lo;
        p[7] = c.hi;
        const ArchiveRecord a = AssembleRecord(p);
        EXPECT_EQ(a.Number(), c.number);
        EXPECT_EQ(IsValidRecord(a), c.valid) << c.number;
    }
}

TEST(RebarText, TableAndOutside)
{
    EXPECT_EQ(RebarText(0, LangRus), QStringLiteral("Стержни"));
    EXPECT_EQ(RebarText(3, LangRus), QStringLiteral("Пряди"));
    EXPECT_EQ(RebarText(1, LangEng), QStringLiteral("Wire"));
    EXPECT_EQ(RebarText(2, LangEng), QStringLiteral("Rope"));
    EXPECT_EQ(RebarText(4, LangEng), QStringLiteral("?4"));
    EXPECT_EQ(RebarText(255, LangRus), QStringLiteral("?255"));
}

TEST(ScanIndexEntry, BytesRoundTrip)
{
    const ScanIndexEntry e{0x01020304, 0x40, 7};
    std::uint8_t b[16];
    // The filler shows that the last four bytes are really written as zeros and not just left
    // alone.
    std::memset(b, 0xEE, sizeof b);
    e.ToBytes(b);
    const std::uint8_t expect[16] = {4, 3, 2, 1, 0x40, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(b, expect, 16));
    EXPECT_EQ(ScanIndexEntry::FromBytes(b), e);
}

TEST(BuildScanIndex, GroupingRule)
{
    // An entry is the number, the byte offset of its first record and the count of records. Three
    // records from 10:15 to 10:59 make one entry, and the one at 11:05 starts another at 3 * 32 =
    // 96. A number that returns after another one gets a new entry.
    struct Case {
        const char *name;
        std::vector<ArchiveRecord> records;
        std::vector<ScanIndexEntry> expect;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"same hour, other minutes", {Scan(7, 10, 1), Scan(7, 10, 30)}, {{7, 0, 2}}},
        {"10:59 and 11:00", {Scan(7, 10, 59), Scan(7, 11, 0)}, {{7, 0, 1}, {7, 32, 1}}},
        {"compared with the first record of the scan",
         {Scan(5, 10, 15), Scan(5, 10, 40), Scan(5, 10, 59), Scan(5, 11, 5)},
         {{5, 0, 3}, {5, 96, 1}}},
        {"other number", {Scan(1, 9, 0), Scan(2, 9, 0), Scan(2, 9, 1)}, {{1, 0, 1}, {2, 32, 2}}},
        {"other day", {Scan(3, 9, 0, 1), Scan(3, 9, 0, 2)}, {{3, 0, 1}, {3, 32, 1}}},
        {"same number again later",
         {Scan(3, 9, 0), Scan(4, 9, 0), Scan(3, 9, 0)},
         {{3, 0, 1}, {4, 32, 1}, {3, 64, 1}}},
    };
    // The same records go in as a list with offsets and as one block of bytes, and both forms must
    // give the same index.
    for (const auto &c : cases) {
        std::vector<ScanRecordAt> at;
        std::vector<std::uint8_t> image;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            at.push_back({c.records[i], std::uint32_t(i * 32)});
            image.insert(image.end(), c.records[i].Bytes.begin(), c.records[i].Bytes.end());
        }
        EXPECT_EQ(BuildScanIndex(at), c.expect) << c.name;
        EXPECT_EQ(BuildScanIndex(image.data(), image.size()), c.expect) << c.name;
    }
}

TEST(BuildScanIndex, TrailingPartialRecordIgnored)
{
    const ArchiveRecord r = Scan(9, 8, 0);
    std::vector<std::uint8_t> image(r.Bytes.begin(), r.Bytes.end());
    // 52 bytes hold one whole record and 20 bytes over, which must not be counted or read as a
    // second one.
    image.resize(32 + 20, 0xAB);
    EXPECT_EQ(BuildScanIndex(image.data(), image.size()), (std::vector<ScanIndexEntry>{{9, 0, 1}}));
}
