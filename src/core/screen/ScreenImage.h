#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Turning the bytes of the instrument's display into pixels. Pixels are 0xFFRRGGBB; colours kept
// in the settings file are the platform's colour numbers, red in the low byte.

// A platform colour number (red low byte, then green, then blue) as a pixel, and back.
inline constexpr std::uint32_t PixelFromColourNumber(std::uint32_t n)
{
    return 0xFF000000u | ((n & 0xFFu) << 16) | (n & 0xFF00u) | ((n >> 16) & 0xFFu);
}
inline constexpr std::uint32_t ColourNumberFromPixel(std::uint32_t p)
{
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

// Bits 14-10 red, 9-5 green, 4-0 blue; each 5-bit value scaled to 0..255 (31 gives 255).
std::uint32_t Rgb555ToColour(std::uint16_t v);
// Bits 15-11 red, 10-6 green (bit 5 unused), 4-0 blue; each 5-bit value x becomes 8x lifted 20 %
// toward white, rounded (0 gives 51, 31 gives 249).
std::uint32_t Rgb565ToColour(std::uint16_t v);

// The monochrome display inside its frame: 132 columns by 68 rows of cells, 1 = ink.
inline constexpr int MonoColumns = 132;
inline constexpr int MonoRows = 68;
using MonoMatrix = std::array<std::uint8_t, std::size_t(MonoColumns) * MonoRows>;

// The one-cell frame and the 128 x 64 image of the first 1024 bytes (fewer bytes leave the rest
// background): byte k, bit j goes to cell (2 + k mod 128, 2 + 8 (k / 128) + j).
MonoMatrix DecodeMono(const std::uint8_t *bytes, std::size_t size);
inline std::uint8_t MonoCell(const MonoMatrix &m, int x, int y)
{
    return m[std::size_t(y) * MonoColumns + std::size_t(x)];
}

// A picture of width x height pixels, row by row from the top.
struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    bool IsNull() const { return pixels.empty(); }
    std::uint32_t At(int x, int y) const
    {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

// The cells in ink and background, one pixel per cell or, doubled, two by two.
ScreenPicture RenderMono(const MonoMatrix &matrix, std::uint32_t ink, std::uint32_t background, bool doubled);

// Which of the six pictures the viewer shows.
enum class ScreenShape { Mono, Portrait, Landscape };

// Colour images: generations 0 and 1 are 240 wide and 320 high, generation 2 is 320 wide and 240
// high.
inline constexpr ScreenShape ColourShape(std::uint8_t generation)
{
    return generation == 2 ? ScreenShape::Landscape : ScreenShape::Portrait;
}

// The colour image of the 153 600-byte buffer in its frame (DrawFrame): single size a black and
// a white ring of one pixel, the image from (2, 2); double size rings of two pixels and every
// image pixel as two by two from (4, 4). Generation 0 has 555 pixels, 1 and 2 have 565 pixels.
ScreenPicture DecodeColour(const std::uint8_t *buffer, std::uint8_t generation, bool doubled);

// The window around a picture: its size, the picture's size and the name of the image control.
struct ScreenLayout {
    int windowWidth;
    int windowHeight;
    int imageWidth;
    int imageHeight;
    const char *imageName;
};
ScreenLayout LayoutOf(ScreenShape shape, bool doubled);
