#pragma once

#include <atomic>
#include <cstdint>

// Values the USB thread shares with the screen viewer. The viewer sets ScreenBuffer (its own
// buffer of ScreenBufferSize bytes) and ScreenSize = 0 before it posts its request; the thread
// fills both before it sets the image-ready event, and the viewer reads them after that event.
inline constexpr std::uint32_t ScreenBufferSize = 153600;
extern std::uint8_t *ScreenBuffer;
extern std::uint32_t ScreenSize;

// Protocol generation of the instrument last connected: 0 old, 1 and 2 new. Written during the
// version exchange, read by the viewer after its image is ready.
extern std::atomic<std::uint8_t> DeviceGeneration;

// Screen geometry of the row-by-row image of the newer generations.
inline constexpr int ScreenRows(std::uint8_t generation)
{
    return generation == 1 ? 320 : 240;
}
inline constexpr int ScreenRowBytes(std::uint8_t generation)
{
    return generation == 1 ? 480 : 640;
}
