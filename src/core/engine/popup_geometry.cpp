/*
 * Turns the monitor and pointer values reported by the host into a monitor choice and a HUD
 * rectangle. Floating-point values are first narrowed by the saturating helpers, then positions
 * are summed in 64 bits and clamped back to 32.
 */
#include "core/engine/popup_geometry.h"

#include <cmath>
#include <limits>

namespace mv {

std::int32_t saturate_to_i32(double v) {
  // NaN fails both range tests below and would reach the cast, which is undefined for it. Values
  // in range are cut toward zero, so -0.5 gives 0.
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

std::uint32_t round_to_u32(double v) {
  if (std::isnan(v) || v <= 0) return 0;
  double r = std::round(v);  // half away from zero
  if (r >= 4294967295.0) return 4294967295u;
  return static_cast<std::uint32_t>(r);
}

std::optional<platform::Monitor> monitor_under_cursor(const std::vector<platform::Monitor>& monitors,
                                                      const std::optional<std::pair<double, double>>& cursor,
                                                      const std::optional<platform::Monitor>& primary) {
  if (cursor) {
    const std::int64_t x = saturate_to_i32(cursor->first);
    const std::int64_t y = saturate_to_i32(cursor->second);
    for (const auto& m : monitors) {
      // The right and bottom edges are exclusive: a monitor at x = 0 with width 1920 ends at 1919,
      // and 1920 belongs to its neighbour.
      if (m.x <= x && x < std::int64_t{m.x} + m.width && m.y <= y && y < std::int64_t{m.y} + m.height) return m;
    }
  }
  return primary;
}

namespace {
std::int32_t clamp_i32(std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}
}  // namespace

HudPlacement place_hud_bottom_right(const platform::Monitor& monitor, double width, double height) {
  const double s = monitor.scale;
  HudPlacement p;
  p.width = round_to_u32(width * s);
  p.height = round_to_u32(height * s);
  const std::int64_t margin = saturate_to_i32(std::round(kHudMarginLogical * s));
  // At scale 1.5 a 400 x 276 HUD becomes 600 x 414 with a margin of 27; in a 1920 x 1040 work area
  // at the origin it lands at x = 1293, y = 599.
  p.x = clamp_i32(std::int64_t{monitor.work_x} + monitor.work_width - margin - p.width);
  p.y = clamp_i32(std::int64_t{monitor.work_y} + monitor.work_height - margin - p.height);
  return p;
}

}  // namespace mv
