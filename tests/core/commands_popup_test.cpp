// The popup and pause commands through the dispatcher: pausing, previews,
// answering a popup (which popup, timers, statistics, windows, events),
// leaving the HUD for the dashboard, HUD size and sounds.
#include "command_test_support.h"

#include <cmath>
#include <limits>
#include <variant>

#include "core/commands/commands_popup.h"
#include "core/engine/scheduler_state.h"
#include "core/engine/sound_cues.h"
#include "core/records/goals.h"
#include "core/records/stats.h"

namespace mv {
namespace {

using test::CommandFixture;
using test::Reply;

// Each group of commands has a fixture class of its own, which gives it a separate suite name on
// the same fake host.
class CommandPause : public CommandFixture {};

// The pause has to agree in three places: the state in memory, the view the command answers with,
// and scheduler_state.json. Thirty minutes become 1800 seconds, and null ends the pause in all
// three.
TEST_F(CommandPause, SetsOrEndsThePauseAndAnswersTheView) {
  PresenceReadings readings;
  // The view takes its idle time from the presence readings, so this 42 must come back as
  // system_idle_secs.
  readings.idle_seconds = 42;
  presence.set(readings);
  const std::int64_t before = unix_now();
  Reply r = invoke("set_dnd_minutes", R"({"minutes":30})");
  const std::int64_t after = unix_now();
  ASSERT_TRUE(r.ok) << r.text;
  {
    // The block releases the state lock before the lines below take it again.
    auto st = shared->lock();
    ASSERT_TRUE(st->dnd_until);
    EXPECT_GE(*st->dnd_until, before + 1800);
    EXPECT_LE(*st->dnd_until, after + 1800);
  }
  json::Value view = r.json();
  EXPECT_EQ(std::get<std::int64_t>(view.find("dnd_remaining_secs")->v), 1800);
  EXPECT_EQ(std::get<std::int64_t>(view.find("system_idle_secs")->v), 42);
  EXPECT_FALSE(std::get<bool>(view.find("fullscreen_busy")->v));
  auto saved = load_scheduler_state(dir.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->dnd_until_ts, shared->lock()->dnd_until);

  r = invoke("set_dnd_minutes", R"({"minutes":null})");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(shared->lock()->dnd_until);
  EXPECT_TRUE(r.json().find("dnd_remaining_secs")->is_null());
  EXPECT_FALSE(load_scheduler_state(dir.path())->dnd_until_ts);
  EXPECT_EQ(events(), (std::vector<std::string>{"state-changed", "state-changed"}));
}

class CommandTriggerNow : public CommandFixture {};

// The id is one letter short of the task whose popup is showing, so only an exact match may count.
// The refusal is translated, unlike the one from quick_log_task_progress, and leaves the showing
// popup alone.
TEST_F(CommandTriggerNow, UnknownTaskInBothLanguages) {
  const ActivePopupPayload popup = start_popup("builtin-eye-rest");
  for (auto [language, text] : {std::pair{"en", "Task not found."}, std::pair{"zh-CN", "未找到对应提醒。"}}) {
    shared->lock()->settings.language = language;
    Reply r = invoke("trigger_task_now", R"({"taskId":"builtin-eye-res"})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, text);
  }
  EXPECT_EQ(shared->lock()->active_popup, popup);
  EXPECT_TRUE(popups.jobs().empty());
  EXPECT_TRUE(host.emitted().empty());
}

// A preview may push aside a real reminder, but that reminder must not be lost: its timer is set
// to fire again 60 seconds later and marked as snoozed.
TEST_F(CommandTriggerNow, PreviewReplacesAScheduledPopup) {
  start_popup("builtin-eye-rest");
  // Set so the test can see that postponing the withdrawn reminder changes the time and the
  // snoozed flag but keeps this key.
  shared->lock()->timers["builtin-eye-rest"].last_fixed_minute_key = "2026-03-09 09:00";
  // Copied by value before the command, to be compared with the timer afterwards.
  const TaskTimerEntry cervical_timer = shared->lock()->timers.at("builtin-cervical");
  const std::int64_t before = unix_now();
  Reply r = invoke("trigger_task_now", R"({"taskId":"builtin-cervical","modeOverride":"cervical-isometric"})");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "null");

  // Held until the end of the test, so no further command may be invoked below this line.
  auto st = shared->lock();
  // The withdrawn popup's task comes back a minute later, as a postponement.
  const TaskTimerEntry& eye = st->timers.at("builtin-eye-rest");
  EXPECT_GE(*eye.next_fire_ts, before + 60);
  EXPECT_TRUE(eye.snoozed);
  EXPECT_EQ(eye.last_fixed_minute_key, "2026-03-09 09:00");
  // The preview itself changes no timer.
  EXPECT_EQ(st->timers.at("builtin-cervical"), cervical_timer);
  ASSERT_TRUE(st->active_popup);
  EXPECT_TRUE(st->active_popup->preview_only);
  EXPECT_EQ(st->active_popup->task.id, "builtin-cervical");
  EXPECT_EQ(st->active_popup->task.selected_mode_id, "cervical-isometric");
  EXPECT_TRUE(st->popup_shown_at);
  // The window job carries the session id of the new popup, which ties the window to the payload
  // in the state.
  EXPECT_EQ(popups.jobs(), std::vector<std::string>{"hud " + st->active_popup->session_id + " 276"});
  EXPECT_EQ(sound.played().size(), 1u);
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});
}

// A preview was asked for by hand, so neither a disabled task nor a running screen saver stops it.
TEST_F(CommandTriggerNow, DisabledTaskAndAwayUserStillGetThePreview) {
  PresenceReadings away;
  away.away.saver_running = true;
  presence.set(away);
  // Guards the premise: if the catalogue enabled this task, the test would no longer cover the
  // disabled case.
  ASSERT_FALSE(test::task_named(shared->lock()->tasks, "builtin-wrist").enabled);
  Reply r = invoke("trigger_task_now", R"({"taskId":"builtin-wrist"})");
  ASSERT_TRUE(r.ok);
  // Without a modeOverride the popup still gets a concrete mode.
  EXPECT_EQ(shared->lock()->active_popup->task.selected_mode_id, "wrist-carpal");
  // The disabled task had no timer, and previewing it must not create one.
  EXPECT_FALSE(shared->lock()->timers.count("builtin-wrist"));
  EXPECT_EQ(popups.jobs().size(), 1u);
}

// No popup is answered as JSON null, not as an error. Otherwise the text must equal the stored
// payload's own JSON, character for character.
TEST_F(CommandTriggerNow, GetActivePopupAnswersThePayload) {
  EXPECT_EQ(invoke("get_active_popup").text, "null");
  ASSERT_TRUE(invoke("trigger_task_now", R"({"taskId":"builtin-kegel"})").ok);
  Reply r = invoke("get_active_popup");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, json::to_json(*shared->lock()->active_popup));
}

class CommandCompletePopup : public CommandFixture {
 protected:
  // Builds the arguments by joining text without escaping. The extra part is one or more finished
  // "key":value pairs with no leading comma, since the comma is added here.
  std::string answer(const std::string& task_id, const std::string& action, const std::string& extra = "") {
    std::string s = R"({"taskId":")" + task_id + R"(","action":")" + action + "\"";
    if (!extra.empty()) s += "," + extra;
    return s + "}";
  }
  // Returns a copy made under the lock, or an empty day if nothing was recorded, so a missing
  // record shows up as failed comparisons instead of an exception from at().
  DailyStats today_stats() {
    auto st = shared->lock();
    auto it = st->stats_history.find(today());
    return it == st->stats_history.end() ? DailyStats{} : it->second;
  }
};

// An answer counts only if both the task id and the session id match the showing popup. A missing,
// null or blank session id matches nothing, and letter case matters. A late answer is not an
// error: the reply is still ok with null, but nothing changes.
TEST_F(CommandCompletePopup, AnswersToAnotherPopupAreIgnored) {
  struct Case {
    const char* name;
    bool popup;
    std::string session;  // the popup's
    std::string args;
  } cases[] = {
      {"no popup", false, "s-1", R"({"taskId":"builtin-eye-rest","action":"complete","sessionId":"s-1"})"},
      {"another task", true, "s-1", R"({"taskId":"builtin-cervical","action":"complete","sessionId":"s-1"})"},
      {"no session id", true, "s-1", R"({"taskId":"builtin-eye-rest","action":"complete"})"},
      {"null session id", true, "s-1", R"({"taskId":"builtin-eye-rest","action":"complete","sessionId":null})"},
      {"blank session id", true, "s-1", R"({"taskId":"builtin-eye-rest","action":"complete","sessionId":" \t "})"},
      {"another session", true, "s-1", R"({"taskId":"builtin-eye-rest","action":"complete","sessionId":"s-2"})"},
      {"case differs", true, "s-a", R"({"taskId":"builtin-eye-rest","action":"complete","sessionId":"S-A"})"},
  };
  for (const auto& c : cases) {
    shared->lock()->active_popup.reset();
    if (c.popup) {
      start_popup("builtin-eye-rest");
      // Replaces the generated session id with a known one, so the arguments in the table can be
      // written out in full.
      shared->lock()->active_popup->session_id = c.session;
    }
    const auto popup_before = shared->lock()->active_popup;
    const TimerMap timers_before = shared->lock()->timers;
    Reply r = invoke("complete_popup_action", c.args);
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_EQ(r.text, "null");
    EXPECT_EQ(shared->lock()->active_popup, popup_before) << c.name;
    EXPECT_EQ(shared->lock()->timers, timers_before) << c.name;
  }
  // Nothing is cleared between cases, so these final checks cover all of them at once.
  EXPECT_TRUE(popups.jobs().empty());
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_FALSE(fs::exists(dir / "stats.json"));
  EXPECT_FALSE(fs::exists(dir / "scheduler_state.json"));
}

// The id is sent with two spaces in front and a newline behind; the doubled backslash makes the
// newline a JSON escape. It must still match, and the skip then clears both the popup and the time
// it was shown.
TEST_F(CommandCompletePopup, SessionIdIsComparedTrimmed) {
  const ActivePopupPayload p = start_popup("builtin-eye-rest");
  Reply r = invoke("complete_popup_action", answer("builtin-eye-rest", "skip", "\"sessionId\":\"  " + p.session_id + "\\n\""));
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(shared->lock()->active_popup);
  EXPECT_FALSE(shared->lock()->popup_shown_at);
  EXPECT_EQ(popups.jobs(), std::vector<std::string>{"dismiss"});
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});
}

// Ten minutes give 600 seconds, a missing or null value gives the default of 300, and an explicit
// 0 means due at once, not the default. The null case is also a preview: unlike a skipped preview,
// a snoozed one does move the timer.
TEST_F(CommandCompletePopup, SnoozeSetsAPostponement) {
  struct Case {
    const char* extra;
    std::int64_t delay;
    bool preview;
    // When false, the timer entry is erased first, so the snooze has to create one.
    bool timer_exists;
  } cases[] = {
      {R"("snoozeMinutes":10)", 600, false, true},
      {"", 300, false, true},
      {R"("snoozeMinutes":null)", 300, true, true},
      {R"("snoozeMinutes":0)", 0, false, false},
  };
  for (const auto& c : cases) {
    const ActivePopupPayload p = start_popup("builtin-kegel", c.preview);
    {
      auto st = shared->lock();
      if (c.timer_exists) {
        // Overdue and not snoozed, so both fields must change while the fixed-minute key stays.
        st->timers["builtin-kegel"] = TaskTimerEntry{1, false, "2026-03-09 11:00"};
      } else {
        st->timers.erase("builtin-kegel");
      }
    }
    std::string extra = "\"sessionId\":\"" + p.session_id + "\"";
    // Looks at the first character: an empty string adds nothing, which leaves snoozeMinutes out
    // altogether.
    if (*c.extra) extra += std::string(",") + c.extra;
    const std::int64_t before = unix_now();
    ASSERT_TRUE(invoke("complete_popup_action", answer("builtin-kegel", "snooze", extra)).ok);
    const std::int64_t after = unix_now();
    const TaskTimerEntry e = shared->lock()->timers.at("builtin-kegel");
    EXPECT_GE(*e.next_fire_ts, before + c.delay) << c.extra;
    EXPECT_LE(*e.next_fire_ts, after + c.delay) << c.extra;
    EXPECT_TRUE(e.snoozed);
    // An existing key survives the snooze; a newly created entry starts without one.
    EXPECT_EQ(e.last_fixed_minute_key, c.timer_exists ? std::optional<std::string>("2026-03-09 11:00") : std::nullopt);
    EXPECT_EQ(load_scheduler_state(dir.path())->entries.at("builtin-kegel"), e);
  }
  // Snoozing is not a completion, so no statistics file may appear.
  EXPECT_FALSE(fs::exists(dir / "stats.json"));
}

// How the amount is chosen depends on the task. Hydration books waterMlAdded, else progressDelta,
// else its 200 ml step. The quota goal books the delta, or its step of 5 when none is sent. The
// paced goal books 1 unless an amount is sent.
TEST_F(CommandCompletePopup, CompletionRecordsTheRightAmounts) {
  // One task for each kind of goal, with kinds that have their own daily counter, so counter and
  // ledger can be checked separately.
  ReminderTask quota = test::custom_task("custom-quota", "push-ups");
  quota.kind = ModuleKind::upper_back;
  quota.daily_goal = QuotaGoal{50, "reps", 5, {}, true, true, std::nullopt};
  ReminderTask paced = test::custom_task("custom-paced", "breathe");
  paced.kind = ModuleKind::breathing;
  paced.daily_goal = PacedGoal{4u, true, true, std::nullopt};
  add_task(quota);
  add_task(paced);

  // Two cases are easy to misread. A quota delta of 0 stays 0 in the ledger, yet counts as a
  // completion and adds the 45 trained seconds. On a paced breathing task waterMlAdded of 999 goes
  // to the ledger, but no water is counted.
  struct Case {
    const char* name;
    std::string task_id;
    std::string extra;
    std::string ledger_key;
    std::uint32_t water;
    std::uint32_t ledger_value;
    std::uint32_t trained;
    // Reads the counter that must have gone up by one; null for hydration, which has none.
    std::function<std::uint32_t(const DailyStats&)> counter;
    std::string title;
  } cases[] = {
      {"hydration with water", "builtin-hydration", R"("waterMlAdded":250)", "hydration", 250, 250, 0, nullptr,
       "饮水补给"},
      {"hydration without amounts", "builtin-hydration", "", "hydration", 200, 200, 0, nullptr, "饮水补给"},
      {"hydration with a progress delta", "builtin-hydration", R"("progressDelta":330)", "hydration", 330, 330, 0,
       nullptr, "饮水补给"},
      {"quota default step", "custom-quota", "", goal_ledger_key(quota), 0, 5, 0,
       [](const DailyStats& d) { return d.upper_back_count; }, "push-ups"},
      {"quota delta of 0", "custom-quota", R"("progressDelta":0,"trainedSeconds":45)", goal_ledger_key(quota), 0,
       0, 45, [](const DailyStats& d) { return d.upper_back_count; }, "push-ups"},
      {"paced", "custom-paced", R"("waterMlAdded":999)", "kind:breathing", 0, 999, 0,
       [](const DailyStats& d) { return d.breathing_count; }, "breathe"},
      {"paced plain", "custom-paced", "", "kind:breathing", 0, 1, 0,
       [](const DailyStats& d) { return d.breathing_count; }, "breathe"},
      {"task deleted while shown", "custom-gone", R"("modeName":"m")", "custom-gone", 0, 1, 0,
       [](const DailyStats& d) { return d.custom_count; }, "健康打卡"},
  };
  for (const auto& c : cases) {
    // Both copies of the statistics are cleared, or the totals of earlier cases would add up.
    fs::remove(dir / "stats.json");
    shared->lock()->stats_history.clear();
    // The task is removed while its popup is showing. The answer is still recorded, under the
    // task's id as ledger key, in the custom counter and with a general title instead of the
    // task's own.
    if (c.task_id == "custom-gone") {
      add_task(test::custom_task("custom-gone"));
      start_popup("custom-gone");
      // Taken only after start_popup, which locks the state itself. Dropping the last task is
      // right because add_task has just appended it.
      auto st = shared->lock();
      st->tasks.pop_back();
    } else {
      start_popup(c.task_id);
    }
    const std::string session = shared->lock()->active_popup->session_id;
    std::string extra = "\"sessionId\":\"" + session + "\"";
    if (!c.extra.empty()) extra += "," + c.extra;
    Reply r = invoke("complete_popup_action", answer(c.task_id, "complete", extra));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;

    const DailyStats day = today_stats();
    EXPECT_EQ(day.completed_total, 1u) << c.name;
    EXPECT_EQ(day.water_ml, c.water) << c.name;
    EXPECT_EQ(day.active_seconds_trained, c.trained) << c.name;
    if (c.counter) {
      EXPECT_EQ(c.counter(day), 1u) << c.name;
    }
    ASSERT_EQ(day.progress_ledger.count(c.ledger_key), 1u) << c.name;
    EXPECT_EQ(day.progress_ledger.at(c.ledger_key).value, c.ledger_value) << c.name;
    EXPECT_EQ(day.progress_ledger.at(c.ledger_key).checkins, 1u) << c.name;
    ASSERT_EQ(day.logs.size(), 1u);
    EXPECT_EQ(day.logs[0].title, c.title) << c.name;
    // A completed popup shows its water in the log item too, unlike a manually logged hydration
    // workout, whose item shows 0.
    EXPECT_EQ(day.logs[0].water_ml, c.water) << c.name;
    EXPECT_EQ(day.logs[0].duration_secs, c.trained) << c.name;
    // Memory and file agree.
    EXPECT_EQ(json::read_text<StatsHistory>(test::read_file(dir / "stats.json")).value(),
              shared->lock()->stats_history);
  }
}

// Completing a scheduled popup restarts the timer, while skipping a preview must leave every timer
// as it was.
TEST_F(CommandCompletePopup, ScheduledPopupRearmsAndPreviewDoesNot) {
  // A scheduled hydration popup: its own timer restarts after the popup, and
  // so does every interval timer counting the same goal.
  shared->lock()->timers["builtin-hydration"] = TaskTimerEntry{1, true, std::nullopt};
  ActivePopupPayload p = start_popup("builtin-hydration");
  const std::int64_t before = unix_now();
  ASSERT_TRUE(invoke("complete_popup_action",
                     answer("builtin-hydration", "complete", "\"sessionId\":\"" + p.session_id + "\""))
                  .ok);
  TaskTimerEntry e = shared->lock()->timers.at("builtin-hydration");
  // The period starts over from the moment of the answer: 45 * 60 = 2700 seconds from now, not
  // from the old firing time.
  EXPECT_GE(*e.next_fire_ts, before + 45 * 60);
  EXPECT_FALSE(e.snoozed);

  // A skipped preview touches no timer, but the state is still saved, the
  // windows close and the pages hear of it.
  fs::remove(dir / "scheduler_state.json");
  // Distinctive values: any restart or postponement would replace the 7, and the comparison with
  // the copy below would fail.
  shared->lock()->timers["builtin-eye-rest"] = TaskTimerEntry{7, true, std::nullopt};
  const TimerMap timers = shared->lock()->timers;
  // Drops the event of the first half, so the check at the end counts only the preview's. Window
  // jobs are not cleared, which is why only the last one is looked at.
  host.clear_emitted();
  p = start_popup("builtin-eye-rest", /*preview=*/true);
  ASSERT_TRUE(
      invoke("complete_popup_action", answer("builtin-eye-rest", "skip", "\"sessionId\":\"" + p.session_id + "\"")).ok);
  EXPECT_EQ(shared->lock()->timers, timers);
  // The file was removed before the preview, so its presence shows that this answer saved it
  // again.
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));
  EXPECT_EQ(popups.jobs().back(), "dismiss");
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});
}

// A countdown runs once, so either answer, complete or skip, has to disable the task both in
// memory and in tasks.json.
TEST_F(CommandCompletePopup, FinishedCountdownIsSwitchedOff) {
  ReminderTask timer = test::custom_task("custom-countdown");
  timer.trigger = CountdownTrigger{25};
  add_task(timer);
  for (const char* action : {"complete", "skip"}) {
    // The first round switched the task off, so it is switched on again; it is the last in the
    // list because add_task appends.
    shared->lock()->tasks.back().enabled = true;
    fs::remove(dir / "tasks.json");
    ActivePopupPayload p = start_popup("custom-countdown");
    ASSERT_TRUE(
        invoke("complete_popup_action", answer("custom-countdown", action, "\"sessionId\":\"" + p.session_id + "\"")).ok);
    EXPECT_FALSE(test::task_named(shared->lock()->tasks, "custom-countdown").enabled) << action;
    // The file was deleted at the start of the round, so finding it shows that this very answer
    // wrote it. The test stops here otherwise, as the next line reads it.
    ASSERT_TRUE(fs::exists(dir / "tasks.json")) << action;
    const TaskList on_disk = *json::read_text<TaskList>(test::read_file(dir / "tasks.json"));
    EXPECT_FALSE(test::task_named(on_disk, "custom-countdown").enabled);
  }
}

// The popup is taken out of the state before the statistics are saved and is not put back on
// failure, so a second answer for the same session would be ignored.
TEST_F(CommandCompletePopup, FailedStatisticsSaveLeavesTheWindowsForTheError) {
  const std::string error = block_store("stats.json");
  ActivePopupPayload p = start_popup("builtin-hydration");
  Reply r = invoke("complete_popup_action",
                   answer("builtin-hydration", "complete", "\"sessionId\":\"" + p.session_id + "\""));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, error);
  // The page shows the error in the popup's window and closes it itself:
  // closed here, the window would take the error with it.
  EXPECT_TRUE(popups.jobs().empty());
  EXPECT_FALSE(shared->lock()->active_popup);
  EXPECT_TRUE(shared->lock()->stats_history.empty());
  // The timers are not saved after a failed statistics write, and no page is told of a change.
  EXPECT_FALSE(fs::exists(dir / "scheduler_state.json"));
  EXPECT_TRUE(host.emitted().empty());
}

class CommandOpenDashboard : public CommandFixture {};

// Leaving for the dashboard ends the popup but is not a completion, so no statistics are written.
// The navigation follows as a separate, delayed event, and the kind is also kept in the state for
// a page that asks for its bootstrap data.
TEST_F(CommandOpenDashboard, EndsThePopupOpensTheDashboardAndNavigatesLater) {
  ActivePopupPayload p = start_popup("builtin-eye-rest");
  // Taken before the command, so the measured wait cannot come out shorter than the real delay.
  const auto started = std::chrono::steady_clock::now();
  Reply r = invoke("open_dashboard_from_hud", R"({"kind":"eye_rest"})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "null");
  EXPECT_FALSE(shared->lock()->active_popup);
  EXPECT_FALSE(fs::exists(dir / "stats.json"));
  EXPECT_EQ(popups.jobs(), std::vector<std::string>{"dismiss"});
  EXPECT_EQ(shell.calls(), std::vector<std::string>{"open"});
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});

  // About 120 ms later every window hears which exercise to open.
  while (host.emitted().size() < 2 && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
    // Polls instead of sleeping for a fixed time: the loop ends as soon as the second event
    // arrives and gives up after five seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  auto emitted = host.emitted();
  ASSERT_EQ(emitted.size(), 2u);
  // The payload is a JSON string, so the quotation marks are part of it.
  EXPECT_EQ(emitted[1], (platform::EmittedEvent{"", "navigate-to-workout", "\"eye_rest\""}));
  EXPECT_GE(waited, std::chrono::milliseconds(kNavigateToWorkoutDelayMs));

  // The kind is delivered by exactly one bootstrap read.
  EXPECT_EQ(invoke("get_bootstrap_data").json().find("initial_workout_kind")->as_string(), "eye_rest");
  // The first read hands the kind over and clears it, so a second one gets null.
  EXPECT_TRUE(invoke("get_bootstrap_data").json().find("initial_workout_kind")->is_null());
}

// Opening the dashboard without a kind must also forget a kind left from earlier, or the next
// bootstrap read would hand out a stale exercise.
TEST_F(CommandOpenDashboard, WithoutAKindDropsAPendingOne) {
  shared->lock()->initial_workout_kind = ModuleKind::kegel;
  ASSERT_TRUE(invoke("open_dashboard_from_hud", R"({"kind":null})").ok);
  EXPECT_FALSE(shared->lock()->initial_workout_kind);
  // Waits twice the delay, so a navigation event sent by mistake would have arrived before the
  // check.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kNavigateToWorkoutDelayMs));
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});
}

class CommandHudSize : public CommandFixture {};

// Sizes are limited to the range from 0 to the work area, then lose their fraction: 360.75 becomes
// 360, and a height of 1e300 is cut to 693.3 and becomes 693. Out-of-range values are adjusted,
// not refused.
TEST_F(CommandHudSize, KeptWithinTheWorkArea) {
  // Work area 1920 x 1040 physical pixels at scale 1.5: 1280 x 693.3 logical.
  struct Case {
    const char* args;
    const char* job;
  } cases[] = {
      {R"({"width":360,"height":276})", "resize 360x276"},
      {R"({"width":360.75,"height":1e300})", "resize 360x693"},
      {R"({"width":-5,"height":-1e300})", "resize 0x0"},
      {R"({"width":5000,"height":100})", "resize 1280x100"},
  };
  for (const auto& c : cases) {
    Reply r = invoke("set_hud_size", c.args);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, "null");
    EXPECT_EQ(popups.jobs().back(), c.job) << c.args;
  }
  EXPECT_TRUE(host.emitted().empty());
}

// Calls the function directly, since JSON has no way to write NaN or infinity. One bad value is
// enough to drop the whole request, even if the other is usable.
TEST_F(CommandHudSize, NonFiniteSizesAreRefused) {
  set_hud_size(services.app, std::nan(""), 200);
  set_hud_size(services.app, 300, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(popups.jobs().empty());
  // With no monitor known only the lower bound applies.
  host.fake_monitors.clear();
  // The cursor goes too, so there is neither a position nor a monitor to take a work area from.
  host.fake_cursor.reset();
  // A width of 4000 passes unchanged, though the usual monitor would cap it at 1280, while -3 is
  // still raised to 0.
  set_hud_size(services.app, 4000, -3);
  EXPECT_EQ(popups.jobs(), std::vector<std::string>{"resize 4000x0"});
}

class CommandSynthAudio : public CommandFixture {};

// The kind decides which table the id is looked up in, and it is compared exactly: "Cue" with a
// capital letter is not a cue, so "hold" is looked up among the named sounds. A volume of 0.01 and
// the id "mute" play nothing, yet the command still succeeds.
TEST_F(CommandSynthAudio, PlaysPresetsAndCuesUnlessAway) {
  const SoundRecipe& hold = phase_cue_recipe("hold");
  const SoundRecipe* bowl = named_sound_recipe("bowl");
  ASSERT_NE(bowl, nullptr);
  struct Case {
    const char* args;
    std::vector<std::uint8_t> expected;  // empty: nothing plays
  } cases[] = {
      {R"({"kind":"preset","id":"bowl","volume":0.72})", synthesize_cue_wav(bowl->partials, bowl->total_secs, 0.72f)},
      {R"({"kind":"cue","id":"hold","volume":0.5})", synthesize_cue_wav(hold.partials, hold.total_secs, 0.5f)},
      {R"({"kind":"Cue","id":"hold","volume":0.5})",
       synthesize_cue_wav(named_sound_recipe("hold")->partials, named_sound_recipe("hold")->total_secs, 0.5f)},
      {R"({"kind":"cue","id":"hold","volume":0.01})", {}},
      {R"({"kind":"preset","id":"mute","volume":1})", {}},
  };
  for (const auto& c : cases) {
    // Without this, sounds from earlier cases would upset both the count and the check for
    // silence.
    sound.clear();
    Reply r = invoke("play_synth_audio", c.args);
    ASSERT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.text, "null");
    if (c.expected.empty()) {
      EXPECT_TRUE(sound.played().empty()) << c.args;
    } else {
      ASSERT_EQ(sound.played().size(), 1u) << c.args;
      // Compares the complete WAV bytes, so the recipe, the length and the volume all have to
      // match.
      EXPECT_EQ(sound.played()[0], c.expected) << c.args;
    }
  }

  PresenceReadings away;
  // A locked session counts as away. The same request that played in the first case must now stay
  // silent and still be answered as ok.
  away.away.lock_state = SessionLockState::locked;
  presence.set(away);
  sound.clear();
  ASSERT_TRUE(invoke("play_synth_audio", R"({"kind":"preset","id":"bowl","volume":0.72})").ok);
  EXPECT_TRUE(sound.played().empty());
}

}  // namespace
}  // namespace mv
