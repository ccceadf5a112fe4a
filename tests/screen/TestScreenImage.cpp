/*
 * Checks the conversions that turn raw screen bytes into pictures: 16-bit pixel words, colour
 * numbers, the monochrome cell matrix and the framed colour image. The tests build a byte buffer
 * by hand, decode it and compare single cells or pixels with values worked out from the layout.
 * Expected colours are opaque 32-bit values with red above green above blue. The word conversions
 * are checked against literal colours first, and the colour frame test then uses the same
 * functions for its expected values, so it is concerned with position and frame.
 */
#include "screen/ScreenImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

constexpr std::uint32_t Rgb(int r, int g, int b)
{
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}

// A colour buffer of 153 600 bytes holding the given 16-bit pixel at every place, and one other
// pixel at (column, row).
std::vector<std::uint8_t> ColourBuffer(std::uint16_t fill, int columns, int column, int row,
                                       std::uint16_t pixel)
{
    // 153600 bytes are 320 * 240 pixels of two bytes, so either orientation fills the buffer
    // exactly.
    std::vector<std::uint8_t> b(153600);
    for (std::size_t i = 0; i < b.size() / 2; ++i) {
        // Low byte first, whatever the byte order of the machine running the test.
        b[2 * i] = std::uint8_t(fill);
        b[2 * i + 1] = std::uint8_t(fill >> 8);
    }
    // columns is the row length, so the same place moves with the orientation: (7, 3) is byte 2 *
    // (3 * 240 + 7) = 1454 in portrait and 2 * (3 * 320 + 7) = 1934 in landscape.
    const std::size_t at = 2 * (std::size_t(row) * std::size_t(columns) + std::size_t(column));
    b[at] = std::uint8_t(pixel);
    b[at + 1] = std::uint8_t(pixel >> 8);
    return b;
}

} // namespace

struct PixelCase {
    const char *name;
    // Chooses the conversion under test: Rgb555ToColour when true, Rgb565ToColour when false.
    bool rgb555;
    std::uint16_t word;
    std::uint32_t colour;
};

TEST(ScreenImage, PixelWords)
{
    // In the 565 rows each 5-bit value is multiplied by 8 and then moved a fifth of the way to
    // 255: 31 gives 248 + 7 * 0.2 = 249.4 -> 249, and 0 gives 51. The 555 rows scale 0..31
    // straight onto 0..255 without that lift.
    const PixelCase cases[] = {
        {"565 white lifted", false, 0xFFFF, Rgb(249, 249, 249)},
        {"565 black lifted", false, 0x0000, Rgb(51, 51, 51)},
        {"565 red only", false, 0xF800, Rgb(249, 51, 51)},
        // The lowest green bit is not used: 0x07E0 and 0x07C0 are the same green.
        {"565 green, bit 5 set", false, 0x07E0, Rgb(51, 249, 51)},
        {"565 green, bit 5 clear", false, 0x07C0, Rgb(51, 249, 51)},
        {"565 bit 5 alone", false, 0x0020, Rgb(51, 51, 51)},
        {"565 blue only", false, 0x001F, Rgb(51, 51, 249)},
        // 5-bit 16: c = 128, 128 + 127 * 0.2 = 153.4 -> 153; 5-bit 1: 8 + 49.4 -> 57.
        {"565 middle values", false, std::uint16_t(16 << 11 | 1 << 6 | 16), Rgb(153, 57, 153)},
        // 5-bit 2: 16 + 47.8 -> 64 (rounded up).
        {"565 rounds to nearest", false, 2, Rgb(51, 51, 64)},
        {"555 white", true, 0x7FFF, Rgb(255, 255, 255)},
        {"555 bit 15 ignored", true, 0xFFFF, Rgb(255, 255, 255)},
        {"555 black", true, 0x0000, Rgb(0, 0, 0)},
        {"555 red only", true, 0x7C00, Rgb(255, 0, 0)},
        {"555 green only", true, 0x03E0, Rgb(0, 255, 0)},
        // 16 * 255 / 31 = 131.6 -> 131 (rounded down); 1 -> 8.
        {"555 rounds down", true, std::uint16_t(16 << 10 | 1 << 5 | 30), Rgb(131, 8, 246)},
    };
    for (const PixelCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rgb555 ? Rgb555ToColour(c.word) : Rgb565ToColour(c.word), c.colour);
    }
}

TEST(ScreenImage, ColourNumbersHaveRedInTheLowByte)
{
    // 2436127 = 0x252C1F: red 0x1F, green 0x2C, blue 0x25.
    EXPECT_EQ(PixelFromColourNumber(2436127), Rgb(0x1F, 0x2C, 0x25));
    EXPECT_EQ(PixelFromColourNumber(0xFF0000), Rgb(0, 0, 255));
    // 15395553 is 0xEAEAE1: red ends up in the low byte and the opaque top byte of the pixel is
    // dropped.
    EXPECT_EQ(ColourNumberFromPixel(Rgb(0xE1, 0xEA, 0xEA)), 15395553u);
}

TEST(ScreenImage, MonoLayoutAndFrame)
{
    // Eight pages of 128 bytes. Bit j of byte 128 * page + column is the image point (column, 8 *
    // page + j), and the frame with its gap moves that to cell (2 + column, 2 + 8 * page + j).
    std::vector<std::uint8_t> bytes(1024, 0);
    bytes[0] = 0x01;            // column 0, page 0, row 0
    bytes[127] = 0x80;          // column 127, page 0, row 7
    bytes[128 + 5] = 0x04;      // column 5, page 1, row 8 + 2
    bytes[7 * 128 + 64] = 0x81; // column 64, page 7, rows 56 and 63
    const MonoMatrix m = DecodeMono(bytes.data(), bytes.size());

    int ink = 0;
    // Cells are 0 or 1, so the sum counts the ink. The total also catches a stray cell at a place
    // that no check below looks at.
    for (std::uint8_t cell : m)
        ink += cell;
    // The frame (2 * 132 + 2 * 66 cells) and the five bits.
    EXPECT_EQ(ink, 2 * 132 + 2 * 66 + 5);
    for (int x = 0; x < MonoColumns; ++x) {
        EXPECT_EQ(MonoCell(m, x, 0), 1);
        EXPECT_EQ(MonoCell(m, x, 67), 1);
        // The first and last columns belong to the frame even in rows 1 and 66, so they are left
        // out here.
        if (x > 0 && x < MonoColumns - 1) {
            // One cell of background inside the frame.
            EXPECT_EQ(MonoCell(m, x, 1), 0) << x;
            EXPECT_EQ(MonoCell(m, x, 66), 0) << x;
        }
    }
    for (int y = 1; y < MonoRows - 1; ++y) {
        EXPECT_EQ(MonoCell(m, 1, y), 0) << y;
        EXPECT_EQ(MonoCell(m, 130, y), 0) << y;
    }
    for (int y = 0; y < MonoRows; ++y) {
        EXPECT_EQ(MonoCell(m, 0, y), 1);
        EXPECT_EQ(MonoCell(m, 131, y), 1);
    }
    EXPECT_EQ(MonoCell(m, 2, 2), 1);
    EXPECT_EQ(MonoCell(m, 129, 9), 1);
    // Byte 128 + 5, bit 2: column 2 + 5 = 7, row 2 + 8 + 2 = 12.
    EXPECT_EQ(MonoCell(m, 7, 12), 1);
    EXPECT_EQ(MonoCell(m, 66, 58), 1);
    EXPECT_EQ(MonoCell(m, 66, 65), 1);

    // Bytes beyond the 1024 of the image change nothing; a short image leaves the rest empty.
    std::vector<std::uint8_t> longer = bytes;
    // Filled with ones, so that a read past byte 1024 would show up as ink.
    longer.resize(4000, 0xFF);
    EXPECT_EQ(DecodeMono(longer.data(), longer.size()), m);
    // With a length of 1 only byte 0 counts; byte 127, whose bit 7 set cell (129, 9) above, is now
    // outside the image.
    const MonoMatrix shortImage = DecodeMono(bytes.data(), 1);
    EXPECT_EQ(MonoCell(shortImage, 2, 2), 1);
    EXPECT_EQ(MonoCell(shortImage, 129, 9), 0);
}

TEST(ScreenImage, MonoRenderingSingleAndDouble)
{
    std::vector<std::uint8_t> bytes(1024, 0);
    bytes[3] = 0x02; // cell (5, 3)
    const MonoMatrix m = DecodeMono(bytes.data(), bytes.size());
    const std::uint32_t ink = Rgb(1, 2, 3), paper = Rgb(200, 201, 202);

    const ScreenPicture single = RenderMono(m, ink, paper, false);
    // A wrong size ends the test here, since the coordinates below hold only for this one.
    ASSERT_EQ(single.width, 132);
    ASSERT_EQ(single.height, 68);
    EXPECT_EQ(single.At(0, 0), ink);
    EXPECT_EQ(single.At(131, 67), ink);
    EXPECT_EQ(single.At(1, 1), paper);
    EXPECT_EQ(single.At(5, 3), ink);
    EXPECT_EQ(single.At(6, 3), paper);

    const ScreenPicture twice = RenderMono(m, ink, paper, true);
    ASSERT_EQ(twice.width, 264);
    ASSERT_EQ(twice.height, 136);
    // Each single pixel must fill a 2 x 2 block, frame included. The four checks per cell cover
    // the whole 264 x 136 picture.
    for (int y = 0; y < 68; ++y)
        for (int x = 0; x < 132; ++x) {
            const std::uint32_t c = single.At(x, y);
            ASSERT_EQ(twice.At(2 * x, 2 * y), c);
            ASSERT_EQ(twice.At(2 * x + 1, 2 * y), c);
            ASSERT_EQ(twice.At(2 * x, 2 * y + 1), c);
            ASSERT_EQ(twice.At(2 * x + 1, 2 * y + 1), c);
        }
}

struct FrameCase {
    const char *name;
    std::uint8_t generation;
    bool doubled;
    // The image plus two frame pixels on each side, 240 + 4 = 244 by 320 + 4 = 324, and twice that
    // when doubled.
    int width, height;
};

TEST(ScreenImage, ColourFramesAndPixelMapping)
{
    const FrameCase cases[] = {
        {"generation 0 portrait", 0, false, 244, 324},  {"generation 0 double", 0, true, 488, 648},
        {"generation 1 portrait", 1, false, 244, 324},  {"generation 1 double", 1, true, 488, 648},
        {"generation 2 landscape", 2, false, 324, 244}, {"generation 2 double", 2, true, 648, 488},
    };
    const std::uint32_t black = Rgb(0, 0, 0), white = Rgb(255, 255, 255);
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        const int columns = c.generation == 2 ? 320 : 240;
        const int rows = c.generation == 2 ? 240 : 320;
        // Red everywhere, one blue pixel at column 7 of row 3, the last pixel green.
        const std::uint16_t red = c.generation == 0 ? 0x7C00 : 0xF800;
        // One word serves both formats, as blue is the low five bits in each.
        const std::uint16_t blue = 0x001F;
        std::vector<std::uint8_t> b = ColourBuffer(red, columns, 7, 3, blue);
        const std::uint16_t green = c.generation == 0 ? 0x03E0 : 0x07E0;
        b[b.size() - 2] = std::uint8_t(green);
        b[b.size() - 1] = std::uint8_t(green >> 8);
        const auto colour = [&](std::uint16_t v) {
            return c.generation == 0 ? Rgb555ToColour(v) : Rgb565ToColour(v);
        };

        const ScreenPicture p = DecodeColour(b.data(), c.generation, c.doubled);
        ASSERT_EQ(p.width, c.width);
        ASSERT_EQ(p.height, c.height);
        const int s = c.doubled ? 2 : 1;
        // The rings: s pixels black along the edge, s pixels white inside, all the way round.
        for (int t = 0; t < 2 * s; ++t) {
            // Single size has ring 0 black and ring 1 white; doubled, rings 0 and 1 are black and
            // 2 and 3 white.
            const std::uint32_t ring = t < s ? black : white;
            // Starting and ending t pixels in keeps the line on its own ring, corners included.
            for (int x = t; x < p.width - t; ++x) {
                ASSERT_EQ(p.At(x, t), ring) << x << "," << t;
                ASSERT_EQ(p.At(x, p.height - 1 - t), ring) << x;
            }
            for (int y = t; y < p.height - t; ++y) {
                ASSERT_EQ(p.At(t, y), ring) << y;
                ASSERT_EQ(p.At(p.width - 1 - t, y), ring) << y;
            }
        }
        // Image pixel (c, r) at (2 + c, 2 + r), or doubled from (4 + 2c, 4 + 2r).
        const int o = 2 * s;
        for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx) {
                EXPECT_EQ(p.At(o + s * 7 + dx, o + s * 3 + dy), colour(blue));
                EXPECT_EQ(p.At(o + dx, o + dy), colour(red));
                // The far corner shows a wrong row length or row count. Doubled landscape puts it
                // at x = 4 + 2 * 319 = 642 and 643, just before the four frame pixels of the 648
                // wide picture.
                EXPECT_EQ(p.At(o + s * (columns - 1) + dx, o + s * (rows - 1) + dy), colour(green));
            }
        // The neighbours to the right and below stay red, so the blue pixel covers s by s pixels
        // and no more.
        EXPECT_EQ(p.At(o + s * 8, o + s * 3), colour(red));
        EXPECT_EQ(p.At(o + s * 7, o + s * 4), colour(red));
    }
}
