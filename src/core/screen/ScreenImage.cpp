/*
 * Turns raw display bytes into opaque 32-bit pixels inside a frame. Monochrome data takes two
 * steps: DecodeMono sets cells in a matrix that already holds the frame, and RenderMono paints
 * each cell in one of two colours. Colour data goes straight from 16-bit values to pixels in
 * DecodeColour, where the generation decides both the orientation and the colour conversion.
 * LayoutOf supplies the matching window and picture sizes. No state is kept between calls.
 */
#include "screen/ScreenImage.h"

namespace
{

std::uint32_t Pixel(int r, int g, int b)
{
    return 0xFF000000u | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}

int Full555(int x)
{
    // Integer division cuts off the fraction: 16 gives 4080 / 31 = 131.
    return x * 255 / 31;
}

// 8x lifted by a fifth of the way to 255, rounded half up (all values are positive).
int Lifted565(int x)
{
    const int c = 8 * x;
    // Adding 50 before dividing by 100 does the rounding: x = 2 gives c = 16, then (239 * 20 + 50)
    // / 100 = 48, so 64.
    return c + ((255 - c) * 20 + 50) / 100;
}

void FillRing(ScreenPicture &p, int inset, int thickness, std::uint32_t colour)
{
    for (int t = inset; t < inset + thickness; ++t) {
        for (int x = t; x < p.width - t; ++x) {
            p.pixels[std::size_t(t) * std::size_t(p.width) + std::size_t(x)] = colour;
            p.pixels[std::size_t(p.height - 1 - t) * std::size_t(p.width) + std::size_t(x)] = colour;
        }
        for (int y = t; y < p.height - t; ++y) {
            p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(t)] = colour;
            p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(p.width - 1 - t)] = colour;
        }
    }
}

} // namespace

std::uint32_t Rgb555ToColour(std::uint16_t v)
{
    return Pixel(Full555((v >> 10) & 31), Full555((v >> 5) & 31), Full555(v & 31));
}

std::uint32_t Rgb565ToColour(std::uint16_t v)
{
    return Pixel(Lifted565((v >> 11) & 31), Lifted565((v >> 6) & 31), Lifted565(v & 31));
}

MonoMatrix DecodeMono(const std::uint8_t *bytes, std::size_t size)
{
    MonoMatrix m{};
    // The frame takes the outermost cells while the image covers columns 2 to 129 and rows 2 to
    // 65, so one blank cell stays between them.
    for (int x = 0; x < MonoColumns; ++x) {
        m[std::size_t(x)] = 1;
        m[std::size_t(MonoRows - 1) * MonoColumns + std::size_t(x)] = 1;
    }
    for (int y = 0; y < MonoRows; ++y) {
        m[std::size_t(y) * MonoColumns] = 1;
        m[std::size_t(y) * MonoColumns + MonoColumns - 1] = 1;
    }
    // A null pointer counts as no bytes. The cap at 1024 also keeps the index inside the matrix,
    // as later bytes would fall into rows from 66 on.
    const std::size_t n = bytes ? (size < 1024 ? size : 1024) : 0;
    for (std::size_t k = 0; k < n; ++k)
        for (int j = 0; j < 8; ++j)
            if (bytes[k] & (1u << j)) {
                // Each byte is a vertical strip of eight cells, lowest bit on top: k = 130, j = 3
                // gives x = 4 and y = 2 + 8 + 3 = 13.
                const std::size_t x = 2 + k % 128;
                const std::size_t y = 2 + 8 * (k / 128) + std::size_t(j);
                m[y * MonoColumns + x] = 1;
            }
    return m;
}

ScreenPicture RenderMono(const MonoMatrix &matrix, std::uint32_t ink, std::uint32_t background, bool doubled)
{
    const int scale = doubled ? 2 : 1;
    ScreenPicture p;
    p.width = MonoColumns * scale;
    p.height = MonoRows * scale;
    p.pixels.resize(std::size_t(p.width) * std::size_t(p.height));
    for (int y = 0; y < MonoRows; ++y)
        for (int x = 0; x < MonoColumns; ++x) {
            const std::uint32_t c = MonoCell(matrix, x, y) ? ink : background;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    p.pixels[std::size_t(scale * y + dy) * std::size_t(p.width) +
                             std::size_t(scale * x + dx)] = c;
        }
    return p;
}

ScreenPicture DecodeColour(const std::uint8_t *buffer, std::uint8_t generation, bool doubled)
{
    const bool landscape = ColourShape(generation) == ScreenShape::Landscape;
    const int columns = landscape ? 320 : 240;
    const int rows = landscape ? 240 : 320;
    const int scale = doubled ? 2 : 1;
    const int border = 2 * scale;
    ScreenPicture p;
    p.width = (columns + 4) * scale;
    p.height = (rows + 4) * scale;
    p.pixels.assign(std::size_t(p.width) * std::size_t(p.height), 0xFF000000u);
    FillRing(p, 0, scale, Pixel(0, 0, 0));
    FillRing(p, scale, scale, Pixel(255, 255, 255));
    // Without a buffer the result is still a full-size framed black picture, so IsNull is false
    // for it.
    if (!buffer)
        return p;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Either orientation reads 320 * 240 * 2 = 153600 bytes. No size is passed in, so the
            // caller must supply at least that many.
            const std::size_t i = 2 * (std::size_t(r) * std::size_t(columns) + std::size_t(c));
            // Low byte first: 0x34 followed by 0x12 gives 0x1234.
            const std::uint16_t v = std::uint16_t(buffer[i] | (buffer[i + 1] << 8));
            const std::uint32_t colour = generation == 0 ? Rgb555ToColour(v) : Rgb565ToColour(v);
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx)
                    p.pixels[std::size_t(border + scale * r + dy) * std::size_t(p.width) +
                             std::size_t(border + scale * c + dx)] = colour;
        }
    return p;
}

// The picture sizes repeat what RenderMono and DecodeColour produce, for example (240 + 4) * 2 =
// 488 for a doubled portrait, so a change to a frame there has to be made here too.
ScreenLayout LayoutOf(ScreenShape shape, bool doubled)
{
    switch (shape) {
    case ScreenShape::Mono:
        return doubled ? ScreenLayout{318, 300, 264, 136, "DeviceScreenShot2x128x64Image"}
                       : ScreenLayout{190, 230, 132, 68, "DeviceScreenShot128x64Image"};
    case ScreenShape::Portrait:
        return doubled ? ScreenLayout{542, 780, 488, 648, "DeviceScreenShot2x320x240Image"}
                       : ScreenLayout{302, 454, 244, 324, "DeviceScreenShot320x240Image"};
    case ScreenShape::Landscape:
        break;
    }
    return doubled ? ScreenLayout{710, 620, 648, 488, "DeviceScreenShot2x240x320Image"}
                   : ScreenLayout{382, 382, 324, 244, "DeviceScreenShot240x320Image"};
}
