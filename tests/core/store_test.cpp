// The write and read procedures every store follows.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/records/json_store.h"
#include "core/records/settings.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(StoreWrite, CreatesMissingFoldersPrivately) {
  TempDir tmp;
  fs::path target = tmp / "a/b/c/settings.json";
  ASSERT_TRUE(write_store_file(target, "{}").ok());
  EXPECT_EQ(read_file(target), "{}");
  struct stat st {};
  ASSERT_EQ(::stat((tmp / "a/b").c_str(), &st), 0);
  if (test::kPosixModes) {
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  if (test::kPosixModes) {
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Windows: no mode, but never a read-only file the next save could not
  // replace.
  EXPECT_NE(st.st_mode & S_IWRITE, 0u);
}

TEST(StoreWrite, ReusesStaleTemporarySiblingAndLeavesNoneBehind) {
  TempDir tmp;
  fs::path target = tmp / "settings.json";
  write_file(tmp / "settings.json.tmp", std::string(5000, 'x'));
  ASSERT_TRUE(write_store_file(target, "[1]").ok());
  EXPECT_EQ(read_file(target), "[1]");
  EXPECT_FALSE(fs::exists(tmp / "settings.json.tmp"));
}

TEST(StoreWrite, FailedRenameKeepsOldTargetAndReportsOsError) {
  TempDir tmp;
  // A non-empty folder where the file should be: rename(2) cannot replace it,
  // even for root.
  fs::path target = tmp / "tasks.json";
  write_file(target / "keep", "old");
  auto st = write_store_file(target, "[]");
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find(" (os error "), std::string::npos) << st.error();
  EXPECT_EQ(read_file(target / "keep"), "old");
  EXPECT_EQ(read_file(tmp / "tasks.json.tmp"), "[]");  // the sibling stays
}

TEST(StoreWrite, AReadOnlyTargetIsReplacedOnlyWhereTheSystemAllowsIt) {
  if (test::running_under_wine()) GTEST_SKIP() << "Wine renames over a read-only file";
  TempDir tmp;
  fs::path target = tmp / "settings.json";
  write_file(target, "old");
  fs::permissions(target, fs::perms::owner_read);
  auto st = write_store_file(target, "{}");
  std::error_code ec;
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ec);
#ifdef _WIN32
  // Windows never replaces a read-only file: the save fails with the system's
  // text, the old file and the new sibling stay.
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find(" (os error "), std::string::npos) << st.error();
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(read_file(tmp / "settings.json.tmp"), "{}");
#else
  // rename(2) asks only the folder.
  ASSERT_TRUE(st.ok()) << st.error();
  EXPECT_EQ(read_file(target), "{}");
#endif
}

TEST(StoreWrite, UncreatableFolderIsAnError) {
  TempDir tmp;
  write_file(tmp / "file", "x");
  auto st = write_store_file(tmp / "file/sub/settings.json", "{}");
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("(os error "), std::string::npos);
}

TEST(StoreSiblings, Names) {
  EXPECT_EQ(temporary_sibling("/d/stats.json"), fs::path("/d/stats.json.tmp"));
  EXPECT_EQ(invalid_sibling("/d/stats.json"), fs::path("/d/stats.json.invalid"));
}

TEST(StoreRead, MissingInvalidAndOkAreTold) {
  TempDir tmp;
  EXPECT_EQ(load_store<AppSettings>(tmp / "settings.json").state, StoreState::Missing);

  struct Case {
    const char* name;
    std::string content;
    StoreState state;
  } cases[] = {
      {"valid", R"({"language": "en"})", StoreState::Ok},
      {"trailing space and newline", "{}  \n\n", StoreState::Ok},
      {"second value", "{} {}", StoreState::Invalid},
      {"trailing text", "{} x", StoreState::Invalid},
      {"empty", "", StoreState::Invalid},
      {"white space only", " \n\t ", StoreState::Invalid},
      {"byte-order mark", "\xEF\xBB\xBF{}", StoreState::Invalid},
      {"not UTF-8", "{\"language\": \"\xFF\"}", StoreState::Invalid},
      {"unknown member", R"({"future": [1, {"x": 2}]})", StoreState::Ok},
      {"duplicate member", R"({"theme": "a", "theme": "b"})", StoreState::Invalid},
      {"depth 129", "{\"x\":" + std::string(128, '[') + std::string(128, ']') + "}", StoreState::Invalid},
      {"depth 128", "{\"x\":" + std::string(127, '[') + std::string(127, ']') + "}", StoreState::Ok},
  };
  for (const auto& c : cases) {
    write_file(tmp / "settings.json", c.content);
    auto loaded = load_store<AppSettings>(tmp / "settings.json");
    EXPECT_EQ(loaded.state, c.state) << c.name << ": " << loaded.problem;
    EXPECT_EQ(loaded.value.has_value(), c.state == StoreState::Ok) << c.name;
  }
}

TEST(StoreRead, InvalidStoreIsKeptAsideAndLeftInPlace) {
  TempDir tmp;
  const std::string bad = R"({"theme": "a", "theme": "b"})";
  write_file(tmp / "settings.json", bad);
  auto loaded = load_store<AppSettings>(tmp / "settings.json");
  EXPECT_EQ(loaded.state, StoreState::Invalid);
  EXPECT_EQ(read_file(tmp / "settings.json"), bad);
  EXPECT_EQ(read_file(tmp / "settings.json.invalid"), bad);
  // A later save replaces the store; the copy aside keeps the user's bytes.
  ASSERT_TRUE(save_settings(tmp.path(), default_settings()).ok());
  EXPECT_EQ(read_file(tmp / "settings.json.invalid"), bad);
}

TEST(StoreRead, UnreadableIsNotMissing) {
  TempDir tmp;
  // A folder in the store's place exists but cannot be read as a file.
  fs::create_directories(tmp / "tasks.json");
  EXPECT_EQ(read_store_file(tmp / "tasks.json").state, StoreState::Unreadable);
}

}  // namespace
}  // namespace mv
