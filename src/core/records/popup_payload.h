// The one popup being shown: everything its page needs, built once when the
// popup starts. Only ever written (to the page), never read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json_read.h"
#include "core/records/task.h"

namespace mv {

struct ActivePopupPayload {
  std::string session_id;  // lower-case hyphenated version-4 UUID
  ReminderTask task;
  std::string language;
  bool privacy_mode = false;
  std::string animation_style;
  bool sound_enabled = true;
  float sound_volume = 0.72f;
  std::uint32_t today_water_ml = 0;
  std::uint32_t daily_water_goal_ml = 0;
  std::optional<std::uint32_t> goal_progress_current;
  std::optional<std::uint32_t> goal_progress_target;
  std::optional<std::string> goal_progress_unit;
  std::string triggered_at;  // local "%H:%M"
  bool preview_only = false;
  bool operator==(const ActivePopupPayload&) const = default;
};

inline ActivePopupPayload clone_active_popup_payload(const ActivePopupPayload& p) { return p; }

namespace json {
template <>
struct Codec<ActivePopupPayload> {
  static void write(Writer& w, const ActivePopupPayload& p);
};
}  // namespace json

}  // namespace mv
