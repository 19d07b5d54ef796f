// The download saver on its own: the names it gives, the staging folder, the
// numbered name when the plain one is taken, and a failed or abandoned save
// that leaves nothing behind. The web engine's part is played by writing the
// staged file directly.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/linux/download_saver.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;

// Sorted because a directory iterator promises no order, so the result can be compared with a
// fixed list. Dot names are listed too, so a staging folder left behind would show up.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Uses lstat, so a link reports its own mode and not its target's. A path that cannot be read
// gives 0, which matches none of the modes expected below.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Separators and control characters turn into "_", leading dots and spaces are dropped, and a name
// with nothing left becomes "download". So "../../etc/passwd" first reads as ".._.._etc_passwd"
// and then loses its two leading dots.
TEST(DownloadNames, APlainFileNameCannotLeaveTheFolderOrHide) {
  struct Case {
    const char* suggested;
    const char* plain;
  };
  const Case cases[] = {
      {"morvanith-stats-2026-12-01.csv", "morvanith-stats-2026-12-01.csv"},
      {"统计 2026.csv", "统计 2026.csv"},
      {"../../etc/passwd", "_.._etc_passwd"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.json", "a_b.json"},
      {".bashrc", "bashrc"},
      {" ...hidden.csv ", "hidden.csv"},
      {"line\nbreak\t.csv", "line_break_.csv"},
      {"..", "download"},
      {"", "download"},
      {"   ", "download"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_file_name(c.suggested), c.plain) << '"' << c.suggested << '"';
}

// Number 0 stands for the plain name. Only the last dot counts, so "backup.tar.gz" with 2 gives
// "backup.tar (2).gz", and a name without a dot takes the number at its end.
TEST(DownloadNames, TheNumberGoesBeforeTheLastExtension) {
  struct Case {
    const char* name;
    unsigned number;
    const char* numbered;
  };
  const Case cases[] = {
      {"stats.csv", 0, "stats.csv"},
      {"stats.csv", 1, "stats (1).csv"},
      {"stats.csv", 12, "stats (12).csv"},
      {"backup.tar.gz", 2, "backup.tar (2).gz"},
      {"README", 3, "README (3)"},
      {"download", 1, "download (1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(numbered_file_name(c.name, c.number), c.numbered);
}

TEST(DownloadSave, StagesPrivatelyThenNamesWithoutReplacing) {
  test::TempDir dir;
  // Neither level exists yet, so the first begin() has to create both, and the last two checks
  // want each of them private.
  const fs::path folder = dir / "missing" / "Downloads";
  std::vector<std::string> saved;
  // The second save takes the numbered name; a dangling link on the next
  // numbered name is stepped over, not replaced.
  for (int i = 0; i < 3; ++i) {
    // By the third save "stats.csv" and "stats (1).csv" are taken. A check that follows links
    // would call the dangling "stats (2).csv" free, so the link itself has to count as taken,
    // which leads to "stats (3).csv".
    if (i == 2) fs::create_symlink(dir / "nowhere", folder / "stats (2).csv");
    auto save = DownloadSave::begin(folder, "stats.csv");
    ASSERT_TRUE(save) << save.error();
    const fs::path staged = (*save)->staging_file();
    EXPECT_EQ(staged.parent_path().parent_path(), folder) << "staged in the folder itself (one file system)";
    EXPECT_EQ(staged.parent_path().filename().string().rfind(".morvanith-download-", 0), 0u);
    EXPECT_EQ(mode_of(staged.parent_path()), 0700u);
    test::write_file(staged, "content " + std::to_string(i));
    ::chmod(staged.c_str(), 0644);
    auto path = (*save)->finish();
    ASSERT_TRUE(path) << path.error();
    saved.push_back(path->filename().string());
    EXPECT_EQ(test::read_file(*path), "content " + std::to_string(i));
    // The staged file was loosened to 0644 just before finish(), so 0600 here shows that finish()
    // sets the mode itself and does not keep what the engine left.
    EXPECT_EQ(mode_of(*path), 0600u);
  }
  EXPECT_EQ(saved, (std::vector<std::string>{"stats.csv", "stats (1).csv", "stats (3).csv"}));
  // A space sorts before a dot, which puts "stats.csv" last. The exact list also proves that all
  // three staging folders are gone.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"stats (1).csv", "stats (2).csv", "stats (3).csv", "stats.csv"}));
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(dir / "missing"), 0700u);
}

TEST(DownloadSave, AFailedOrAbandonedSaveLeavesNothing) {
  struct Case {
    const char* what;
    // What the engine leaves in the staging folder (given the staged path);
    // empty for nothing.
    std::function<void(const fs::path&)> engine;
    bool finish;  // finish (and fail), else abandon
  };
  const Case cases[] = {
      {"the engine wrote nothing", [](const fs::path&) {}, true},
      {"a link instead of the file", [](const fs::path& p) { fs::create_symlink("/etc/hostname", p); }, true},
      {"a folder instead of the file", [](const fs::path& p) { fs::create_directory(p); }, true},
      {"abandoned after a partial write",
       [](const fs::path& p) {
         test::write_file(p, "half");
         // A second file beside the staged one: removing only the staged path would leave the
         // staging folder non-empty and in place.
         test::write_file(p.string() + ".wkdownload", "half");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    auto save = DownloadSave::begin(dir.path(), "backup.json");
    ASSERT_TRUE(save) << save.error();
    c.engine((*save)->staging_file());
    if (c.finish) {
      auto path = (*save)->finish();
      ASSERT_FALSE(path);
      // Only the start is compared, because the reason after the colon differs from case to case.
      EXPECT_EQ(path.error().rfind("Could not save backup.json in " + dir.path().string() + ": ", 0), 0u)
          << path.error();
    } else {
      (*save)->abandon();
    }
    // The save object is still alive here, so finish() or abandon() must have cleaned up, not the
    // destructor.
    EXPECT_TRUE(names_in(dir.path()).empty());
  }
}

TEST(DownloadSave, DroppedUnfinishedItCleansUp) {
  test::TempDir dir;
  {
    // The inner block ends this object's life without finish() or abandon(), so its destructor
    // alone has to remove the partial file and the staging folder.
    auto save = DownloadSave::begin(dir.path(), "stats.csv");
    ASSERT_TRUE(save) << save.error();
    test::write_file((*save)->staging_file(), "partial");
  }
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(DownloadSave, AFolderThatCannotBeMadeIsAnErrorNamingTheFile) {
  test::TempDir dir;
  test::write_file(dir / "file", "x");
  // A regular file stands where a parent folder is needed, so creating the folder fails. The error
  // carries the cleaned name: "../stats.csv" becomes ".._stats.csv" and then "_stats.csv".
  auto save = DownloadSave::begin(dir / "file" / "Downloads", "../stats.csv");
  ASSERT_FALSE(save);
  EXPECT_EQ(save.error().rfind("Could not save _stats.csv in " + (dir / "file" / "Downloads").string() + ": Not a directory", 0), 0u)
      << save.error();
}

}  // namespace
}  // namespace mv::platform
