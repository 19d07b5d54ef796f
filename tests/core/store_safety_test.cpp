// What a damaged, unreadable or hostile store leaves behind: the user's bytes
// are never destroyed, a save never blocks or writes outside the data folder,
// and one line on standard error says what happened.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <random>
#include <regex>
#include <set>

#include <sys/stat.h>

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#else
#include "support/child_process.h"
#endif
#include "core/records/catalogue.h"
#include "core/records/json_store.h"
#include "core/engine/scheduler_state.h"
#include "core/records/settings.h"
#include "core/engine/startup.h"
#include "core/records/stats.h"
#include "support/test_util.h"

namespace mv {
namespace {

#ifdef _WIN32
// No fork, no other user and no file size limit there: the rows that need
// them are POSIX only; the others run in the test's own process.
struct ChildOptions {};
struct ChildResult {
  int exit_code = 0;
  std::string output;
};
ChildResult run_in_child(const std::function<std::string()>& body, const ChildOptions& = {}) { return {0, body()}; }
#else
using test::ChildOptions;
using test::run_in_child;
#endif
using test::read_file;
using test::TempDir;
using test::write_file;

std::string state_name(StoreState s) {
  switch (s) {
    case StoreState::Ok: return "ok";
    case StoreState::Missing: return "missing";
    case StoreState::Invalid: return "invalid";
    case StoreState::Unreadable: return "unreadable";
  }
  return "?";
}

// What stands at a path, in words, without following a link.
std::string describe_entry(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return "nothing";
#ifndef _WIN32
  if (S_ISLNK(st.st_mode)) return "link to " + fs::read_symlink(p).string();
  if (S_ISFIFO(st.st_mode)) return "fifo";
#endif
  if (S_ISDIR(st.st_mode)) return "folder";
  if (S_ISREG(st.st_mode)) return "file: " + read_file(p);
  return "other";
}

// Every copy kept aside for a store, by name.
std::set<std::string> copies_aside(const fs::path& dir, const std::string& store) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(store + ".invalid", 0) == 0) out.insert(name);
  }
  return out;
}

AppSettings marked_settings() {
  AppSettings s = default_settings();
  s.theme = "saved-by-the-test";
  return s;
}

std::string random_bytes(std::size_t n) {
  std::mt19937 gen(12345);
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<char>(gen() & 0xFF));
  return out;
}

// The table of damaged stores: what loading tells, what the first save does,
// and what is left on disk afterwards.
TEST(DamagedStores, EachLeavesWhatItMust) {
  enum class Left { Replaced, AsItWas };
  const std::string too_deep = "{\"language\":" + std::string(129, '[') + std::string(129, ']') + "}";
  const std::string big_invalid = "{\"language\": \"" + std::string(64 * 1024, 'a');  // never closed
  struct Row {
    const char* name;
    std::function<void(const fs::path& store)> lay;
    ChildOptions child;
    StoreState state;
    std::optional<int> save_errno;  // none: the save succeeds
    Left left;
    bool copy_of_bytes;  // "settings.json.invalid" holds the store's bytes
  } rows[] = {
      {"truncated", [](const fs::path& p) { write_file(p, R"({"language": "e)"); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, true},
      {"random bytes", [](const fs::path& p) { write_file(p, random_bytes(200)); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, true},
      {"byte-order mark", [](const fs::path& p) { write_file(p, "\xEF\xBB\xBF{}"); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, true},
      {"NUL byte", [](const fs::path& p) { write_file(p, std::string("{}\0", 3)); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, true},
      {"nested too deep", [&](const fs::path& p) { write_file(p, too_deep); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, true},
      // Windows opens no folder as a file: access is denied.
      {"a folder", [](const fs::path& p) { write_file(p / "keep", "x"); }, {},
       StoreState::Unreadable, test::kPosixModes ? EISDIR : EACCES, Left::AsItWas, false},
#ifndef _WIN32
      {"a FIFO holds nothing to keep",
       [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, {},
       StoreState::Invalid, std::nullopt, Left::Replaced, false},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, {},
       StoreState::Unreadable, ELOOP, Left::AsItWas, false},
      {"a dangling link (a synced folder not mounted yet)",
       [](const fs::path& p) { fs::create_symlink(p.parent_path() / "unmounted" / "settings.json", p); }, {},
       StoreState::Unreadable, ENOENT, Left::AsItWas, false},
      {"no permission to read",
       [](const fs::path& p) {
         write_file(p, R"({"theme": "mine"})");
         test::give_to_unprivileged(p.parent_path());
         fs::permissions(p, fs::perms::none);
       },
       test::as_unprivileged(), StoreState::Unreadable, EACCES, Left::AsItWas, false},
      {"invalid in a read-only folder",
       [](const fs::path& p) {
         write_file(p, R"({"theme": 1})");
         test::give_to_unprivileged(p.parent_path());
         fs::permissions(p.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
       },
       test::as_unprivileged(), StoreState::Invalid, EACCES, Left::AsItWas, false},
      {"invalid on a full disk: the copy cannot be written whole",
       [&](const fs::path& p) { write_file(p, big_invalid); }, test::with_file_size_limit(4096),
       StoreState::Invalid, EFBIG, Left::AsItWas, false},
#endif
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tmp;
    const fs::path dir = tmp / "data";
    fs::create_directories(dir);
    const fs::path store = settings_path(dir);
    row.lay(store);
    const std::string before = describe_entry(store);

    auto child = run_in_child(
        [&] {
          auto loaded = load_store<AppSettings>(store);
          Status saved = save_settings(dir, marked_settings());
          return state_name(loaded.state) + "|" + (loaded.value ? "value" : "fallback") + "|" +
                 (saved.ok() ? std::string("saved") : saved.error());
        },
        row.child);
    ASSERT_EQ(child.exit_code, 0) << child.output;
    const std::string expected_save = row.save_errno ? os_error_text(*row.save_errno) : "saved";
    EXPECT_EQ(child.output, state_name(row.state) + "|fallback|" + expected_save);

    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    if (row.left == Left::AsItWas) {
      EXPECT_EQ(describe_entry(store), before);
    } else {
      ASSERT_EQ(describe_entry(store).rfind("file: ", 0), 0u) << describe_entry(store);
      EXPECT_EQ(load_settings(dir), marked_settings());
    }
    if (row.copy_of_bytes) {
      EXPECT_EQ("file: " + read_file(invalid_sibling(store)), before);
      EXPECT_EQ(copies_aside(dir, "settings.json").size(), 1u);
    } else {
      EXPECT_THAT(copies_aside(dir, "settings.json"), testing::IsEmpty());
    }
  }
}

#ifndef _WIN32
// A store that cannot be read is never replaced while it stays so; once it
// reads again, what it holds is kept aside before the first save replaces it,
// since the program has been running on the fallback.
TEST(UnreadableStore, NeverReplacedAndKeptAsideOnceItReadsAgain) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  const std::string mine = R"({"theme": "mine", "daily_water_goal_ml": 3100})";
  write_file(settings_path(dir), mine);
  test::give_to_unprivileged(dir);

  auto child = run_in_child(
      [&] {
        const fs::path store = settings_path(dir);
        std::string out;
        ::chmod(store.c_str(), 0);
        out += load_settings(dir) == default_settings() ? "fallback" : "read";
        Status first = save_settings(dir, marked_settings());
        out += "|" + (first.ok() ? std::string("saved") : first.error());
        ::chmod(store.c_str(), 0600);
        Status second = save_settings(dir, marked_settings());
        out += "|" + (second.ok() ? std::string("saved") : second.error());
        return out;
      },
      test::as_unprivileged());
  ASSERT_EQ(child.exit_code, 0) << child.output;
  EXPECT_EQ(child.output, "fallback|" + os_error_text(EACCES) + "|saved");
  EXPECT_EQ(load_settings(dir), marked_settings());
  EXPECT_EQ(read_file(invalid_sibling(settings_path(dir))), mine);
}

// All four stores go through the same guard: a start on four broken links
// writes none of them.
TEST(UnreadableStore, NoStoreReplacesABrokenLink) {
  test::ScopedEnv tz("TZ", "UTC0");
  TempDir tmp;
  const fs::path dir = tmp.path();
  const fs::path stores[] = {settings_path(dir), tasks_path(dir), stats_path(dir), scheduler_state_path(dir)};
  for (const auto& p : stores) fs::create_symlink(dir / "unmounted" / p.filename(), p);

  AppState st = load_initial_state(dir, [] { return std::int64_t{1773014400}; });
  EXPECT_EQ(st.tasks, builtin_catalogue());
  StatsChange change;
  change.water_ml = 100;
  auto logged = update_today_stats(dir, st.stats_history, 1773014400, change);
  ASSERT_FALSE(logged.ok());
  EXPECT_EQ(logged.error(), os_error_text(ENOENT));
  EXPECT_TRUE(st.stats_history.empty());
  EXPECT_FALSE(save_tasks(dir, st.tasks).ok());
  EXPECT_FALSE(save_scheduler_state(dir, snapshot_scheduler_state(st, 1773014400)).ok());

  for (const auto& p : stores) {
    EXPECT_EQ(describe_entry(p), "link to " + (dir / "unmounted" / p.filename()).string()) << p;
  }
}

#endif

// Each distinct invalid content gets its own copy, the same bytes only one,
// and a store never collects more than a few.
TEST(StoreAside, EveryDistinctInvalidContentIsKeptOnce) {
  TempDir tmp;
  const fs::path store = settings_path(tmp.path());
  const std::string first = R"({"theme": 1})";
  const std::string second = R"({"theme": 2})";

  write_file(store, first);
  (void)load_settings(tmp.path());
  (void)load_settings(tmp.path());
  EXPECT_EQ(copies_aside(tmp.path(), "settings.json"), std::set<std::string>{"settings.json.invalid"});
  ASSERT_TRUE(save_settings(tmp.path(), marked_settings()).ok());

  // Weeks later, a second incident.
  write_file(store, second);
  (void)load_settings(tmp.path());
  (void)load_settings(tmp.path());
  auto names = copies_aside(tmp.path(), "settings.json");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(read_file(invalid_sibling(store)), first);
  names.erase("settings.json.invalid");
  // std::regex: GoogleTest's own has no classes or groups on Windows.
  EXPECT_TRUE(std::regex_match(*names.begin(), std::regex(R"(settings\.json\.invalid\.[0-9]+(-[0-9]+)?)")))
      << *names.begin();
  EXPECT_EQ(read_file(tmp / *names.begin()), second);

  // The first bytes again: already kept.
  write_file(store, first);
  (void)load_settings(tmp.path());
  EXPECT_EQ(copies_aside(tmp.path(), "settings.json").size(), 2u);

  // Many incidents: the first copy and the latest stay, the total is bounded.
  std::string last;
  for (int i = 3; i < 20; ++i) {
    last = R"({"theme": )" + std::to_string(i) + "}";
    write_file(store, last);
    (void)load_settings(tmp.path());
  }
  names = copies_aside(tmp.path(), "settings.json");
  EXPECT_LE(names.size(), 5u);
  EXPECT_GE(names.size(), 3u);
  EXPECT_EQ(read_file(invalid_sibling(store)), first);
  std::set<std::string> contents;
  for (const auto& n : names) contents.insert(read_file(tmp / n));
  EXPECT_TRUE(contents.contains(last));
  EXPECT_EQ(contents.size(), names.size());
}

#ifndef _WIN32
// A copy cut short by a full disk is no copy: it is removed, the store is not
// replaced, and once there is room again the next save keeps it whole first.
TEST(StoreAside, CopyCutShortCountsAsNone) {
  TempDir tmp;
  const fs::path dir = tmp.path();
  const std::string history = "{\"2026-01-01\": {\"water_ml\": " + std::string(20000, '9') + "}}";
  write_file(stats_path(dir), history);

  auto child = run_in_child(
      [&] {
        StatsHistory memory = load_stats(dir);
        StatsChange change;
        change.water_ml = 100;
        auto logged = update_today_stats(dir, memory, 1773014400, change);
        return logged.ok() ? std::string("saved") : logged.error();
      },
      test::with_file_size_limit(8192));
  ASSERT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.output, os_error_text(EFBIG));
  EXPECT_EQ(read_file(stats_path(dir)), history);
  EXPECT_THAT(copies_aside(dir, "stats.json"), testing::IsEmpty());

  StatsHistory memory = load_stats(dir);
  StatsChange change;
  change.water_ml = 100;
  ASSERT_TRUE(update_today_stats(dir, memory, 1773014400, change).ok());
  EXPECT_EQ(read_file(invalid_sibling(stats_path(dir))), history);
}

// The temporary sibling is whatever someone left there: a FIFO must not hang
// the save (with the state lock held), a link must not carry it elsewhere.
TEST(StoreWriteSibling, FifoOrLinkThereIsNeverFollowed) {
  {
    TempDir tmp;
    const fs::path fifo = tmp / "settings.json.tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto save = std::async(std::launch::async, [&] { return save_settings(tmp.path(), marked_settings()); });
    if (save.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << "the save blocked on a FIFO";
      // Release the blocked writer so the test can end.
      int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
      char buf[4096];
      while (save.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (fd >= 0) (void)::read(fd, buf, sizeof buf);
      }
      if (fd >= 0) ::close(fd);
    }
    EXPECT_TRUE(save.get().ok());
    EXPECT_EQ(load_settings(tmp.path()), marked_settings());
  }
  {
    TempDir tmp;
    const fs::path outside = tmp / "elsewhere" / "precious.txt";
    write_file(outside, "not yours");
    fs::create_directories(tmp / "data");
    fs::create_symlink(outside, tmp / "data" / "settings.json.tmp");
    ASSERT_TRUE(save_settings(tmp / "data", marked_settings()).ok());
    EXPECT_EQ(read_file(outside), "not yours");
    EXPECT_EQ(load_settings(tmp / "data"), marked_settings());
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp / "data" / "settings.json.tmp")));
  }
}

#endif

// One line on standard error for a store that could not be used, naming it
// and its copy; nothing for a good or absent store, nothing twice.
TEST(StoreReport, OneLineNamesTheFileAndItsCopy) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> lay;
    std::vector<std::string> mentions;  // besides the store's path
  } cases[] = {
      {"valid", [](const fs::path& p) { write_file(p, "{}"); }, {}},
      {"absent", [](const fs::path&) {}, {}},
      {"invalid", [](const fs::path& p) { write_file(p, "{"); }, {"settings.json.invalid"}},
#ifndef _WIN32
      {"broken link", [](const fs::path& p) { fs::create_symlink("gone.json", p); }, {os_error_text(ENOENT)}},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    const fs::path store = settings_path(tmp.path());
    c.lay(store);
    testing::internal::CaptureStderr();
    (void)load_settings(tmp.path());
    (void)load_settings(tmp.path());
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.mentions.empty()) {
      EXPECT_EQ(err, "");
      continue;
    }
    ASSERT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_THAT(err, testing::HasSubstr(store.string()));
    for (const auto& m : c.mentions) EXPECT_THAT(err, testing::HasSubstr(m));
  }
}

#ifdef _WIN32
// What "cannot be read" is on Windows: another program (a sync client, a
// virus scanner) holding the file open without sharing it. While it does,
// the store is never replaced; once it reads again, what it holds is kept
// aside before the first save replaces it, as on Linux.
TEST(UnreadableStore, HeldWithoutSharingNeverReplacedAndKeptAsideOnceFree) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  const std::string mine = R"({"theme": "mine", "daily_water_goal_ml": 3100})";
  write_file(settings_path(dir), mine);

  HANDLE held = ::CreateFileW(settings_path(dir).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(load_settings(dir), default_settings());
  Status first = save_settings(dir, marked_settings());
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), os_error_text(EACCES));
  ::CloseHandle(held);
  EXPECT_EQ(read_file(settings_path(dir)), mine);

  ASSERT_TRUE(save_settings(dir, marked_settings()).ok());
  EXPECT_EQ(load_settings(dir), marked_settings());
  EXPECT_EQ(read_file(invalid_sibling(settings_path(dir))), mine);
}
#endif

}  // namespace
}  // namespace mv
