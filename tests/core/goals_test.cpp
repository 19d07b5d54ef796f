// Daily goals: ledger keys, unit normalisation and the progress shown for a task.
#include <gtest/gtest.h>

#include "core/records/goals.h"
#include "support/task_builder.h"

namespace mv {
namespace {

// Without a key the task falls back to its kind's ledger key. The cases also pass empty and blank
// keys, which must end up the same way.
QuotaGoal quota(std::uint32_t target, std::string unit, std::optional<std::string> key = std::nullopt,
                bool stop_when_met = true) {
  QuotaGoal g;
  g.target = target;
  g.unit = std::move(unit);
  g.ledger_key = std::move(key);
  g.stop_when_met = stop_when_met;
  return g;
}

// A missing count is not the same as 0: without one the goal can never be met, while 0 is treated
// as a target of 1.
PacedGoal paced(std::optional<std::uint32_t> count, std::optional<std::string> key = std::nullopt,
                bool stop_when_met = true) {
  PacedGoal g;
  g.target_count = count;
  g.ledger_key = std::move(key);
  g.stop_when_met = stop_when_met;
  return g;
}

// The schedule is the same for every task here, so results differ only by kind, goal and id. The
// id shows up in a ledger key only for a custom task without a key of its own.
ReminderTask task(ModuleKind kind, std::optional<DailyGoalSpec> goal, std::string id = "task-1") {
  return test::TaskBuilder(std::move(id)).kind(kind).every(30, false).goal(std::move(goal));
}

// Hydration has a bare key while the other built-in kinds carry the "kind:" prefix. Custom has no
// default, because two custom tasks would otherwise share one ledger entry; goal_ledger_key uses
// the task's id instead.
TEST(GoalKeys, DefaultLedgerKeyPerKind) {
  struct Case {
    ModuleKind kind;
    std::optional<std::string> key;
  } cases[] = {
      {ModuleKind::hydration, "hydration"},
      {ModuleKind::eye_rest, "kind:eye_rest"},
      {ModuleKind::cervical, "kind:cervical"},
      {ModuleKind::wrist, "kind:wrist"},
      {ModuleKind::upper_back, "kind:upper_back"},
      {ModuleKind::standing, "kind:standing"},
      {ModuleKind::kegel, "kind:kegel"},
      {ModuleKind::calf_raise, "kind:calf_raise"},
      {ModuleKind::breathing, "kind:breathing"},
      {ModuleKind::micro_check, "kind:micro_check"},
      {ModuleKind::chair_squat, "kind:chair_squat"},
      {ModuleKind::hip_flexor, "kind:hip_flexor"},
      {ModuleKind::thoracic_rotation, "kind:thoracic_rotation"},
      {ModuleKind::ankle_pump, "kind:ankle_pump"},
      {ModuleKind::custom, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(default_ledger_key(c.kind), c.key) << module_kind_name(c.kind);
}

TEST(GoalKeys, NormalizeUnitLabel) {
  struct Case {
    const char* text;
    const char* unit;
  } cases[] = {
      {"ml", "ml"},       {"ML", "ml"},         {"毫升", "ml"},      {"Sets", "set"},     {"组", "set"},
      {"reps", "rep"},    {"个", "rep"},        {"Minutes", "min"},  {"分钟", "min"},     {"分", "min"},
      {"secs", "sec"},    {"秒", "sec"},        {"cups", "cup"},     {"杯", "cup"},       {"X", "checkin"},
      {"  Sessions  ", "checkin"}, {"次", "checkin"}, {"times", "checkin"},
      {"Glasses", "glasses"},  // no alias: lower case only
      {"\t组\n", "set"},
      {"\u3000组\u3000", "set"},  // ideographic spaces from a Chinese input method
      {"", "default"},    {"   ", "default"}, {"\u3000", "default"},
      {"m l", "m l"},  // inner blanks stay
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_unit_label(c.text), c.unit) << "\"" << c.text << "\"";
}

// The base key is the goal's own key after trimming, else the kind's default, else the task id. A
// quota adds "#unit:" and the normalised unit, except for ml under "hydration" and sets under a
// "kind:" key. So "  water  " in "ML" gives "water#unit:ml": ml is left out only for the hydration
// key itself. Paced goals add no unit. The suffix keeps amounts in different units from being
// summed in one entry.
TEST(GoalKeys, GoalLedgerKey) {
  struct Case {
    const char* name;
    ReminderTask task;
    std::string key;
  } cases[] = {
      {"built-in hydration quota in ml", task(ModuleKind::hydration, quota(2000, "ml", "hydration")), "hydration"},
      {"hydration quota in 毫升 without a key", task(ModuleKind::hydration, quota(2000, "毫升")), "hydration"},
      {"hydration quota in cups", task(ModuleKind::hydration, quota(8, "cups")), "hydration#unit:cup"},
      {"eye rest quota in 组", task(ModuleKind::eye_rest, quota(3, "组", "")), "kind:eye_rest"},
      {"eye rest quota in minutes", task(ModuleKind::eye_rest, quota(3, "minutes")), "kind:eye_rest#unit:min"},
      {"eye rest quota in sessions", task(ModuleKind::eye_rest, quota(3, "sessions")), "kind:eye_rest#unit:checkin"},
      {"trimmed own key is not hydration", task(ModuleKind::hydration, quota(2000, "ML", "  water  ")), "water#unit:ml"},
      {"own kind: key in sets", task(ModuleKind::wrist, quota(3, "set", "kind:other")), "kind:other"},
      {"blank own key falls back to the kind", task(ModuleKind::wrist, quota(3, "sets", " \u3000")), "kind:wrist"},
      {"custom quota without a unit", task(ModuleKind::custom, quota(3, ""), "my-task"), "my-task#unit:default"},
      {"paced goal keeps the base key", task(ModuleKind::calf_raise, paced(5)), "kind:calf_raise"},
      {"paced goal with its own key, trimmed", task(ModuleKind::calf_raise, paced(5, " legs ")), "legs"},
      {"no goal", task(ModuleKind::breathing, std::nullopt), "kind:breathing"},
      {"custom without a goal", task(ModuleKind::custom, std::nullopt, "my-task"), "my-task"},
  };
  for (const auto& c : cases) EXPECT_EQ(goal_ledger_key(c.task), c.key) << c.name;
}

// The date is filler, since no expected result depends on it. The water total and the ledger are
// separate inputs, so a case can make them disagree.
DailyStats today_with(std::uint32_t water_ml, std::map<std::string, LedgerEntry> ledger) {
  DailyStats d;
  d.date = "2026-03-14";
  d.water_ml = water_ml;
  d.progress_ledger = std::move(ledger);
  return d;
}

TEST(GoalProgress, ComputedFromTodaysStatistics) {
  // The kind's counter says 3 and the ledger is empty, so any progress must come from the counter.
  DailyStats calves = today_with(0, {});
  calves.calf_raise_count = 3;
  DailyStats calves_ledger = calves;
  // In a ledger entry quota goals read the first number, the amount, and paced goals the second,
  // the check-ins. Here the amount is 0 and the check-ins are 4, so a paced goal shows max(4, 3) =
  // 4.
  calves_ledger.progress_ledger = {{"kind:calf_raise", {0, 4, "10:00"}}};
  // One check-in in the ledger against three hydration items in the log, so the paced goal must
  // show 3. The wrist item is there to be left out; counting it would give 4.
  DailyStats sips = today_with(0, {{"hydration", {400, 1, "09:00"}}});
  for (ModuleKind k : {ModuleKind::hydration, ModuleKind::wrist, ModuleKind::hydration, ModuleKind::hydration}) {
    sips.logs.push_back(WorkoutLogItem{"09:00", k, "t", std::nullopt, 0, 0});
  }
  // The larger of 800 in the ledger and 1200 of water, still below the target of 2000.
  const GoalProgress active_2000{"ml", 1200, 2000, DailyState::active};

  // The ledger is looked up by the normalised key, but the unit shown is the task's own text, only
  // trimmed: an entry under "hydration#unit:cup" is displayed as "cups". Water joins in only for
  // the plain hydration key, and a kind's counter only for that kind's default key. A target of 0
  // is raised to 1, so nothing done is still active and a single set meets it. Once met,
  // stop_when_met decides between paused and continuing.
  struct Case {
    const char* name;
    ReminderTask task;
    std::optional<DailyStats> today;
    std::string language;
    std::optional<GoalProgress> expected;
  } cases[] = {
      {"no goal", task(ModuleKind::hydration, std::nullopt), today_with(500, {}), "en", std::nullopt},
      {"hydration takes the larger of ledger and water",
       task(ModuleKind::hydration, quota(2000, "ml", "hydration")), today_with(1200, {{"hydration", {800, 3, "09:00"}}}),
       "en", active_2000},
      {"hydration ledger above water, met and paused",
       task(ModuleKind::hydration, quota(2000, "ml")), today_with(100, {{"hydration", {2500, 3, "09:00"}}}), "zh-CN",
       GoalProgress{"ml", 2500, 2000, DailyState::goal_met_paused}},
      {"met and continuing", task(ModuleKind::hydration, quota(2000, "ml", std::nullopt, false)), today_with(2000, {}),
       "en", GoalProgress{"ml", 2000, 2000, DailyState::goal_met_continuing}},
      {"water does not count under another unit", task(ModuleKind::hydration, quota(8, "cups")),
       today_with(1500, {{"hydration#unit:cup", {2, 2, "09:00"}}}), "en", GoalProgress{"cups", 2, 8, DailyState::active}},
      {"water does not count for other keys", task(ModuleKind::eye_rest, quota(3, "组")),
       today_with(900, {{"kind:eye_rest", {2, 2, "09:00"}}}), "zh-CN", GoalProgress{"组", 2, 3, DailyState::active}},
      {"target 0 counts as 1: current 0 is active", task(ModuleKind::wrist, quota(0, "set")), today_with(0, {}), "en",
       GoalProgress{"set", 0, 1, DailyState::active}},
      {"target 0 counts as 1: current 1 is met", task(ModuleKind::wrist, quota(0, "set")),
       today_with(0, {{"kind:wrist", {1, 1, "09:00"}}}), "en", GoalProgress{"set", 1, 1, DailyState::goal_met_paused}},
      {"empty unit in English", task(ModuleKind::wrist, quota(5, " ")), std::nullopt, "en",
       GoalProgress{"units", 0, 5, DailyState::active}},
      {"empty unit in Chinese", task(ModuleKind::wrist, quota(5, "")), std::nullopt, "zh-CN",
       GoalProgress{"次", 0, 5, DailyState::active}},
      {"unit trimmed, not normalised", task(ModuleKind::hydration, quota(8, "  cups ")), std::nullopt, "zh-CN",
       GoalProgress{"cups", 0, 8, DailyState::active}},
      {"no statistics today", task(ModuleKind::hydration, quota(2000, "ml")), std::nullopt, "en",
       GoalProgress{"ml", 0, 2000, DailyState::active}},
      {"paced: the kind's counter without a ledger entry", task(ModuleKind::calf_raise, paced(5)), calves, "en",
       GoalProgress{"x", 3, 5, DailyState::active}},
      {"paced: the larger of check-ins and counter", task(ModuleKind::calf_raise, paced(5)), calves_ledger, "zh-CN",
       GoalProgress{"次", 4, 5, DailyState::active}},
      {"paced: the default key given explicitly still counts the kind",
       task(ModuleKind::calf_raise, paced(3, "kind:calf_raise")), calves, "en",
       GoalProgress{"x", 3, 3, DailyState::goal_met_paused}},
      {"paced: an own key ignores the kind's counter", task(ModuleKind::calf_raise, paced(5, "legs")), calves, "en",
       GoalProgress{"x", 0, 5, DailyState::active}},
      {"paced hydration counts today's hydration log items", task(ModuleKind::hydration, paced(8)), sips, "en",
       GoalProgress{"x", 3, 8, DailyState::active}},
      {"paced without a count is always active", task(ModuleKind::calf_raise, paced(std::nullopt)), calves_ledger, "en",
       GoalProgress{"x", 4, std::nullopt, DailyState::active}},
      {"paced count 0 counts as 1, met and continuing", task(ModuleKind::calf_raise, paced(0, std::nullopt, false)),
       calves, "en", GoalProgress{"x", 3, 1, DailyState::goal_met_continuing}},
      {"English only for exactly \"en\"", task(ModuleKind::calf_raise, paced(5)), std::nullopt, "EN",
       GoalProgress{"次", 0, 5, DailyState::active}},
  };
  for (const auto& c : cases) {
    // A day without statistics is passed as a null pointer, which must count as zero progress and
    // not as having no goal. The pointer refers into the case and stays valid for the call.
    const DailyStats* today = c.today ? &*c.today : nullptr;
    // Both sides are optionals, so a task without a goal has to give no progress at all, even with
    // 500 ml of water recorded.
    EXPECT_EQ(compute_goal_progress(c.task, today, c.language), c.expected) << c.name;
  }
}

// The names are pinned as literal text, so a change in what daily_state_name returns fails here
// even if the enumerators stay the same.
TEST(GoalProgress, DailyStateNames) {
  EXPECT_EQ(daily_state_name(DailyState::active), "active");
  EXPECT_EQ(daily_state_name(DailyState::goal_met_paused), "goal_met_paused");
  EXPECT_EQ(daily_state_name(DailyState::goal_met_continuing), "goal_met_continuing");
}

}  // namespace
}  // namespace mv
