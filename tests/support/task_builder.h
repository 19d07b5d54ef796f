// The one way tests make tasks: an id, switched on, and only what the test
// says besides; everything else keeps the record's own defaults.
//
//   ReminderTask t = test::TaskBuilder("a").every(20).sound("drop");
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/records/task.h"

namespace mv::test {

class TaskBuilder {
 public:
  explicit TaskBuilder(std::string id) {
    task_.id = std::move(id);
    task_.enabled = true;
  }

  TaskBuilder& title(std::string text) {
    task_.title = std::move(text);
    return *this;
  }
  TaskBuilder& subtitle(std::string text) {
    task_.subtitle = std::move(text);
    return *this;
  }
  // The id as the title, for tests that name tasks in texts.
  TaskBuilder& titled_by_id() { return title(task_.id); }
  TaskBuilder& kind(ModuleKind kind) {
    task_.kind = kind;
    return *this;
  }
  TaskBuilder& builtin(bool builtin = true) {
    task_.builtin = builtin;
    return *this;
  }
  TaskBuilder& icon(std::string name) {
    task_.icon = std::move(name);
    return *this;
  }
  TaskBuilder& sound(std::string name) {
    task_.sound = std::move(name);
    return *this;
  }
  TaskBuilder& enabled(bool on) {
    task_.enabled = on;
    return *this;
  }
  TaskBuilder& trigger(TriggerConfig trigger) {
    task_.trigger = std::move(trigger);
    return *this;
  }
  TaskBuilder& every(std::uint32_t minutes, bool reset_on_idle = true) {
    return trigger(IntervalTrigger{minutes, reset_on_idle});
  }
  // Fixed times on every day of the week unless the days are given.
  TaskBuilder& at(std::vector<std::string> times, std::vector<std::uint8_t> weekdays = {1, 2, 3, 4, 5, 6, 7}) {
    return trigger(FixedTimeTrigger{std::move(times), std::move(weekdays)});
  }
  TaskBuilder& countdown(std::uint32_t minutes) { return trigger(CountdownTrigger{minutes}); }
  TaskBuilder& goal(std::optional<DailyGoalSpec> goal) {
    task_.daily_goal = std::move(goal);
    return *this;
  }

  ReminderTask build() const { return task_; }
  operator ReminderTask() const { return task_; }

 private:
  ReminderTask task_;
};

// The task of that id in the list, or nothing.
inline const ReminderTask* find_task(const TaskList& tasks, const std::string& id) {
  for (const auto& t : tasks) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

// The task of that id; a failed expectation (and an empty task) when there
// is none, so a missing task never ends the test program.
inline const ReminderTask& task_named(const TaskList& tasks, const std::string& id) {
  if (const ReminderTask* t = find_task(tasks, id)) return *t;
  ADD_FAILURE() << "no task " << id;
  static const ReminderTask none;
  return none;
}

// A task of an id, a trigger and the switch: what the trigger and timer
// tests need.
inline ReminderTask make_task(std::string id, TriggerConfig trigger, bool enabled = true) {
  return TaskBuilder(std::move(id)).trigger(std::move(trigger)).enabled(enabled);
}

}  // namespace mv::test
