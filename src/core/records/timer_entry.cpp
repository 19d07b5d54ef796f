/*
 * Reads and writes one TaskTimerEntry as JSON. read goes through Fields, which takes the accepted
 * names from kFields, while write spells the same names out by hand, so a renamed member has to
 * change in the list and in both functions.
 */
#include "core/records/timer_entry.h"

#include <array>

namespace mv::json {

namespace {
constexpr std::array<std::string_view, 3> kFields = {"next_fire_ts", "snoozed", "last_fixed_minute_key"};
}

TaskTimerEntry Codec<TaskTimerEntry>::read(const Value& v) {
  // As an array it must hold exactly the three members.
  Fields f(v, kFields, "struct TaskTimerEntry", ArrayForm::Exact);
  TaskTimerEntry e;
  e.next_fire_ts = f.optional<std::int64_t>("next_fire_ts");
  e.snoozed = f.required<bool>("snoozed");
  e.last_fixed_minute_key = f.optional<std::string>("last_fixed_minute_key");
  return e;
}

void Codec<TaskTimerEntry>::write(Writer& w, const TaskTimerEntry& e) {
  w.begin_object();
  // The key is written even when the optional is empty, so each written object has the same three
  // keys.
  w.key("next_fire_ts");
  Codec<std::optional<std::int64_t>>::write(w, e.next_fire_ts);
  w.key("snoozed");
  w.boolean(e.snoozed);
  w.key("last_fixed_minute_key");
  Codec<std::optional<std::string>>::write(w, e.last_fixed_minute_key);
  w.end_object();
}

}  // namespace mv::json
