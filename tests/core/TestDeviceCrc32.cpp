/*
 * Compares DeviceCrc32 with a slow bitwise reference and with fixed values. The reference feeds
 * three zero bytes before each data byte, so a byte shifts the register 32 times, and nothing is
 * inverted at the end.
 */
#include "device/DeviceCrc32.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The plain definition: CRC-32/MPEG-2 shifted bit by bit over the widened words 00 00 00 b.
std::uint32_t Reference(const std::vector<std::uint8_t> &data)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
        const std::uint8_t word[4] = {0, 0, 0, b};
        for (std::uint8_t byte : word) {
            r ^= std::uint32_t(byte) << 24;
            for (int k = 0; k < 8; ++k)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        }
    }
    return r;
}
} // namespace

TEST(DeviceCrc32, WorkedExamples)
{
    const std::uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(DeviceCrc32(abc, 3), 0x9C518B2Cu);
    EXPECT_EQ(DeviceCrc32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(DeviceCrc32, AgreesWithTheBitwiseDefinition)
{
    std::vector<std::uint8_t> data;
    std::uint32_t seed = 12345;
    for (int n = 0; n < 300; ++n) {
        // Comparing before the append covers lengths 0 to 299, the empty input included, which
        // must give the start value 0xFFFFFFFF.
        EXPECT_EQ(DeviceCrc32(data.data(), data.size()), Reference(data)) << "length " << n;
        seed = seed * 1103515245u + 12345u;
        data.push_back(std::uint8_t(seed >> 16));
    }
}
