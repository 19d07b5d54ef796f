// get_bootstrap_data: the record's shape and order, today's fresh record,
// the pending exercise kind read once, and the full-screen flag.
#include "command_test_support.h"

#include "core/commands/bootstrap.h"

namespace mv {
namespace {

using test::CommandFixture;

// Runs the start-up command through the fixture and inspects the JSON it answers with. Tests put
// values into the shared state, and in one case into the presence source, then read single members
// of the reply. State lasts from call to call within a test, so a second call can show what the
// first one used up. Locks on the state are released before the command is invoked.
class BootstrapCommand : public CommandFixture {
 protected:
  json::Value bootstrap() {
    test::Reply r = invoke("get_bootstrap_data");
    EXPECT_TRUE(r.ok) << r.text;
    return r.json();
  }
};

TEST_F(BootstrapCommand, FirstCallOfTheDay) {
  // One past day makes the history size of 1 checked below meaningful: today's record would raise
  // it to 2. The temporary lock ends with this statement.
  shared->lock()->stats_history["2020-01-01"] = fresh_daily_stats("2020-01-01");
  json::Value b = bootstrap();
  ASSERT_TRUE(b.is_object());
  std::vector<std::string> keys;
  for (const auto& [k, v] : b.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"app_version", "settings", "tasks", "today_stats", "stats_history",
                                            "scheduler", "update_info", "initial_workout_kind"}));
  // Compared with a literal, so a new application version means changing this line.
  EXPECT_EQ(b.find("app_version")->as_string(), "0.1.18");
  // Today has no entry yet: a fresh one is answered, and not added anywhere.
  EXPECT_EQ(json::read_value<DailyStats>(*b.find("today_stats")).value(), fresh_daily_stats(today()));
  const std::string today_json = json::to_json(fresh_daily_stats(today()));
  // Empty lists and maps are written out as [] and {}, not left out.
  EXPECT_NE(today_json.find("\"hourly_counts\":[],\"logs\":[],\"progress_ledger\":{}"), std::string::npos);
  EXPECT_EQ(b.find("stats_history")->as_object().size(), 1u);
  EXPECT_FALSE(shared->lock()->stats_history.count(today()));
  EXPECT_TRUE(b.find("update_info")->is_null());
  EXPECT_TRUE(b.find("initial_workout_kind")->is_null());
  EXPECT_EQ(json::read_value<TaskList>(*b.find("tasks")).value(), shared->lock()->tasks);
  EXPECT_EQ(json::read_value<AppSettings>(*b.find("settings")).value(), shared->lock()->settings);

  // Nothing written, nothing sent.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  EXPECT_TRUE(host.emitted().empty());
}

TEST_F(BootstrapCommand, EmptyHistoryIsAnEmptyObjectAndTodayIsTheStoredOne) {
  test::Reply r = invoke("get_bootstrap_data");
  EXPECT_NE(r.text.find("\"stats_history\":{}"), std::string::npos);
  DailyStats day = fresh_daily_stats(today());
  // The amount sets the stored day apart from a fresh one, so a match must come from the history.
  day.water_ml = 750;
  shared->lock()->stats_history[today()] = day;
  EXPECT_EQ(json::read_value<DailyStats>(*bootstrap().find("today_stats")).value(), day);
}

TEST_F(BootstrapCommand, PendingKindIsDeliveredOnce) {
  shared->lock()->initial_workout_kind = ModuleKind::eye_rest;
  EXPECT_EQ(bootstrap().find("initial_workout_kind")->as_string(), "eye_rest");
  // The first call cleared the pending kind, so a page that loads again does not receive it twice.
  EXPECT_TRUE(bootstrap().find("initial_workout_kind")->is_null());
}

TEST_F(BootstrapCommand, StoredUpdateCheckIsAnswered) {
  UpdateCheckInfo info;
  info.current_version = "0.1.18";
  info.checked_at = "10:00:00";
  shared->lock()->update_info = info;
  // The parsed member is written out again and compared as text, which checks member order as well
  // as values.
  EXPECT_EQ(json::to_json(info), [&] {
    std::string out;
    json::Writer w(out);
    w.value(*bootstrap().find("update_info"));
    return out;
  }());
}

TEST_F(BootstrapCommand, FullscreenBusyFollowsSettingAndPresence) {
  ForegroundWindow player;
  player.visible = true;
  player.class_name = "mpv";
  player.window_rect = ScreenRect{0, 0, 1920, 1080};
  player.client_rect = ScreenRect{0, 0, 1920, 1080};
  player.monitor_rect = ScreenRect{0, 0, 1920, 1080};
  // Confirms the window counts as full-screen by itself. Without this, the cases that expect "not
  // busy" could pass for the wrong reason.
  ASSERT_TRUE(is_fullscreen_foreground(player));

  struct Case {
    const char* name;
    bool setting;
    bool locked;
    bool fullscreen;
    bool busy;
    // The argument expected in the presence call: whether the foreground window is wanted. It
    // follows the setting, even while the session is locked.
    bool asked_foreground;
  } cases[] = {
      {"full-screen player in front", true, false, true, true, true},
      {"session locked", true, true, true, false, true},
      {"setting off", false, false, true, false, false},
      {"ordinary window", true, false, false, false, true},
  };
  for (const auto& c : cases) {
    {
      auto st = shared->lock();
      st->settings.smart_fullscreen_dnd = c.setting;
      // A start time 60 seconds ago marks the session as locked. Clearing it otherwise keeps one
      // case from leaking into the next.
      st->away_since = c.locked ? std::optional<std::int64_t>(unix_now() - 60) : std::nullopt;
    }
    PresenceReadings readings;
    if (c.fullscreen) readings.foreground = player;
    presence.set(readings);
    // The call log grows across cases, so the count is taken first to show that one command makes
    // exactly one presence call.
    const std::size_t calls = presence.calls().size();
    json::Value scheduler = *bootstrap().find("scheduler");
    EXPECT_EQ(std::get<bool>(scheduler.find("fullscreen_busy")->v), c.busy) << c.name;
    EXPECT_EQ(std::get<bool>(scheduler.find("screen_locked")->v), c.locked) << c.name;
    ASSERT_EQ(presence.calls().size(), calls + 1) << c.name;
    EXPECT_EQ(presence.calls().back(), c.asked_foreground) << c.name;
  }
}

}  // namespace
}  // namespace mv
