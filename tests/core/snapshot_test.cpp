// The live scheduler view and its texts in both languages.
#include <gtest/gtest.h>

#include "core/engine/snapshot.h"
#include "support/task_builder.h"

namespace mv {
namespace {

// Checks how timers, tasks and the day's progress become one scheduler snapshot, and how
// durations, the tooltip and the JSON are worded from it. The Snapshot fixture holds the state,
// the task list and a fixed now; a test sets fire times as offsets from now, builds the snapshot
// and then inspects it or hands it to tooltip_text or the JSON writer. The language is given once
// when building, for labels and titles, and again for the tooltip, so a test passes the same one
// to both.
TEST(SnapshotTexts, DurationLabel) {
  struct Case {
    std::uint64_t s;
    const char* en;
    const char* zh;
  } cases[] = {
      {0, "0s", "0秒"},          {59, "59s", "59秒"},         {60, "01:00", "01:00"},
      {3599, "59:59", "59:59"},  {3600, "1h 00m", "1小时00分"}, {90061, "25h 01m", "25小时01分"},
  };
  // Seconds carry a unit below 60, minutes and seconds follow up to 3599, then hours and minutes
  // with the seconds dropped. 90061 is 25 × 3600 + 60 + 1, giving 25h 01m: hours do not roll over
  // into days.
  for (const auto& c : cases) {
    EXPECT_EQ(format_duration_label(c.s, "en"), c.en) << c.s;
    EXPECT_EQ(format_duration_label(c.s, "zh-CN"), c.zh) << c.s;
  }
}

TEST(SnapshotTexts, RemainingShort) {
  struct Case {
    std::int64_t s;
    const char* en;
    const char* zh;
  } cases[] = {
      {-5, "due now", "即将提醒"}, {0, "due now", "即将提醒"}, {1, "< 1 min", "< 1 分钟"},
      {59, "< 1 min", "< 1 分钟"}, {60, "1 min", "1 分钟"},     {61, "2 min", "2 分钟"},
      {3599, "60 min", "60 分钟"}, {3600, "1h 00m", "1小时00分"},
  };
  // Minutes round up: 61 s is 2 min and 3599 s is 60 min, and the hour form starts at exactly
  // 3600. Zero and overdue times share one text.
  for (const auto& c : cases) {
    EXPECT_EQ(format_remaining_short(c.s, "en"), c.en) << c.s;
    EXPECT_EQ(format_remaining_short(c.s, "zh-CN"), c.zh) << c.s;
  }
}

// The match is exact, without folding case or cutting off a region, and other values fall back to
// Chinese.
TEST(SnapshotTexts, EnglishOnlyForExactlyEn) {
  for (const char* lang : {"EN", "en-US", "", "zh-CN", "fr"}) {
    EXPECT_EQ(format_duration_label(5, lang), "5秒") << lang;
  }
}

// The title differs from the built-in short titles, so a test can tell which of the two was shown.
ReminderTask task(std::string id, bool enabled = true) {
  return test::TaskBuilder(id).title("My own " + id).enabled(enabled).every(20);
}

class Snapshot : public ::testing::Test {
 protected:
  AppState state;
  TaskList tasks;
  std::int64_t now = 1'000'000;
};

TEST_F(Snapshot, StatusesLabelsAndNearest) {
  ReminderTask met_paused = task("paused-goal");
  // The second field separates the two met goals: true gives goal_met_paused, false
  // goal_met_continuing.
  met_paused.daily_goal = PacedGoal{1, true, true, std::nullopt};
  ReminderTask met_continuing = task("continuing-goal");
  met_continuing.daily_goal = PacedGoal{1, false, true, std::nullopt};
  // Copied after the goal is set, so this task is both disabled and met. Being disabled decides
  // its label, "Paused", while its daily state still reports the met goal.
  ReminderTask disabled_met = met_paused;
  disabled_met.id = "disabled-met";
  disabled_met.enabled = false;
  tasks = {task("no-timer"), disabled_met, met_paused, met_continuing, task("builtin-eye-rest"), task("tie"),
           task("due")};
  // This timer would fire in 10 s, but the met goal pauses the task, so its status shows no
  // remaining time and it cannot become the nearest.
  state.timers["paused-goal"] = {now + 10, false, std::nullopt};
  state.timers["continuing-goal"] = {now + 125, true, std::nullopt};
  state.timers["builtin-eye-rest"] = {now + 40, false, std::nullopt};
  state.timers["tie"] = {now + 40, false, std::nullopt};
  state.timers["due"] = {now - 7, false, std::nullopt};
  state.timers["no-timer"] = {std::nullopt, false, std::nullopt};
  DailyStats today;
  // These entries bring the three goals to their target of 1.
  for (const char* key : {"paused-goal", "continuing-goal", "disabled-met"}) today.progress_ledger[key] = {0, 1, std::nullopt};

  SchedulerSnapshot snap = build_scheduler_snapshot(state, now, tasks, 12, "en", &today);
  ASSERT_EQ(snap.statuses.size(), tasks.size());
  struct Expect {
    const char* label;
    std::optional<std::int64_t> remaining;
    DailyState daily;
    bool snoozed;
  } expect[] = {
      {"Pending", std::nullopt, DailyState::active, false},
      {"Paused", std::nullopt, DailyState::goal_met_paused, false},
      {"Done today", std::nullopt, DailyState::goal_met_paused, false},
      {"02:05", 125, DailyState::goal_met_continuing, true},
      {"40s", 40, DailyState::active, false},
      {"40s", 40, DailyState::active, false},
      {"0s", 0, DailyState::active, false},
  };
  // Statuses keep the order of the task list, so the expectations are matched by index.
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    EXPECT_EQ(snap.statuses[i].task_id, tasks[i].id);
    EXPECT_EQ(snap.statuses[i].next_fire_label, expect[i].label) << tasks[i].id;
    EXPECT_EQ(snap.statuses[i].seconds_remaining, expect[i].remaining) << tasks[i].id;
    EXPECT_EQ(snap.statuses[i].daily_state, expect[i].daily) << tasks[i].id;
    EXPECT_EQ(snap.statuses[i].snoozed, expect[i].snoozed) << tasks[i].id;
  }
  // The task overdue by 7 s counts as 0, not -7, and still comes before the two at 40 s.
  EXPECT_EQ(snap.nearest_seconds, 0);
  EXPECT_EQ(snap.nearest_task_title, "My own due");
  EXPECT_EQ(tooltip_text(snap, "en"), "Morvanith · Next: My own due (due now)");
  EXPECT_EQ(snap.system_idle_secs, 12u);
}

TEST_F(Snapshot, TieGoesToTheFirstAndBuiltinsUseShortTitles) {
  tasks = {task("builtin-eye-rest"), task("tie")};
  state.timers["builtin-eye-rest"] = {now + 40, false, std::nullopt};
  state.timers["tie"] = {now + 40, false, std::nullopt};
  auto en = build_scheduler_snapshot(state, now, tasks, 0, "en", nullptr);
  // A built-in id replaces the task's own title with a short one in the chosen language. Both
  // timers stand at now + 40, so the earlier list position decides.
  EXPECT_EQ(en.nearest_task_title, "20-20-20 Eye Rest");
  auto zh = build_scheduler_snapshot(state, now, tasks, 0, "zh-CN", nullptr);
  EXPECT_EQ(zh.nearest_task_title, "20-20-20 远眺护眼");
  EXPECT_EQ(tooltip_text(zh, "zh-CN"), "澜禾 Morvanith · 下次：20-20-20 远眺护眼（< 1 分钟）");
}

TEST_F(Snapshot, DoNotDisturbAndAway) {
  tasks = {task("a")};
  state.timers["a"] = {now + 600, false, std::nullopt};
  state.dnd_until = now;  // ends exactly now
  auto snap = build_scheduler_snapshot(state, now, tasks, 0, "en", nullptr);
  // The end instant lies outside the quiet period, so the tooltip goes back to the next reminder.
  EXPECT_FALSE(snap.dnd_remaining_secs);
  EXPECT_EQ(tooltip_text(snap, "en"), "Morvanith · Next: My own a (10 min)");
  state.dnd_until = now + 1800;
  state.away_since = now - 5;
  snap = build_scheduler_snapshot(state, now, tasks, 0, "zh-CN", nullptr);
  EXPECT_EQ(snap.dnd_remaining_secs, 1800);
  EXPECT_TRUE(snap.screen_locked);
  // A running quiet period takes the place of the next reminder in the tooltip: 1800 s reads as 30
  // minutes.
  EXPECT_EQ(tooltip_text(snap, "zh-CN"), "澜禾 Morvanith · 已暂停（30 分钟）");
  EXPECT_EQ(tooltip_text(SchedulerSnapshot{}, "en"), "Morvanith");
  EXPECT_EQ(tooltip_text(SchedulerSnapshot{}, "zh-CN"), "澜禾 Morvanith");
}

// The text is compared whole, so member order and the lack of spaces count too. A task without a
// goal omits the progress members, whereas a missing time is written as null.
TEST_F(Snapshot, CompactJsonLeavesOutMissingProgress) {
  ReminderTask goal = task("g");
  goal.daily_goal = QuotaGoal{8, "", 1, {}, true, true, std::nullopt};
  tasks = {task("plain"), goal};
  state.timers["plain"] = {now + 5, true, std::nullopt};
  auto json = scheduler_snapshot_to_json(build_scheduler_snapshot(state, now, tasks, 3, "en", nullptr));
  EXPECT_EQ(json,
            R"({"statuses":[{"task_id":"plain","seconds_remaining":5,"next_fire_label":"5s","snoozed":true,)"
            R"("daily_state":"active"},{"task_id":"g","seconds_remaining":null,"next_fire_label":"Pending",)"
            R"("snoozed":false,"daily_state":"active","progress_current":0,"progress_target":8,)"
            R"("progress_unit":"units"}],"nearest_task_title":"My own plain","nearest_seconds":5,)"
            R"("dnd_remaining_secs":null,"system_idle_secs":3,"screen_locked":false,"fullscreen_busy":false})");
}

}  // namespace
}  // namespace mv
