// The progress logging commands through the dispatcher: the counters, ledger
// and log item each records, the timers it restarts, the files it writes, and
// a failed statistics save that changes nothing.
#include "command_test_support.h"

#include <variant>

#include "core/engine/scheduler_state.h"
#include "core/records/goals.h"
#include "core/records/stats.h"

namespace mv {
namespace {

using test::CommandFixture;
using test::Reply;

// The progress commands answer with the whole day's statistics as JSON. The helpers here read that
// answer and empty the day again, so one test can run a table of cases on a single fixture.
class CommandLogging : public CommandFixture {
 protected:
  // A failed command or unreadable answer is recorded as a failure and an empty day comes back, so
  // the caller's comparisons fail instead of reading a missing value. ASSERT macros cannot be used
  // here because the function returns a value.
  DailyStats answered_day(const Reply& r) {
    EXPECT_TRUE(r.ok) << r.text;
    auto day = json::read_text<DailyStats>(r.text);
    EXPECT_TRUE(day.ok()) << r.text;
    return day ? *day : DailyStats{};
  }
  // Clears the day both in memory and on disk, since each case expects exactly one completion.
  // Timers, settings, tasks and recorded events are left as they are, so a test that depends on
  // those resets them itself.
  void reset_day() {
    fs::remove(dir / "stats.json");
    fs::remove(dir / "scheduler_state.json");
    shared->lock()->stats_history.clear();
  }
};

// The day expected after exactly one logged action on an empty history. A case names only what
// differs from zero, and a missing ledger_key means the ledger must be empty, not that it goes
// unchecked.
struct Expect {
  std::uint32_t water = 0;
  std::uint32_t trained = 0;
  ModuleKind counted = ModuleKind::hydration;  // hydration: no counter
  std::optional<std::string> ledger_key;
  std::uint32_t ledger_value = 0;
  std::string title;
  std::optional<std::string> mode_name;
  std::uint32_t log_water = 0;
  std::uint32_t log_duration = 0;
};

// A failed ASSERT in here leaves only this helper, so the calling loop still goes on to its next
// case; the trace tells which case a failure belongs to.
void expect_day(const DailyStats& day, const Expect& e, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(day.completed_total, 1u);
  EXPECT_EQ(day.water_ml, e.water);
  EXPECT_EQ(day.active_seconds_trained, e.trained);
  // Index 0 is skipped because hydration has no counter to dereference. A case with counted left
  // at hydration therefore expects 0 in all the other counters.
  for (std::size_t k = 1; k < kModuleKindNames.size(); ++k) {
    const auto kind = static_cast<ModuleKind>(k);
    EXPECT_EQ(*kind_counter(day, kind), kind == e.counted ? 1u : 0u) << kModuleKindNames[k];
  }
  if (e.ledger_key) {
    // The size check catches progress booked under a second key, and the count check keeps the
    // at() calls below from throwing.
    ASSERT_EQ(day.progress_ledger.size(), 1u);
    ASSERT_EQ(day.progress_ledger.count(*e.ledger_key), 1u);
    EXPECT_EQ(day.progress_ledger.at(*e.ledger_key).value, e.ledger_value);
    EXPECT_EQ(day.progress_ledger.at(*e.ledger_key).checkins, 1u);
  } else {
    EXPECT_TRUE(day.progress_ledger.empty());
  }
  // Must stop here when the item is missing, as the lines below index logs[0].
  ASSERT_EQ(day.logs.size(), 1u);
  EXPECT_EQ(day.logs[0].title, e.title);
  EXPECT_EQ(day.logs[0].mode_name, e.mode_name);
  EXPECT_EQ(day.logs[0].water_ml, e.log_water);
  EXPECT_EQ(day.logs[0].duration_secs, e.log_duration);
  EXPECT_EQ(day.hourly_counts.size(), 24u);
}

// The log title follows the user's language. The second case shows that 0 ml is still a
// completion: it gets a log item and a ledger entry with value 0 and one check-in.
TEST_F(CommandLogging, QuickLogWater) {
  struct Case {
    const char* language;
    std::uint32_t ml;
    const char* title;
  } cases[] = {{"en", 250, "Hydration"}, {"zh-CN", 0, "饮水记录"}};
  for (const auto& c : cases) {
    reset_day();
    shared->lock()->settings.language = c.language;
    // A timer long overdue and marked as snoozed, so a restart has to change both fields to pass.
    shared->lock()->timers["builtin-hydration"] = TaskTimerEntry{1, true, std::nullopt};
    // The command reads the clock itself, so the test brackets it: with before = 1000 and after =
    // 1001, the next firing must lie between 3700 and 3701, 45 minutes later.
    const std::int64_t before = unix_now();
    Reply r = invoke("quick_log_water", "{\"ml\":" + std::to_string(c.ml) + "}");
    const std::int64_t after = unix_now();
    const DailyStats day = answered_day(r);
    expect_day(day, Expect{c.ml, 0, ModuleKind::hydration, "hydration", c.ml, c.title, std::nullopt, c.ml, 0},
               c.title);
    // The answer has to be the same day that was stored, not a separately built summary.
    EXPECT_EQ(day, shared->lock()->stats_history.at(today()));
    // The hydration reminder starts a full period over.
    const TaskTimerEntry e = shared->lock()->timers.at("builtin-hydration");
    EXPECT_GE(*e.next_fire_ts, before + 2700);
    EXPECT_LE(*e.next_fire_ts, after + 2700);
    EXPECT_FALSE(e.snoozed);
    // The restarted timer must reach the file as well as memory.
    EXPECT_EQ(load_scheduler_state(dir.path())->entries.at("builtin-hydration"), e);
  }
  // Events are not cleared between the two cases, so this expects one for each.
  EXPECT_EQ(events(), (std::vector<std::string>{"state-changed", "state-changed"}));
}

TEST_F(CommandLogging, QuickLogTaskProgress) {
  // Two custom tasks of the hydration kind: one with a paced goal, one with no goal but its own
  // step of 330 ml. Both are booked under the shared "hydration" ledger key.
  ReminderTask paced_water = test::custom_task("custom-sips", "sips");
  paced_water.kind = ModuleKind::hydration;
  paced_water.daily_goal = PacedGoal{8u, true, true, "hydration"};
  ReminderTask stepless_water = paced_water;
  stepless_water.id = "custom-glass";
  stepless_water.daily_goal.reset();
  stepless_water.water_ml_step = 330;
  add_task(paced_water);
  add_task(stepless_water);

  // Titles come from the task itself, so the built-in ones stay Chinese for an English user.
  // Exercises count at least 1 in the ledger: a delta of 0 is booked as 1, a delta of 4 as 4.
  struct Case {
    const char* name;
    std::string task_id;
    std::string delta;  // the JSON value, or empty for none
    Expect expect;
  } cases[] = {
      {"built-in hydration, default step", "builtin-hydration", "",
       {200, 0, ModuleKind::hydration, "hydration", 200, "饮水补给", std::nullopt, 200, 0}},
      {"built-in hydration with a delta", "builtin-hydration", "120",
       {120, 0, ModuleKind::hydration, "hydration", 120, "饮水补给", std::nullopt, 120, 0}},
      // A paced goal counts check-ins: the glass holds the step, not the 3.
      {"paced hydration", "custom-sips", "3",
       {200, 0, ModuleKind::hydration, "hydration", 200, "sips", std::nullopt, 200, 0}},
      {"hydration without a goal", "custom-glass", "null",
       {330, 0, ModuleKind::hydration, "hydration", 330, "sips", std::nullopt, 330, 0}},
      {"exercise with a delta of 0", "builtin-eye-rest", "0",
       {0, 0, ModuleKind::eye_rest, "kind:eye_rest", 1, "20-20-20 远眺护眼", std::nullopt, 0, 0}},
      {"exercise with a delta", "builtin-kegel", "4",
       {0, 0, ModuleKind::kegel, "kind:kegel", 4, "凯格尔训练", std::nullopt, 0, 0}},
  };
  for (const auto& c : cases) {
    reset_day();
    std::string args = R"({"taskId":")" + c.task_id + "\"";
    // An empty delta leaves the key out, while "null" sends an explicit null. Both fall back to
    // the task's step, 200 ml for the built-in task and 330 ml for custom-glass.
    if (!c.delta.empty()) args += ",\"delta\":" + c.delta;
    args += "}";
    expect_day(answered_day(invoke("quick_log_task_progress", args)), c.expect, c.name);
  }
}

// This command's error text is not translated, and a refused call neither writes statistics nor
// sends an event.
TEST_F(CommandLogging, UnknownTaskIsEnglishInEveryLanguage) {
  for (const char* language : {"en", "zh-CN"}) {
    shared->lock()->settings.language = language;
    Reply r = invoke("quick_log_task_progress", R"({"taskId":"custom-nobody","delta":1})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "Task not found");
  }
  EXPECT_FALSE(fs::exists(dir / "stats.json"));
  EXPECT_TRUE(host.emitted().empty());
}

// The duration goes both to the day's trained seconds and to the log item, for example 120 in each
// for the kegel case. The custom kind gets a counter but no ledger entry.
TEST_F(CommandLogging, LogManualWorkout) {
  struct Case {
    const char* name;
    std::string args;
    Expect expect;
    // Whether scheduler_state.json must exist afterwards. The custom workout leaves it unwritten,
    // the other two kinds write it.
    bool timers_saved;
  } cases[] = {
      {"kegel", R"({"kind":"kegel","title":"Morning set","modeName":"kegel-starter","durationSecs":120})",
       {0, 120, ModuleKind::kegel, "kind:kegel", 1, "Morning set", "kegel-starter", 0, 120}, true},
      {"custom", R"({"kind":"custom","title":"Yoga","durationSecs":600,"modeName":null})",
       {0, 600, ModuleKind::custom, std::nullopt, 0, "Yoga", std::nullopt, 0, 600}, false},
      // The page does not offer it, but the water counts while the log item shows none.
      {"hydration", R"({"kind":"hydration","title":"Tea","durationSecs":0})",
       {200, 0, ModuleKind::hydration, "hydration", 200, "Tea", std::nullopt, 0, 0}, true},
  };
  for (const auto& c : cases) {
    reset_day();
    // Together with reset_day this ties the file and event checks below to this case alone.
    host.clear_emitted();
    expect_day(answered_day(invoke("log_manual_workout", c.args)), c.expect, c.name);
    EXPECT_EQ(fs::exists(dir / "scheduler_state.json"), c.timers_saved) << c.name;
    EXPECT_EQ(events(), std::vector<std::string>{"state-changed"}) << c.name;
  }
}

// The statistics have to be saved before anything else takes effect: when that write fails,
// memory, timers, files and pages must all look as if the command had never run.
TEST_F(CommandLogging, FailedSaveChangesNothing) {
  // A day with content makes a half-applied change visible: 250 ml added in memory despite the
  // error would leave 750 here.
  shared->lock()->stats_history[today()].water_ml = 500;
  const StatsHistory history = shared->lock()->stats_history;
  const TimerMap timers = shared->lock()->timers;
  // Blocks the write and keeps the system's error text, which each command must pass on unchanged.
  const std::string error = block_store("stats.json");
  for (auto [command, args] : {std::pair{"quick_log_water", R"({"ml":250})"},
                               std::pair{"quick_log_task_progress", R"({"taskId":"builtin-hydration"})"},
                               std::pair{"log_manual_workout", R"({"kind":"wrist","title":"t","durationSecs":1})"}}) {
    Reply r = invoke(command, args);
    EXPECT_FALSE(r.ok) << command;
    EXPECT_EQ(r.text, error) << command;
  }
  EXPECT_EQ(shared->lock()->stats_history, history);
  EXPECT_EQ(shared->lock()->timers, timers);
  // Finding this file would mean that the timers were saved ahead of the failed statistics.
  EXPECT_FALSE(fs::exists(dir / "scheduler_state.json"));
  EXPECT_TRUE(host.emitted().empty());
}

}  // namespace
}  // namespace mv
