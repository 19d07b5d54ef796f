// Loading the state at start from the data folder.
#include <gtest/gtest.h>

#include "core/engine/scheduler_state.h"
#include "core/engine/startup.h"
#include "support/test_util.h"

namespace mv {
namespace {

constexpr std::int64_t kNow = 1773014400 + 10 * 3600;

TEST(Startup, FirstStartWritesCatalogueAndTimersButNoSettings) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir tmp;
  fs::path dir = tmp / "data";
  AppState st = load_initial_state(dir, [] { return kNow; });
  EXPECT_FALSE(fs::exists(dir / "settings.json"));
  EXPECT_TRUE(fs::exists(dir / "tasks.json"));
  ASSERT_EQ(st.tasks.size(), 14u);
  std::size_t enabled = 0;
  for (const auto& t : st.tasks) {
    if (!t.enabled) {
      EXPECT_EQ(st.timers.count(t.id), 0u) << t.id;
      continue;
    }
    ++enabled;
    ASSERT_EQ(st.timers.count(t.id), 1u) << t.id;
    EXPECT_TRUE(st.timers.at(t.id).next_fire_ts) << t.id;
  }
  EXPECT_EQ(enabled, 5u);
  auto saved = load_scheduler_state(dir);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->saved_at_ts, kNow);
  EXPECT_EQ(saved->entries.size(), 5u);
  EXPECT_EQ(st.last_tick_at, kNow);
  EXPECT_FALSE(st.dnd_until);
}

TEST(Startup, OldSettingsGetBothMigrations) {
  test::TempDir tmp;
  // Written before the migration flags existed; the stored hydration task has no goal.
  test::write_file(tmp / "settings.json", R"({"language": "en", "smart_fullscreen_dnd": false, "daily_water_goal_ml": 2500})");
  AppState first = load_initial_state(tmp.path(), [] { return kNow; });
  TaskList tasks = first.tasks;
  for (auto& t : tasks) t.daily_goal.reset();
  ASSERT_TRUE(save_tasks(tmp.path(), tasks).ok());
  test::write_file(tmp / "settings.json", R"({"language": "en", "smart_fullscreen_dnd": false, "daily_water_goal_ml": 2500})");

  AppState st = load_initial_state(tmp.path(), [] { return kNow; });
  EXPECT_TRUE(st.settings.smart_fullscreen_dnd);
  EXPECT_TRUE(st.settings.fullscreen_dnd_default_migrated);
  EXPECT_TRUE(st.settings.hydration_goal_migrated);
  const auto& water = *std::find_if(st.tasks.begin(), st.tasks.end(), [](const auto& t) { return t.id == "builtin-hydration"; });
  ASSERT_TRUE(water.daily_goal);
  EXPECT_EQ(std::get<QuotaGoal>(*water.daily_goal).target, 2500u);
  AppSettings on_disk = load_settings(tmp.path());
  EXPECT_TRUE(on_disk.hydration_goal_migrated);
  EXPECT_TRUE(on_disk.fullscreen_dnd_default_migrated);
}

TEST(Startup, MigratedSettingsAreNotRewritten) {
  test::TempDir tmp;
  AppSettings s = default_settings();
  ASSERT_TRUE(save_settings(tmp.path(), s).ok());
  const std::string before = test::read_file(tmp / "settings.json");
  fs::last_write_time(tmp / "settings.json", fs::file_time_type::clock::now() - std::chrono::hours(1));
  const auto stamp = fs::last_write_time(tmp / "settings.json");
  (void)load_initial_state(tmp.path(), [] { return kNow; });
  EXPECT_EQ(fs::last_write_time(tmp / "settings.json"), stamp);
  EXPECT_EQ(test::read_file(tmp / "settings.json"), before);
}

TEST(Startup, RestoresTimersAndDoNotDisturb) {
  test::TempDir tmp;
  AppState first = load_initial_state(tmp.path(), [] { return kNow; });
  PersistedSchedulerState stored;
  stored.saved_at_ts = kNow - 60;
  stored.dnd_until_ts = kNow + 600;
  stored.entries["builtin-eye-rest"] = TaskTimerEntry{kNow - 30, true, std::nullopt};
  stored.entries["builtin-wrist"] = TaskTimerEntry{kNow + 5, false, std::nullopt};  // disabled task
  ASSERT_TRUE(save_scheduler_state(tmp.path(), stored).ok());
  AppState st = load_initial_state(tmp.path(), [] { return kNow; });
  EXPECT_EQ(st.dnd_until, kNow + 600);
  EXPECT_EQ(st.timers.at("builtin-eye-rest"), (TaskTimerEntry{kNow + 8, true, std::nullopt}));
  EXPECT_EQ(st.timers.count("builtin-wrist"), 0u);
}

}  // namespace
}  // namespace mv
