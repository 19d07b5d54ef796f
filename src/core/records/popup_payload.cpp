/*
 * Turns a popup payload into one JSON object with a fixed member order, nesting the task through
 * its own codec. There is no matching read.
 */
#include "core/records/popup_payload.h"

namespace mv::json {

void Codec<ActivePopupPayload>::write(Writer& w, const ActivePopupPayload& p) {
  w.begin_object();
  w.key("session_id"); w.string(p.session_id);
  w.key("task"); Codec<ReminderTask>::write(w, p.task);
  w.key("language"); w.string(p.language);
  w.key("privacy_mode"); w.boolean(p.privacy_mode);
  w.key("animation_style"); w.string(p.animation_style);
  w.key("sound_enabled"); w.boolean(p.sound_enabled);
  w.key("sound_volume"); w.float32(p.sound_volume);
  w.key("today_water_ml"); w.unsigned_integer(p.today_water_ml);
  w.key("daily_water_goal_ml"); w.unsigned_integer(p.daily_water_goal_ml);
  // The goal members are left out when the task has no goal.
  if (p.goal_progress_current) { w.key("goal_progress_current"); w.unsigned_integer(*p.goal_progress_current); }
  // Each goal member is tested on its own, because a paced goal without a count has a current
  // value and a unit but no target; then only this key is missing.
  if (p.goal_progress_target) { w.key("goal_progress_target"); w.unsigned_integer(*p.goal_progress_target); }
  if (p.goal_progress_unit) { w.key("goal_progress_unit"); w.string(*p.goal_progress_unit); }
  w.key("triggered_at"); w.string(p.triggered_at);
  w.key("preview_only"); w.boolean(p.preview_only);
  w.end_object();
}

}  // namespace mv::json
