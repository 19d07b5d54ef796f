/*
 * Works out how far a task has come towards its daily goal. A ledger key is derived from the task,
 * its entry is looked up in the day's stats, and the amount found is raised to older tallies where
 * those cover the same activity, then compared with the target. Code that records progress must
 * use the same key derivation, or its entries will not be found here. Nothing is stored between
 * calls and the stats are only read.
 */
#include "core/records/goals.h"

#include <algorithm>
#include <array>
#include <variant>

#include "core/base/trim.h"

namespace mv {

namespace {

// One accepted spelling and the unit it stands for. The text must be in lower case, since it is
// compared with lowered input.
struct UnitAlias {
  std::string_view text;
  std::string_view unit;
};

// The right-hand units become part of ledger keys, so changing one cuts goals off from progress
// already recorded under the old key.
constexpr std::array<UnitAlias, 28> kUnitAliases = {{
    {"ml", "ml"},         {"毫升", "ml"},
    {"set", "set"},       {"sets", "set"},       {"组", "set"},
    {"rep", "rep"},       {"reps", "rep"},       {"个", "rep"},
    {"min", "min"},       {"mins", "min"},       {"minute", "min"},    {"minutes", "min"},
    {"分钟", "min"},      {"分", "min"},
    {"sec", "sec"},       {"secs", "sec"},       {"second", "sec"},    {"seconds", "sec"},
    {"秒", "sec"},
    {"cup", "cup"},       {"cups", "cup"},       {"杯", "cup"},
    {"time", "checkin"},  {"times", "checkin"},  {"session", "checkin"}, {"sessions", "checkin"},
    {"x", "checkin"},     {"次", "checkin"},
}};

// Only ASCII letters change: the aliases are ASCII or Chinese, and Chinese
// has no case.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // The bytes of multi-byte UTF-8 characters lie outside A to Z, so Chinese text passes through
    // intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Tries the goal's own key, then the kind's, then the task id. A key of white space alone counts
// as not set. Tasks of one built-in kind therefore share progress by default, while each custom
// task falls back to its own id.
std::string base_ledger_key(const ReminderTask& task, const std::optional<std::string>& goal_key) {
  if (goal_key) {
    std::string_view trimmed = trim_white_space(*goal_key);
    if (!trimmed.empty()) return std::string(trimmed);
  }
  if (auto key = default_ledger_key(task.kind)) return *key;
  return task.id;
}

// The explicit reference return type keeps the lambda from returning a copy, which would leave the
// caller with a dangling reference. The result lives as long as the goal.
const std::optional<std::string>& goal_ledger_key_field(const DailyGoalSpec& goal) {
  return std::visit([](const auto& g) -> const std::optional<std::string>& { return g.ledger_key; }, goal);
}

// Reaching the target exactly is enough: 2000 of 2000 is met. Callers pass a target of at least 1.
DailyState state_for(std::uint32_t current, std::uint32_t target, bool stop_when_met) {
  if (current < target) return DailyState::active;
  return stop_when_met ? DailyState::goal_met_paused : DailyState::goal_met_continuing;
}

// How many times today the kind itself was done, counted without the ledger:
// hydration by its log items, the exercise kinds by their counters.
std::uint32_t kind_tally(const DailyStats& today, ModuleKind kind) {
  if (kind == ModuleKind::hydration) {
    return static_cast<std::uint32_t>(std::count_if(today.logs.begin(), today.logs.end(), [](const WorkoutLogItem& item) {
      return item.kind == ModuleKind::hydration;
    }));
  }
  const std::uint32_t* counter = kind_counter(today, kind);
  return counter ? *counter : 0;
}

}  // namespace

std::string_view daily_state_name(DailyState state) {
  switch (state) {
    case DailyState::active: return "active";
    case DailyState::goal_met_paused: return "goal_met_paused";
    case DailyState::goal_met_continuing: return "goal_met_continuing";
  }
  // Reached only by a value outside the enumeration.
  return "active";
}

std::optional<std::string> default_ledger_key(ModuleKind kind) {
  switch (kind) {
    case ModuleKind::hydration: return std::string("hydration");
    case ModuleKind::custom: return std::nullopt;
    default: return "kind:" + std::string(module_kind_name(kind));
  }
}

// A spelling without an alias becomes a unit of its own in lower case: " Mins " gives "min",
// "Pages" gives "pages", and blank text gives "default".
std::string normalize_unit_label(std::string_view unit) {
  std::string_view trimmed = trim_white_space(unit);
  if (trimmed.empty()) return "default";
  std::string lower = ascii_lower(trimmed);
  for (const auto& alias : kUnitAliases) {
    if (alias.text == lower) return std::string(alias.unit);
  }
  return lower;
}

std::string goal_ledger_key(const ReminderTask& task) {
  if (!task.daily_goal) return base_ledger_key(task, std::nullopt);
  std::string base = base_ledger_key(task, goal_ledger_key_field(*task.daily_goal));
  const auto* quota = std::get_if<QuotaGoal>(&*task.daily_goal);
  // Paced goals count check-ins, which have no unit, so their key gets no suffix.
  if (!quota) return base;
  // The plain keys are kept for the units they have always been counted in,
  // so the progress of the built-in goals stays where it is.
  const std::string unit = normalize_unit_label(quota->unit);
  if (base == "hydration" && unit == "ml") return base;
  if (base.starts_with("kind:") && unit == "set") return base;
  // Keeps amounts in different units apart: a hydration goal in cups uses "hydration#unit:cup" and
  // is not mixed with millilitres.
  return base + "#unit:" + unit;
}

std::optional<GoalProgress> compute_goal_progress(const ReminderTask& task, const DailyStats* today,
                                                  const std::string& language) {
  // No value means the task has no goal; a goal without stats for today yields progress of zero
  // instead.
  if (!task.daily_goal) return std::nullopt;
  const bool english = language == "en";
  const std::string key = goal_ledger_key(task);
  const LedgerEntry* entry = nullptr;
  if (today) {
    auto it = today->progress_ledger.find(key);
    if (it != today->progress_ledger.end()) entry = &it->second;
  }

  GoalProgress out;
  if (const auto* quota = std::get_if<QuotaGoal>(&*task.daily_goal)) {
    out.current = entry ? entry->value : 0;
    // Water logged before the ledger existed, or by paths that add to the
    // day's total only, still counts towards the hydration goal.
    if (key == "hydration" && today) out.current = std::max(out.current, today->water_ml);
    // A target of 0 is treated as 1, since otherwise the goal would be met before anything was
    // done.
    const std::uint32_t target = std::max<std::uint32_t>(quota->target, 1);
    out.target = target;
    out.daily_state = state_for(out.current, target, quota->stop_when_met);
    std::string_view unit = trim_white_space(quota->unit);
    // Shows the user's own spelling, trimmed, rather than the normalized unit used in the key.
    out.unit = !unit.empty() ? std::string(unit) : english ? "units" : "次";
    return out;
  }

  const auto& paced = std::get<PacedGoal>(*task.daily_goal);
  out.current = entry ? entry->checkins : 0;
  // The kind's tally counts only under the kind's default key, so a goal with its own key gets no
  // credit for other tasks. The larger number is taken, not the sum, because one exercise may
  // appear in both: 3 check-ins and a counter of 5 give 5.
  if (today && default_ledger_key(task.kind) == key) {
    out.current = std::max(out.current, kind_tally(*today, task.kind));
  }
  // Without a target count, the target and the daily state keep their defaults and only the count
  // is reported.
  if (paced.target_count) {
    const std::uint32_t target = std::max<std::uint32_t>(*paced.target_count, 1);
    out.target = target;
    out.daily_state = state_for(out.current, target, paced.stop_when_met);
  }
  out.unit = english ? "x" : "次";
  return out;
}

}  // namespace mv
