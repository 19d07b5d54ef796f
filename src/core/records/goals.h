// Daily goals: the ledger key under which a task's progress is kept in
// today's statistics, and the progress and daily state shown for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/module_kind.h"
#include "core/records/stats.h"
#include "core/records/task.h"

namespace mv {

enum class DailyState {
  active,               // not met, or no target at all
  goal_met_paused,      // met; the goal stops the reminders
  goal_met_continuing,  // met; the reminders go on
};

// "active", "goal_met_paused", "goal_met_continuing": the JSON texts.
std::string_view daily_state_name(DailyState state);

struct GoalProgress {
  std::string unit;
  std::uint32_t current = 0;
  std::optional<std::uint32_t> target;  // none: paced goal without a count
  DailyState daily_state = DailyState::active;
  bool operator==(const GoalProgress&) const = default;
};

// "hydration", "kind:<name>" for the exercise kinds, none for custom.
std::optional<std::string> default_ledger_key(ModuleKind kind);

// Trimmed, lower-cased, aliases folded to their canonical unit ("分钟" ->
// "min"); a blank text is "default".
std::string normalize_unit_label(std::string_view unit);

std::string goal_ledger_key(const ReminderTask& task);

// None when the task has no daily goal. `today` may be null (nothing logged
// yet today). English texts exactly when the language is "en".
std::optional<GoalProgress> compute_goal_progress(const ReminderTask& task, const DailyStats* today,
                                                  const std::string& language);

}  // namespace mv
