// The built-in catalogue, loading "tasks.json" at start with the merge and the
// standing rename, and the hydration goal migration.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/records/catalogue.h"
#include "core/records/settings.h"
#include "core/records/task.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Loads and migrates task lists in temporary folders and compares the outcome with the built-in
// catalogue, in memory and on disk. Small helpers derive expected id orders and sample tasks from
// the catalogue itself. The load tests set up a stored file, a link or nothing, load once, and
// check whether the file was created, rewritten or left alone. The migration tests pass settings
// and tasks by reference, then check the changed values and what was saved.
std::vector<std::string> ids_of(const TaskList& tasks) {
  std::vector<std::string> ids;
  for (const auto& t : tasks) ids.push_back(t.id);
  return ids;
}

// Keeps the catalogue's order, which is the order in which a merge is expected to insert absent
// entries.
std::vector<std::string> catalogue_ids_except(const std::vector<std::string>& left_out) {
  std::vector<std::string> ids;
  for (const auto& id : ids_of(builtin_catalogue())) {
    if (std::find(left_out.begin(), left_out.end(), id) == left_out.end()) ids.push_back(id);
  }
  return ids;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An unknown id records a failure and returns an empty task, so the test goes on. The fatal ASSERT
// macros cannot be used here because the function returns a value.
ReminderTask builtin(const std::string& id) {
  for (const auto& t : builtin_catalogue()) {
    if (t.id == id) return t;
  }
  ADD_FAILURE() << "no catalogue entry " << id;
  return {};
}

ReminderTask custom(const std::string& id) {
  ReminderTask t =
      test::TaskBuilder(id).kind(ModuleKind::custom).title("自定义").icon("sparkles").countdown(25).sound("mute");
  // Catalogue entries use "hud", so this value shows up in a comparison if one were swapped for
  // the other.
  t.popup_intensity = "overlay";
  return t;
}

// The page shows the built-in tasks under its own table of titles
// (web/src/format/builtinCopy.ts); its Chinese titles are the catalogue's, so
// a task reads the same wherever it is named.
TEST(CatalogueTitles, ThePagesTableNamesEveryBuiltInTaskAsTheCatalogueDoes) {
  const std::string copy = test::read_file(fs::path(MV_WEB_DIR) / "src" / "format" / "builtinCopy.ts");
  // Stops at once when the source could not be read. Otherwise each catalogue entry would be
  // reported as lacking titles.
  ASSERT_FALSE(copy.empty());
  // 'builtin-x': {  en: { title: '...', ... },  'zh-CN': { title: '...', ...
  const std::regex entry(R"('(builtin-[a-z-]+)':\s*\{\s*en:\s*\{\s*title:\s*'([^']*)'[^}]*\},\s*)"
                         R"('zh-CN':\s*\{\s*title:\s*'([^']*)')");
  std::map<std::string, std::pair<std::string, std::string>> page;  // id -> (en, zh-CN)
  // The search runs on source text, so the layout matters: "en" comes before "zh-CN", the title is
  // the first member of each, quotes are single, and the rest of the "en" block holds no closing
  // brace. An entry written differently is reported as absent from the page.
  for (auto it = std::sregex_iterator(copy.begin(), copy.end(), entry); it != std::sregex_iterator(); ++it) {
    page[(*it)[1]] = {(*it)[2], (*it)[3]};
  }
  const TaskList catalogue = builtin_catalogue();
  std::set<std::string> ids;
  for (const ReminderTask& t : catalogue) {
    SCOPED_TRACE(t.id);
    ids.insert(t.id);
    auto found = page.find(t.id);
    ASSERT_NE(found, page.end()) << "the page has no titles for " << t.id;
    EXPECT_EQ(found->second.second, t.title);
    EXPECT_FALSE(found->second.first.empty());
  }
  // The loop above finds catalogue tasks the page lacks. This one finds page entries that the
  // catalogue no longer has.
  for (const auto& [id, titles] : page) EXPECT_TRUE(ids.count(id)) << id << " is not a built-in task";
}

TEST(CatalogueLoad, MissingFileIsCreatedWithTheCatalogue) {
  TempDir dir;
  const TaskList tasks = load_tasks_with_builtins(dir.path());

  EXPECT_EQ(tasks, builtin_catalogue());
  // Compared byte for byte with stored test data, so a change to the catalogue or to the pretty
  // layout means updating that data too.
  EXPECT_EQ(read_file(tasks_path(dir.path())), test::test_data("catalogue_tasks.json"));
  EXPECT_EQ(ids_of(tasks), (std::vector<std::string>{
                               "builtin-eye-rest", "builtin-hydration", "builtin-cervical", "builtin-kegel",
                               "builtin-calf-raise", "builtin-standing", "builtin-wrist", "builtin-upper-back",
                               "builtin-breathing", "builtin-micro-check", "builtin-chair-squat",
                               "builtin-hip-flexor", "builtin-thoracic-rotation", "builtin-ankle-pump"}));
  std::vector<std::string> enabled;
  for (const auto& t : tasks) {
    if (t.enabled) enabled.push_back(t.id);
    EXPECT_TRUE(t.builtin && t.popup_intensity == "hud" && !t.custom_training) << t.id;
  }
  EXPECT_EQ(enabled, (std::vector<std::string>{"builtin-eye-rest", "builtin-hydration", "builtin-cervical",
                                               "builtin-kegel", "builtin-calf-raise"}));
  // An absent file is not treated as a damaged one, so no copy is set aside.
  EXPECT_FALSE(fs::exists(dir / "tasks.json.invalid"));
}

TEST(CatalogueLoad, MissingFileThatCannotBeWrittenStillGivesTheCatalogue) {
  TempDir dir;
  // A regular file stands where a parent folder would be needed, so the save fails whatever rights
  // the test runs with.
  write_file(dir / "plain", "x");
  EXPECT_EQ(load_tasks_with_builtins(dir / "plain" / "data"), builtin_catalogue());
}

TEST(CatalogueLoad, MergeInsertsMissingEntriesAndKeepsStoredTasks) {
  // A built-in task with the user's own changes. The merge must not put the catalogue's values
  // back.
  ReminderTask user_eye = builtin("builtin-eye-rest");
  user_eye.enabled = false;
  user_eye.trigger = IntervalTrigger{30, true};
  user_eye.sound = "mute";

  // Carries a catalogue id but is a custom task. The id alone counts as present, so the
  // catalogue's entry is not added beside it.
  ReminderTask wrist_lookalike = custom("builtin-wrist");

  // Marked as built-in under an id the catalogue does not have. Such a task is kept, and new
  // entries go after it.
  ReminderTask retired = builtin("builtin-kegel");
  retired.id = "builtin-retired";

  // Holds each catalogue id in reverse order, so any reordering by the merge would show.
  TaskList everything = builtin_catalogue();
  std::reverse(everything.begin(), everything.end());
  everything.push_back(custom("custom-z"));

  // Absent entries go in catalogue order before the first custom task, or at the end if there is
  // none. With "custom-a" and then "builtin-eye-rest" stored, the 13 others come first, followed
  // by the two stored tasks in their own order.
  struct Case {
    const char* name;
    TaskList stored;
    std::vector<std::string> expected;
    // Whether the file is rewritten. That happens only when the merge inserted something.
    bool saved;
  } cases[] = {
      {"empty array", {}, ids_of(builtin_catalogue()), true},
      {"custom first",
       {custom("custom-a"), user_eye},
       concat(catalogue_ids_except({"builtin-eye-rest"}), {"custom-a", "builtin-eye-rest"}),
       true},
      {"only built-ins: appended",
       {builtin("builtin-kegel"), user_eye, retired},
       concat({"builtin-kegel", "builtin-eye-rest", "builtin-retired"},
              catalogue_ids_except({"builtin-kegel", "builtin-eye-rest"})),
       true},
      {"custom task holding a catalogue id",
       {user_eye, wrist_lookalike, custom("custom-b")},
       concat(concat({"builtin-eye-rest"}, catalogue_ids_except({"builtin-eye-rest", "builtin-wrist"})),
              {"builtin-wrist", "custom-b"}),
       true},
      {"nothing missing, own order", everything, ids_of(everything), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Stored compact, so a save (always pretty) shows in the bytes.
    const std::string stored_text = serialize_task_list(c.stored);
    write_file(tasks_path(dir.path()), stored_text);

    const TaskList tasks = load_tasks_with_builtins(dir.path());
    EXPECT_EQ(ids_of(tasks), c.expected);
    for (const auto& s : c.stored) {
      const ReminderTask* t = test::find_task(tasks, s.id);
      ASSERT_NE(t, nullptr) << s.id;
      EXPECT_EQ(*t, s) << "stored task changed: " << s.id;
    }
    EXPECT_EQ(read_file(tasks_path(dir.path())),
              c.saved ? json::to_json(tasks, json::Layout::Pretty) : stored_text);
  }
}

// The rename depends on both values: the standing task with mode "neck-reset". It replaces title,
// subtitle and mode, and leaves the user's enabled flag and trigger as they were. The same mode on
// another task, or another mode on this one, changes nothing.
TEST(CatalogueLoad, StandingRename) {
  struct Case {
    const char* id;
    std::optional<std::string> mode;
    bool renamed;
  } cases[] = {
      {"builtin-standing", "neck-reset", true},
      {"builtin-standing", "lumbar-standing", false},
      {"builtin-standing", std::nullopt, false},
      {"builtin-cervical", "neck-reset", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.id) + " / " + c.mode.value_or("none"));
    TaskList stored = builtin_catalogue();
    // Refers into the list, so the edits below reach the stored text. The result is dereferenced
    // unchecked, so a case's id must be in the catalogue.
    ReminderTask& old = *std::find_if(stored.begin(), stored.end(), [&](auto& t) { return t.id == c.id; });
    old.title = "旧标题";
    old.subtitle = "旧说明";
    old.selected_mode_id = c.mode;
    old.enabled = true;
    old.trigger = IntervalTrigger{33, false};
    const ReminderTask before = old;

    TempDir dir;
    const std::string stored_text = serialize_task_list(stored);
    write_file(tasks_path(dir.path()), stored_text);
    const TaskList tasks = load_tasks_with_builtins(dir.path());
    const ReminderTask* t = test::find_task(tasks, c.id);
    ASSERT_NE(t, nullptr);
    if (c.renamed) {
      ReminderTask expected = before;
      expected.title = "起身腰椎减压 & 臀肌唤醒";
      expected.subtitle = "离开座椅做托腰温和后伸与臀肌激活，释放腰椎间盘 1.5 倍坐姿压力";
      expected.selected_mode_id = "lumbar-standing";
      EXPECT_EQ(*t, expected);
      // The rename alone causes a save, although no entry was inserted.
      EXPECT_EQ(read_file(tasks_path(dir.path())), json::to_json(tasks, json::Layout::Pretty));
    } else {
      // The old title survives, so loading does not refresh built-in texts in general.
      EXPECT_EQ(*t, before);
      EXPECT_EQ(read_file(tasks_path(dir.path())), stored_text);
    }
    EXPECT_EQ(tasks.size(), 14u);
  }
}

TEST(CatalogueLoad, InvalidFileIsLeftOnDiskAndKeptAside) {
  const std::string good = serialize_reminder_task(custom("custom-a"));
  std::string no_title = good;
  // Erases the whole member with its comma, so what is left is valid JSON that lacks a required
  // field. The text must match the title that custom() sets.
  no_title.erase(no_title.find(R"("title":)"), std::string(R"("title":"自定义",)").size());
  std::string capital_kind = good;
  // Searching with the quotes skips the id "custom-a". The length 8 is the word plus both quotes.
  capital_kind.replace(capital_kind.find(R"("custom")"), 8, R"("Custom")");

  const std::string cases[] = {
      good,  // one task object, not an array
      "{\"tasks\": [" + good + "]}",
      "[" + no_title + "]",
      "[" + capital_kind + "]",
      "[" + good + "," + good.substr(0, 20),
      "[" + good + "] x",
      "",
      std::string(129, '[') + std::string(129, ']'),
  };
  // One bad entry rejects the entire list, and nothing is salvaged from it. The user's text must
  // then exist twice, in place and in the copy set aside, while the program runs on the catalogue.
  for (const auto& text : cases) {
    SCOPED_TRACE(text.substr(0, 40));
    TempDir dir;
    write_file(tasks_path(dir.path()), text);
    EXPECT_EQ(load_tasks_with_builtins(dir.path()), builtin_catalogue());
    EXPECT_EQ(read_file(tasks_path(dir.path())), text);
    EXPECT_EQ(read_file(dir / "tasks.json.invalid"), text);
    EXPECT_FALSE(fs::exists(dir / "tasks.json.tmp"));
  }
}

#ifndef _WIN32
// Links: POSIX only (Wine makes none; on Windows a store that cannot be read
// is one held without sharing, see store_safety_test.cpp).
TEST(CatalogueLoad, FileWhoseMetadataCannotBeReadIsNotReplaced) {
  TempDir dir;
  // A symbolic link to itself: stat fails with a loop error, not "not found".
  fs::create_symlink("tasks.json", tasks_path(dir.path()));
  EXPECT_EQ(load_tasks_with_builtins(dir.path()), builtin_catalogue());
  // symlink_status looks at the link itself. A check that follows links would fail on the loop.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tasks_path(dir.path()))));
  EXPECT_EQ(fs::read_symlink(tasks_path(dir.path())), fs::path("tasks.json"));
  EXPECT_FALSE(fs::exists(dir / "tasks.json.tmp"));
}

// A synced folder not mounted yet at login leaves a dangling link: that is a
// store that cannot be read, not an absent one, so the catalogue must not
// take its place.
TEST(CatalogueLoad, DanglingLinkIsNotAbsent) {
  TempDir dir;
  const fs::path target = dir / "sync" / "tasks.json";
  fs::create_symlink(target, tasks_path(dir.path()));
  EXPECT_EQ(load_tasks_with_builtins(dir.path()), builtin_catalogue());
  ASSERT_TRUE(fs::is_symlink(fs::symlink_status(tasks_path(dir.path()))));
  EXPECT_EQ(fs::read_symlink(tasks_path(dir.path())), target);
  // Writing through the link would create the target, so its absence shows that the load did not
  // save that way either.
  EXPECT_FALSE(fs::exists(target));

  // The folder arrives later: the user's list is there, untouched.
  const std::string theirs = "[" + serialize_reminder_task(custom("custom-a")) + "]";
  write_file(target, theirs);
  // The user's one task plus the 14 catalogue entries.
  EXPECT_EQ(load_tasks_with_builtins(dir.path()).size(), 15u);
}
#endif

// Removing the goal makes the task eligible for migration, which leaves an existing goal alone.
ReminderTask hydration_without_goal(std::optional<std::uint32_t> step) {
  ReminderTask t = builtin("builtin-hydration");
  t.daily_goal.reset();
  t.water_ml_step = step;
  return t;
}

// A water goal under 200 ml is raised to 200, so 150 and 0 both give 200, while 2500 is kept. A
// step of 0 becomes a default step of 1, and an absent step becomes 200.
TEST(CatalogueMigration, HydrationGoalFromTheUsersWaterSettings) {
  struct Case {
    std::uint32_t water_goal_ml;
    std::optional<std::uint32_t> step;
    std::uint32_t target;
    std::uint32_t default_step;
  } cases[] = {
      {150, 250, 200, 250},
      {2500, 300, 2500, 300},
      {2000, 0, 2000, 1},
      {0, std::nullopt, 200, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.water_goal_ml) + " ml, step " +
                 (c.step ? std::to_string(*c.step) : std::string("none")));
    TempDir dir;
    AppSettings settings = default_settings();
    settings.daily_water_goal_ml = c.water_goal_ml;
    settings.hydration_goal_migrated = false;
    TaskList tasks = {custom("custom-a"), hydration_without_goal(c.step)};

    // True means that a task was given a goal.
    EXPECT_TRUE(migrate_hydration_goal(dir.path(), settings, tasks));

    QuotaGoal expected;
    expected.target = c.target;
    expected.unit = "ml";
    expected.default_step = c.default_step;
    expected.quick_steps = {150, 200, 300};
    expected.stop_when_met = true;
    expected.reset_timer_on_log = true;
    expected.ledger_key = "hydration";
    ASSERT_TRUE(tasks[1].daily_goal.has_value());
    EXPECT_EQ(*tasks[1].daily_goal, DailyGoalSpec{expected});
    EXPECT_EQ(tasks[1].water_ml_step, c.step);  // the step itself is not rewritten
    EXPECT_FALSE(tasks[0].daily_goal.has_value());

    EXPECT_TRUE(settings.hydration_goal_migrated);
    ASSERT_TRUE(fs::exists(settings_path(dir.path())));
    // Reading the file back shows that the flag was saved together with the new goal, not just set
    // in memory.
    EXPECT_EQ(load_settings(dir.path()), settings);
    auto saved = json::read_text<TaskList>(read_file(tasks_path(dir.path())));
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(*saved, tasks);
  }
}

TEST(CatalogueMigration, NothingToMigrateOnlySetsTheFlag) {
  ReminderTask own_goal = hydration_without_goal(200);
  PacedGoal paced;
  paced.target_count = 6;
  // A goal of another kind counts as well: the migration does not replace it with a quota.
  own_goal.daily_goal = paced;

  struct Case {
    const char* name;
    TaskList tasks;
  } cases[] = {
      {"hydration already has a goal", {own_goal}},
      {"no hydration task", {builtin("builtin-eye-rest"), custom("custom-a")}},
      {"empty list", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    AppSettings settings = default_settings();
    settings.hydration_goal_migrated = false;
    TaskList tasks = c.tasks;

    // False means the list is unchanged. The flag is still set and saved, but no task file is
    // written.
    EXPECT_FALSE(migrate_hydration_goal(dir.path(), settings, tasks));
    EXPECT_EQ(tasks, c.tasks);
    EXPECT_TRUE(settings.hydration_goal_migrated);
    ASSERT_TRUE(fs::exists(settings_path(dir.path())));
    EXPECT_EQ(load_settings(dir.path()), settings);
    EXPECT_FALSE(fs::exists(tasks_path(dir.path())));
  }
}

TEST(CatalogueMigration, FailedSavesAreIgnored) {
  TempDir dir;
  write_file(dir / "plain", "x");
  AppSettings settings = default_settings();
  settings.hydration_goal_migrated = false;
  TaskList tasks = {hydration_without_goal(std::nullopt)};
  // The result reports the change made in memory. With both saves failing, it is still true, and
  // the caller's settings and tasks keep their new values.
  EXPECT_TRUE(migrate_hydration_goal(dir / "plain" / "data", settings, tasks));
  EXPECT_TRUE(settings.hydration_goal_migrated);
  EXPECT_TRUE(tasks[0].daily_goal.has_value());
}

}  // namespace
}  // namespace mv
