// The program's own picture, carried inside the executable.
#pragma once

#include <cstdint>
#include <span>

namespace mv {

// The 32 x 32 PNG shown in the notification area (icons/32x32.png).
std::span<const std::uint8_t> tray_icon_png();
// The 128 x 128 PNG that, with the small one, marks every window.
std::span<const std::uint8_t> window_icon_png();

}  // namespace mv
