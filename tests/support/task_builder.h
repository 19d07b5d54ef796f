// Tasks for tests that only care about an id, a trigger and the switch.
#pragma once

#include <string>
#include <utility>

#include "core/records/task.h"

namespace mv::test {

inline ReminderTask make_task(std::string id, TriggerConfig trigger, bool enabled = true) {
  ReminderTask t;
  t.id = std::move(id);
  t.enabled = enabled;
  t.trigger = std::move(trigger);
  return t;
}

}  // namespace mv::test
