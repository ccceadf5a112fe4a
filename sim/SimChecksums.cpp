/*
 * Computes two independent checksums, the 32-bit one a nibble at a time through a table built at
 * compile time and the 16-bit one bit by bit through a feedback register.
 */
#include "SimChecksums.h"

#include <array>

namespace zsim
{

namespace
{
constexpr std::uint32_t Poly = 0x04C11DB7u;

// Register after shifting the nibble i (in the top four bits) through the polynomial four times.
constexpr std::array<std::uint32_t, 16> MakeNibbleTable()
{
    std::array<std::uint32_t, 16> t{};
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint32_t r = i << 28;
        for (int k = 0; k < 4; ++k)
            r = (r & 0x80000000u) ? (r << 1) ^ Poly : (r << 1);
        t[i] = r;
    }
    return t;
}
constexpr std::array<std::uint32_t, 16> NibbleTable = MakeNibbleTable();
static_assert(NibbleTable[1] == Poly && NibbleTable[15] == 0x384FBDBDu);
} // namespace

std::uint32_t DeviceCrc(const std::uint8_t *data, std::size_t count)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        r ^= data[i];
        // Eight nibble steps push the whole 32-bit word through, since the data byte sits in the
        // lowest bits. Without data the result stays 0xFFFFFFFF.
        for (int k = 0; k < 8; ++k)
            r = (r << 4) ^ NibbleTable[r >> 28];
    }
    return r;
}

std::uint16_t RecordCrc(const std::uint8_t *bytes, std::size_t wordCount, std::uint16_t seed)
{
    std::uint32_t s = seed;
    for (std::size_t w = 0; w < wordCount; ++w) {
        const std::uint32_t word = bytes[2 * w] | (std::uint32_t(bytes[2 * w + 1]) << 8);
        // With register 0x0040 and a data bit of 0, bit 6 feeds back a 1 and the register becomes
        // 0x0081.
        for (int k = 0; k < 16; ++k) {
            const std::uint32_t f = ((word >> k) ^ (s >> 15) ^ (s >> 11) ^ (s >> 8) ^ (s >> 6)) & 1u;
            s = ((s << 1) | f) & 0xFFFFu;
        }
    }
    return std::uint16_t(s);
}

} // namespace zsim
