#pragma once

#include "app/TextPair.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// Little-endian access to raw bytes, independent of the host's byte order.
inline std::uint16_t GetLE16(const std::uint8_t *p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
inline std::uint32_t GetLE32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void PutLE16(std::uint8_t *p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void PutLE32(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

// Kind of a measurement record; decides its archive and table.
enum class RecordKind : std::uint8_t { H = 0, D = 1, Scan = 2 };

// One measurement record exactly as the instrument and the archive files hold it:
// 32 bytes, little-endian, no padding. Never changed once stored; every byte counts in comparisons.
struct ArchiveRecord {
    static constexpr std::size_t Size = 32;
    std::array<std::uint8_t, Size> Bytes{};

    std::uint32_t Number() const { return GetLE32(&Bytes[0]); }
    std::uint8_t Second() const { return Bytes[4]; }
    std::uint8_t Minute() const { return Bytes[5]; }
    std::uint8_t Hour() const { return Bytes[6]; }
    std::uint8_t Day() const { return Bytes[7]; }
    std::uint8_t Month() const { return Bytes[8]; }
    std::uint8_t Year() const { return Bytes[9]; }
    std::uint8_t Kind() const { return Bytes[10]; }
    std::uint8_t Rebar() const { return Bytes[12]; }
    std::uint16_t Diameter() const { return GetLE16(&Bytes[14]); }
    float Cover() const
    {
        const std::uint32_t bits = GetLE32(&Bytes[16]);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    std::uint8_t Point() const { return Bytes[21]; }
    std::uint16_t Crc() const { return GetLE16(&Bytes[30]); }

    void SetNumber(std::uint32_t v) { PutLE32(&Bytes[0], v); }
    void SetTime(std::uint8_t hour, std::uint8_t minute, std::uint8_t second)
    {
        Bytes[6] = hour;
        Bytes[5] = minute;
        Bytes[4] = second;
    }
    void SetDate(std::uint8_t day, std::uint8_t month, std::uint8_t year)
    {
        Bytes[7] = day;
        Bytes[8] = month;
        Bytes[9] = year;
    }
    void SetKind(std::uint8_t v) { Bytes[10] = v; }
    void SetRebar(std::uint8_t v) { Bytes[12] = v; }
    void SetDiameter(std::uint16_t v) { PutLE16(&Bytes[14], v); }
    void SetCover(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        PutLE32(&Bytes[16], bits);
    }
    void SetPoint(std::uint8_t v) { Bytes[21] = v; }
    void SetCrc(std::uint16_t v) { PutLE16(&Bytes[30], v); }
    // Computes the checksum of bytes 0 to 29 and stores it in bytes 30 and 31.
    void Seal();

    static ArchiveRecord FromBytes(const void *p)
    {
        ArchiveRecord r;
        std::memcpy(r.Bytes.data(), p, Size);
        return r;
    }
    friend bool operator==(const ArchiveRecord &, const ArchiveRecord &) = default;
};
static_assert(sizeof(ArchiveRecord) == 32, "an archive record is exactly 32 bytes");

inline constexpr std::uint16_t RecordCrcSeed = 0xAA55;
inline constexpr int RecordCrcWords = 15;

// The record checksum: a 16-bit shift register fed bit by bit, least significant bit of each
// little-endian word first, with taps at bits 15, 11, 8 and 6.
std::uint16_t RecordCrc16(const std::uint8_t *words, int wordCount, std::uint16_t seed);
// The same, one bit at a time: the plain definition, kept to check the fast form against.
std::uint16_t RecordCrc16Bitwise(const std::uint8_t *words, int wordCount, std::uint16_t seed);

// The checksum test alone (the tables use it when they read the archive files).
bool HasValidCrc(const ArchiveRecord &record);
// True when Number is neither 0 nor 0xFFFFFFFF and the checksum matches.
bool IsValidRecord(const ArchiveRecord &record);

// Builds a record from the 24-byte short transfer form of the newer instruments.
inline constexpr std::size_t ShortRecordSize = 24;
ArchiveRecord AssembleRecord(const std::uint8_t *payload);

// Texts of the bar types, indexed by Rebar.
extern const TextPair RebarTypes[4];
// The bar type in the current language; a value outside the table shows "?" and the number.
QString RebarText(std::uint8_t rebar);
QString RebarText(std::uint8_t rebar, std::uint8_t lang);

// One scan in the scan index file: 16 bytes, little-endian.
struct ScanIndexEntry {
    static constexpr std::size_t Size = 16;
    std::uint32_t Number = 0;
    std::uint32_t Offset = 0; // byte offset of the scan's first record in the Scan archive
    std::uint32_t Count = 0;  // number of points, at least 1

    void ToBytes(std::uint8_t *out) const;
    static ScanIndexEntry FromBytes(const std::uint8_t *in);
    friend bool operator==(const ScanIndexEntry &, const ScanIndexEntry &) = default;
};

// Groups Scan records, fed one by one in file order with their byte offsets, into scans. Records
// of one scan share Number and the Year, Month, Day and Hour of the scan's first record. Records
// numbered 0 never enter an archive; a damaged file that has them gets no scan for them.
class ScanGrouper
{
public:
    // Feeds the record at rec (32 bytes) found at byte offset; gives the scan it closed, if any.
    std::optional<ScanIndexEntry> Add(const std::uint8_t *rec, std::uint32_t offset);
    // Gives the last scan, if any, and starts afresh.
    std::optional<ScanIndexEntry> Finish();

private:
    ScanIndexEntry open_;
    std::uint8_t year_ = 0, month_ = 0, day_ = 0, hour_ = 0;
};

// The grouping of ScanGrouper over records held in memory.
struct ScanRecordAt {
    ArchiveRecord Record;
    std::uint32_t Offset;
};
std::vector<ScanIndexEntry> BuildScanIndex(const std::vector<ScanRecordAt> &records);

// The same grouping over a whole Scan archive image (record i at byte 32 * i; a trailing partial
// record is ignored). Avoids copying records for large archives.
std::vector<ScanIndexEntry> BuildScanIndex(const std::uint8_t *archive, std::size_t byteCount);
