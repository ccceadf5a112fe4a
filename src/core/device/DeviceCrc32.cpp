/*
 * Computes the checksum four bits at a time from a 16-entry table built at compile time, whose
 * entries a static_assert checks.
 */
#include "DeviceCrc32.h"

namespace
{
// T[i]: the register after shifting i * 2^28 left four times under the polynomial.
struct NibbleTable {
    std::uint32_t t[16];
    constexpr NibbleTable() : t{}
    {
        for (std::uint32_t i = 0; i < 16; ++i) {
            std::uint32_t r = i << 28;
            // For i = 1 three shifts give 0x80000000, and the fourth pushes that bit out and
            // leaves 0x04C11DB7.
            for (int k = 0; k < 4; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
            t[i] = r;
        }
    }
};
constexpr NibbleTable Table;
static_assert(Table.t[1] == 0x04C11DB7u && Table.t[2] == 0x09823B6Eu && Table.t[15] == 0x384FBDBDu);
} // namespace

std::uint32_t DeviceCrc32(const std::uint8_t *bytes, std::size_t count)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < count; ++i) {
        // The byte enters at the low end, so eight nibble steps are needed to carry the whole
        // 32-bit word through.
        r ^= bytes[i];
        for (int k = 0; k < 8; ++k)
            r = (r << 4) ^ Table.t[r >> 28];
    }
    return r;
}
