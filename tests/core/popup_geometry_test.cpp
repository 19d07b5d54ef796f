// Placement of the popup windows in physical pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/engine/popup_geometry.h"

namespace mv {
namespace {

// The work area shares the monitor's origin and width and differs in height alone, like a screen
// with a bar along its bottom edge.
platform::Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale,
                          std::uint32_t work_h) {
  return platform::Monitor{"m", x, y, w, h, x, y, w, work_h, scale};
}

// The logical size and a margin of 18 are multiplied by the scale, then the window is set against
// the lower right corner of the work area. First row: 392 x 276 at 1.5 gives 588 x 414 with a
// margin of 27, so x = 1920 - 588 - 27 = 1305 and y = 1040 - 414 - 27 = 599.
TEST(PopupGeometry, HudBottomRight) {
  struct Case {
    platform::Monitor m;
    double w, h;
    HudPlacement expected;
  } cases[] = {
      {monitor(0, 0, 1920, 1080, 1.5, 1040), 392, 276, {588, 414, 1305, 599}},
      {monitor(0, 0, 1920, 1080, 1.25, 1040), 392, 444, {490, 555, 1407, 462}},  // margin 22.5 rounds to 23
      {monitor(-1920, 0, 1920, 1080, 1.0, 1050), 392, 276, {392, 276, -410, 756}},
      // Non-finite or absurd sizes saturate instead of wrapping.
      {monitor(0, 0, 1920, 1080, 1.0, 1080), std::numeric_limits<double>::infinity(), std::nan(""),
       {4294967295u, 0, std::numeric_limits<std::int32_t>::min(), 1062}},
  };
  for (const auto& c : cases) EXPECT_EQ(place_hud_bottom_right(c.m, c.w, c.h), c.expected) << c.w << "x" << c.h;
}

// Monitors own their left edge but not their right one: x = 1919.9 is still on the left monitor
// and 1920.0 is already on the right one.
TEST(PopupGeometry, MonitorUnderCursor) {
  auto left = monitor(0, 0, 1920, 1080, 1.0, 1040);
  auto right = monitor(1920, 0, 2560, 1440, 1.5, 1400);
  std::vector<platform::Monitor> all = {left, right};
  struct Case {
    std::optional<std::pair<double, double>> cursor;
    std::string_view expect;  // "left", "right" or "primary"
  } cases[] = {
      {std::pair{10.0, 10.0}, "left"},
      {std::pair{1919.9, 1079.0}, "left"},
      {std::pair{1920.0, 0.0}, "right"},
      {std::pair{-5.0, 10.0}, "primary"},  // outside every monitor
      {std::pair{std::nan(""), std::nan("")}, "left"},  // NaN counts as 0
      {std::nullopt, "primary"},
      {std::pair{1e300, 1e300}, "primary"},
  };
  // A renamed copy of the right monitor, so the fallback can be told apart from a real hit on that
  // monitor.
  auto primary = right;
  primary.name = "primary";
  for (const auto& c : cases) {
    auto got = monitor_under_cursor(all, c.cursor, primary);
    ASSERT_TRUE(got);
    // The name is tested first, because the primary copy has the same x as the right monitor.
    const std::string_view which = got->name == "primary" ? "primary" : got->x == 0 ? "left" : "right";
    EXPECT_EQ(which, c.expect);
  }
  // With no monitors and no primary to fall back on, the result is empty.
  EXPECT_FALSE(monitor_under_cursor({}, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace mv
