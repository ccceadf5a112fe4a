/*
 * Computes and tests record checksums, builds full records from the short transfer form, and
 * groups scan records into index entries. The fast checksum takes a byte at a time through two
 * tables that are filled with the same single-bit step the bitwise form uses. Sealing and testing
 * share one seed and length, so a sealed record passes until one of its bytes changes. Both index
 * builders feed ScanGrouper in file order and must finish it to get the last scan.
 */
#include "ArchiveRecord.h"

namespace
{
// One step of the register per data bit.
constexpr std::uint32_t CrcBit(std::uint32_t s, std::uint32_t bit)
{
    // The feedback bit is the parity of the data bit and the four taps; it enters at bit 0 while
    // the old bit 15 falls off.
    const std::uint32_t f = (bit ^ (s >> 15) ^ (s >> 11) ^ (s >> 8) ^ (s >> 6)) & 1u;
    return ((s << 1) | f) & 0xFFFFu;
}

// The register is linear in its state and its input, so eight steps at once split into the
// part that comes from the state (a table over all 16-bit states) and the part that comes from
// the data byte. After eight steps the high byte is the old low byte, the low byte the feedback.
struct CrcTables {
    std::uint8_t state[65536];
    std::uint8_t data[256];
    CrcTables()
    {
        for (std::uint32_t s = 0; s < 65536; ++s) {
            std::uint32_t r = s;
            for (int k = 0; k < 8; ++k)
                r = CrcBit(r, 0);
            state[s] = std::uint8_t(r);
        }
        for (std::uint32_t d = 0; d < 256; ++d) {
            std::uint32_t r = 0;
            // Bit 0 of the byte goes in first, the order in which the bitwise form takes the bits
            // of a word.
            for (int k = 0; k < 8; ++k)
                r = CrcBit(r, (d >> k) & 1u);
            data[d] = std::uint8_t(r);
        }
    }
};

const CrcTables &Tables()
{
    // Built once, on the first call; the language makes this initialisation safe between threads.
    static const CrcTables tables;
    return tables;
}
} // namespace

std::uint16_t RecordCrc16(const std::uint8_t *words, int wordCount, std::uint16_t seed)
{
    // Each little-endian word is fed least significant bit first: its low byte, then its high byte.
    const CrcTables &t = Tables();
    std::uint32_t s = seed;
    // The length is in words, the loop in bytes. The mask and the one-byte table values keep s
    // below 65536, so it stays a valid index into the state table.
    for (int i = 0; i < 2 * wordCount; ++i)
        s = ((s << 8) & 0xFF00u) | std::uint32_t(t.state[s] ^ t.data[words[i]]);
    return std::uint16_t(s);
}

std::uint16_t RecordCrc16Bitwise(const std::uint8_t *words, int wordCount, std::uint16_t seed)
{
    std::uint32_t s = seed;
    for (int i = 0; i < wordCount; ++i) {
        const std::uint16_t w = GetLE16(words + 2 * i);
        for (int k = 0; k < 16; ++k)
            s = CrcBit(s, (w >> k) & 1u);
    }
    return std::uint16_t(s);
}

void ArchiveRecord::Seal()
{
    // The 15 words end just before the stored checksum. A setter called after this leaves the
    // checksum stale, so sealing comes last.
    SetCrc(RecordCrc16(Bytes.data(), RecordCrcWords, RecordCrcSeed));
}

bool HasValidCrc(const ArchiveRecord &record)
{
    return RecordCrc16(record.Bytes.data(), RecordCrcWords, RecordCrcSeed) == record.Crc();
}

bool IsValidRecord(const ArchiveRecord &record)
{
    const std::uint32_t n = record.Number();
    return n != 0 && n != 0xFFFFFFFFu && HasValidCrc(record);
}

// Reads 24 bytes at p. The number takes only two of them, so it is at most 65535; bytes 14 and 15
// of the payload are not carried over.
ArchiveRecord AssembleRecord(const std::uint8_t *p)
{
    ArchiveRecord r;
    std::uint8_t *b = r.Bytes.data();
    b[0] = p[6];
    b[1] = p[7];
    b[2] = 0;
    b[3] = 0;
    std::memcpy(b + 4, p + 0, 4);   // seconds, minutes, hours, day
    std::memcpy(b + 8, p + 4, 2);   // month, year
    std::memcpy(b + 10, p + 8, 4);  // kind, byte 11, rebar, byte 13
    std::memcpy(b + 14, p + 12, 2); // diameter
    std::memcpy(b + 16, p + 16, 4); // cover
    std::memcpy(b + 20, p + 20, 2); // byte 20, point
    // These fixed bytes lie under the checksum, so changing one changes the checksum of the
    // records built here.
    b[22] = 0xFF;
    b[23] = 0x00;
    b[24] = 0xFF;
    b[25] = 0xFF;
    b[26] = 0x00;
    b[27] = 0x00;
    std::memcpy(b + 28, p + 22, 2);
    r.Seal();
    return r;
}

const TextPair RebarTypes[4] = {
    {"Стержни", "Rod"},
    {"Проволока", "Wire"},
    {"Канаты", "Rope"},
    {"Пряди", "Lock"},
};

QString RebarText(std::uint8_t rebar, std::uint8_t lang)
{
    // Values 0 to 3 have a text; 4 gives "?4".
    if (rebar < std::size(RebarTypes))
        return RebarTypes[rebar].Text(lang);
    return QStringLiteral("?%1").arg(rebar);
}

QString RebarText(std::uint8_t rebar)
{
    return RebarText(rebar, LangIndex.load(std::memory_order_relaxed));
}

void ScanIndexEntry::ToBytes(std::uint8_t *out) const
{
    PutLE32(out, Number);
    PutLE32(out + 4, Offset);
    PutLE32(out + 8, Count);
    // The last four bytes are written as zero and not read back by FromBytes.
    PutLE32(out + 12, 0);
}

ScanIndexEntry ScanIndexEntry::FromBytes(const std::uint8_t *in)
{
    return ScanIndexEntry{GetLE32(in), GetLE32(in + 4), GetLE32(in + 8)};
}

// Number 5 at offsets 0 and 32, then number 6 at 64, all in one hour: the first two calls give
// nothing, the third gives {5, 0, 2}. The same number at 14:59 and 15:00 makes two scans.
std::optional<ScanIndexEntry> ScanGrouper::Add(const std::uint8_t *rec, std::uint32_t offset)
{
    const std::uint32_t number = GetLE32(rec);
    const bool sameHour = rec[9] == year_ && rec[8] == month_ && rec[7] == day_ && rec[6] == hour_;
    if (number == open_.Number && sameHour) {
        ++open_.Count;
        return std::nullopt;
    }
    std::optional<ScanIndexEntry> closed;
    // Number 0 means that no scan is open. A record numbered 0 still closes the scan before it,
    // but its own group is dropped.
    if (open_.Number != 0)
        closed = open_;
    open_ = ScanIndexEntry{number, offset, 1};
    year_ = rec[9];
    month_ = rec[8];
    day_ = rec[7];
    hour_ = rec[6];
    return closed;
}

std::optional<ScanIndexEntry> ScanGrouper::Finish()
{
    std::optional<ScanIndexEntry> closed;
    if (open_.Number != 0)
        closed = open_;
    *this = ScanGrouper();
    return closed;
}

std::vector<ScanIndexEntry> BuildScanIndex(const std::vector<ScanRecordAt> &records)
{
    std::vector<ScanIndexEntry> out;
    ScanGrouper g;
    for (const auto &r : records)
        if (const auto e = g.Add(r.Record.Bytes.data(), r.Offset))
            out.push_back(*e);
    if (const auto e = g.Finish())
        out.push_back(*e);
    return out;
}

std::vector<ScanIndexEntry> BuildScanIndex(const std::uint8_t *archive, std::size_t byteCount)
{
    std::vector<ScanIndexEntry> out;
    // Only a guess at the capacity, one scan per eight records; more scans just make the vector
    // grow.
    out.reserve(byteCount / ArchiveRecord::Size / 8 + 1);
    ScanGrouper g;
    for (std::size_t off = 0; off + ArchiveRecord::Size <= byteCount; off += ArchiveRecord::Size)
        if (const auto e = g.Add(archive + off, std::uint32_t(off)))
            out.push_back(*e);
    if (const auto e = g.Finish())
        out.push_back(*e);
    return out;
}
