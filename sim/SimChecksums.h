// Checksums the instrument puts on its answers and records.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zsim
{

// 32-bit checksum of the newer answers: CRC-32 with polynomial 0x04C11DB7, register starting at all
// ones, no reflection and no final inversion, where every data byte is fed as the word 00 00 00 b.
std::uint32_t DeviceCrc(const std::uint8_t *data, std::size_t count);

// 16-bit record checksum: a shift register fed bit by bit, least significant bit of each
// little-endian word first, feedback from bits 15, 11, 8 and 6.
std::uint16_t RecordCrc(const std::uint8_t *bytes, std::size_t wordCount, std::uint16_t seed);

inline void PutLe16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
inline void PutLe32(std::uint8_t *p, std::uint32_t v)
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

} // namespace zsim
