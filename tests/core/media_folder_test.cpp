// The media folder's upkeep: pruning files no task refers to, the removal of
// a deleted task's files, and the start-up run.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/media/media_folder.h"
#include "core/runtime.h"
#include "support/test_util.h"

namespace mv {
namespace {

using std::chrono::minutes;
using test::TempDir;
using test::write_file;

MediaAsset asset(std::optional<std::string> local, std::optional<std::string> poster = std::nullopt) {
  MediaAsset a;
  a.id = "usr_000000000000";
  a.kind = MediaKind::image;
  a.source = MediaSource::user_upload;
  a.local_rel_path = std::move(local);
  a.poster_rel_path = std::move(poster);
  return a;
}

ReminderTask task_with(std::string id, std::vector<MediaAsset> assets) {
  ReminderTask t;
  t.id = std::move(id);
  CustomTrainingSpec training;
  training.media_assets = std::move(assets);
  t.custom_training = std::move(training);
  return t;
}

// Files given their last write relative to one fixed "now".
class MediaPruneTest : public ::testing::Test {
 protected:
  void make(const std::string& name, std::chrono::seconds age) {
    const fs::path p = user() / name;
    write_file(p, "x");
    fs::last_write_time(p, fs::file_time_type::clock::now() - age);
  }
  fs::path user() const { return tmp_.path() / "media/user"; }
  bool exists(const std::string& name) const { return fs::exists(fs::symlink_status(user() / name)); }
  TempDir tmp_;
};

TEST_F(MediaPruneTest, GraceAndReferences) {
  make("recent.png", minutes(29));
  make("old.png", minutes(31));
  make("future.png", -std::chrono::hours(24));
  make("used.png", minutes(60));
  make("slashed.png", minutes(60));
  make("a.png", minutes(60));
  make("poster.jpg", minutes(60));
  make("import-0123.tmp", minutes(60));
  fs::create_directories(user() / "old-folder");
#ifndef _WIN32
  make("caf\xE9.png", minutes(60));  // a name that is not text is passed over
  // Windows names are text; a folder's time cannot be set there (the C
  // runtime opens no folder), and Wine makes no links.
  fs::last_write_time(user() / "old-folder", fs::file_time_type::clock::now() - std::chrono::hours(2));
  fs::create_symlink("/nonexistent-target", user() / "dangling.png");
#endif

  const TaskList tasks = {
      task_with("one", {asset("user/used.png"), asset("//user/slashed.png")}),
      task_with("two", {asset("user/A.png"), asset(std::nullopt, "user/poster.jpg")}),
      ReminderTask{},  // no custom training
  };
  prune_orphan_user_media(tmp_.path(), tasks);

  const std::pair<const char*, bool> expected[] = {
      {"recent.png", true},   {"old.png", false},          {"future.png", true},
      {"used.png", true},     {"slashed.png", true},       {"poster.jpg", true},
      {"import-0123.tmp", false},  {"old-folder", true},
#ifdef _WIN32
      // The same file as the task's "user/A.png" there.
      {"a.png", true},
#else
      {"a.png", false},       {"caf\xE9.png", true},      {"dangling.png", true},
#endif
  };
  for (const auto& [name, kept] : expected) EXPECT_EQ(exists(name), kept) << name;
}

#ifndef _WIN32
// Links: POSIX only (Wine makes none).
TEST_F(MediaPruneTest, OldDanglingLinkIsRemovedAsItself) {
  fs::create_directories(user());
  fs::create_symlink("/nonexistent-target", user() / "dangling.png");
  // A link's own time decides; judged a minute later than "now" plus the grace.
  prune_orphan_user_media(tmp_.path(), {}, std::chrono::system_clock::now() + minutes(31));
  EXPECT_FALSE(exists("dangling.png"));
}

#endif

TEST_F(MediaPruneTest, ATaskWithoutTrainingNoLongerProtects) {
  make("pic.png", minutes(45));
  ReminderTask t = task_with("one", {asset("user/pic.png")});
  prune_orphan_user_media(tmp_.path(), {t});
  EXPECT_TRUE(exists("pic.png"));
  t.custom_training.reset();
  prune_orphan_user_media(tmp_.path(), {t});
  EXPECT_FALSE(exists("pic.png"));
}

TEST_F(MediaPruneTest, MissingFolderIsCreated) {
  prune_orphan_user_media(tmp_.path(), {});
  EXPECT_TRUE(fs::is_directory(user()));
}

TEST(MediaReferences, ComparedWithLeadingSlashesRemovedAndCaseKept) {
  const MediaKeySet keys = referenced_media_keys({task_with("t", {asset("/user/a.png", "user/p.jpg")})});
  EXPECT_EQ(keys, (MediaKeySet{"user/a.png", "user/p.jpg"}));
  EXPECT_TRUE(is_media_referenced(keys, "user/a.png"));
  EXPECT_TRUE(is_media_referenced(keys, "///user/p.jpg"));
#ifdef _WIN32
  // Windows names do not tell case apart: the same file there.
  EXPECT_TRUE(is_media_referenced(keys, "user/A.png"));
#else
  EXPECT_FALSE(is_media_referenced(keys, "user/A.png"));
#endif
  EXPECT_FALSE(is_media_referenced(keys, "user/./a.png"));
}

TEST_F(MediaPruneTest, DeletedTaskTakesOnlyItsOwnFilesAtOnce) {
  make("mine.png", minutes(0));
  make("shared.png", minutes(0));
  make("poster-of-other.png", minutes(0));
  write_file(tmp_.path() / "tasks.json", "[]");
  const ReminderTask removed =
      task_with("gone", {asset("user/mine.png"), asset("/user/shared.png"), asset("user/poster-of-other.png"),
                         asset("user/../../tasks.json"), asset(std::nullopt, "user/mine.png")});
  const TaskList remaining = {task_with("kept", {asset("user/shared.png", "user/poster-of-other.png")})};
  remove_unreferenced_task_media(tmp_.path(), removed, remaining);
  EXPECT_FALSE(exists("mine.png")) << "unused by others: deleted whatever its age";
  EXPECT_TRUE(exists("shared.png"));
  EXPECT_TRUE(exists("poster-of-other.png")) << "a poster reference protects too";
  EXPECT_TRUE(fs::exists(tmp_.path() / "tasks.json")) << "a path that does not resolve is left alone";
}

TEST_F(MediaPruneTest, StartupMaintenanceCopiesTheStateAndPrunesLater) {
  make("orphan.png", minutes(40));
  make("used.png", minutes(40));
  AppState initial;
  initial.data_dir = tmp_.path();
  initial.tasks = {task_with("t", {asset("user/used.png")})};
  auto state = std::make_shared<SharedAppState>(std::move(initial));
  Runtime runtime(1);
  // The lock is held while the task is spawned: the run must not need it
  // before its delay has passed.
  auto held = state->lock();
  run_startup_maintenance(state, runtime, std::chrono::milliseconds(50));
  held.unlock();
  for (int i = 0; i < 200 && exists("orphan.png"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_FALSE(exists("orphan.png"));
  EXPECT_TRUE(exists("used.png"));
}

}  // namespace
}  // namespace mv
