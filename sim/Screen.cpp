/*
 * Draws a fixed test picture onto an in-memory canvas and then packs it into either 1-bit pages or
 * 16-bit pixels. All drawing ends in a clipped pixel write and later shapes overwrite earlier
 * ones, so the order of the drawing calls is part of the picture. The index pattern bypasses the
 * canvas and derives the output from each position's own number. Both packing loops rely on the
 * canvas holding its pixels row by row from the top.
 */
#include "Screen.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace zsim
{

namespace
{

// Each row string needs at least five characters, because Text reads columns 0 to 4 without
// checking the length. A '1' is painted; anything else leaves the background as it was.
struct Glyph {
    char c;
    const char *rows[7];
};

// 5 x 7 letters for the few texts drawn on the screen.
const Glyph Font[] = {
    {'Z', {"11111", "00001", "00010", "00100", "01000", "10000", "11111"}},
    {'A', {"01110", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'R', {"11110", "10001", "10001", "11110", "10100", "10010", "10001"}},
    {'N', {"10001", "11001", "10101", "10011", "10001", "10001", "10001"}},
    {'E', {"11111", "10000", "10000", "11110", "10000", "10000", "11111"}},
    {'X', {"10001", "10001", "01010", "00100", "01010", "10001", "10001"}},
    {'H', {"10001", "10001", "10001", "11111", "10001", "10001", "10001"}},
    {'D', {"11110", "10001", "10001", "10001", "10001", "10001", "11110"}},
    {'m', {"00000", "00000", "11010", "10101", "10101", "10001", "10001"}},
    {'.', {"00000", "00000", "00000", "00000", "00000", "01100", "01100"}},
    {'=', {"00000", "00000", "11111", "00000", "11111", "00000", "00000"}},
    {'0', {"01110", "10001", "10011", "10101", "11001", "10001", "01110"}},
    {'1', {"00100", "01100", "00100", "00100", "00100", "00100", "01110"}},
    {'2', {"01110", "10001", "00001", "00010", "00100", "01000", "11111"}},
    {'3', {"11111", "00010", "00100", "00010", "00001", "10001", "01110"}},
    {'4', {"00010", "00110", "01010", "10010", "11111", "00010", "00010"}},
    {'5', {"11111", "10000", "11110", "00001", "00001", "10001", "01110"}},
    {'6', {"00110", "01000", "10000", "11110", "10001", "10001", "01110"}},
    {'7', {"11111", "00001", "00010", "00100", "01000", "01000", "01000"}},
    {'8', {"01110", "10001", "10001", "01110", "10001", "10001", "01110"}},
    {'9', {"01110", "10001", "10001", "01111", "00001", "00010", "01100"}},
};

struct Rgb {
    std::uint8_t r, g, b;
};

template <typename Pixel> struct Canvas {
    int w, h;
    std::vector<Pixel> px;
    Canvas(int width, int height, Pixel fill) : w(width), h(height), px(std::size_t(width * height), fill) {}

    // Pixels outside the canvas are dropped here, so Fill, Disc and Text can overhang an edge
    // without checks of their own.
    void Set(int x, int y, Pixel p)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            px[std::size_t(y * w + x)] = p;
    }
    // The end coordinates are exclusive: Fill(4, 22, 124, 23) is one row high, and an empty or
    // reversed range draws nothing.
    void Fill(int x0, int y0, int x1, int y1, Pixel p)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, p);
    }
    void Frame(int t, Pixel p)
    {
        Fill(0, 0, w, t, p);
        Fill(0, h - t, w, h, p);
        Fill(0, 0, t, h, p);
        Fill(w - t, 0, w, h, p);
    }
    // The rim is included, so a radius of 12 covers 25 pixels across and a radius of 0 paints a
    // single one.
    void Disc(int cx, int cy, int radius, Pixel p)
    {
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius)
                    Set(x, y, p);
    }
    // Each character takes five columns plus a gap, and the last gap is taken off again: six
    // letters at scale 2 give 6 * 12 - 2 = 70, which centres the mono title at x = 29.
    int TextWidth(const std::string &text, int scale) const { return int(text.size()) * 6 * scale - scale; }
    // Characters without a glyph, including letters in the other case, draw nothing but still
    // advance x, so the spacing agrees with TextWidth.
    void Text(int x, int y, const std::string &text, int scale, Pixel p)
    {
        for (char c : text) {
            for (const Glyph &g : Font) {
                if (g.c != c)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row][col] == '1')
                            Fill(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                 y + (row + 1) * scale, p);
            }
            x += 6 * scale;
        }
    }
};

} // namespace

std::vector<std::uint8_t> MonoImage(ScreenPattern pattern)
{
    std::vector<std::uint8_t> out(1024);
    if (pattern == ScreenPattern::Index) {
        // The value wraps at 256, so the 1024 bytes hold the same ramp four times, once per two
        // pages.
        for (std::size_t k = 0; k < out.size(); ++k)
            out[k] = std::uint8_t(k);
        return out;
    }
    Canvas<bool> c(128, 64, false);
    c.Frame(1, true);
    c.Text((128 - c.TextWidth("ZARNEX", 2)) / 2, 4, "ZARNEX", 2, true);
    c.Fill(4, 22, 124, 23, true);
    c.Text(8, 32, "H=25.5mm", 1, true);
    c.Text(8, 46, "D=12", 1, true);
    c.Disc(100, 42, 12, true);
    // Clearing a smaller disc inside the filled one leaves a ring, so this must follow the line
    // above.
    c.Disc(100, 42, 7, false);
    // Turns rows into vertical strips of eight pixels with the topmost in bit 0. The rule at row
    // 22 lies in page 2, bit 6, so byte 260 (column 4) becomes 0x40.
    for (int k = 0; k < 1024; ++k) {
        const int col = k % 128, page = k / 128;
        std::uint8_t b = 0;
        for (int j = 0; j < 8; ++j)
            if (c.px[std::size_t((8 * page + j) * 128 + col)])
                b = std::uint8_t(b | (1 << j));
        out[std::size_t(k)] = b;
    }
    return out;
}

std::vector<std::uint8_t> ColourImage(int width, int height, bool rgb555, ScreenPattern pattern)
{
    std::vector<std::uint8_t> out(std::size_t(width * height * 2));
    if (pattern == ScreenPattern::Index) {
        for (std::size_t i = 0; i < out.size() / 2; ++i) {
            out[2 * i] = std::uint8_t(i);
            out[2 * i + 1] = std::uint8_t(i >> 8);
        }
        return out;
    }
    const Rgb navy{16, 24, 72}, white{255, 255, 255}, yellow{255, 220, 0}, grey{128, 128, 128},
        rust{200, 110, 40}, dark{90, 50, 20};
    const Rgb bars[8] = {white,         {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                         {255, 0, 255}, {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    Canvas<Rgb> c(width, height, navy);
    const int scale = width >= 320 ? 5 : 4;
    c.Frame(3, white);
    c.Text((width - c.TextWidth("ZARNEX", scale)) / 2, 10, "ZARNEX", scale, yellow);
    const int barTop = 10 + 7 * scale + 10, barHeight = height / 10;
    // Multiplying before dividing lets neighbouring bars share an edge and spreads the remainder:
    // at width 320 the edges run 3, 42, 81, 120, 160 and end at 317, exactly where the frame
    // starts.
    for (int i = 0; i < 8; ++i)
        c.Fill(3 + i * (width - 6) / 8, barTop, 3 + (i + 1) * (width - 6) / 8, barTop + barHeight, bars[i]);
    // A bar in concrete: the surface line, the cover and the bar's cross-section.
    const int surface = barTop + barHeight + 14;
    c.Fill(10, surface, width - 10, surface + 2, grey);
    const int radius = std::min(width, height) / 8;
    const int cy = surface + 2 + (height - surface) / 2 - 10;
    c.Disc(width / 2, cy, radius, rust);
    c.Disc(width / 2, cy, radius / 2, dark);
    c.Text(12, height - 12 - 14, "H=25.5mm", 2, white);
    c.Text(width - 12 - c.TextWidth("D=12", 2), height - 12 - 14, "D=12", 2, white);
    for (std::size_t i = 0; i < c.px.size(); ++i) {
        const Rgb p = c.px[i];
        // The low bits of each channel are cut off, not rounded. Rust (200, 110, 40) becomes
        // 0x65A5 with rgb555, where bit 15 stays clear, and 0xCB65 otherwise, where green keeps
        // six bits.
        const std::uint16_t v = rgb555 ? std::uint16_t(((p.r >> 3) << 10) | ((p.g >> 3) << 5) | (p.b >> 3))
                                       : std::uint16_t(((p.r >> 3) << 11) | ((p.g >> 2) << 5) | (p.b >> 3));
        out[2 * i] = std::uint8_t(v);
        out[2 * i + 1] = std::uint8_t(v >> 8);
    }
    return out;
}

} // namespace zsim
