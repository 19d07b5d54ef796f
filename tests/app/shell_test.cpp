// The desktop shell on the fake host: the exit rule, the popup windows' jobs,
// the dashboard window and the notification-area menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>
#include <thread>

#ifdef __linux__
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#endif

#include "app/dashboard.h"
#include "app/popup_windows.h"
#include "app/shell.h"
#include "app/tray_menu.h"
#include "core/base/clock.h"
#include "core/commands/commands_logging.h"
#include "core/commands/commands_popup.h"
#include "core/engine/popup.h"
#include "core/engine/quit.h"
#include "core/engine/scheduler_state.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"
#include "support/app_state.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using platform::FakeHost;

// Turns each call and its arguments into one string, such as "menu en off" or "check 350", so a
// test can compare the whole sequence, order included, in a single expectation.
class RecordingShell : public ShellActions {
 public:
  void open_main_window() override { calls.push_back("open"); }
  void refresh_tray_menu(const std::string& language, bool fullscreen) override {
    calls.push_back("menu " + language + (fullscreen ? " on" : " off"));
  }
  void schedule_update_check(std::uint64_t delay_ms) override { calls.push_back("check " + std::to_string(delay_ms)); }
  void run_update_check_flow() override { calls.push_back("flow"); }
  std::vector<std::string> calls;
};

// What matters is whether a code is present, not its value: 0 passes before quit just as 3 does,
// while a request without a code has to wait for the quit flag.
TEST(ShellExitRule, OnlyCodelessRequestsAreRefusedBeforeQuit) {
  struct Case {
    std::optional<int> code;
    bool quit;
    bool allowed;
  } cases[] = {{std::nullopt, false, false}, {std::nullopt, true, true}, {0, false, true}, {3, false, true}};
  for (const auto& c : cases) EXPECT_EQ(allow_exit_request(c.code, c.quit), c.allowed);
}

ReminderTask task(std::string id) { return test::TaskBuilder(std::move(id)).titled_by_id().sound("drop").every(20); }

// Wires an App to fakes around one shared state with three tasks. Tests either call the run_
// methods, which do a popup job on the test's own thread, or queue work and then call
// worker.drain() before looking at the windows.
class ShellFixture : public ::testing::Test {
 protected:
  ShellFixture() {
    AppState st = test::english_app_state(dir.path());
    st.tasks = {task("a"), task("builtin-hydration"), task("builtin-eye-rest")};
    st.tasks[1].kind = ModuleKind::hydration;
    // The water tests expect the hydration timer to be set 45 * 60 seconds after a logged glass,
    // which comes from this interval.
    st.tasks[1].trigger = IntervalTrigger{45, false};
    st.tasks[1].daily_goal = QuotaGoal{2000, "ml", 200, {}, true, true, "hydration"};
    shared = std::make_shared<SharedAppState>(st);
    host.state().manage(shared);
    // A 1920 x 1080 screen at scale 1.5 whose work area is 40 pixels shorter. The sizes and
    // positions expected in the window log are computed from these numbers.
    host.fake_monitors = {platform::Monitor{"m", 0, 0, 1920, 1080, 0, 0, 1920, 1040, 1.5}};
    host.fake_cursor = std::pair{100.0, 100.0};
    app.host = &host;
    app.presence = &presence;
    app.sound = &sound;
    app.popups = &popups;
    app.shell = &shell;
    popups.bind(app);
  }

  // Stores a popup the way every creator does and returns its session id.
  std::string start_popup(const std::string& id, bool preview = false) {
    auto st = shared->lock();
    // An id that is not in the list falls back to the first task.
    const ReminderTask* t = &st->tasks[0];
    for (const auto& x : st->tasks) {
      if (x.id == id) t = &x;
    }
    auto p = build_active_popup_payload(*st, *t, preview, unix_now());
    // Overwrites any popup already active without touching its window. The tests use this to leave
    // an old window open beside a newer popup.
    st->active_popup = p;
    st->popup_shown_at = unix_now();
    return p.session_id;
  }

  bool logged(const std::string& line) const {
    auto log = host.window_log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  long count(const std::string& line) const {
    auto log = host.window_log();
    return std::count(log.begin(), log.end(), line);
  }
  // An absent line gives the log's size, so EXPECT_LT fails when the line that should come first
  // was not logged.
  std::size_t position(const std::string& line) const {
    auto log = host.window_log();
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), line) - log.begin());
  }
  std::vector<platform::EmittedEvent> events_to(const std::string& label) const {
    std::vector<platform::EmittedEvent> out;
    for (const auto& e : host.emitted()) {
      if (e.target == label) out.push_back(e);
    }
    return out;
  }

  test::TempDir dir;
  FakeHost host;
  platform::FakePresence presence;
  platform::FakeSound sound;
  RecordingShell shell;
  // Declared before popups, which is constructed with it and queues its jobs on it.
  WindowWorker worker;
  HostPopupWindows popups{worker};
  App app;
  AppStateHandle shared;
};

TEST_F(ShellFixture, HudIsBuiltPlacedAndShownWithoutFocus) {
  std::string s = start_popup("a");
  popups.run_show_reminder_hud(s, 276);
  auto options = host.options_of("reminder-hud");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->route, "index.html#/hud");
  EXPECT_EQ(options->title, "Morvanith Reminder");
  EXPECT_EQ(options->width, 392);
  EXPECT_EQ(options->height, 276);
  EXPECT_TRUE(options->always_on_top && options->skip_taskbar && options->popup && options->all_workspaces);
  EXPECT_FALSE(options->focused || options->visible || options->decorations || options->resizable || options->shadow);
  // Options are in logical pixels, the log in physical ones: 392 x 276 times 1.5 is 588 x 414. The
  // position leaves 18 logical pixels, 27 physical, to the work area's right and bottom edges:
  // 1920 - 588 - 27 = 1305 and 1040 - 414 - 27 = 599.
  EXPECT_TRUE(logged("size reminder-hud 588x414"));
  EXPECT_TRUE(logged("move reminder-hud 1305,599"));
  EXPECT_TRUE(logged("show reminder-hud"));
  EXPECT_EQ(events_to("reminder-hud").size(), 1u);
  EXPECT_EQ(events_to("reminder-hud")[0].event, "hud-payload-updated");

  // Reused for the next popup: re-placed for the new height, told again.
  std::string s2 = start_popup("a");
  popups.run_show_reminder_hud(s2, 444);
  EXPECT_EQ(count("build reminder-hud"), 1);
  // The window keeps its width and takes the new height: 444 * 1.5 = 666.
  EXPECT_TRUE(logged("size reminder-hud 588x666"));
  EXPECT_EQ(events_to("reminder-hud").size(), 2u);
}

// A HUD built hidden ahead of its reminder is the window the popup then uses;
// one no popup took is closed by the release, and its end finishes nothing.
TEST_F(ShellFixture, APreparedHudIsReusedByThePopupOrReleased) {
  popups.run_prepare_reminder_hud(276);
  EXPECT_EQ(count("build reminder-hud"), 1);
  EXPECT_FALSE(logged("show reminder-hud")) << "prepared, not shown";
  // A prepared window has no popup to show yet, so no payload is sent until one takes it over.
  EXPECT_TRUE(events_to("reminder-hud").empty());

  std::string s = start_popup("a");
  popups.run_show_reminder_hud(s, 444);
  EXPECT_EQ(count("build reminder-hud"), 1);
  EXPECT_TRUE(logged("size reminder-hud 588x666"));
  EXPECT_TRUE(logged("show reminder-hud"));
  ASSERT_EQ(events_to("reminder-hud").size(), 1u);
  // Once a popup has taken the window the release must leave it alone, or it would close a
  // reminder the user is looking at.
  popups.run_release_prepared_hud();
  EXPECT_FALSE(logged("close reminder-hud")) << "the release closed the popup's own window";
  host.destroy_window("reminder-hud");
  EXPECT_FALSE(shared->lock()->active_popup) << "the popup shown in the prepared window ends with it";

  popups.run_prepare_reminder_hud(276);
  popups.run_prepare_reminder_hud(276);
  EXPECT_EQ(count("build reminder-hud"), 2) << "a second prepare builds nothing more";
  // With no popup active, the window from the two prepares is unclaimed, which is the case the
  // release has to close.
  shared->lock()->active_popup = std::nullopt;
  popups.run_release_prepared_hud();
  EXPECT_EQ(count("close reminder-hud"), 1);
  EXPECT_FALSE(host.window_exists("reminder-hud"));
}

TEST_F(ShellFixture, OverlayReplacesHudAndTheOldHudsDestructionFinishesNothing) {
  std::string first = start_popup("a");
  popups.run_show_reminder_hud(first, 276);
  std::string second = start_popup("a");
  popups.run_show_break_overlay(second);
  // The old window goes before the new one is built, so its end arrives while the second popup is
  // already the active one. That end must not finish it.
  EXPECT_LT(position("close reminder-hud"), position("build break-overlay"));
  auto hud_events = events_to("reminder-hud");
  EXPECT_EQ(hud_events.back().event, "hud-dismissed");
  EXPECT_TRUE(shared->lock()->active_popup) << "the HUD's destroyed event found a newer popup";
  auto overlay = host.options_of("break-overlay");
  ASSERT_TRUE(overlay);
  EXPECT_EQ(overlay->width, 1280);  // 1920 physical at scale 1.5
  EXPECT_EQ(overlay->height, 720);
  // The overlay covers the full screen height of 1080, not the 1040 of the work area that the HUD
  // keeps to.
  EXPECT_TRUE(logged("size break-overlay 1920x1080"));
  EXPECT_TRUE(logged("move break-overlay 0,0"));
  EXPECT_TRUE(events_to("break-overlay").empty()) << "a new overlay asks for its popup itself";

  // Reused overlay: shown again and told.
  std::string third = start_popup("a");
  popups.run_show_break_overlay(third);
  // A reused overlay has already asked for its popup once, so this time it has to be told about
  // the new one.
  EXPECT_EQ(events_to("break-overlay").size(), 1u);

  // A HUD now closes the overlay without an event.
  popups.run_show_reminder_hud(start_popup("a"), 276);
  // The overlay's end is checked after the work posted to the host has run.
  host.run_posted();
  EXPECT_FALSE(host.window_exists("break-overlay"));
  // Still the single event from the reuse above: the overlay got no dismissal message.
  EXPECT_EQ(events_to("break-overlay").size(), 1u);
}

TEST_F(ShellFixture, ClosingThePopupWindowEndsItsPopupWithoutStatistics) {
  std::string s = start_popup("a");
  popups.run_show_reminder_hud(s, 276);
  host.destroy_window("reminder-hud");
  // Locked after the window is destroyed, because ending the popup changes this same state.
  auto st = shared->lock();
  EXPECT_FALSE(st->active_popup);
  EXPECT_TRUE(st->stats_history.empty());
  // The popup is gone but its task keeps a timer, so the reminder will come round again.
  EXPECT_TRUE(st->timers.count("a"));
}

// The user closes the old popup window just as the job for the next popup
// runs: the old window's end must not take the new popup with it, and the new
// popup must get a window of its own.
TEST_F(ShellFixture, AnOldPopupWindowClosedWhileTheNextIsQueuedEndsOnlyItsOwn) {
  struct Case {
    const char* label;
    bool overlay;
  } cases[] = {{"reminder-hud", false}, {"break-overlay", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Lets the two kinds of popup window go through the same steps.
    auto show = [&](const std::string& id) {
      c.overlay ? popups.run_show_break_overlay(id) : popups.run_show_reminder_hud(id, 276);
    };
    std::string old_popup = start_popup("a");
    show(old_popup);
    ASSERT_TRUE(host.window_exists(c.label));
    std::string next_popup = start_popup("a");
    // The hook closes the old window from inside the next popup's job, when the state already
    // holds the new popup but the old window is still the one on screen.
    host.before_next_main_step = [&] { host.destroy_window(c.label); };
    show(next_popup);
    auto st = shared->lock();
    ASSERT_TRUE(st->active_popup) << "the old window's end finished the new popup";
    // The session id tells the two popups apart; both come from the same task, so the task id
    // would not.
    EXPECT_EQ(st->active_popup->session_id, next_popup);
    EXPECT_TRUE(host.window_exists(c.label)) << "the new popup has a window";
    EXPECT_TRUE(host.window_visible(c.label));
    // Cleared so that the second case starts without an active popup.
    st->active_popup.reset();
    st->popup_shown_at.reset();
  }

  // The window built for the new popup does end it when it is closed.
  std::string last = start_popup("a");
  popups.run_show_reminder_hud(last, 276);
  host.destroy_window("reminder-hud");
  EXPECT_FALSE(shared->lock()->active_popup);
}

TEST_F(ShellFixture, FailedBuildOrAbsentUserWithdrawsThePopup) {
  // First reason to withdraw: the window cannot be built. The popup must not stay active with
  // nothing on screen, so it is taken back and its task is snoozed.
  host.fail_builds = true;
  start_popup("a");
  std::string s = shared->lock()->active_popup->session_id;
  popups.run_show_reminder_hud(s, 276);
  EXPECT_FALSE(shared->lock()->active_popup);
  EXPECT_TRUE(shared->lock()->timers.at("a").snoozed) << "re-armed 60 s later";

  host.fail_builds = false;
  PresenceReadings away;
  // Second reason: nobody is there. A running screen saver alone is enough, and no overlay is left
  // behind.
  away.away.saver_running = true;
  presence.set(away);
  s = start_popup("a");
  popups.run_show_break_overlay(s);
  EXPECT_FALSE(shared->lock()->active_popup);
  EXPECT_FALSE(host.window_exists("break-overlay"));
}

TEST_F(ShellFixture, DismissAndResize) {
  popups.run_resize_hud(392, 300);
  EXPECT_TRUE(host.window_log().empty()) << "no HUD, nothing to resize";
  popups.run_show_reminder_hud(start_popup("a"), 276);
  // The monitor changes after the HUD was placed, which shows that a resize works from the current
  // screen. At scale 1.0 the position is 2560 - 392 - 18 = 2150 and 1400 - 300 - 18 = 1082.
  host.fake_monitors = {platform::Monitor{"m", 0, 0, 2560, 1440, 0, 0, 2560, 1400, 1.0}};
  popups.run_resize_hud(392, 300);
  EXPECT_TRUE(logged("size reminder-hud 392x300"));
  EXPECT_TRUE(logged("move reminder-hud 2150,1082"));
  popups.run_dismiss_popup_windows();
  EXPECT_FALSE(host.window_exists("reminder-hud"));
  EXPECT_EQ(events_to("reminder-hud").back().event, "hud-dismissed");
}

TEST_F(ShellFixture, JobsRunInQueueOrderOnTheWorker) {
  // Unlike the run_ methods these two queue their jobs. The HUD must be built before the dismissal
  // runs, or it would stay open with nothing left to close it.
  popups.show_reminder_hud(start_popup("a"), 276);
  popups.post_dismiss_popup_windows();
  worker.drain();
  EXPECT_LT(position("build reminder-hud"), position("close reminder-hud"));
}

#ifdef __linux__
// Runs `body` in a child process in which no thread can be started: the
// kernel answers every request for one with EAGAIN, as at a thread limit. The
// child's exit code, or 128 + the signal that ended it.
int exit_code_without_threads(const std::function<int()>& body) {
  // The filter cannot be removed once installed, so it goes into a child process and the test
  // program keeps its threads.
  pid_t pid = ::fork();
  if (pid == 0) {
    // Refuses clone3 outright, because its flags sit in memory that a filter cannot read. Plain
    // clone is refused just when its first argument has CLONE_THREAD set, so starting a process
    // still works. The jump counts are relative to the next instruction: 3 from the clone3 test
    // lands on the EAGAIN line, 3 from the clone test on the allowing one.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 3, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    // An unprivileged process may install a filter only after giving up new privileges, so the
    // order of the two calls matters. Exit code 100 reports that the kernel refused.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
      ::_exit(100);
    }
    // An exception that escapes ends the child as it would end the program.
    auto run = [&]() noexcept { return body(); };
    ::_exit(run());  // no exit handlers: they might want threads
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  // An exception escaping the noexcept lambda calls terminate and aborts, so it shows up as 128 +
  // 6 = 134.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(WindowWorkerStart, AWorkerThatCannotStartDropsItsJobsAndTheProgramGoesOn) {
  int code = exit_code_without_threads([] {
    try {
      // Proves the filter works before the real test: without it, a worker that simply started
      // would give a misleading result.
      std::thread probe([] {});
      probe.join();
      return 101;  // threads still start: the test proves nothing here
    } catch (const std::system_error&) {
    }
    bool ran = false;
    {
      // The inner scope also runs the worker's destructor in the child, so a hang or crash there
      // counts against the test too.
      WindowWorker worker;
      worker.queue([&] { ran = true; });
      worker.queue([&] { ran = true; });
      worker.drain();  // nothing is left waiting for a worker that never came
    }
    return ran ? 1 : 0;
  });
  // 100 comes from the filter's set-up, 101 from the probe, 1 from a job that ran; 0 is the single
  // good answer.
  if (code == 100) GTEST_SKIP() << "this kernel refuses seccomp filters";
  ASSERT_NE(code, 101) << "the filter did not stop threads from starting";
  EXPECT_EQ(code, 0) << "jobs ran, or the program ended (128 + signal) when the worker could not start";
}
#endif

TEST_F(ShellFixture, DashboardBuildsOnceThenRestores) {
  show_dashboard_window(host, &shell);
  auto options = host.options_of("main");
  ASSERT_TRUE(options);
  EXPECT_EQ(options->title, "澜禾 Morvanith");
  EXPECT_EQ(options->route, "index.html#/dashboard");
  EXPECT_EQ(options->min_width, 880);
  EXPECT_TRUE(logged("focus main"));
  show_dashboard_window(host, &shell);
  EXPECT_EQ(count("build main"), 1);
  // Both openings schedule a check, the one that built the window and the one that brought it
  // back.
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"check 350", "check 350"}));

  // The first focus schedules nothing; a focus that returns does.
  shell.calls.clear();
  host.send_window_event("main", platform::WindowEvent::FocusGained);
  EXPECT_TRUE(shell.calls.empty());
  // Only a gain that follows a loss counts, so the second of the two gains below adds nothing. The
  // delay is 250 here, against 350 for opening the window.
  host.send_window_event("main", platform::WindowEvent::FocusLost);
  host.send_window_event("main", platform::WindowEvent::FocusGained);
  host.send_window_event("main", platform::WindowEvent::FocusGained);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"check 250"}));

  // A separate host and recorder, so the calls already recorded above cannot hide one made after
  // the failed build.
  FakeHost failing;
  failing.fail_builds = true;
  RecordingShell quiet;
  show_dashboard_window(failing, &quiet);
  EXPECT_TRUE(quiet.calls.empty()) << "no update check after a failed build";
}

TEST(TrayMenu, ItemsInBothLanguages) {
  auto en = build_tray_menu("en", true);
  // "en-US" gives the Chinese menu: of the codes tried here just the exact "en" selects English,
  // and "EN" for the tooltip below does not either.
  auto zh = build_tray_menu("en-US", false);
  // The 19 entries include the separators, so the indexes below shift when an item or a separator
  // is added.
  ASSERT_EQ(en.size(), 19u);
  ASSERT_EQ(zh.size(), 19u);
  EXPECT_EQ(en[0].id, "open_dashboard");
  EXPECT_EQ(en[0].text, "Open Morvanith");
  EXPECT_EQ(zh[0].text, "打开澜禾");
  EXPECT_EQ(en[1].kind, platform::TrayMenuItem::Kind::Separator);
  EXPECT_EQ(en[12].id, "toggle_fullscreen_dnd");
  EXPECT_EQ(en[12].kind, platform::TrayMenuItem::Kind::Check);
  // The second argument of build_tray_menu() sets this tick.
  EXPECT_TRUE(en[12].checked);
  EXPECT_FALSE(zh[12].checked);
  EXPECT_EQ(en[17].text, "Check for Updates…");
  EXPECT_EQ(zh[18].text, "退出澜禾");
  EXPECT_EQ(start_tooltip("en"), "Morvanith");
  EXPECT_EQ(start_tooltip("EN"), "澜禾 Morvanith");
}

TEST_F(ShellFixture, TrayWaterTwice) {
  handle_tray_menu_event(app, "quick_water");
  handle_tray_menu_event(app, "quick_water");
  auto st = shared->lock();
  const DailyStats& today = st->stats_history.at(today_key());
  // Two glasses of 200 ml. The day's total, the log and the goal's ledger must all agree, since
  // one click feeds all three.
  EXPECT_EQ(today.water_ml, 400u);
  EXPECT_EQ(today.completed_total, 2u);
  ASSERT_EQ(today.logs.size(), 2u);
  EXPECT_EQ(today.logs[0].title, "Hydration");
  EXPECT_EQ(today.progress_ledger.at("hydration").value, 400u);
  // The hydration task is an interval task whose goal resets on logging.
  ASSERT_TRUE(st->timers.count("builtin-hydration"));
  // The clock is read again here, later than the clicks, so the check allows five seconds.
  EXPECT_GE(*st->timers.at("builtin-hydration").next_fire_ts, unix_now() + 45 * 60 - 5);
  EXPECT_TRUE(fs::exists(dir / "stats.json"));
  auto events = host.emitted();
  // One state-changed for each click.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.event == "state-changed"; }), 2);
}

TEST_F(ShellFixture, TrayWaterWithAFailedSaveChangesNothing) {
  fs::create_directories(dir / "stats.json" / "x");  // cannot be replaced
  handle_tray_menu_event(app, "quick_water");
  auto st = shared->lock();
  // Nothing may remain in memory that is not on disk: with the save refused there is no glass, no
  // new timer and no event telling the page otherwise.
  EXPECT_TRUE(st->stats_history.empty());
  EXPECT_FALSE(st->timers.count("builtin-hydration"));
  EXPECT_TRUE(host.emitted().empty());
}

TEST_F(ShellFixture, TrayPauseAndResume) {
  handle_tray_menu_event(app, "dnd_60");
  // The later choice replaces the earlier one even when it is shorter: the pause must end within
  // 30 minutes, not 60.
  handle_tray_menu_event(app, "dnd_30");
  {
    auto st = shared->lock();
    ASSERT_TRUE(st->dnd_until);
    EXPECT_LE(*st->dnd_until, unix_now() + 1800);
    EXPECT_GE(*st->dnd_until, unix_now() + 1795);
  }
  handle_tray_menu_event(app, "dnd_clear");
  handle_tray_menu_event(app, "dnd_clear");
  EXPECT_FALSE(shared->lock()->dnd_until);
  // Four clicks, four events: the second dnd_clear has nothing to clear and still reports.
  EXPECT_EQ(host.emitted().size(), 4u);
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));
}

TEST_F(ShellFixture, TrayPreviewReplacesTheRealPopup) {
  std::string real = start_popup("a");
  handle_tray_menu_event(app, "quick_eye");
  auto st = shared->lock();
  ASSERT_TRUE(st->active_popup);
  EXPECT_TRUE(st->active_popup->preview_only);
  EXPECT_EQ(st->active_popup->task.id, "builtin-eye-rest");
  EXPECT_TRUE(st->timers.at("a").snoozed) << "the real popup's task is re-armed";
  // Released before draining, because a queued popup job needs this lock and the drain would
  // otherwise wait for it without end.
  st.unlock();
  worker.drain();
  for (const auto& e : host.emitted()) EXPECT_NE(e.event, "state-changed") << "a preview emits no state-changed";
  EXPECT_TRUE(host.window_exists("reminder-hud"));

  // An item whose task is not in the list does nothing.
  handle_tray_menu_event(app, "quick_calf");
  EXPECT_EQ(shared->lock()->active_popup->task.id, "builtin-eye-rest");
  handle_tray_menu_event(app, "no_such_item");
}

// The tray's water, pause and preview items and the page's matching commands
// run the same bodies on the application's clock: with a clock that is not
// the wall clock, both land exactly on its instant.
TEST_F(ShellFixture, TrayItemsAndTheirCommandsFollowTheApplicationsClock) {
  // Fixes the time zone, so the instant below falls on the day "2026-01-01" and in hour 9 wherever
  // the test runs.
  test::ScopedEnv tz("TZ", "UTC0");
  const std::int64_t now = 1'767'225'600 + 9 * 3600;  // 2026-01-01 09:00 UTC, not today
  app.now = [now] { return now; };
  struct Case {
    const char* name;
    std::function<void()> act;
    // A function returning void, because the ASSERT macros inside the checks leave through a plain
    // return.
    std::function<void(AppState&)> check;
  };
  // Makes a check that the pause ends exactly `secs` after the fixed clock; no slack is needed,
  // since the clock does not advance.
  auto dnd = [now](std::int64_t secs) {
    return [now, secs](AppState& st) {
      ASSERT_TRUE(st.dnd_until);
      EXPECT_EQ(*st.dnd_until, now + secs);
    };
  };
  auto water = [now](std::uint32_t ml) {
    return [now, ml](AppState& st) {
      ASSERT_TRUE(st.stats_history.count("2026-01-01")) << "the glass is logged on the clock's day";
      const DailyStats& day = st.stats_history.at("2026-01-01");
      EXPECT_EQ(day.water_ml, ml);
      // Slot 9 because the fixed clock stands at 09:00 UTC.
      EXPECT_EQ(day.hourly_counts[9], 1u);
      EXPECT_EQ(*st.timers.at("builtin-hydration").next_fire_ts, now + 45 * 60);
    };
  };
  auto preview = [now](AppState& st) {
    ASSERT_TRUE(st.active_popup);
    EXPECT_EQ(st.active_popup->task.id, "builtin-eye-rest");
    EXPECT_EQ(st.popup_shown_at, now);
  };
  const Case cases[] = {
      {"tray dnd_30", [&] { handle_tray_menu_event(app, "dnd_30"); }, dnd(1800)},
      {"command set_dnd_minutes", [&] { (void)set_dnd_minutes(app, *shared, 60); }, dnd(3600)},
      {"tray quick_water", [&] { handle_tray_menu_event(app, "quick_water"); }, water(200)},
      {"command quick_log_water", [&] { ASSERT_TRUE(quick_log_water(app, *shared, 300)); }, water(300)},
      {"tray quick_eye", [&] { handle_tray_menu_event(app, "quick_eye"); }, preview},
      {"command trigger_task_now",
       [&] { ASSERT_TRUE(trigger_task_now(app, *shared, "builtin-eye-rest", std::nullopt)); }, preview},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Each case starts from an empty state: without the reset the command's 300 ml would add to
      // the tray's 200 and read 500. The lock ends with this block, since the actions take it
      // themselves.
      auto st = shared->lock();
      st->dnd_until.reset();
      st->stats_history.clear();
      st->active_popup.reset();
      st->popup_shown_at.reset();
    }
    std::filesystem::remove(dir / "stats.json");
    c.act();
    auto st = shared->lock();
    c.check(*st);
  }
  // The two preview cases queued window jobs; they must finish while this test's clock and fixture
  // still exist.
  worker.drain();
}

TEST_F(ShellFixture, TrayFullScreenToggleAndQuit) {
  handle_tray_menu_event(app, "toggle_fullscreen_dnd");
  {
    auto st = shared->lock();
    EXPECT_FALSE(st->settings.smart_fullscreen_dnd);
    EXPECT_TRUE(st->settings.fullscreen_dnd_default_migrated);
  }
  // Loaded again from disk, which shows that the switch was saved and not just changed in memory.
  EXPECT_FALSE(load_settings(dir.path()).smart_fullscreen_dnd);
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"menu en off"}));

  handle_tray_menu_event(app, "check_update");
  EXPECT_EQ(shell.calls.back(), "flow");

  // Set in memory alone, so finding it in the saved file below shows that quitting wrote the
  // scheduler state.
  shared->lock()->dnd_until = unix_now() + 600;
  handle_tray_menu_event(app, "quit_app");
  EXPECT_TRUE(QUIT_REQUESTED.load());
  // The flag is global to the process, so it is put back for the tests that run after this one.
  QUIT_REQUESTED = false;
  EXPECT_EQ(host.exits, std::vector<int>{0});
  auto saved = load_scheduler_state(dir.path());
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->dnd_until_ts) << "the pause survives the quit";
}

TEST(TrayHandlers, WithoutStateOnlyOpenCheckAndQuitAct) {
  FakeHost host;
  RecordingShell shell;
  App app;
  app.host = &host;
  app.shell = &shell;
  // The host manages no state here, so the items that need it must return without an event or a
  // shell call.
  for (const char* id : {"quick_water", "quick_eye", "toggle_fullscreen_dnd", "dnd_30", "dnd_clear"}) {
    handle_tray_menu_event(app, id);
  }
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_TRUE(shell.calls.empty());
  handle_tray_menu_event(app, "open_dashboard");
  handle_tray_menu_event(app, "quit_app");
  QUIT_REQUESTED = false;
  EXPECT_EQ(shell.calls, (std::vector<std::string>{"open"}));
  EXPECT_EQ(host.exits, std::vector<int>{0});
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// `fail` affects enable() alone and leaves `on` as it was, like a refused write that changes
// nothing.
class FakeAutostart : public platform::Autostart {
 public:
  Status enable() override {
    if (fail) return make_error("Permission denied (os error 13)");
    on = true;
    return {};
  }
  Status disable() override {
    on = false;
    return {};
  }
  Result<bool> is_enabled() const override { return on; }
  bool on = false;
  bool fail = false;
};

TEST(ShellAutostartCommands, SwitchAndQuery) {
  FakeAutostart autostart;
  std::vector<std::string> answers;
  // Flattens each answer to text. A switch that succeeds answers "null", the query "true" or
  // "false".
  auto respond = [&](Result<std::string> r) { answers.push_back(r ? *r : "error: " + r.error()); };
  EXPECT_TRUE(handle_autostart_command(autostart, "autostart_enable", respond));
  EXPECT_TRUE(handle_autostart_command(autostart, "autostart_is_enabled", respond));
  EXPECT_TRUE(handle_autostart_command(autostart, "autostart_disable", respond));
  EXPECT_TRUE(handle_autostart_command(autostart, "autostart_is_enabled", respond));
  autostart.fail = true;
  EXPECT_TRUE(handle_autostart_command(autostart, "autostart_enable", respond));
  // A command that is not about autostart returns false and must not be answered, so the six calls
  // leave five answers. A failed enable still counts as handled.
  EXPECT_FALSE(handle_autostart_command(autostart, "get_bootstrap_data", respond));
  EXPECT_EQ(answers, (std::vector<std::string>{"null", "true", "null", "false",
                                                "error: Permission denied (os error 13)"}));
}

}  // namespace
}  // namespace mv

#include "icons/app_icon.h"
#include "platform/fake/fake_tray.h"

namespace mv {
namespace {

// Everything a Shell needs from the platform, made of fakes. `platform` points at the rig's own
// members and the observer callback captures `this`, so a rig must stay in place and outlive the
// Shell built on it.
struct SetupRig {
  explicit SetupRig(const fs::path& data) {
    host.data_dir = data;
    platform.host = &host;
    platform.tray = &tray;
    platform.presence = &presence;
    platform.sound = &sound;
    auto png = tray_icon_png();
    platform.tray_icon_png.assign(png.begin(), png.end());
    platform.start_session_observer = [this] { observer_started = true; };
  }
  platform::FakeHost host;
  platform::FakeTray tray;
  platform::FakePresence presence;
  platform::FakeSound sound;
  ShellPlatform platform;
  bool observer_started = false;
};

TEST(ShellSetup, FirstStartBringsTheProgramUp) {
  // Pins the locale, since the tooltip expected below is the English one.
  test::ScopedEnv lang("LANG", "en_US.UTF-8");
  test::TempDir tmp;
  // The folder inside the temporary one does not exist yet, so the set-up has to create it along
  // with its first files.
  SetupRig rig(tmp / "data");
  Runtime runtime(1);
  Shell shell(rig.platform, runtime);
  shell.install();
  Status up = shell.setup({"morvanith"});
  ASSERT_TRUE(up.ok()) << up.error();
  EXPECT_TRUE(rig.observer_started);
  ASSERT_TRUE(try_app_state(rig.host));
  EXPECT_EQ(try_app_state(rig.host)->lock()->tasks.size(), 14u);
  EXPECT_TRUE(fs::exists(tmp / "data" / "tasks.json"));
  EXPECT_TRUE(fs::exists(tmp / "data" / "scheduler_state.json"));
  EXPECT_EQ(rig.tray.id(), "main-tray");
  EXPECT_EQ(rig.tray.tooltips().front(), "Morvanith");
  EXPECT_EQ(rig.tray.menu().size(), 19u);
  EXPECT_TRUE(rig.host.window_exists("main"));
  // The exit rule is in place: closing the last window does not end the program.
  rig.host.request_exit(0);
  // Checked before the call on the next line, since calling an empty handler would throw.
  ASSERT_TRUE(rig.host.exit_handler);
  EXPECT_FALSE(rig.host.exit_handler(std::nullopt));
  // The tray's items reach the handlers.
  EXPECT_TRUE(rig.tray.click("dnd_30"));
  EXPECT_TRUE(try_app_state(rig.host)->lock()->dnd_until.has_value());
  // Stopped by hand because `shell` is destroyed before `runtime`, and a scheduler tick could
  // otherwise still be running at that moment.
  runtime.stop();
}

TEST(ShellSetup, OptionsLeaveOutTheTrayTheFirstWindowOrTheScheduler) {
  struct Case {
    const char* name;
    ShellOptions options;
  };
  // The three flags are, in order, scheduler, tray and first window; the empty braces keep the
  // defaults, with all three on.
  const Case cases[] = {
      {"everything", {}},
      {"no tray", {true, false, true}},
      {"no first window", {true, true, false}},
      {"no scheduler", {false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    SetupRig rig(tmp / "data");
    Runtime runtime(1);
    Shell shell(rig.platform, runtime, c.options);
    shell.install();
    ASSERT_TRUE(shell.setup({"morvanith"}).ok());
    EXPECT_EQ(rig.tray.exists(), c.options.tray);
    EXPECT_EQ(rig.host.window_exists("main"), c.options.first_window);
    EXPECT_TRUE(rig.host.schemes.count("mvmedia")) << "stored media are served whatever the options";
    ASSERT_TRUE(try_app_state(rig.host)) << "the state is there whatever the options";
    // The tick reads presence at once and then every second.
    const auto until = std::chrono::steady_clock::now() +
                       (c.options.scheduler ? std::chrono::milliseconds(3000) : std::chrono::milliseconds(300));
    while (rig.presence.calls().empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(!rig.presence.calls().empty(), c.options.scheduler);
    runtime.stop();
  }
}

TEST(ShellSetup, MinimizedStartOpensNoWindowAndABrokenTrayFails) {
  test::TempDir tmp;
  SetupRig rig(tmp / "data");
  Runtime runtime(1);
  Shell shell(rig.platform, runtime);
  // The same argument the start-at-login entry passes: the tray is then the way in, so it must
  // exist even though no window opens.
  ASSERT_TRUE(shell.setup({"morvanith", "--minimized"}).ok());
  EXPECT_FALSE(rig.host.window_exists("main"));
  EXPECT_TRUE(rig.tray.exists());
  runtime.stop();

  SetupRig broken(tmp / "other");
  // With no icon bytes the tray icon cannot be made, and setup() must report that instead of
  // carrying on without a tray.
  broken.platform.tray_icon_png.clear();
  Runtime runtime2(1);
  Shell failing(broken.platform, runtime2);
  EXPECT_FALSE(failing.setup({"morvanith"}).ok()) << "an icon that cannot be made fails the set-up step";
  runtime2.stop();
}

}  // namespace
}  // namespace mv
