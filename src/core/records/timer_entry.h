// The scheduler's timer of one task and the timer map in the application state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "core/base/json_read.h"

namespace mv {

struct TaskTimerEntry {
  std::optional<std::int64_t> next_fire_ts;  // nothing: nothing scheduled
  bool snoozed = false;                      // next_fire_ts is a postponement
  std::optional<std::string> last_fixed_minute_key;  // "%Y-%m-%d %H:%M", local
  bool operator==(const TaskTimerEntry&) const = default;
};

using TimerMap = std::unordered_map<std::string, TaskTimerEntry>;

inline const TaskTimerEntry* find_timer_entry(const TimerMap& m, const std::string& id) {
  auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}
inline TaskTimerEntry* find_timer_entry(TimerMap& m, const std::string& id) {
  auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}
// Stores an entry, handing back the one it replaced.
inline std::optional<TaskTimerEntry> insert_timer_entry(TimerMap& m, const std::string& id, TaskTimerEntry e) {
  std::optional<TaskTimerEntry> old;
  auto it = m.find(id);
  if (it != m.end()) {
    old = std::move(it->second);
    it->second = std::move(e);
  } else {
    m.emplace(id, std::move(e));
  }
  return old;
}
inline std::optional<TaskTimerEntry> remove_timer_entry(TimerMap& m, const std::string& id) {
  auto it = m.find(id);
  if (it == m.end()) return std::nullopt;
  TaskTimerEntry e = std::move(it->second);
  m.erase(it);
  return e;
}

namespace json {
template <>
struct Codec<TaskTimerEntry> {
  static TaskTimerEntry read(const Value& v);
  static void write(Writer& w, const TaskTimerEntry& e);
};
}  // namespace json

}  // namespace mv
