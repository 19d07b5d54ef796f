// Loading the state at start from the data folder.
#include <gtest/gtest.h>

#include "core/engine/scheduler_state.h"
#include "core/engine/startup.h"
#include "core/records/catalogue.h"
#include "support/test_util.h"

namespace mv {
namespace {

// A fixed clock reading, 10:00 UTC on 9 March 2026: the first term is that day's midnight and the
// second adds ten hours. Passing it as the clock lets the tests below compare times exactly.
constexpr std::int64_t kNow = 1773014400 + 10 * 3600;

TEST(Startup, FirstStartWritesCatalogueAndTimersButNoSettings) {
  test::ScopedEnv tz("TZ", "UTC0");
  test::TempDir tmp;
  // The test does not create this folder, so the loader has to make it before it can write
  // tasks.json there.
  fs::path dir = tmp / "data";
  AppState st = load_initial_state(dir, [] { return kNow; });
  EXPECT_FALSE(fs::exists(dir / "settings.json"));
  EXPECT_TRUE(fs::exists(dir / "tasks.json"));
  ASSERT_EQ(st.tasks.size(), 14u);
  std::size_t enabled = 0;
  for (const auto& t : st.tasks) {
    // A disabled task must have no timer at all, not merely one that is idle, so the map is
    // checked for the absence of its id.
    if (!t.enabled) {
      EXPECT_EQ(st.timers.count(t.id), 0u) << t.id;
      continue;
    }
    ++enabled;
    // Fatal on failure because the next line uses at(), which throws for a missing id.
    ASSERT_EQ(st.timers.count(t.id), 1u) << t.id;
    EXPECT_TRUE(st.timers.at(t.id).next_fire_ts) << t.id;
  }
  EXPECT_EQ(enabled, 5u);
  // Reads the scheduler state back from disk: the first start saves its timers at once, one entry
  // for each of the five enabled tasks, stamped with the clock it was given.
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
  // This first start is only there to produce a task list that can be altered and stored. It also
  // migrates the settings file, which is why that file is written again further down.
  AppState first = load_initial_state(tmp.path(), [] { return kNow; });
  TaskList tasks = first.tasks;
  // Clearing the goals puts the stored tasks in the state the goal migration has to repair.
  for (auto& t : tasks) t.daily_goal.reset();
  ASSERT_TRUE(save_tasks(tmp.path(), tasks).ok());
  // Puts the old form back, without the migration flags. With the flags left by the first start,
  // the second would find nothing to migrate and the test would not reach the code it is about.
  test::write_file(tmp / "settings.json", R"({"language": "en", "smart_fullscreen_dnd": false, "daily_water_goal_ml": 2500})");

  AppState st = load_initial_state(tmp.path(), [] { return kNow; });
  // The file says false, yet true is expected: while the migration flag is absent, the stored
  // value is taken as the old default and replaced.
  EXPECT_TRUE(st.settings.smart_fullscreen_dnd);
  EXPECT_TRUE(st.settings.fullscreen_dnd_default_migrated);
  EXPECT_TRUE(st.settings.hydration_goal_migrated);
  const auto& water = *std::find_if(st.tasks.begin(), st.tasks.end(), [](const auto& t) { return t.id == "builtin-hydration"; });
  ASSERT_TRUE(water.daily_goal);
  // The target is the 2500 ml from daily_water_goal_ml, carried over into the task that had no
  // goal.
  EXPECT_EQ(std::get<QuotaGoal>(*water.daily_goal).target, 2500u);
  // The flags must reach the file as well as memory, otherwise each start would migrate again and
  // override a later choice of the user.
  AppSettings on_disk = load_settings(tmp.path());
  EXPECT_TRUE(on_disk.hydration_goal_migrated);
  EXPECT_TRUE(on_disk.fullscreen_dnd_default_migrated);
}

TEST(Startup, MigratedSettingsAreNotRewritten) {
  test::TempDir tmp;
  // Default settings must already count as migrated, since the start is expected to leave them
  // alone.
  AppSettings s = default_settings();
  ASSERT_TRUE(save_settings(tmp.path(), s).ok());
  const std::string before = test::read_file(tmp / "settings.json");
  // Moves the file's time an hour back so that a rewrite shows up even where the file system keeps
  // coarse times; the content alone would not reveal a rewrite with equal bytes.
  fs::last_write_time(tmp / "settings.json", fs::file_time_type::clock::now() - std::chrono::hours(1));
  // Read back rather than computed, because the file system may round the time it was given.
  const auto stamp = fs::last_write_time(tmp / "settings.json");
  (void)load_initial_state(tmp.path(), [] { return kNow; });
  EXPECT_EQ(fs::last_write_time(tmp / "settings.json"), stamp);
  EXPECT_EQ(test::read_file(tmp / "settings.json"), before);
}

// Changing the water goal saves the settings, then the tasks. A stop between
// the two leaves the goal and the hydration target apart; the start brings
// the target to the goal again, the way the goal migration sets it. Settings
// that were not read from the file are no goal to follow.
TEST(Startup, WaterGoalAndHydrationTargetAreReconciled) {
  // What the second start finds in place of settings.json: the saved settings, text that does not
  // parse, or no file.
  enum class SettingsFile { Written, Invalid, Missing };
  struct Case {
    const char* name;
    // Also the goal expected after the second start. The rows with an invalid or missing file
    // therefore give 2000, the default the loader falls back to.
    std::uint32_t goal_ml;
    std::uint32_t target;
    std::string unit;
    // A goal below 200 ml gives a target of 200, so 100 turns 300 into 200 and 150 is already in
    // step with 200. A target equal to the goal stays even below that, as with 150 and 150.
    std::uint32_t target_after;
    SettingsFile file = SettingsFile::Written;
  } cases[] = {
      {"stopped after the settings save", 3000, 2000, "ml", 3000},
      {"stopped after the settings save, small goal", 100, 300, "ml", 200},
      {"in step", 2500, 2500, "ml", 2500},
      {"in step at the smallest target", 150, 200, "ml", 200},
      {"in step: the task editor set both below the smallest target", 150, 150, "ml", 150},
      {"in step, unit written another way", 1800, 1800, " 毫升 ", 1800},
      {"a target counted in cups is not the water goal", 3000, 8, "cups", 8},
      {"settings invalid: their defaults do not move the target", 2000, 3000, "ml", 3000, SettingsFile::Invalid},
      {"settings missing: their defaults do not move the target", 2000, 3000, "ml", 3000, SettingsFile::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    AppState first = load_initial_state(tmp.path(), [] { return kNow; });
    AppSettings settings = first.settings;
    settings.daily_water_goal_ml = c.goal_ml;
    ASSERT_TRUE(save_settings(tmp.path(), settings).ok());
    TaskList tasks = first.tasks;
    auto water = std::find_if(tasks.begin(), tasks.end(), [](const auto& t) { return t.id == "builtin-hydration"; });
    // A reference into the copied task list, so the edits below land in what save_tasks writes.
    auto& quota = std::get<QuotaGoal>(*water->daily_goal);
    quota.target = c.target;
    quota.unit = c.unit;
    ASSERT_TRUE(save_tasks(tmp.path(), tasks).ok());
    // Has to come after save_settings above, which would otherwise replace the broken text with a
    // valid file.
    if (c.file == SettingsFile::Invalid) test::write_file(tmp / "settings.json", "{");
    if (c.file == SettingsFile::Missing) fs::remove(tmp / "settings.json");

    AppState st = load_initial_state(tmp.path(), [] { return kNow; });
    auto target_of = [](const TaskList& list) {
      auto it = std::find_if(list.begin(), list.end(), [](const auto& t) { return t.id == "builtin-hydration"; });
      return std::get<QuotaGoal>(*it->daily_goal).target;
    };
    EXPECT_EQ(target_of(st.tasks), c.target_after);
    EXPECT_EQ(target_of(load_tasks_with_builtins(tmp.path())), c.target_after);  // and on disk
    EXPECT_EQ(st.settings.daily_water_goal_ml, c.goal_ml);
  }
}

TEST(Startup, RestoresTimersAndDoNotDisturb) {
  test::TempDir tmp;
  // Run once so that the task list is on disk before the timers that refer to it are stored.
  AppState first = load_initial_state(tmp.path(), [] { return kNow; });
  PersistedSchedulerState stored;
  stored.saved_at_ts = kNow - 60;
  stored.dnd_until_ts = kNow + 600;
  // Already 30 seconds overdue when the second start happens.
  stored.entries["builtin-eye-rest"] = TaskTimerEntry{kNow - 30, true, std::nullopt};
  stored.entries["builtin-wrist"] = TaskTimerEntry{kNow + 5, false, std::nullopt};  // disabled task
  ASSERT_TRUE(save_scheduler_state(tmp.path(), stored).ok());
  AppState st = load_initial_state(tmp.path(), [] { return kNow; });
  // An end of do-not-disturb that still lies ahead is taken over unchanged.
  EXPECT_EQ(st.dnd_until, kNow + 600);
  // The overdue timer is not left in the past: it becomes due 8 seconds after the start and keeps
  // its other two fields.
  EXPECT_EQ(st.timers.at("builtin-eye-rest"), (TaskTimerEntry{kNow + 8, true, std::nullopt}));
  // The stored time was still ahead, but the task is disabled, so its entry is dropped.
  EXPECT_EQ(st.timers.count("builtin-wrist"), 0u);
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// The history read after the first window: it fills a state that started
// without it, unless an update saved first (that one already holds the file).
TEST(Startup, HistoryReadLaterFillsOnlyAStateNoUpdateReachedFirst) {
  struct Case {
    const char* what;
    bool updated_first;
    std::uint32_t expected_water;
  };
  const Case cases[] = {
      {"nothing happened in between: the file's history", false, 500},
      {"a glass logged in between: the update's newer history", true, 750},
  };
  for (const Case& c : cases) {
    // With UTC as the local zone, kNow falls on 2026-03-09, the same day as the stored entry, so
    // the logged glass adds to that entry.
    test::ScopedEnv tz("TZ", "UTC0");
    test::TempDir tmp;
    StatsHistory on_disk;
    stats_day_entry(on_disk, "2026-03-09").water_ml = 500;
    ASSERT_TRUE(save_stats(tmp.path(), on_disk).ok());

    AppState initial = load_initial_state(tmp.path(), [] { return kNow; }, /*with_stats=*/false);
    EXPECT_TRUE(initial.stats_history.empty()) << c.what;
    SharedAppState shared(std::move(initial));
    if (c.updated_first) {
      // The lock lives only in this block, so it is released before load_stats_later is given the
      // same shared state.
      auto st = shared.lock();
      StatsChange glass;
      glass.water_ml = 250;
      // Memory is still empty here, so the update builds on the file: 500 + 250 = 750 ml.
      ASSERT_TRUE(update_today_stats(st->data_dir, st->stats_history, kNow, glass)) << c.what;
    }
    load_stats_later(shared);
    auto st = shared.lock();
    ASSERT_EQ(st->stats_history.count("2026-03-09"), 1u) << c.what;
    EXPECT_EQ(st->stats_history.at("2026-03-09").water_ml, c.expected_water) << c.what;
  }
}

}  // namespace
}  // namespace mv
