// The active popup: payload, presentation, withdrawal and window-close completion.
#include <gtest/gtest.h>

#include "core/base/clock.h"
#include "core/engine/popup.h"
#include "core/engine/quit.h"
#include "core/engine/scheduler_state.h"
#include "support/app_state.h"
#include "support/fake_app.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

// 10:00 UTC on 2026-03-09. The time and day strings expected below follow from it.
constexpr std::int64_t kNow = 1773014400 + 10 * 3600;

// A task that repeats every 20 minutes; a completed popup of it is therefore due again 1200 s
// later.
ReminderTask make_task(std::string id) { return test::TaskBuilder(std::move(id)).title("t").sound("drop").every(20); }

// The form is 8-4-4-4-12 hex digits in lower case. Index 14 carries the version digit, and index
// 19 the variant, whose top two bits are 10 and which therefore reads 8, 9, a or b.
TEST(PopupPayload, SessionIdIsVersion4Uuid) {
  std::string a = new_session_id();
  ASSERT_EQ(a.size(), 36u);
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(a[i], '-');
  EXPECT_EQ(a[14], '4');
  EXPECT_NE(std::string("89ab").find(a[19]), std::string::npos);
  for (char c : a) EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
  // Two calls in a row must differ, as the session id is what tells an old popup from the current
  // one.
  EXPECT_NE(a, new_session_id());
}

TEST(PopupPayload, BuiltFromStateAndWrittenWithoutEmptyGoal) {
  // Without a fixed zone the clock text and the day looked up in the statistics would depend on
  // the machine.
  test::ScopedEnv tz("TZ", "UTC0");
  AppState st = test::english_app_state({});
  // One half is exact in binary floating point, so the JSON text below is exactly 0.5.
  st.settings.sound_volume = 0.5f;
  ActivePopupPayload p = build_active_popup_payload(st, make_task("a"), true, kNow);
  EXPECT_EQ(p.today_water_ml, 0u);
  EXPECT_EQ(p.triggered_at, "10:00");
  EXPECT_TRUE(p.preview_only);
  std::string json = json::to_json(p);
  // This task has no daily goal, so the goal fields must be left out of the JSON altogether.
  EXPECT_EQ(json.find("goal_progress"), std::string::npos);
  // One literal fixes the order of these fields as well as their values, and its closing brace
  // shows that preview_only is the last one.
  EXPECT_NE(json.find(R"("sound_volume":0.5,"today_water_ml":0,"daily_water_goal_ml":2000,"triggered_at":"10:00","preview_only":true})"),
            std::string::npos)
      << json;

  ReminderTask water = make_task("builtin-hydration");
  water.kind = ModuleKind::hydration;
  water.daily_goal = QuotaGoal{2000, "ml", 200, {}, true, true, "hydration"};
  // Filed under the day kNow falls on; this entry supplies both the water total and the progress,
  // 600 of 2000.
  st.stats_history["2026-03-09"].water_ml = 600;
  p = build_active_popup_payload(st, water, false, kNow);
  EXPECT_EQ(p.today_water_ml, 600u);
  EXPECT_EQ(p.goal_progress_current, 600u);
  EXPECT_EQ(p.goal_progress_target, 2000u);
  EXPECT_EQ(p.goal_progress_unit, "ml");
}

// The height follows from what the HUD has to show. Each task below is a copy of an earlier one
// with a few parts changed, so a difference in height can be traced to those parts.
TEST(PopupPayload, HudHeights) {
  ReminderTask builtin_water = make_task("builtin-hydration");
  builtin_water.builtin = true;
  builtin_water.kind = ModuleKind::hydration;
  builtin_water.daily_goal = QuotaGoal{2000, "ml", 200, {}, true, true, "hydration"};

  ReminderTask custom = make_task("custom-1");
  CustomTrainingSpec training;
  training.mode = TrainingMode::guided;
  training.media_assets = {MediaAsset{}, MediaAsset{}};
  training.phases = {CustomTrainingPhase{}, CustomTrainingPhase{}, CustomTrainingPhase{}};
  custom.custom_training = training;
  custom.daily_goal = PacedGoal{};

  // Loses the goal as well as the guided mode, which brings the height from 506 down to 444.
  ReminderTask display_only = custom;
  display_only.custom_training->mode = TrainingMode::display_only;
  display_only.daily_goal.reset();

  // Copied from the task without a goal. Guided mode with nothing to guide through must come out
  // at 444, the same as display only.
  ReminderTask guided_no_phases = display_only;
  guided_no_phases.custom_training->mode = TrainingMode::guided;
  guided_no_phases.custom_training->phases.clear();

  // Keeps the goal and the phases, so the drop from 506 to 310 is due to the media alone.
  ReminderTask no_media = custom;
  no_media.custom_training->media_assets.clear();

  // Still carries both media assets, yet must match the 310 of the task without media.
  ReminderTask builtin_with_media = custom;
  builtin_with_media.builtin = true;

  struct Case {
    const char* name;
    // A reference, so the tasks above must outlive the table.
    const ReminderTask& task;
    double height;
  } cases[] = {
      {"built-in hydration with goal", builtin_water, 276},
      {"custom guided with phases and goal", custom, 506},
      {"display only, no goal", display_only, 444},
      {"guided without phases", guided_no_phases, 444},
      {"no media, with goal", no_media, 310},
      {"built-in ignores media", builtin_with_media, 310},
  };
  for (const auto& c : cases) EXPECT_EQ(hud_height_for(c.task), c.height) << c.name;
}

// Runs the popup functions against the fake host, sound, presence and popup windows of FakeApp.
// The tests and the code under test work on one shared state, so each test can prepare the state,
// call a function and look at what it left behind.
class PopupFlow : public ::testing::Test, public test::FakeApp {
 protected:
  PopupFlow() {
    AppState st;
    // State files are written under the temporary directory, which lets the tests check whether a
    // call has saved anything.
    st.data_dir = dir.path();
    st.settings = default_settings();
    st.tasks = {make_task("a")};
    shared = std::make_shared<SharedAppState>(st);
    // Registers the same handle the fixture keeps. The functions that take an App find the state
    // through the host.
    host.state().manage(shared);
  }

  // Stores a popup of the task the way every creator does.
  ActivePopupPayload start(const ReminderTask& t, bool preview) {
    // Takes the lock itself and gives it back on return, so call it with no lock held. The popup
    // and the time it was shown are stored under one lock and belong together.
    auto st = shared->lock();
    auto p = build_active_popup_payload(*st, t, preview, kNow);
    st->active_popup = p;
    st->popup_shown_at = kNow;
    return p;
  }

  // Keeps the zone at UTC for the whole of each test, so kNow reads as 10:00 on any machine.
  test::ScopedEnv tz{"TZ", "UTC0"};
  test::TempDir dir;
  AppStateHandle shared;
};

// Both words are compared exactly: "Overlay" falls back to the HUD, and "Mute" is taken for the
// name of a sound and plays. Sound is silent for "mute" or when the payload has it switched off.
TEST_F(PopupFlow, PresentChoosesWindowAndSound) {
  struct Case {
    const char* intensity;
    const char* sound;
    bool sound_enabled;
    bool overlay;
    bool plays;
  } cases[] = {
      {"overlay", "bowl", true, true, true},  {"Overlay", "bowl", true, false, true},
      {"hud", "mute", true, false, false},    {"hud", "Mute", true, false, true},
      {"hud", "chime", false, false, false},
  };
  for (const auto& c : cases) {
    ReminderTask t = make_task("a");
    t.popup_intensity = c.intensity;
    t.sound = c.sound;
    ActivePopupPayload p = start(t, false);
    // Changed in the returned copy alone. The popup in the state keeps its value, so the outcome
    // must follow from the payload handed over.
    p.sound_enabled = c.sound_enabled;
    // The fakes keep collecting over all rows, so each row compares with the counts from just
    // before it.
    const auto jobs_before = popups.jobs().size();
    const auto sounds_before = sound.played().size();
    present_popup(app, p);
    ASSERT_EQ(popups.jobs().size(), jobs_before + 1);
    // A search limited to position 0 tests for a prefix: the job must start with the kind of
    // window.
    EXPECT_EQ(popups.jobs().back().rfind(c.overlay ? "overlay " : "hud ", 0), 0u) << c.intensity;
    EXPECT_EQ(sound.played().size(), sounds_before + (c.plays ? 1 : 0)) << c.sound;
  }
}

TEST_F(PopupFlow, PreviewIsPresentedEvenWhileAway) {
  PresenceReadings away;
  // A running screen saver is enough by itself to count as away.
  away.away.saver_running = true;
  presence.set(away);
  ActivePopupPayload p = start(make_task("a"), true);
  present_popup(app, p);
  EXPECT_EQ(popups.jobs().size(), 1u);
  EXPECT_TRUE(shared->lock()->active_popup);
}

TEST_F(PopupFlow, CancelAndRearm) {
  // A scheduled popup: re-armed 60 s later, snoozed, keeping the minute key.
  {
    auto st = shared->lock();
    // 999 s is far from the 60 s expected below, so a timer that was left as it was cannot pass.
    st->timers["a"] = TaskTimerEntry{kNow + 999, false, "2026-03-09 09:00"};
  }
  start(make_task("a"), false);
  {
    auto st = shared->lock();
    // Takes the state itself, so the caller already holds the lock; it changes the timers and
    // saves them in the same call.
    cancel_and_rearm_popup(*st, kNow);
    EXPECT_FALSE(st->active_popup);
    EXPECT_FALSE(st->popup_shown_at);
    EXPECT_EQ(st->timers["a"], (TaskTimerEntry{kNow + 60, true, "2026-03-09 09:00"}));
  }
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));
  // Removed so that its absence after the next step proves that the preview wrote nothing.
  fs::remove(dir / "scheduler_state.json");

  // A preview: nothing changes, nothing is written.
  start(make_task("a"), true);
  {
    auto st = shared->lock();
    // Starts from an empty map, where a timer added for the preview would show up.
    st->timers.clear();
    cancel_and_rearm_popup(*st, kNow);
    EXPECT_TRUE(st->timers.empty());
  }
  EXPECT_FALSE(fs::exists(dir / "scheduler_state.json"));

  // A disabled task copy: no timer, but the state is still saved.
  ReminderTask off = make_task("a");
  // The task in the state's list stays enabled. That no timer appears shows that the copy inside
  // the popup decides.
  off.enabled = false;
  start(off, false);
  {
    auto st = shared->lock();
    cancel_and_rearm_popup(*st, kNow);
    EXPECT_TRUE(st->timers.empty());
  }
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));

  // A task without a timer gets one without a key.
  start(make_task("a"), false);
  // The timer map is still empty here, so there is no earlier minute key to carry over.
  auto st = shared->lock();
  cancel_and_rearm_popup(*st, kNow);
  EXPECT_EQ(st->timers["a"], (TaskTimerEntry{kNow + 60, true, std::nullopt}));
}

// A session id has to match the active popup, so a late request for an older one changes nothing.
// An empty id stands for whichever popup is active.
TEST_F(PopupFlow, DeferMatchesSessionOrAny) {
  ActivePopupPayload p = start(make_task("a"), false);
  defer_active_popup(app, "stale-session");
  EXPECT_TRUE(shared->lock()->active_popup);
  defer_active_popup(app, p.session_id);
  EXPECT_FALSE(shared->lock()->active_popup);
  start(make_task("a"), false);
  defer_active_popup(app, "");
  EXPECT_FALSE(shared->lock()->active_popup);
  // Without a registered state nothing happens.
  platform::FakeHost empty;
  // Its host has no state registered, and the call must return quietly instead of relying on one.
  App bare{&empty, &presence, &sound, &popups, nullptr};
  defer_active_popup(bare, "");
}

// Closing the window finishes the popup as far as timers are concerned, but adds nothing to the
// day's statistics. What follows depends on the trigger: a countdown is over, an interval starts
// again.
TEST_F(PopupFlow, WindowCloseCompletesWithoutStatistics) {
  ReminderTask cd = make_task("cd");
  cd.trigger = CountdownTrigger{5};
  {
    auto st = shared->lock();
    st->tasks.push_back(cd);
    // A countdown that has fired: the entry is there but has no next time. Completion must remove
    // the entry itself.
    st->timers["cd"] = TaskTimerEntry{std::nullopt, false, std::nullopt};
  }
  start(cd, false);
  {
    auto st = shared->lock();
    complete_popup_on_window_close(*st, kNow);
    EXPECT_FALSE(st->active_popup);
    // Index 1 because the countdown was appended after the fixture's own task.
    EXPECT_FALSE(st->tasks[1].enabled) << "a finished countdown is switched off";
    EXPECT_EQ(st->timers.count("cd"), 0u);
    EXPECT_TRUE(st->stats_history.empty());
  }
  // Switching the task off changes the task list and removing its timer changes the scheduler
  // state, so both files must be written.
  EXPECT_TRUE(fs::exists(dir / "tasks.json"));
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));

  // An interval task re-arms from now; the current list's copy is used.
  start(make_task("a"), false);
  {
    auto st = shared->lock();
    // Set after the popup took its copy, which still says 20 minutes. The 45 * 60 = 2700 s
    // expected below can come only from the list.
    st->tasks[0].trigger = IntervalTrigger{45, true};
    complete_popup_on_window_close(*st, kNow);
    EXPECT_EQ(st->timers["a"], (TaskTimerEntry{kNow + 45 * 60, false, std::nullopt}));
  }
  // A preview leaves the timers alone.
  start(make_task("a"), true);
  auto st = shared->lock();
  // Cleared so that a timer set again for the preview could not go unnoticed.
  st->timers.clear();
  complete_popup_on_window_close(*st, kNow);
  EXPECT_TRUE(st->timers.empty());
}

// A window event counts when three things hold: the window was destroyed, its slot names the
// session that is active, and the program is not quitting. Each step below breaks one of them
// before the last step meets them all.
TEST_F(PopupFlow, DestroyedWindowCompletesOnlyItsOwnActivePopup) {
  // An old HUD showed s-old; a newer popup now shows in the overlay.
  auto hud_slot = window_registry_entry("reminder-hud-flow", "s-old");
  ActivePopupPayload active = start(make_task("a"), false);
  auto overlay_slot = window_registry_entry("break-overlay-flow", active.session_id);
  // The slot still says s-old, which differs from the active session.
  on_popup_window_event(app, hud_slot, platform::WindowEvent::Destroyed);
  EXPECT_TRUE(shared->lock()->active_popup) << "the old window's destruction finishes nothing";
  on_popup_window_event(app, overlay_slot, platform::WindowEvent::FocusLost);
  EXPECT_TRUE(shared->lock()->active_popup);

  // A process-wide flag, so it must be set back before the last step and before other tests. The
  // check in between is an EXPECT, which goes on after a failure, so the reset is reached either
  // way.
  QUIT_REQUESTED = true;
  on_popup_window_event(app, overlay_slot, platform::WindowEvent::Destroyed);
  EXPECT_TRUE(shared->lock()->active_popup) << "nothing completes while quitting";
  QUIT_REQUESTED = false;

  on_popup_window_event(app, overlay_slot, platform::WindowEvent::Destroyed);
  auto st = shared->lock();
  EXPECT_FALSE(st->active_popup);
  // An ASSERT, because the next line reads the value.
  ASSERT_TRUE(st->timers["a"].next_fire_ts);
  // This path takes the time from the real clock and not from kNow. The 5 s allow for time passing
  // between the event and this check: the timer may lie as little as 1195 s ahead.
  EXPECT_GE(*st->timers["a"].next_fire_ts, unix_now() + 20 * 60 - 5) << "re-armed by its interval";
  EXPECT_FALSE(st->timers["a"].snoozed);
  EXPECT_TRUE(st->stats_history.empty());
}

// Asking again for a label returns the same slot with its session replaced, so the first handle
// reads s3 as well. Other labels are untouched. Slots live as long as the process, and therefore
// each test uses labels of its own.
TEST(PopupRegistry, SlotPerLabelHoldsTheLatestSession) {
  auto hud1 = window_registry_entry("reminder-hud-test", "s1");
  auto overlay = window_registry_entry("break-overlay-test", "s2");
  auto hud2 = window_registry_entry("reminder-hud-test", "s3");
  EXPECT_EQ(hud1, hud2);
  EXPECT_EQ(hud1->get(), "s3");
  EXPECT_EQ(overlay->get(), "s2");
}

}  // namespace
}  // namespace mv
