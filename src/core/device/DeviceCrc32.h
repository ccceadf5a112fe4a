#pragma once

#include <cstddef>
#include <cstdint>

// The checksum in the last four bytes of the instrument's checked blocks: CRC-32/MPEG-2
// (polynomial 0x04C11DB7, register from 0xFFFFFFFF, no reflection, no final inversion) over the
// data with every byte widened to the 32-bit word 00 00 00 b.
std::uint32_t DeviceCrc32(const std::uint8_t *bytes, std::size_t count);
