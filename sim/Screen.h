// The picture on the instrument's display, in the byte forms the instrument sends.
#pragma once

#include "Scenario.h"

#include <cstdint>
#include <vector>

namespace zsim
{

// 128 x 64 monochrome: 8 pages of 128 bytes, bit j of byte k is pixel row 8 * (k / 128) + j of
// column k % 128; a set bit is ink.
std::vector<std::uint8_t> MonoImage(ScreenPattern pattern);

// width x height 16-bit little-endian pixels, row by row from the top. rgb555: red in bits 14-10
// (the old protocol); otherwise red in bits 15-11, green in 10-5. The index pattern sets every
// pixel to (y * width + x) mod 65536 regardless of the pixel format.
std::vector<std::uint8_t> ColourImage(int width, int height, bool rgb555, ScreenPattern pattern);

} // namespace zsim
