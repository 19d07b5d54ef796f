// update_settings, save_task and delete_task through the dispatcher: what is
// stored and answered, what follows along (tray menu, water goal, timers,
// media files), and that a failed write leaves everything as it was.
#include "command_test_support.h"

#include <variant>

#include "core/engine/scheduler_state.h"
#include "core/media/media_folder.h"
#include "core/records/settings.h"

namespace mv {
namespace {

using test::CommandFixture;
using test::Reply;

// The record goes through the same serialiser the expected answers are built with, and is wrapped
// under the one key the command reads.
std::string settings_args(const AppSettings& s) { return "{\"newSettings\":" + json::to_json(s) + "}"; }
std::string task_args(const ReminderTask& t) { return "{\"task\":" + json::to_json(t) + "}"; }

// An unreadable file is recorded as a failure but does not end the test. The empty list handed
// back then lets the caller's own comparison fail too, instead of dereferencing a result that
// holds no value.
TaskList read_tasks_file(const fs::path& dir) {
  auto tasks = json::read_text<TaskList>(test::read_file(dir / "tasks.json"));
  EXPECT_TRUE(tasks.ok());
  return tasks ? *tasks : TaskList{};
}

// Valid only for a task whose daily goal is set and is a quota: std::get throws on another kind of
// goal. The reference points into the task passed in, so assigning through it edits that task in
// place.
QuotaGoal& quota_of(ReminderTask& t) { return std::get<QuotaGoal>(*t.daily_goal); }
// Returns the number by value, so it can be fed straight from a temporary list or from the locked
// state without leaving a reference behind.
std::uint32_t target_of(const ReminderTask& t) { return std::get<QuotaGoal>(*t.daily_goal).target; }

class CommandUpdateSettings : public CommandFixture {
 protected:
  // Copies the record out. The lock is a temporary that ends with the return statement, so it is
  // no longer held when a test goes on to invoke a command.
  AppSettings stored() { return shared->lock()->settings; }
  std::uint32_t hydration_target() { return target_of(test::task_named(shared->lock()->tasks, "builtin-hydration")); }
};

// Every case sends a complete record built from the defaults, so what an earlier case stored
// cannot leak into a later one.
TEST_F(CommandUpdateSettings, StoresTheNormalisedRecordAndAnswersIt) {
  struct Case {
    const char* name;
    std::function<void(AppSettings&)> sent;
    // Edits a fresh default record into the expected one. An empty function therefore means that
    // the change sent must leave no trace, while 1.5 sent as volume must come back as 1.0 and
    // -0.25 as 0.0.
    std::function<void(AppSettings&)> stored;
  } cases[] = {
      {"migration flag always set", [](AppSettings& s) { s.fullscreen_dnd_default_migrated = false; },
       [](AppSettings&) {}},
      {"endpoint override emptied", [](AppSettings& s) { s.update_endpoint_override = "https://evil.example"; },
       [](AppSettings&) {}},
      {"volume above 1", [](AppSettings& s) { s.sound_volume = 1.5f; }, [](AppSettings& s) { s.sound_volume = 1.0f; }},
      {"volume below 0", [](AppSettings& s) { s.sound_volume = -0.25f; },
       [](AppSettings& s) { s.sound_volume = 0.0f; }},
      {"theme", [](AppSettings& s) { s.theme = "dark"; }, [](AppSettings& s) { s.theme = "dark"; }},
  };
  for (const auto& c : cases) {
    AppSettings sent = default_settings();
    sent.language = "en";
    c.sent(sent);
    AppSettings expected = default_settings();
    expected.language = "en";
    c.stored(expected);
    Reply r = invoke("update_settings", settings_args(sent));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    // The answer, the state in memory and the file are held against one expected record, so
    // normalising only one of the three would be caught.
    EXPECT_EQ(r.text, json::to_json(expected)) << c.name;
    EXPECT_EQ(stored(), expected) << c.name;
    EXPECT_EQ(load_settings(dir.path()), expected) << c.name;
  }
  // One event per update and nothing besides: five cases give a list of exactly five
  // "state-changed" entries.
  EXPECT_EQ(events(), std::vector<std::string>(std::size(cases), "state-changed"));
}

TEST_F(CommandUpdateSettings, VolumesNoFileCouldHoldAreReplaced) {
  // 1e39 is a valid JSON number but no 32-bit float: it reads as infinity,
  // which the settings file could not hold.
  Reply r = invoke("update_settings", R"({"newSettings":{"language":"en","sound_volume":1e39}})");
  ASSERT_TRUE(r.ok) << r.text;
  // Infinity is replaced by 0.72, not limited to 1.0 as the finite 1.5 is in the test above.
  // Treating it as just another volume that is too loud would break this.
  EXPECT_EQ(stored().sound_volume, 0.72f);
  // Looks at the raw text, because reading the file back through the loader could hide what was
  // really written.
  EXPECT_NE(test::read_file(dir / "settings.json").find("\"sound_volume\": 0.72"), std::string::npos);
}

TEST_F(CommandUpdateSettings, MissingMembersTakeTheFileDefaults) {
  Reply r = invoke("update_settings", R"({"newSettings":{}})");
  ASSERT_TRUE(r.ok) << r.text;
  // Read exactly as a "settings.json" holding {} would be.
  AppSettings expected = json::read_text<AppSettings>("{}").value();
  // The command forces this flag on, as the first test shows, so the expected record needs it set
  // whatever reading {} gives.
  expected.fullscreen_dnd_default_migrated = true;
  EXPECT_EQ(stored(), expected);
}

TEST_F(CommandUpdateSettings, TrayMenuIsRebuiltForLanguageOrFullscreenOnly) {
  struct Case {
    const char* name;
    std::function<void(AppSettings&)> change;
    std::vector<std::string> calls;
  } cases[] = {
      {"theme only", [](AppSettings& s) { s.theme = "dark"; }, {}},
      {"language", [](AppSettings& s) { s.language = "zh-CN"; }, {"menu zh-CN on"}},
      {"full-screen quiet mode", [](AppSettings& s) { s.smart_fullscreen_dnd = false; }, {"menu zh-CN off"}},
      {"same again", [](AppSettings&) {}, {}},
  };
  // One record is carried through all cases, so each differs from what is stored only by its own
  // change. That is why the third case still expects zh-CN in "menu zh-CN off", and the last,
  // which changes nothing, expects no call.
  AppSettings s = stored();
  std::size_t seen = 0;
  for (const auto& c : cases) {
    c.change(s);
    ASSERT_TRUE(invoke("update_settings", settings_args(s)).ok) << c.name;
    auto calls = shell.calls();
    // The shell keeps adding to a single list of calls. Only the part past the count seen after
    // the previous case belongs to this one.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + static_cast<long>(seen), calls.end()), c.calls) << c.name;
    seen = calls.size();
  }
}

// The cases build on each other through the stored target. A goal of 150 is raised to 200, then
// 2500 is taken as it is; sending 2500 again finds nothing to change and writes no tasks file. "ML
// " still counts as millilitres, so 1200 is taken, while with "cups" the goal of 900 is ignored
// and the target stays at 1200.
TEST_F(CommandUpdateSettings, WaterGoalMovesTheHydrationQuota) {
  struct Case {
    const char* name;
    const char* unit;
    std::uint32_t goal;
    std::uint32_t target;
    bool tasks_written;
  } cases[] = {
      {"below the floor", "ml", 150, 200, true},
      {"above it", "ml", 2500, 2500, true},
      {"unchanged goal", "ml", 2500, 2500, false},
      {"unit in capitals with a blank", "ML ", 1200, 1200, true},
      {"unit that is not millilitres", "cups", 900, 1200, false},
  };
  for (const auto& c : cases) {
    {
      // The unit is changed directly in memory, with no command involved. The inner block drops
      // the lock before the update below is invoked.
      auto st = shared->lock();
      for (auto& t : st->tasks) {
        if (t.id == "builtin-hydration") quota_of(t).unit = c.unit;
      }
    }
    // With the file gone, its existence after the call tells whether this very update wrote it.
    // Removing a file that does not exist is no error, which covers the first pass.
    fs::remove(dir / "tasks.json");
    AppSettings s = stored();
    s.daily_water_goal_ml = c.goal;
    ASSERT_TRUE(invoke("update_settings", settings_args(s)).ok) << c.name;
    EXPECT_EQ(hydration_target(), c.target) << c.name;
    EXPECT_EQ(fs::exists(dir / "tasks.json"), c.tasks_written) << c.name;
    if (c.tasks_written) {
      EXPECT_EQ(target_of(test::task_named(read_tasks_file(dir.path()), "builtin-hydration")), c.target);
    }
  }
  // The step and the other goal fields are the task's own.
  auto st = shared->lock();
  // A copy, since quota_of needs a task it may modify. Both steps must still be 200 after the
  // target has moved several times.
  ReminderTask t = test::task_named(st->tasks, "builtin-hydration");
  EXPECT_EQ(t.water_ml_step, 200u);
  EXPECT_EQ(quota_of(t).default_step, 200u);
}

TEST_F(CommandUpdateSettings, FailedWriteKeepsTheOldSettings) {
  const AppSettings before = stored();
  // From here on writing this file fails. The text returned is the one the command has to answer
  // with, unchanged.
  const std::string error = block_store("settings.json");
  AppSettings s = before;
  // Language and water goal both change, so a write that succeeded would have rebuilt the menu and
  // moved the hydration target. The checks below would notice either one happening too early.
  s.language = "zh-CN";
  s.daily_water_goal_ml = 3000;
  Reply r = invoke("update_settings", settings_args(s));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, error);
  EXPECT_EQ(stored(), before);
  EXPECT_EQ(hydration_target(), 2000u);
  EXPECT_TRUE(shell.calls().empty());
  EXPECT_TRUE(host.emitted().empty());
  // The task list must not reach the disk when the settings did not, or the two files would
  // disagree about the water goal.
  EXPECT_FALSE(fs::exists(dir / "tasks.json"));
}

class CommandSaveTask : public CommandFixture {
 protected:
  ReminderTask saved_last() { return shared->lock()->tasks.back(); }
  ReminderTask saved(const std::string& id) { return test::task_named(shared->lock()->tasks, id); }
};

// Blank is more than empty: spaces, a tab and the ideographic space U+3000 count as well. Such an
// id is replaced by a generated one, while any other id is kept as sent.
TEST_F(CommandSaveTask, NewIdsAreGeneratedOnlyForBlankIds) {
  struct Case {
    std::string id;
    bool generated;
  } cases[] = {{"", true}, {"   ", true}, {"\t\u3000", true}, {"my-own", false}};
  for (const auto& c : cases) {
    const std::size_t count = shared->lock()->tasks.size();
    Reply r = invoke("save_task", task_args(test::custom_task(c.id)));
    ASSERT_TRUE(r.ok) << r.text;
    TaskList answered = *json::read_text<TaskList>(r.text);
    // Each case must add a task at the end, as the checks read the id from the last element.
    ASSERT_EQ(answered.size(), count + 1);
    const std::string& id = answered.back().id;
    if (c.generated) {
      // "custom-" takes 7 characters and 8 hexadecimal digits follow, which makes 15. The search
      // two lines down starts at index 7 to skip the prefix and accepts lower-case digits only.
      ASSERT_EQ(id.size(), 15u) << id;
      EXPECT_EQ(id.rfind("custom-", 0), 0u) << id;
      EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 7), std::string::npos) << id;
    } else {
      EXPECT_EQ(id, c.id);
    }
    EXPECT_EQ(answered, shared->lock()->tasks);
    EXPECT_EQ(read_tasks_file(dir.path()), answered);
  }
}

TEST_F(CommandSaveTask, NormalisesGoalsAndTraining) {
  // The last case captures this by reference, so it has to be declared before the table and
  // outlive the loop.
  MediaAsset picture;
  picture.id = "m1";
  picture.local_rel_path = "user/abc.png";

  // In the first case both zero numbers become 1 and the unit loses its surrounding blanks. The
  // list 0, 150, 150, 300, 150, 0 becomes 150, 300, 150: zeros are dropped and only neighbouring
  // repeats are merged, so the later 150 survives and the order is kept.
  struct Case {
    const char* name;
    std::function<void(ReminderTask&)> sent;
    std::function<void(ReminderTask&)> stored;
  } cases[] = {
      {"quota values made usable",
       [](ReminderTask& t) { t.daily_goal = QuotaGoal{0, " 次 \u3000", 0, {0, 150, 150, 300, 150, 0}, true, true, {}}; },
       [](ReminderTask& t) { t.daily_goal = QuotaGoal{1, "次", 1, {150, 300, 150}, true, true, {}}; }},
      {"paced count of 0 is no count",
       [](ReminderTask& t) { t.daily_goal = PacedGoal{0u, false, true, {}}; },
       [](ReminderTask& t) { t.daily_goal = PacedGoal{std::nullopt, false, true, {}}; }},
      {"paced count kept", [](ReminderTask& t) { t.daily_goal = PacedGoal{3u, true, true, {}}; },
       [](ReminderTask& t) { t.daily_goal = PacedGoal{3u, true, true, {}}; }},
      {"countdown has no goal",
       [](ReminderTask& t) {
         t.trigger = CountdownTrigger{25};
         // The goal is valid in itself, as the case before shows. It has to vanish only because
         // the trigger is a countdown.
         t.daily_goal = PacedGoal{3u, true, true, {}};
       },
       [](ReminderTask& t) { t.trigger = CountdownTrigger{25}; }},
      {"display-only training without media removed",
       [](ReminderTask& t) { t.custom_training = CustomTrainingSpec{TrainingMode::display_only, {}, 2, {}}; },
       [](ReminderTask&) {}},
      {"guided training without media kept",
       [](ReminderTask& t) { t.custom_training = CustomTrainingSpec{TrainingMode::guided, {}, 2, {}}; },
       [](ReminderTask& t) { t.custom_training = CustomTrainingSpec{TrainingMode::guided, {}, 2, {}}; }},
      {"display-only training with media kept",
       [&](ReminderTask& t) { t.custom_training = CustomTrainingSpec{TrainingMode::display_only, {picture}, 1, {}}; },
       [&](ReminderTask& t) { t.custom_training = CustomTrainingSpec{TrainingMode::display_only, {picture}, 1, {}}; }},
  };
  for (const auto& c : cases) {
    // The id is the same throughout, so the first case adds the task and the later ones replace
    // it. Nothing of an earlier goal or training may remain, because the whole task is compared.
    ReminderTask sent = test::custom_task("custom-norm");
    c.sent(sent);
    ReminderTask expected = test::custom_task("custom-norm");
    c.stored(expected);
    Reply r = invoke("save_task", task_args(sent));
    ASSERT_TRUE(r.ok) << c.name << ": " << r.text;
    EXPECT_EQ(saved("custom-norm"), expected) << c.name;
    EXPECT_EQ(test::task_named(read_tasks_file(dir.path()), "custom-norm"), expected) << c.name;
  }

  // A built-in task never carries a training of its own.
  ReminderTask eye = saved("builtin-eye-rest");
  // Guided and with a picture, so the rule about display-only training without media cannot be
  // what removes it.
  eye.custom_training = CustomTrainingSpec{TrainingMode::guided, {picture}, 1, {}};
  ASSERT_TRUE(invoke("save_task", task_args(eye)).ok);
  EXPECT_FALSE(saved("builtin-eye-rest").custom_training);
}

TEST_F(CommandSaveTask, HydrationQuotaSetsTheWaterGoal) {
  ReminderTask water = saved("builtin-hydration");
  // Below the 200 that the opposite direction, from settings to task, raises such a goal to.
  quota_of(water).target = 150;
  quota_of(water).default_step = 250;
  // The leading blank and mixed case still have to be recognised as millilitres.
  quota_of(water).unit = " mL";
  ASSERT_TRUE(invoke("save_task", task_args(water)).ok);
  // No floor on this side: the task's target is the user's choice.
  EXPECT_EQ(shared->lock()->settings.daily_water_goal_ml, 150u);
  EXPECT_EQ(load_settings(dir.path()).daily_water_goal_ml, 150u);
  EXPECT_EQ(saved("builtin-hydration").water_ml_step, 250u);

  // Another unit leaves the setting alone.
  quota_of(water).unit = "cups";
  // Copying this number across would turn 8 cups into a goal of 8 ml, so the setting must stay at
  // the 150 saved before.
  quota_of(water).target = 8;
  ASSERT_TRUE(invoke("save_task", task_args(water)).ok);
  EXPECT_EQ(shared->lock()->settings.daily_water_goal_ml, 150u);
}

TEST_F(CommandSaveTask, ReplacesInPlaceAndRestartsOrDropsTheTimer) {
  const std::int64_t long_ago = unix_now() - 5000;
  // Every field is filled with something the restart has to replace: a time already past, the
  // snooze mark and a minute key. An entry that was merely kept would fail all the checks below.
  shared->lock()->timers["builtin-cervical"] = TaskTimerEntry{long_ago, true, "2026-01-01 09:00"};
  ReminderTask cervical = saved("builtin-cervical");
  cervical.title = "new words";
  // The clock may tick during the call, so the new time is bracketed by readings taken on both
  // sides. With an interval of 50 minutes it must lie between before + 3000 and after + 3000
  // seconds.
  const std::int64_t before = unix_now();
  ASSERT_TRUE(invoke("save_task", task_args(cervical)).ok);
  const std::int64_t after = unix_now();
  {
    auto st = shared->lock();
    // Still at index 2: saving an existing id must not move the task to the end of the list.
    EXPECT_EQ(st->tasks[2].id, "builtin-cervical");
    EXPECT_EQ(st->tasks[2].title, "new words");
    const TaskTimerEntry& e = st->timers.at("builtin-cervical");
    EXPECT_GE(*e.next_fire_ts, before + 50 * 60);
    EXPECT_LE(*e.next_fire_ts, after + 50 * 60);
    EXPECT_FALSE(e.snoozed);
    EXPECT_FALSE(e.last_fixed_minute_key);
  }
  // A disabled task has no timer at all, in memory or in the saved scheduler state.
  cervical.enabled = false;
  ASSERT_TRUE(invoke("save_task", task_args(cervical)).ok);
  EXPECT_FALSE(shared->lock()->timers.count("builtin-cervical"));
  auto on_disk = load_scheduler_state(dir.path());
  ASSERT_TRUE(on_disk);
  EXPECT_FALSE(on_disk->entries.count("builtin-cervical"));
  EXPECT_EQ(on_disk->entries, shared->lock()->timers);
}

TEST_F(CommandSaveTask, PrunesOnlyOldUnreferencedMedia) {
  const fs::path user = media_user_dir(dir.path());
  // An hour is old enough to be pruned. The third file keeps its time of writing, which makes it
  // too young even though no task refers to it.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"kept.png", "orphan.png", "fresh.png"}) test::write_file(user / name, "x");
  fs::last_write_time(user / "kept.png", old);
  fs::last_write_time(user / "orphan.png", old);

  ReminderTask t = test::custom_task("custom-media");
  MediaAsset a;
  a.id = "a";
  a.local_rel_path = "/user/kept.png";  // leading "/" compares equal
  t.custom_training = CustomTrainingSpec{TrainingMode::display_only, {a}, 1, {}};
  ASSERT_TRUE(invoke("save_task", task_args(t)).ok);
  EXPECT_TRUE(fs::exists(user / "kept.png"));
  EXPECT_FALSE(fs::exists(user / "orphan.png"));
  EXPECT_TRUE(fs::exists(user / "fresh.png"));
}

TEST_F(CommandSaveTask, FailedWriteChangesNothing) {
  const TaskList tasks_before = shared->lock()->tasks;
  const TimerMap timers_before = shared->lock()->timers;
  const std::string error = block_store("tasks.json");

  ReminderTask water = saved("builtin-hydration");
  // Differs from the current 2000, so a successful save would also have moved the water goal in
  // the settings.
  quota_of(water).target = 1500;
  Reply r = invoke("save_task", task_args(water));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, error);
  // The same failure on the path that adds a task: the generated id and the new entry must not
  // stay in memory.
  r = invoke("save_task", task_args(test::custom_task("")));
  EXPECT_EQ(r.text, error);

  EXPECT_EQ(shared->lock()->tasks, tasks_before);
  EXPECT_EQ(shared->lock()->timers, timers_before);
  EXPECT_EQ(shared->lock()->settings.daily_water_goal_ml, 2000u);
  EXPECT_FALSE(fs::exists(dir / "settings.json"));
  EXPECT_FALSE(fs::exists(dir / "scheduler_state.json"));
  EXPECT_TRUE(host.emitted().empty());
}

class CommandDeleteTask : public CommandFixture {};

TEST_F(CommandDeleteTask, BuiltInTasksAreRefusedInTheUsersLanguage) {
  struct Case {
    // Only the exact "en" selects the English text. "EN" gets the Chinese one, so the comparison
    // is case-sensitive.
    const char* language;
    const char* text;
  } cases[] = {{"en", "Built-in modules cannot be deleted."}, {"zh-CN", "内置模块不可删除。"}, {"EN", "内置模块不可删除。"}};
  const TaskList before = shared->lock()->tasks;
  for (const auto& c : cases) {
    shared->lock()->settings.language = c.language;
    Reply r = invoke("delete_task", R"({"taskId":"builtin-eye-rest"})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, c.text);
  }
  EXPECT_EQ(shared->lock()->tasks, before);
  EXPECT_FALSE(fs::exists(dir / "tasks.json"));
  EXPECT_TRUE(host.emitted().empty());
}

TEST_F(CommandDeleteTask, UnknownIdAnswersTheListAndStillAnnounces) {
  Reply r = invoke("delete_task", R"({"taskId":"custom-nobody"})");
  ASSERT_TRUE(r.ok);
  // Deleting an unknown id is no error: the answer is the untouched list, and both files are
  // written all the same.
  EXPECT_EQ(*json::read_text<TaskList>(r.text), builtin_catalogue());
  EXPECT_TRUE(fs::exists(dir / "tasks.json"));
  EXPECT_TRUE(fs::exists(dir / "scheduler_state.json"));
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});
}

TEST_F(CommandDeleteTask, RemovesTaskTimerAndItsOwnMedia) {
  const fs::path user = media_user_dir(dir.path());
  for (const char* name : {"shared.png", "own.png", "poster.png"}) test::write_file(user / name, "x");

  auto asset = [](std::string path, std::optional<std::string> poster = std::nullopt) {
    MediaAsset a;
    // The id is copied first, because the next line moves the string away.
    a.id = path;
    a.local_rel_path = std::move(path);
    a.poster_rel_path = std::move(poster);
    return a;
  };
  ReminderTask doomed = test::custom_task("custom-doomed");
  doomed.custom_training =
      CustomTrainingSpec{TrainingMode::display_only,
                         {asset("user/shared.png"), asset("user/own.png", "user/poster.png"), asset("user/../x")},
                         1, {}};
  ReminderTask other = test::custom_task("custom-other");
  // The same file spelled with two leading slashes. It has to count as a use of shared.png, or
  // deleting the other task would take this one's picture.
  other.custom_training = CustomTrainingSpec{TrainingMode::display_only, {asset("//user/shared.png")}, 1, {}};
  add_task(doomed);
  add_task(other);
  // Without a timer to begin with, the checks for its removal at the end would prove nothing.
  ASSERT_TRUE(shared->lock()->timers.count("custom-doomed"));

  Reply r = invoke("delete_task", R"({"taskId":"custom-doomed"})");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(test::find_task(shared->lock()->tasks, "custom-doomed"), nullptr);
  EXPECT_EQ(test::find_task(read_tasks_file(dir.path()), "custom-doomed"), nullptr);
  // Still shown by the other task (compared without leading "/").
  EXPECT_TRUE(fs::exists(user / "shared.png"));
  // Its own picture goes at once, young as it is; the young poster is left
  // to the pruning.
  EXPECT_FALSE(fs::exists(user / "own.png"));
  EXPECT_TRUE(fs::exists(user / "poster.png"));
  EXPECT_FALSE(shared->lock()->timers.count("custom-doomed"));
  auto on_disk = load_scheduler_state(dir.path());
  ASSERT_TRUE(on_disk);
  EXPECT_FALSE(on_disk->entries.count("custom-doomed"));
}

TEST_F(CommandDeleteTask, FailedWriteChangesNothing) {
  const fs::path user = media_user_dir(dir.path());
  test::write_file(user / "own.png", "x");
  ReminderTask doomed = test::custom_task("custom-doomed");
  MediaAsset a;
  a.local_rel_path = "user/own.png";
  doomed.custom_training = CustomTrainingSpec{TrainingMode::display_only, {a}, 1, {}};
  add_task(doomed);
  // Taken after the task was added, so the comparison below includes the task that must survive.
  const TaskList before = shared->lock()->tasks;
  const std::string error = block_store("tasks.json");

  Reply r = invoke("delete_task", R"({"taskId":"custom-doomed"})");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, error);
  EXPECT_EQ(shared->lock()->tasks, before);
  EXPECT_TRUE(shared->lock()->timers.count("custom-doomed"));
  // The picture may go only once the shorter list is safely stored; otherwise a failed delete
  // would leave a task without its media.
  EXPECT_TRUE(fs::exists(user / "own.png"));
  EXPECT_TRUE(host.emitted().empty());
}

}  // namespace
}  // namespace mv
