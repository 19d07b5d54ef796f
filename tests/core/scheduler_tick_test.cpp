// The scheduler tick over a fake clock and presence: hundreds of ticks run
// against the locked-state step, and a few through the whole tick with fake
// platform services to check what happens after the lock is released.
#include <gtest/gtest.h>

#include "core/engine/popup.h"
#include "core/engine/scheduler_state.h"
#include "core/engine/scheduler_tick.h"
#include "core/engine/snapshot.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_popup_windows.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"
#include "support/app_state.h"
#include "support/fake_app.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

// Midnight UTC plus ten hours. The tests that check local times set the zone to UTC, so this is
// also 10:00 local time.
constexpr std::int64_t kMonday10 = 1773014400 + 10 * 3600;  // 2026-03-09 10:00 UTC, a Monday

// `every` is in minutes. `reset_on_idle` decides whether time without input restarts this task's
// timer.
ReminderTask interval_task(std::string id, std::uint32_t every, bool reset_on_idle = true) {
  return test::TaskBuilder(std::move(id)).titled_by_id().sound("drop").every(every, reset_on_idle);
}

ReminderTask fixed_task(std::string id, std::vector<std::string> times) {
  return test::TaskBuilder(std::move(id)).titled_by_id().sound("drop").at(std::move(times));
}

ReminderTask countdown_task(std::string id, std::uint32_t minutes) {
  return test::TaskBuilder(std::move(id)).titled_by_id().sound("drop").countdown(minutes);
}

// Drives the locked step directly, with no threads or real clock. A test changes `in`, `visible`
// or `main_exists` and then calls `step`; these values stay in force for later steps until changed
// again.
class Tick : public ::testing::Test {
 protected:
  // The last-tick values are set to the starting clocks, so the first step sees an ordinary
  // one-second gap and not a sleep.
  Tick() : state(test::english_app_state(dir.path())) {
    state.last_tick_at = now;
    state.last_unbiased_secs = unbiased;
  }

  // The timer is stored first because the move on the next line may empty `t.id`. An existing
  // timer with the same id is replaced, and the new one is not snoozed and has no minute key.
  void add(ReminderTask t, std::optional<std::int64_t> next) {
    state.timers[t.id] = TaskTimerEntry{next, false, std::nullopt};
    state.tasks.push_back(std::move(t));
  }
  // `at` throws for an unknown id, so a mistyped id cannot quietly create an empty timer.
  TaskTimerEntry& timer(const std::string& id) { return state.timers.at(id); }

  // Advances both clocks by `secs` and runs one tick.
  TickOutcome step(std::int64_t secs = 1) {
    // Both clocks move by the same amount, so a long step looks like a stall while awake and not
    // like sleep. `secs` must not be negative, since the cast below would wrap. Zero repeats the
    // tick at the same time.
    now += secs;
    unbiased += static_cast<std::uint64_t>(secs);
    in.now = now;
    in.unbiased_secs = unbiased;
    // The counter is raised before the call, so the first tick has number 1. The periodic save
    // depends on this number.
    return scheduler_tick_locked(state, in, ++counter, visible, main_exists);
  }
  // Runs ticks one second apart until one fires (or `limit` ticks pass).
  std::optional<ActivePopupPayload> run_until_fire(int limit) {
    for (int i = 0; i < limit; ++i) {
      auto out = step();
      if (out.fired) return out.fired;
    }
    return std::nullopt;
  }

  // Members are built in this order: the zone is set before any state exists, and `dir` has to
  // come before `state`, whose initializer uses its path.
  test::ScopedEnv tz{"TZ", "UTC0"};
  test::TempDir dir;
  AppState state;
  std::int64_t now = kMonday10;
  std::uint64_t unbiased = 5000;
  TickInputs in;
  std::uint32_t counter = 0;
  bool visible = true;
  // Whether the dashboard window exists. Without it the tick returns no snapshot, so tests that
  // read `snapshot_json` leave this on.
  bool main_exists = true;
};

// At most one reminder fires per tick. When two are due at the same second, the one earlier in the
// task list goes first.
TEST_F(Tick, FiresFirstDueTaskOnlyAndWaitsForThePopup) {
  add(interval_task("a", 20), now + 1);
  add(interval_task("b", 30), now + 1);
  auto out = step();
  ASSERT_TRUE(out.fired);
  EXPECT_EQ(out.fired->task.id, "a");
  EXPECT_FALSE(out.fired->preview_only);
  EXPECT_EQ(out.fired->triggered_at, "10:00");
  EXPECT_EQ(state.active_popup->session_id, out.fired->session_id);
  EXPECT_EQ(state.popup_shown_at, now);
  // The timer is re-armed at the moment of firing, counted from this tick, and does not wait for
  // the popup to be closed.
  EXPECT_EQ(timer("a").next_fire_ts, now + 20 * 60);
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));  // saved when it fires
  // "b" stays due while the popup is active.
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(step().fired);
  // The waiting timer keeps its original due time; it is not pushed forward on each blocked tick.
  EXPECT_EQ(timer("b").next_fire_ts, kMonday10 + 1);
  // Clears what an open popup leaves in the state, so that the next tick is free to fire.
  state.active_popup.reset();
  state.popup_shown_at.reset();
  out = step();
  ASSERT_TRUE(out.fired);
  EXPECT_EQ(out.fired->task.id, "b");
}

// Without a minimum of one minute the timer would be re-armed for the current second and be due
// again at once.
TEST_F(Tick, ZeroMinuteIntervalCountsAsOne) {
  add(interval_task("a", 0), now + 1);
  ASSERT_TRUE(step().fired);
  EXPECT_EQ(timer("a").next_fire_ts, now + 60);
}

// A popup that is active in the state but has no visible window would block all later reminders.
// After 15 s it is withdrawn, and a scheduled one is tried again a minute later as a snooze.
TEST_F(Tick, VisibilityWatchdogWithdrawsAndRearms) {
  struct Case {
    bool preview;
    bool rearmed;
  } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    // A new state starts with zero clocks and no folder, so all three are set again. Otherwise the
    // first step would see a huge gap since the last tick.
    state = AppState{};
    state.data_dir = dir.path();
    state.last_tick_at = now;
    state.last_unbiased_secs = unbiased;
    add(interval_task("a", 20), now + 1);
    auto fired = step().fired;
    ASSERT_TRUE(fired);
    const std::int64_t fired_at = now;
    // A tick produces only scheduled popups, so the preview flag is set on the popup after it has
    // fired.
    state.active_popup->preview_only = c.preview;
    visible = false;
    // Covers seconds 1 to 14 after the popup was shown; the step after the loop is the fifteenth.
    for (int i = 1; i < 15; ++i) {
      step();
      ASSERT_TRUE(state.active_popup) << "withdrawn after " << i << " s";
    }
    step();  // 15 s after it was shown
    EXPECT_FALSE(state.active_popup);
    EXPECT_FALSE(state.popup_shown_at);
    if (c.rearmed) {
      EXPECT_EQ(timer("a").next_fire_ts, now + 60);
      EXPECT_TRUE(timer("a").snoozed);
    } else {
      EXPECT_EQ(timer("a").next_fire_ts, fired_at + 20 * 60) << "a preview re-arms nothing";
    }
    // The next case needs a visible popup again before it fires.
    visible = true;
  }
}

// The one-hour interval keeps the task from coming due again within the 900 s, so a change in the
// timer could only come from dropping the popup.
TEST_F(Tick, VisiblePopupDroppedAfter900SecondsUnlessPreviewOrCountdown) {
  struct Case {
    const char* name;
    bool preview;
    bool countdown;
    bool dropped;
  } cases[] = {{"scheduled", false, false, true}, {"preview", true, false, false}, {"countdown", false, true, false}};
  for (const auto& c : cases) {
    state.tasks.clear();
    state.timers.clear();
    state.active_popup.reset();
    add(c.countdown ? countdown_task("a", 1) : interval_task("a", 60), now + 1);
    ASSERT_TRUE(step().fired) << c.name;
    state.active_popup->preview_only = c.preview;
    // Taken after firing, so for the interval it holds the re-armed time and for the countdown no
    // time at all.
    const auto timer_before = timer("a");
    TickOutcome out;
    // Steps 1 to 899 must not ask for the windows to be closed. The step after the loop is number
    // 900, which shows the limit is inclusive.
    for (int i = 1; i < 900; ++i) {
      out = step();
      ASSERT_FALSE(out.dismiss_popup_windows) << c.name << " at " << i;
    }
    out = step();
    EXPECT_EQ(out.dismiss_popup_windows, c.dropped) << c.name;
    EXPECT_EQ(!state.active_popup, c.dropped) << c.name;
    EXPECT_EQ(timer("a"), timer_before) << c.name << ": the timer is left as it was";
  }
}

// Idle time equal to the threshold already counts. While it does, a due timer that does not reset
// is held rather than lost.
TEST_F(Tick, IdleResetRestartsIntervalTimersAndFiresNothing) {
  state.settings.idle_threshold_secs = 300;
  add(interval_task("reset", 20, true), now + 1);
  add(interval_task("keep", 20, false), now + 1);
  in.idle_secs = 300;
  auto out = step();
  EXPECT_FALSE(out.fired);
  EXPECT_TRUE(state.idle_reset_active);
  EXPECT_EQ(timer("reset").next_fire_ts, now + 1200);
  // Still the original due second, so this task fires on the first tick at which the user is
  // active again.
  EXPECT_EQ(timer("keep").next_fire_ts, kMonday10 + 1);
  in.idle_secs = 299;
  out = step();
  EXPECT_FALSE(state.idle_reset_active);
  ASSERT_TRUE(out.fired);
  EXPECT_EQ(out.fired->task.id, "keep");
}

// While something keeps the display on, missing input may just mean that the user is watching. The
// limit rises from 300 s to 2700 s, and 2700 itself counts.
TEST_F(Tick, DisplayRequiredDelaysIdleUntil2700Seconds) {
  state.settings.idle_threshold_secs = 300;
  in.display_required = true;
  struct Case {
    std::uint32_t idle;
    bool idle_counts;
  } cases[] = {{299, false}, {300, false}, {2699, false}, {2700, true}};
  // Clearing the tasks and the popup makes each row independent. A popup left from the row before
  // would block the firing that shows idle time did not count.
  for (const auto& c : cases) {
    state.tasks.clear();
    state.timers.clear();
    state.active_popup.reset();
    add(interval_task("a", 20), now + 1);
    in.idle_secs = c.idle;
    auto out = step();
    EXPECT_EQ(state.idle_reset_active, c.idle_counts) << c.idle;
    EXPECT_EQ(out.fired.has_value(), !c.idle_counts) << c.idle;
  }
  // Without a program keeping the display on, 300 s already counts.
  in.display_required = false;
  in.idle_secs = 300;
  state.active_popup.reset();
  step();
  EXPECT_TRUE(state.idle_reset_active);
}

// Each postponement is 300 s. With a start at 0, the timer is due at 1 and moves to 301; the step
// to 300 finds nothing due, and the step to 400 finds it overdue.
TEST_F(Tick, DoNotDisturbPostponesThenExpires) {
  add(interval_task("a", 20), now + 1);
  state.dnd_until = now + 400;
  auto out = step();
  EXPECT_FALSE(out.fired);
  EXPECT_EQ(timer("a").next_fire_ts, now + 300);
  EXPECT_TRUE(timer("a").snoozed);
  out = step(299);
  EXPECT_FALSE(out.fired);
  EXPECT_TRUE(state.dnd_until);
  // The end is exclusive: at that very second the pause is cleared first, and the waiting reminder
  // fires in the same tick.
  out = step(100);  // now == dnd_until
  EXPECT_FALSE(state.dnd_until);
  ASSERT_TRUE(out.fired);
  EXPECT_FALSE(timer("a").snoozed);
}

// With quiet mode off, a full-screen program does not hold the reminder back.
TEST_F(Tick, FullScreenPostponesOnlyWithQuietModeOn) {
  in.fullscreen_foreground = true;
  for (bool quiet : {true, false}) {
    state.tasks.clear();
    state.timers.clear();
    state.active_popup.reset();
    state.settings.smart_fullscreen_dnd = quiet;
    add(interval_task("a", 20), now + 1);
    auto out = step();
    EXPECT_EQ(out.fired.has_value(), !quiet);
    if (quiet) {
      EXPECT_EQ(timer("a").next_fire_ts, now + 300);
    }
    // The snapshot reports the effect and not the raw reading: a full-screen window is present in
    // both rounds, but it counts as busy only with the setting on.
    EXPECT_EQ(out.snapshot_json->find("\"fullscreen_busy\":true") != std::string::npos, quiet);
  }
}

TEST_F(Tick, FixedTimeMinuteFiresOnce) {
  // Due at 10:00 with the key of 10:00 already consumed (say, before a restart).
  add(fixed_task("f", {"10:00", "12:00"}), kMonday10);
  // The key names a local minute. The step runs at 10:00:01, still inside that minute, so the tick
  // skips the popup and moves on to 12:00.
  timer("f").last_fixed_minute_key = "2026-03-09 10:00";
  auto out = step();
  EXPECT_FALSE(out.fired);
  EXPECT_EQ(timer("f").next_fire_ts, kMonday10 + 2 * 3600);
  // A postponed (snoozed) fixed time fires even with the same key.
  timer("f") = TaskTimerEntry{now, true, "2026-03-09 10:00"};
  out = step();
  ASSERT_TRUE(out.fired);
  EXPECT_EQ(timer("f").last_fixed_minute_key, "2026-03-09 10:00");
  // After the snoozed popup the timer returns to the regular schedule, with 12:00 as the next
  // time.
  EXPECT_EQ(timer("f").next_fire_ts, kMonday10 + 2 * 3600);
  EXPECT_FALSE(timer("f").snoozed);
}

// A countdown is not re-armed when it fires. Its time is left empty, which the dashboard shows as
// pending.
TEST_F(Tick, CountdownFiresOnceAndShowsPending) {
  add(countdown_task("c", 5), now + 1);
  auto out = step();
  ASSERT_TRUE(out.fired);
  EXPECT_FALSE(timer("c").next_fire_ts);
  EXPECT_NE(out.snapshot_json->find("\"next_fire_label\":\"Pending\""), std::string::npos);
}

// A task whose goal is met and set to stop reminders shows no popup, but an interval still moves
// on by its 45 minutes so that it is not found due again on each tick.
TEST_F(Tick, MetGoalThatStopsRearmsWithoutPopup) {
  ReminderTask water = interval_task("builtin-hydration", 45);
  water.kind = ModuleKind::hydration;
  water.daily_goal = QuotaGoal{2000, "ml", 200, {}, true, true, "hydration"};
  add(water, now + 1);
  DailyStats today;
  today.date = "2026-03-09";
  today.water_ml = 2000;
  // The history is keyed by local date, so this has to be the day of the fake clock. The 2000 ml
  // drunk equal the goal, which is enough to meet it.
  state.stats_history["2026-03-09"] = today;
  auto out = step();
  EXPECT_FALSE(out.fired);
  EXPECT_EQ(timer("builtin-hydration").next_fire_ts, now + 45 * 60);
  EXPECT_NE(out.snapshot_json->find("Done today"), std::string::npos);
  // A met countdown stays due without a popup.
  ReminderTask cd = countdown_task("cd", 1);
  cd.daily_goal = PacedGoal{1, true, true, std::nullopt};
  state.stats_history["2026-03-09"].progress_ledger["cd"] = LedgerEntry{0, 1, std::nullopt};
  add(cd, now);
  out = step();
  EXPECT_FALSE(out.fired);
  // The step advanced `now` by one second, so this is the time the timer was given: it has not
  // moved.
  EXPECT_EQ(timer("cd").next_fire_ts, now - 1);
}

// In these rows sleep means that the wall clock moved over 45 s further than the awake clock. A
// gap of 46 s against 0 counts and 45 s does not; an hour counted by both clocks is only a stall.
// A forward clock change looks the same as sleep and is treated alike.
TEST_F(Tick, SleepDetection) {
  struct Case {
    const char* name;
    std::int64_t wall_gap;
    std::int64_t awake_gap;
    bool sleep;
  } cases[] = {
      {"an hour of sleep", 3600, 1, true},
      {"a stalled hour, awake all along", 3600, 3600, false},
      {"45 s gap", 45, 0, false},
      {"46 s gap", 46, 0, true},
      {"clock set forward 10 min", 600, 1, true},
      {"clock set backward", -600, 1, false},
  };
  for (const auto& c : cases) {
    state.tasks.clear();
    state.timers.clear();
    state.active_popup.reset();
    // Five hours lie beyond the longest gap in the table, so this timer never comes due and
    // changes only if sleep was detected.
    add(interval_task("i", 20), now + 5 * 3600);
    add(fixed_task("f", {"09:00"}), now + 3600);
    ReminderTask snoozed = interval_task("s", 20);
    add(snoozed, std::nullopt);
    // `add` stores timers that are not snoozed, so the entry is replaced here by a snoozed one due
    // a day later.
    timer("s") = TaskTimerEntry{now + 24 * 3600, true, std::nullopt};
    const auto before_i = timer("i");
    // The clocks are moved by hand because `step` would advance both by the same amount.
    now += c.wall_gap;
    unbiased += static_cast<std::uint64_t>(c.awake_gap);
    in.now = now;
    in.unbiased_secs = unbiased;
    scheduler_tick_locked(state, in, ++counter, visible, main_exists);
    if (c.sleep) {
      EXPECT_EQ(timer("i").next_fire_ts, now + 1200) << c.name;
      // Subtracting the gap gives the time before the jump, from which the snooze was set.
      EXPECT_EQ(timer("s").next_fire_ts, now - c.wall_gap + 24 * 3600) << c.name << ": a future snooze is kept";
    } else {
      EXPECT_EQ(timer("i"), before_i) << c.name;
    }
  }
}

TEST_F(Tick, SleepMovesFixedTimesPastTheSleep) {
  // Asleep from 08:50 to 10:00: the 09:00 time passed during the sleep.
  now = kMonday10 - 70 * 60;
  // Makes 08:50 the last tick. The step below then sees 4200 s on the wall clock against 2 s
  // awake, which is a sleep.
  state.last_tick_at = now;
  add(fixed_task("f", {"09:00"}), kMonday10 - 3600);
  now = kMonday10 - 1;
  unbiased += 1;
  auto out = step();
  EXPECT_FALSE(out.fired);
  // Tomorrow's 09:00. The missed time is skipped rather than shown an hour late.
  EXPECT_EQ(timer("f").next_fire_ts, kMonday10 - 3600 + 86400);
}

// A short absence freezes the timer: with 600 s left, 299 s away move the due time by 299 s. From
// the idle threshold on, the interval starts over at the return.
TEST_F(Tick, AwayShortKeepsTimersLongRestartsThem) {
  state.settings.idle_threshold_secs = 300;
  struct Case {
    std::int64_t away;
    bool restarted;
  } cases[] = {{299, false}, {300, true}};
  for (const auto& c : cases) {
    state.tasks.clear();
    state.timers.clear();
    state.away_since.reset();
    add(interval_task("a", 20), now + 600);
    in.away = true;
    std::int64_t start = now;
    // One tick per second, as in real use. 300 such ticks are enough for an absence of 300 s, so
    // the second leading up to the first away tick counts too.
    for (std::int64_t i = 0; i < c.away; ++i) {
      auto out = step();
      ASSERT_FALSE(out.fired);
    }
    // A step of zero runs another tick without adding to the absence. The one after `away` is
    // cleared handles the return at the same second.
    EXPECT_NE(step(0).snapshot_json->find("\"screen_locked\":true"), std::string::npos);
    in.away = false;
    step(0);
    EXPECT_FALSE(state.away_since);
    if (c.restarted) {
      EXPECT_EQ(timer("a").next_fire_ts, now + 1200);
    } else {
      EXPECT_EQ(timer("a").next_fire_ts, start + 600 + c.away) << "keeps its remaining time";
    }
  }
}

// The popup stays for the first 59 s of the absence and goes on the sixtieth, even though the
// setting asks for 30.
TEST_F(Tick, PopupWithdrawnWhenAbsenceReachesThreshold) {
  state.settings.idle_threshold_secs = 30;  // the floor of 60 s applies
  add(interval_task("a", 20), now + 1);
  ASSERT_TRUE(step().fired);
  in.away = true;
  TickOutcome out;
  for (int i = 0; i < 59; ++i) {
    out = step();
    ASSERT_TRUE(state.active_popup) << i;
  }
  out = step();
  EXPECT_TRUE(out.dismiss_popup_windows);
  EXPECT_FALSE(state.active_popup);
  EXPECT_FALSE(state.popup_shown_at);
  // Unlike the withdrawal of a popup that has no visible window, this one sets no snooze. The
  // timer already holds its next regular time from when it fired.
  EXPECT_FALSE(timer("a").snoozed);
}

// The timer lies far ahead because firing also writes the file, which would hide the count being
// tested.
TEST_F(Tick, SavesEveryThirtiethTick) {
  add(interval_task("a", 600), now + 100000);
  for (int i = 1; i < 30; ++i) {
    step();
    ASSERT_FALSE(fs::exists(dir / "scheduler_state.json")) << "tick " << i;
  }
  step();
  ASSERT_TRUE(fs::exists(dir / "scheduler_state.json"));
  auto saved = load_scheduler_state(dir.path());
  ASSERT_TRUE(saved);
  // The file carries the time of the tick that wrote it. The next start measures its gap from this
  // value.
  EXPECT_EQ(saved->saved_at_ts, now);
}

// The tooltip belongs to the tray and is built whether or not the dashboard is open. After the
// one-second step 599 s remain, shown as 10 minutes, and likewise 1799 s as 30.
TEST_F(Tick, SnapshotOnlyWithDashboardButTooltipAlways) {
  add(interval_task("builtin-eye-rest", 20), now + 600);
  main_exists = false;
  auto out = step();
  EXPECT_FALSE(out.snapshot_json);
  EXPECT_EQ(out.tooltip, "Morvanith · Next: 20-20-20 Eye Rest (10 min)");
  state.dnd_until = now + 1800;
  out = step();
  EXPECT_EQ(out.tooltip, "Morvanith · Paused (30 min)");
}

// The whole tick through fake services: what runs after the lock, in order.
TEST_F(Tick, PreparesTheSoonestReminderAndNothingWhileAPopupShows) {
  // After the first step `goal` is due in one second and `later` in two. Both are close enough to
  // prepare for, so the choice between them is what is tested, although `later` comes first in the
  // list.
  ReminderTask goal = interval_task("goal", 20);
  goal.daily_goal = DailyGoalSpec{};
  add(interval_task("later", 20), now + 3);
  add(goal, now + 2);
  auto out = step();
  EXPECT_EQ(out.prepare_hud_height, 276 + 34);  // the soonest, with its goal block
  out = step();
  ASSERT_TRUE(out.fired);
  EXPECT_FALSE(out.prepare_hud_height);
  EXPECT_FALSE(step().prepare_hud_height);  // "later" waits behind the popup
}

// Uses the entry point that takes the lock itself, runs the step and then acts on its result
// through the services.
TEST(SchedulerTickRun, DismissPresentEmitAndTooltipAfterTheLock) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir dir;
  test::FakeApp fake;
  // The names refer to the parts of `fake`, so what the tick does through `app` can be read from
  // the other ones.
  auto& [host, presence, sound, popups, tooltips, app] = fake;

  AppState initial = test::english_app_state(dir.path());
  initial.last_tick_at = kMonday10;
  ReminderTask t = interval_task("a", 20);
  t.popup_intensity = "overlay";
  initial.tasks.push_back(t);
  initial.timers["a"] = TaskTimerEntry{kMonday10 + 1, false, std::nullopt};
  auto shared = std::make_shared<SharedAppState>(initial);
  // The state is also registered with the host, so code that is given only `app` works on the same
  // object as the tick.
  host.state().manage(shared);
  host.add_window("main");

  SchedulerLoopState loop;
  run_scheduler_tick(app, *shared, loop, kMonday10 + 1);
  ASSERT_EQ(popups.jobs().size(), 1u);
  // `rfind` with position 0 tests for a prefix, which leaves the rest of the job text open.
  EXPECT_EQ(popups.jobs()[0].rfind("overlay ", 0), 0u);
  EXPECT_EQ(sound.played().size(), 1u);
  auto events = host.emitted();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "main");
  EXPECT_EQ(events[0].event, "scheduler-tick");
  EXPECT_EQ(tooltips.size(), 1u);
  // The same tooltip is not posted again.
  run_scheduler_tick(app, *shared, loop, kMonday10 + 1);
  EXPECT_EQ(tooltips.size(), 1u);
  // The same `loop` is passed both times. It carries the tick count from one call to the next, and
  // a new one would start again at zero.
  EXPECT_EQ(loop.tick_counter, 2u);
}

// The host gets ready for a reminder's window a few seconds before it is due,
// not earlier, not once it is due, and not for a paused task or a popup that
// is already up.
// A few seconds before a reminder would fire the host is asked to get ready
// for a window, and a HUD's window is built hidden; only for a reminder the
// scan would really fire in that time.
TEST(SchedulerTickRun, GetsReadyJustBeforeAReminderWouldFire) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir dir;
  // The defaults describe an ordinary HUD task that nothing is prepared for, so a row lists values
  // only as far as the last one that differs.
  struct Case {
    const char* what;
    std::int64_t due_in;
    const char* presentation = "hud";
    bool enabled = true;
    bool paused = false;
    bool popup_up = false;
    // Being asked and having a window built are separate results: the overlay row expects the host
    // to be asked but no hidden window to be queued.
    bool asked = false;
    const char* built = nullptr;  // the popup job, when one is queued
  } cases[] = {
      {"due in 3 s", 3, "hud", true, false, false, true, "prepare-hud 276"},
      {"due in 1 s", 1, "hud", true, false, false, true, "prepare-hud 276"},
      {"due in 4 s", 4},
      {"overdue: it fires instead", -1},
      {"an overlay builds its own window", 2, "overlay", true, false, false, true},
      {"switched off", 2, "hud", false},
      {"paused: it would move on instead", 2, "hud", true, true},
      {"a popup is up", 2, "hud", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::FakeApp fake;
    auto& [host, presence, sound, popups, tooltips, app] = fake;
    AppState initial = test::english_app_state(dir.path());
    initial.last_tick_at = kMonday10;
    ReminderTask t = interval_task("a", 20);
    t.enabled = c.enabled;
    t.popup_intensity = c.presentation;
    initial.tasks.push_back(t);
    // A later timer never hides the earlier one.
    initial.tasks.push_back(interval_task("b", 20));
    // `due_in` counts from the tick below, which runs at kMonday10 + 1. A value of 3 is the
    // earliest second that prepares; -1 is already due and fires.
    initial.timers["a"] = TaskTimerEntry{kMonday10 + 1 + c.due_in, false, std::nullopt};
    initial.timers["b"] = TaskTimerEntry{kMonday10 + 600, false, std::nullopt};
    if (c.paused) initial.dnd_until = kMonday10 + 600;
    if (c.popup_up) initial.active_popup = ActivePopupPayload{};
    auto shared = std::make_shared<SharedAppState>(initial);
    host.state().manage(shared);
    SchedulerLoopState loop;
    run_scheduler_tick(app, *shared, loop, kMonday10 + 1);
    EXPECT_EQ(host.preparations > 0, c.asked);
    auto jobs = popups.jobs();
    // Looks at the first job only. In the overdue row that is the popup itself, which does not
    // count as prepared.
    bool prepared = !jobs.empty() && jobs.front().rfind("prepare-hud", 0) == 0;
    EXPECT_EQ(prepared ? jobs.front() : std::string("none"), c.built ? c.built : "none");
  }
}

// The user moves the machine to another time zone while the program runs: a
// 09:00 reminder fires at the new zone's 09:00, not the old one's.
TEST(SchedulerTickRun, ATimeZoneChangeTakesEffectWithinAMinute) {
  test::ScopedEnv tz("TZ", "UTC0");  // restores the zone afterwards
  test::TempDir dir;
  test::FakeApp fake;
  auto& [host, presence, sound, popups, tooltips, app] = fake;
  AppState initial;
  initial.data_dir = dir.path();
  initial.settings = default_settings();
  initial.last_tick_at = kMonday10;
  const std::int64_t tuesday9_utc = kMonday10 + 23 * 3600;
  // In the new zone it is already 19:00 on Monday, so the next 09:00 is 14 hours away, nine hours
  // sooner than in UTC.
  const std::int64_t tuesday9_tokyo = kMonday10 + 14 * 3600;  // 00:00 UTC
  struct Case {
    const char* id;
    TaskTimerEntry before;
    std::optional<std::int64_t> after;
  } cases[] = {
      {"nine", {tuesday9_utc, false, std::nullopt}, tuesday9_tokyo},
      {"postponed", {kMonday10 + 300, true, std::nullopt}, kMonday10 + 300},  // relative: stays
  };
  for (const auto& c : cases) {
    initial.tasks.push_back(fixed_task(c.id, {"09:00"}));
    initial.timers[c.id] = c.before;
  }
  auto shared = std::make_shared<SharedAppState>(initial);
  host.state().manage(shared);

  SchedulerLoopState loop;
  // One tick runs in the old zone first, so that the change happens to a running loop and not
  // before it starts.
  run_scheduler_tick(app, *shared, loop, kMonday10);
  // As the system's zone changes under the running program.
#ifdef _WIN32
  ::_putenv_s("TZ", "JST-9");
#else
  ::setenv("TZ", "JST-9", 1);
#endif
  // In the TZ text the sign is reversed, so JST-9 means nine hours ahead of UTC. Sixty ticks are
  // the longest the switch may take, and they also take the counter past 30 and 60, where the
  // state is saved.
  for (std::int64_t t = 1; t <= 60; ++t) run_scheduler_tick(app, *shared, loop, kMonday10 + t);

  EXPECT_EQ(format_local(kMonday10, "%H:%M"), "19:00") << "local times are in the new zone";
  auto saved = load_scheduler_state(dir.path());
  ASSERT_TRUE(saved);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(shared->lock()->timers.at(c.id).next_fire_ts, c.after);
    EXPECT_EQ(saved->entries.at(c.id).next_fire_ts, c.after) << "and saved";
  }
}

// Presence is read again when the popup is about to be shown, since the user may have left after
// the tick decided to fire. The popup is then withdrawn without window or sound and tried later as
// a snooze.
TEST(SchedulerTickRun, AwayAtPresentationWithdrawsTheScheduledPopup) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir dir;
  test::FakeApp fake;
  auto& [host, presence, sound, popups, tooltips, app] = fake;
  PresenceReadings away;
  away.away.saver_running = true;
  AppState initial;
  initial.data_dir = dir.path();
  initial.tasks.push_back(interval_task("a", 20));
  auto shared = std::make_shared<SharedAppState>(initial);
  host.state().manage(shared);

  ActivePopupPayload payload;
  {
    // Sets up what a tick leaves behind when it fires. The block ends before `present_popup` is
    // called, because that call changes the same shared state and the lock must be free by then.
    auto st = shared->lock();
    payload = build_active_popup_payload(*st, st->tasks[0], false, kMonday10);
    st->active_popup = payload;
    st->popup_shown_at = kMonday10;
  }
  presence.set(away);
  present_popup(app, payload);
  EXPECT_TRUE(popups.jobs().empty());
  EXPECT_TRUE(sound.played().empty());
  auto st = shared->lock();
  EXPECT_FALSE(st->active_popup);
  // The test adds no timer for this task, so the entry comes from the code being tested.
  EXPECT_TRUE(st->timers.at("a").snoozed);
}

// The prepared HUD is asked for once, the popup then takes it, and the tick
// after the due second releases whatever no popup took.
TEST(SchedulerTickRun, PreparesOnceThenShowsThenReleases) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir dir;
  test::FakeApp fake;
  auto& [host, presence, sound, popups, tooltips, app] = fake;

  AppState initial = test::english_app_state(dir.path());
  initial.last_tick_at = kMonday10;
  initial.tasks.push_back(interval_task("a", 20));
  initial.timers["a"] = TaskTimerEntry{kMonday10 + 5, false, std::nullopt};
  auto shared = std::make_shared<SharedAppState>(initial);
  host.state().manage(shared);

  SchedulerLoopState loop;
  // The timer is due at second 5. Seconds 3 and 4 are also within the time for preparing, yet no
  // second request may appear; that needs the one `loop` kept across all six ticks.
  for (std::int64_t s = 1; s <= 6; ++s) run_scheduler_tick(app, *shared, loop, kMonday10 + s);
  auto jobs = popups.jobs();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0], "prepare-hud 276");  // at 2: due in three seconds
  EXPECT_EQ(jobs[1].rfind("hud ", 0), 0u);  // at 5
  EXPECT_EQ(jobs[2], "release-hud");  // at 6
}

// The target is 20 ms past a full second, so that a slightly early wake-up does not still read the
// old second. At 500 ms the wait is 1020 - 500 = 520 ms; at 21 ms the margin has passed and it is
// 1020 - 21 = 999 ms.
TEST(SchedulerLoopStart, WaitsUntilJustAfterTheNextWallClockSecond) {
  using std::chrono::milliseconds;
  // Builds the clock value from milliseconds since the epoch, so the test does not depend on the
  // real time.
  const auto at = [](std::int64_t ms) { return std::chrono::system_clock::time_point(milliseconds(ms)); };
  const struct {
    std::int64_t now_ms;
    std::int64_t delay_ms;
  } cases[] = {
      {kMonday10 * 1000, 20},         // on the turn: just past it, not a second later
      {kMonday10 * 1000 + 5, 15},     // just after the turn, still inside the margin
      {kMonday10 * 1000 + 20, 0},     // exactly at the margin
      {kMonday10 * 1000 + 21, 999},   // past the margin: the next turn
      {kMonday10 * 1000 + 500, 520},  //
      {kMonday10 * 1000 + 999, 21},   //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(delay_to_next_wall_second(at(c.now_ms)), milliseconds(c.delay_ms)) << c.now_ms;
  }
}

}  // namespace
}  // namespace mv
