/*
 * Defines the values shared by the USB thread and the screen viewer.
 */
#include "device/DeviceState.h"

std::uint8_t *ScreenBuffer = nullptr;
std::uint32_t ScreenSize = 0;
std::atomic<std::uint8_t> DeviceGeneration{0};
