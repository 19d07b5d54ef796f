// The data folder: the host's folder when there is one; otherwise a folder in
// the shared temporary directory, used only once it is proven private, or a
// fresh private one when someone else took the expected names.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records/data_dir.h"
#include "support/test_util.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// A missing want means that no folder may be found at all, which differs from finding an empty
// path. ASSERT_TRUE leaves only this helper, which is enough to keep the dereference after it away
// from an empty optional; the calling loop goes on to its next case.
void expect_folder(const std::optional<fs::path>& got, const std::optional<std::string>& want) {
  if (want) {
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, fs::path(*want));
  } else {
    EXPECT_FALSE(got.has_value());
  }
}

#ifndef _WIN32
// Owners and modes: POSIX only.
constexpr uid_t kOtherUid = 4242;
// Needs to differ from the uid running the test, which is root in the case that uses it, or the
// folder would count as our own.
constexpr uid_t kNobody = 65534;

// Reads the entry itself with lstat, so a symbolic link reports its own mode and not its target's.
// The 07777 mask keeps the setuid, setgid and sticky bits, so a comparison with 0700 fails on
// those too. After a failed lstat the zeroed struct gives 0 along with the recorded failure.
unsigned mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// The second name to be tried, built from the effective user id: uid 1000 gives morvanith-1000 in
// tmp. A fresh name is recognised by this same text followed by a dash.
fs::path own_name(const fs::path& tmp) { return tmp / ("morvanith-" + std::to_string(::geteuid())); }

// With a umask of 022, mkdir alone would turn 0777 into 0755, and the case would no longer test
// the mode it names.
void make_dir(const fs::path& p, mode_t mode) {
  ASSERT_EQ(::mkdir(p.c_str(), mode), 0) << p;
  ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;  // past the umask
}

// What lies in the temporary directory before the choice, and what must come out.
struct TempCase {
  const char* name;
  // Set where prepare gives a folder away with chown, which an ordinary user may not do.
  bool needs_root;
  // Runs after TMPDIR points at tmp and before the choice, so it alone decides what the choice
  // finds.
  std::function<void(const fs::path& tmp)> prepare;
  // "shared", "own", "fresh" (a new private name) or "" for an error.
  const char* want;
};

// Each case runs the choice in its own temporary directory. The expected order is the shared name,
// then the per-user name, then a new name, moving on whenever the entry found is not a real
// directory, owned by us, with no access for others.
TEST(DataDirChoice, TemporaryFolderOnlyWhenPrivate) {
  const TempCase cases[] = {
      {"nothing there yet", false, [](const fs::path&) {}, "shared"},
      {"our own private folder from an earlier run", false,
       [](const fs::path& t) {
         make_dir(t / "morvanith", 0700);
         test::write_file(t / "morvanith" / "settings.json", "{}");
       },
       "shared"},
      {"a symbolic link to a private folder", false,
       [](const fs::path& t) {
         // The target would pass as private by itself, so the link is the only reason left to
         // refuse the name.
         make_dir(t / "elsewhere", 0700);
         fs::create_directory_symlink(t / "elsewhere", t / "morvanith");
       },
       "own"},
      {"a dangling symbolic link", false,
       [](const fs::path& t) { fs::create_directory_symlink(t / "nowhere", t / "morvanith"); }, "own"},
      {"a plain file", false, [](const fs::path& t) { test::write_file(t / "morvanith", "x"); }, "own"},
      {"readable by the group", false, [](const fs::path& t) { make_dir(t / "morvanith", 0750); }, "own"},
      {"open to everyone", false, [](const fs::path& t) { make_dir(t / "morvanith", 0777); }, "own"},
      {"another user's folder", true,
       [](const fs::path& t) {
         // The mode is already right, which leaves the owner as the only ground for refusal.
         make_dir(t / "morvanith", 0700);
         ASSERT_EQ(::chown((t / "morvanith").c_str(), kOtherUid, kOtherUid), 0);
       },
       "own"},
      {"both names taken by another user", true,
       [](const fs::path& t) {
         for (const fs::path& p : {t / "morvanith", own_name(t)}) {
           make_dir(p, 0700);
           ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
         }
       },
       "fresh"},
      {"the per-user name is a symbolic link too", false,
       [](const fs::path& t) {
         // Reaches the third choice without root: links block both names, although the folder they
         // lead to is private and ours.
         make_dir(t / "elsewhere", 0700);
         fs::create_directory_symlink(t / "elsewhere", t / "morvanith");
         fs::create_directory_symlink(t / "elsewhere", own_name(t));
       },
       "fresh"},
      {"nowhere to make a folder", false, [](const fs::path& t) { ASSERT_EQ(::chmod(t.c_str(), 0500), 0); }, ""},
  };
  for (const TempCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) {
      std::printf("[ skipped  ] %s: changing a folder's owner needs root\n", c.name);
      continue;
    }
    // The case takes write permission away from the temporary directory (0500). Root bypasses
    // permission bits, so the folder would be made and the expected error would not come. Since
    // other cases need root, no single user runs the whole table.
    if (std::string(c.want).empty() && ::geteuid() == 0) {
      std::printf("[ skipped  ] %s: root may write anywhere\n", c.name);
      continue;
    }
    test::TempDir tmp;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    c.prepare(tmp.path());
    // symlink_status does not follow links, so a dangling link counts as present. 0 records that
    // nothing was there and switches off the comparison at the end of the loop.
    const unsigned shared_mode_before = fs::exists(fs::symlink_status(tmp / "morvanith")) ? mode_of(tmp / "morvanith") : 0;

    auto dir = choose_data_dir(std::nullopt);

    if (std::string(c.want).empty()) {
      EXPECT_FALSE(dir.ok());
      continue;
    }
    ASSERT_TRUE(dir.ok()) << dir.error();
    // The ending of a fresh name cannot be foretold, so only its parent and its beginning are
    // compared; rfind from position 0 gives 0 exactly when the name starts with that text.
    if (std::string(c.want) == "fresh") {
      // A new name of its own beside the taken ones, private from the start.
      EXPECT_EQ(dir->parent_path(), tmp.path());
      EXPECT_EQ(dir->filename().string().rfind(own_name(tmp.path()).filename().string() + "-", 0), 0u) << *dir;
      EXPECT_EQ(mode_of(*dir), 0700u);
      EXPECT_TRUE(ensure_private_dir(*dir));
      continue;
    }
    const fs::path want = std::string(c.want) == "shared" ? tmp / "morvanith" : own_name(tmp.path());
    EXPECT_EQ(*dir, want);
    // Looks at the entry without following it, so a link to a directory would fail here.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(*dir)));
    EXPECT_EQ(mode_of(*dir), 0700u);
    if (std::string(c.want) == "own" && shared_mode_before != 0) {
      // A refused folder is left as it was, never "repaired".
      EXPECT_EQ(mode_of(tmp / "morvanith"), shared_mode_before);
    }
  }
}

// TMPDIR names a folder that is not created here, so a choice that fell back to it could not pass.
// Four levels of the host's path are missing at the start; the mode is checked on the last.
TEST(DataDirChoice, TheHostsFolderIsUsedAndCreated) {
  test::TempDir tmp;
  test::ScopedEnv tmpdir("TMPDIR", (tmp / "unused").string());
  const fs::path app = tmp / "home" / ".local" / "share" / "io.morvanith.app";
  auto dir = choose_data_dir(app);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, app);
  EXPECT_TRUE(fs::is_directory(app));
  EXPECT_EQ(mode_of(app), 0700u);
  EXPECT_FALSE(fs::exists(tmp / "unused" / "morvanith"));
}

TEST(DataDirXdg, FromTheEnvironment) {
  // Without a usable HOME the home is still the user's own, never a shared
  // temporary folder someone else could have taken.
  const passwd* me = ::getpwuid(::geteuid());
  // The expected path comes from the account running the test, so that account needs an absolute
  // home in the user database. The text is copied at once because a later getpwuid may overwrite
  // the record.
  ASSERT_TRUE(me && me->pw_dir && me->pw_dir[0] == '/');
  const std::string passwd_data = std::string(me->pw_dir) + "/.local/share/io.morvanith.app";
  struct Case {
    const char* name;
    // nullopt stands for a variable that is not there; an empty string is a separate case with the
    // same outcome.
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    std::optional<std::string> want;
  } cases[] = {
      {"XDG_DATA_HOME wins", "/data", "/home/u", "/data/io.morvanith.app"},
      {"relative XDG_DATA_HOME is ignored", "rel/data", "/home/u", "/home/u/.local/share/io.morvanith.app"},
      {"empty XDG_DATA_HOME is ignored", "", "/home/u", "/home/u/.local/share/io.morvanith.app"},
      {"HOME alone", std::nullopt, "/home/u", "/home/u/.local/share/io.morvanith.app"},
      {"relative HOME is not a home", std::nullopt, "home/u", passwd_data},
      {"no HOME: the user database's home", std::nullopt, std::nullopt, passwd_data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    test::ScopedEnv home("HOME", c.home);
    expect_folder(xdg_app_data_dir(), c.want);
  }
}

#else
// Windows has no XDG folders and no owner or mode to check: the roaming
// application data folder, and the per-user %TEMP% (inside the profile) with
// only the names to get past.
TEST(DataDirWindows, TheRoamingApplicationDataFolder) {
  // With both variables absent the answer is no folder, whereas the POSIX side still has the user
  // database to ask.
  struct Case {
    const char* name;
    std::optional<std::string> appdata;
    std::optional<std::string> profile;
    std::optional<std::string> want;
  } cases[] = {
      {"APPDATA wins", "C:\\Users\\u\\AppData\\Roaming", "C:\\Users\\u",
       "C:\\Users\\u\\AppData\\Roaming\\io.morvanith.app"},
      {"relative APPDATA is ignored", "Roaming", "C:\\Users\\u", "C:\\Users\\u\\AppData\\Roaming\\io.morvanith.app"},
      {"no APPDATA: the profile's", std::nullopt, "C:\\Users\\u", "C:\\Users\\u\\AppData\\Roaming\\io.morvanith.app"},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv appdata("APPDATA", c.appdata);
    test::ScopedEnv profile("USERPROFILE", c.profile);
    expect_folder(xdg_app_data_dir(), c.want);
  }
}

TEST(DataDirWindows, TemporaryFolderNamesTakenByFilesAreSkipped) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // names taken before the choice
    const char* want;                // "morvanith", "morvanith-user" or "" for a fresh name
  } cases[] = {
      {"nothing there yet", {}, "morvanith"},
      {"the shared name is a file", {"morvanith"}, "morvanith-user"},
      {"both names are files", {"morvanith", "morvanith-user"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    // TMP is the first variable Windows consults for its temporary folder, ahead of TEMP.
    test::ScopedEnv tmp_env("TMP", tmp.path().string());
    for (const char* f : c.files) test::write_file(tmp / f, "x");
    auto dir = choose_data_dir(std::nullopt);
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_TRUE(fs::is_directory(*dir));
    // One folder can be spelled in several ways on Windows, such as with short names, so both
    // sides are resolved before comparing.
    EXPECT_EQ(fs::weakly_canonical(dir->parent_path()), fs::weakly_canonical(tmp.path()));
    if (*c.want) {
      EXPECT_EQ(dir->filename(), fs::path(c.want));
    } else {
      EXPECT_EQ(dir->filename().string().rfind("morvanith-user-", 0), 0u) << *dir;
    }
  }
}

TEST(DataDirWindows, TheHostsFolderIsUsedAndCreated) {
  test::TempDir tmp;
  const fs::path app = tmp / "AppData" / "Roaming" / "io.morvanith.app";
  auto dir = choose_data_dir(app);
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, app);
  EXPECT_TRUE(fs::is_directory(app));
}
#endif

}  // namespace
}  // namespace mv
