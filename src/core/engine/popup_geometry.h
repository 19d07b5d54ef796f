// Where popup windows go: the monitor under the pointer and the HUD's
// bottom-right placement in physical pixels. Pure arithmetic over what the
// host reports, so the rounding and saturation rules are tested headless.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/ports/host_types.h"

namespace mv {

// Saturating conversion of a coordinate: out-of-range values clamp, NaN is 0.
std::int32_t saturate_to_i32(double v);
// round(v) half away from zero, saturated to 0 .. 4294967295.
std::uint32_t round_to_u32(double v);

// The first monitor containing the pointer, else the primary, else nothing.
std::optional<platform::Monitor> monitor_under_cursor(const std::vector<platform::Monitor>& monitors,
                                                      const std::optional<std::pair<double, double>>& cursor,
                                                      const std::optional<platform::Monitor>& primary);

// The HUD's distance from the work area's bottom and right edges.
inline constexpr double kHudMarginLogical = 18;

struct HudPlacement {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const HudPlacement&) const = default;
};

// Size and position of a HUD of logical size W x H in the monitor's work
// area, 18 logical pixels from its bottom-right corner. The arithmetic runs
// in 64 bits and saturates, so a huge or non-finite size cannot wrap.
HudPlacement place_hud_bottom_right(const platform::Monitor& monitor, double width, double height);

}  // namespace mv
