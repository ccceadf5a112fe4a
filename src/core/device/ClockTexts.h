#pragma once

#include "app/TextPair.h"

// Outcomes of setting the instrument's clock: shown by the USB thread and by the clock command.
namespace ClockText
{
inline constexpr TextPair Set{"Время установлено успешно", "Time set successfully"};
inline constexpr TextPair NotSet{"Время не установлено, ошибка", "Time not set, error"};
inline constexpr TextPair NotSupported{"Время не установлено, не поддерживается этим прибором",
                                       "Time is not set, not supported by this device"};
} // namespace ClockText
