// One instance per user: the first start keeps running, every later start
// hands its arguments and working folder over and ends; a crashed or
// re-exec'd instance never blocks the next start; only the same user's
// starts are heard.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/unix_single_instance.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t kOtherUid = 4242;
constexpr uid_t kNobody = 65534;

unsigned mode_of_dir(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// What the running instance heard.
class Inbox {
 public:
  SecondStartHandler handler() {
    return [this](StartRequest r) {
      std::lock_guard<std::mutex> lock(mutex_);
      got_.push_back(std::move(r));
      changed_.notify_all();
    };
  }
  bool wait_for(std::size_t n, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return got_.size() >= n; });
  }
  std::vector<StartRequest> got() {
    std::lock_guard<std::mutex> lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<StartRequest> got_;
};

// A private runtime directory for the test, as $XDG_RUNTIME_DIR.
struct Runtime {
  test::TempDir root;
  test::ScopedEnv env{"XDG_RUNTIME_DIR", root.path().string()};
  fs::path dir() const { return root.path() / "io.morvanith.app"; }
};

SecondStartHandler must_not_run() {
  return [](StartRequest) { ADD_FAILURE() << "a later start's handler ran in a process that is not the instance"; };
}

// Runs `body` in a forked child and returns its exit code (-1 when it did not
// exit normally within the time).
int run_in_child(const std::function<int()>& body, std::chrono::seconds timeout = 20s) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  if (pid < 0) return -1;
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<int> open_fds() {
  std::set<int> fds;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return fds;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    int fd = std::atoi(e->d_name);
    if (fd != ::dirfd(d)) fds.insert(fd);
  }
  ::closedir(d);
  return fds;
}

void put_u32(std::string& out, std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

std::string message(const std::vector<std::string>& args, const std::string& cwd) {
  std::string m = "MVS1";
  put_u32(m, static_cast<std::uint32_t>(args.size()));
  for (const auto& a : args) {
    put_u32(m, static_cast<std::uint32_t>(a.size()));
    m += a;
  }
  put_u32(m, static_cast<std::uint32_t>(cwd.size()));
  return m + cwd;
}

// A hand-made peer: sends `bytes`, then reports what came back: 'A' for the
// acknowledgement, 'C' for a closed connection, 'T' for nothing in time,
// 'X' when it could not connect.
char raw_peer(const fs::path& socket_path, const std::string& bytes, bool hang_up_after_send = false) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socket_path.c_str(), sizeof addr.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return 'X';
  }
  (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  if (hang_up_after_send) ::shutdown(fd, SHUT_WR);
  timeval tv{4, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  char byte = 0;
  ssize_t n = ::recv(fd, &byte, 1, 0);
  const int err = errno;
  ::close(fd);
  if (n == 1) return byte == 0x06 ? 'A' : '?';
  // Closed with our bytes unread, the connection is reset rather than ended.
  return n == 0 || err == ECONNRESET ? 'C' : 'T';
}

TEST(SingleInstanceHandOver, SecondGuardDeliversItsStartAndIsSecondary) {
  Runtime rt;
  Inbox inbox;
  UnixSingleInstance first;
  auto role = first.acquire({{"/opt/morvanith", "--minimized"}, "/home/u"}, inbox.handler());
  ASSERT_TRUE(role.ok()) << role.error();
  EXPECT_EQ(*role, InstanceRole::Primary);
  EXPECT_EQ(mode_of_dir(rt.dir()), 0700u);

  // Arguments that a careless framing would mangle.
  const StartRequest later{{"/opt/morvanith", "", "two words", "line\nbreak", "澜禾", std::string(100000, 'x'),
                            std::string("nul\0inside", 10)},
                           "/tmp/a folder/with \"quotes\""};
  UnixSingleInstance second;
  auto role2 = second.acquire(later, must_not_run());
  ASSERT_TRUE(role2.ok()) << role2.error();
  EXPECT_EQ(*role2, InstanceRole::Secondary);

  // The handler has already run when the later start is told it may end.
  auto got = inbox.got();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, later.args);
  EXPECT_EQ(got[0].cwd, later.cwd);

  // And again: the instance keeps serving.
  UnixSingleInstance third;
  auto role3 = third.acquire({{"x"}, "/"}, must_not_run());
  ASSERT_TRUE(role3.ok()) << role3.error();
  EXPECT_EQ(*role3, InstanceRole::Secondary);
  EXPECT_EQ(inbox.got().size(), 2u);
}

TEST(SingleInstanceHandOver, SeparateRuntimeFoldersAreSeparateUsers) {
  Inbox a_inbox, b_inbox;
  UnixSingleInstance a, b;
  {
    Runtime rt;
    auto role = a.acquire({{"a"}, "/"}, a_inbox.handler());
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::Primary);
  }
  {
    Runtime rt;
    auto role = b.acquire({{"b"}, "/"}, b_inbox.handler());
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::Primary);
  }
}

// Starts of one user whose runtime folders differ ($XDG_RUNTIME_DIR unset
// under sudo or cron) still meet at the data folder: the later one reaches
// the instance that keeps the stores, and never becomes a second instance on
// them.
TEST(SingleInstanceStores, AStartFromAnotherRuntimeFolderReachesTheInstanceOfItsStores) {
  test::TempDir data;
  Inbox inbox, elsewhere_inbox;
  Runtime own;
  UnixSingleInstance first(5s, data.path());
  auto role1 = first.acquire({{"first"}, "/"}, inbox.handler());
  ASSERT_TRUE(role1.ok()) << role1.error();
  EXPECT_EQ(*role1, InstanceRole::Primary);

  Runtime other;  // $XDG_RUNTIME_DIR names another folder from here on
  UnixSingleInstance second(5s, data.path());
  auto role = second.acquire({{"second", "--minimized"}, "/work"}, must_not_run());
  ASSERT_TRUE(role.ok()) << role.error();
  EXPECT_EQ(*role, InstanceRole::Secondary);
  ASSERT_EQ(inbox.got().size(), 1u);
  EXPECT_EQ(inbox.got()[0].args, (std::vector<std::string>{"second", "--minimized"}));

  // Another data folder is another set of stores: its own instance.
  test::TempDir elsewhere;
  UnixSingleInstance third(5s, elsewhere.path());
  auto role3 = third.acquire({{"third"}, "/"}, elsewhere_inbox.handler());
  ASSERT_TRUE(role3.ok()) << role3.error();
  EXPECT_EQ(*role3, InstanceRole::Primary);
}

// A holder of the stores that cannot be reached keeps a later start out with
// an error rather than letting it in beside; once the lock frees, the next
// start is the instance and says where it listens.
TEST(SingleInstanceStores, AHolderThatCannotBeReachedKeepsTheStoresItsOwn) {
  test::TempDir data;
  Runtime rt;
  const fs::path lock = data.path() / "instance.lock";
  int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const std::string gone = (data.path() / "nobody-listens.sock").string();
  ASSERT_EQ(::pwrite(held, gone.data(), gone.size(), 0), static_cast<ssize_t>(gone.size()));

  {
    UnixSingleInstance later(300ms, data.path());
    auto role = later.acquire({{"later"}, "/"}, must_not_run());
    ASSERT_FALSE(role.ok());
    EXPECT_NE(role.error().find("keeps its stores"), std::string::npos) << role.error();
  }

  ::close(held);
  Inbox inbox;
  UnixSingleInstance next(2s, data.path());
  auto role = next.acquire({{"next"}, "/"}, inbox.handler());
  ASSERT_TRUE(role.ok()) << role.error();
  EXPECT_EQ(*role, InstanceRole::Primary);
  EXPECT_EQ(test::read_file(lock), (rt.dir() / "instance.sock").string());
}

TEST(SingleInstanceHandOver, ForkedChildIsTheSecondStart) {
  Runtime rt;
  Inbox inbox;
  UnixSingleInstance first;
  ASSERT_EQ(*first.acquire({{"first"}, "/"}, inbox.handler()), InstanceRole::Primary);

  int code = run_in_child([] {
    UnixSingleInstance child;
    auto role = child.acquire({{"/usr/bin/morvanith", "--minimized"}, "/srv/child"}, [](StartRequest) {});
    if (!role.ok()) return 2;
    return *role == InstanceRole::Secondary ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(inbox.wait_for(1));
  EXPECT_EQ(inbox.got()[0].args, (std::vector<std::string>{"/usr/bin/morvanith", "--minimized"}));
  EXPECT_EQ(inbox.got()[0].cwd, fs::path("/srv/child"));
}

TEST(SingleInstanceRecovery, CrashedInstanceLeavesNothingInTheWay) {
  Runtime rt;
  // An instance that dies without cleaning up: the kernel drops its lock, its
  // socket file stays behind.
  int code = run_in_child([] {
    UnixSingleInstance doomed;
    auto role = doomed.acquire({{"doomed"}, "/"}, [](StartRequest) {});
    if (!role.ok() || *role != InstanceRole::Primary) return 1;
    ::_exit(0);
  });
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(fs::exists(fs::symlink_status(rt.dir() / "instance.sock")));

  Inbox inbox;
  UnixSingleInstance next;
  auto role = next.acquire({{"next"}, "/"}, inbox.handler());
  ASSERT_TRUE(role.ok()) << role.error();
  EXPECT_EQ(*role, InstanceRole::Primary);
  UnixSingleInstance later;
  auto role2 = later.acquire({{"later"}, "/"}, must_not_run());
  ASSERT_TRUE(role2.ok()) << role2.error();
  EXPECT_EQ(*role2, InstanceRole::Secondary);
  EXPECT_EQ(inbox.got().size(), 1u);
}

TEST(SingleInstanceRecovery, ExecInPlaceDropsLockAndSocket) {
  Runtime rt;
  const fs::path lock_path = rt.dir() / "instance.lock";
  // The child becomes the instance and then replaces its image, as a restart
  // does. The new image must hold none of the guard's descriptors, and the
  // lock must be free for it to take.
  int code = run_in_child([&] {
    std::set<int> before = open_fds();
    UnixSingleInstance guard;
    auto role = guard.acquire({{"restarting"}, "/"}, [](StartRequest) {});
    if (!role.ok() || *role != InstanceRole::Primary) return 1;
    std::vector<std::string> argv = {
        "sh", "-c",
        "lock=$1; shift; for n in \"$@\"; do if [ -h /proc/$$/fd/$n ]; then echo \"fd $n survived exec\" >&2; "
        "exit 3; fi; done; exec flock -n -E 4 \"$lock\" true",
        "sh", lock_path.string()};
    for (int fd : open_fds()) {
      if (!before.count(fd)) argv.push_back(std::to_string(fd));
    }
    if (argv.size() < 7) return 5;  // the guard opened no descriptors?
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    ::execv("/bin/sh", cargv.data());
    return 6;
  });
  EXPECT_EQ(code, 0) << "3: a descriptor survived exec, 4: the lock was still held";

  // What the restarted program does next: take the lock afresh, replace the
  // socket and serve.
  Inbox inbox;
  UnixSingleInstance restarted;
  auto role = restarted.acquire({{"restarted"}, "/"}, inbox.handler());
  ASSERT_TRUE(role.ok()) << role.error();
  EXPECT_EQ(*role, InstanceRole::Primary);
  UnixSingleInstance later;
  EXPECT_EQ(*later.acquire({{"later"}, "/"}, must_not_run()), InstanceRole::Secondary);
}

TEST(SingleInstanceRecovery, LockHolderThatNeverAnswers) {
  Runtime rt;
  ASSERT_EQ(::mkdir(rt.dir().c_str(), 0700), 0);
  int held = ::open((rt.dir() / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  UnixSingleInstance waiting(300ms);
  const auto start = std::chrono::steady_clock::now();
  auto role = waiting.acquire({{"x"}, "/"}, must_not_run());
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(role.ok());
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 3s);

  // The holder ends while a start waits for it: that start becomes the instance.
  UnixSingleInstance patient(5s);
  std::thread release([&] {
    std::this_thread::sleep_for(200ms);
    ::close(held);
  });
  Inbox inbox;
  auto role2 = patient.acquire({{"patient"}, "/"}, inbox.handler());
  release.join();
  ASSERT_TRUE(role2.ok()) << role2.error();
  EXPECT_EQ(*role2, InstanceRole::Primary);
  UnixSingleInstance later;
  EXPECT_EQ(*later.acquire({{"later"}, "/"}, must_not_run()), InstanceRole::Secondary);
}

TEST(SingleInstancePeers, OnlyWellFormedRequestsReachTheHandler) {
  Runtime rt;
  Inbox inbox;
  UnixSingleInstance first;
  ASSERT_EQ(*first.acquire({{"first"}, "/"}, inbox.handler()), InstanceRole::Primary);
  const fs::path sock = rt.dir() / "instance.sock";

  std::string too_many = "MVS1";
  put_u32(too_many, 1u << 20);
  std::string too_long = "MVS1";
  put_u32(too_long, 1);
  put_u32(too_long, 64u << 20);
  struct Case {
    const char* name;
    std::string bytes;
    bool hang_up;
  } cases[] = {
      {"another protocol", "GET / HTTP/1.0\r\n\r\n", false},
      {"a million arguments", too_many, false},
      {"a 64 MiB argument", too_long + "abc", false},
      {"cut off midway", message({"a", "b"}, "/").substr(0, 12), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(raw_peer(sock, c.bytes, c.hang_up), 'C');
  }
  EXPECT_TRUE(inbox.got().empty());
  // A well-formed request by hand, and then a real later start, still work.
  EXPECT_EQ(raw_peer(sock, message({"by", "hand"}, "/h")), 'A');
  UnixSingleInstance later;
  EXPECT_EQ(*later.acquire({{"later"}, "/"}, must_not_run()), InstanceRole::Secondary);
  ASSERT_EQ(inbox.got().size(), 2u);
  EXPECT_EQ(inbox.got()[0].args, (std::vector<std::string>{"by", "hand"}));
}

// Peers that connect and say nothing hold the instance for one deadline at
// most, all of them together: a real later start behind a crowd of them
// still gets through within its own wait.
TEST(SingleInstancePeers, IdlePeersDoNotKeepALaterStartOut) {
  Runtime rt;
  Inbox inbox;
  UnixSingleInstance first;
  ASSERT_EQ(*first.acquire({{"first"}, "/"}, inbox.handler()), InstanceRole::Primary);
  const fs::path sock = rt.dir() / "instance.sock";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);

  for (int idle_count : {3, 100}) {
    SCOPED_TRACE(std::to_string(idle_count) + " idle peers");
    std::vector<int> idle;
    for (int i = 0; i < idle_count; ++i) {
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << i;
      idle.push_back(fd);
    }
    UnixSingleInstance later;  // waits 5 s for its answer, as a real start does
    auto role = later.acquire({{"later", std::to_string(idle_count)}, "/"}, must_not_run());
    for (int fd : idle) ::close(fd);
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::Secondary);
  }
  EXPECT_EQ(inbox.got().size(), 2u);
}

TEST(SingleInstancePeers, AnotherUsersStartIsNotHeard) {
  if (::geteuid() != 0) GTEST_SKIP() << "connecting as another user needs root";
  Runtime rt;
  Inbox inbox;
  UnixSingleInstance first;
  ASSERT_EQ(*first.acquire({{"first"}, "/"}, inbox.handler()), InstanceRole::Primary);
  const fs::path sock = rt.dir() / "instance.sock";
  // Open the way on purpose, so that only the peer check stands between.
  ASSERT_EQ(::chmod(rt.root.path().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(rt.dir().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(sock.c_str(), 0777), 0);

  int code = run_in_child([&] {
    if (::setgid(kOtherUid) != 0 || ::setuid(kOtherUid) != 0) return 9;
    return static_cast<int>(raw_peer(sock, message({"intruder"}, "/"), true));
  });
  EXPECT_EQ(code, 'C') << "X: could not connect, A: acknowledged";
  EXPECT_TRUE(inbox.got().empty());
}

// Puts a link to a folder "elsewhere" beside it where the folder `d` should be.
void link_elsewhere(const fs::path& d) {
  fs::create_directory(d.parent_path() / "elsewhere");
  fs::create_directory_symlink(d.parent_path() / "elsewhere", d);
}

// A runtime folder that is not this user's private folder is never used: the
// guard moves to its per-user temporary folder.
TEST(SingleInstanceRuntimeFolder, ARefusedFolderIsNeverUsed) {
  struct Case {
    const char* name;
    bool needs_root;
    std::function<void(const fs::path& dir)> prepare;
  } cases[] = {
      {"a symbolic link", false, link_elsewhere},
      {"open to the group", false,
       [](const fs::path& d) {
         fs::create_directory(d);
         fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
       }},
      {"a file", false, [](const fs::path& d) { test::write_file(d, ""); }},
      {"another user's", true,
       [](const fs::path& d) {
         ::mkdir(d.c_str(), 0700);
         ASSERT_EQ(::chown(d.c_str(), kOtherUid, kOtherUid), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    Runtime rt;
    test::TempDir tmp;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    c.prepare(rt.dir());
    UnixSingleInstance guard;
    auto role = guard.acquire({{"x"}, "/"}, must_not_run());
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::Primary);
    EXPECT_FALSE(fs::exists(rt.dir() / "instance.sock"));
    EXPECT_TRUE(fs::is_socket(tmp / ("io.morvanith.app-" + std::to_string(::geteuid())) / "instance.sock"));
  }

}

// When the runtime folder and the per-user temporary folder are both taken
// (another user can create the latter first), a folder under the user's own
// home serves, found again by every later start; and when even that is
// refused, a fresh private folder still lets the program start.
TEST(SingleInstanceRuntimeFolder, FoldersOthersTookAreSkippedForOnesTheyCannotTake) {
  const std::string own_name = "io.morvanith.app-" + std::to_string(::geteuid());
  auto foreign = [](const fs::path& d) {
    ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
    ASSERT_EQ(::chown(d.c_str(), kNobody, kNobody), 0);
  };
  struct Case {
    const char* name;
    bool needs_root;
    bool with_xdg_runtime;
    std::function<void(const fs::path& tmp, const fs::path& cache)> prepare;
    const char* want;  // "cache" or "fresh"
  } cases[] = {
      {"the temporary folder is another user's", true, false,
       [&](const fs::path& t, const fs::path&) { foreign(t / own_name); }, "cache"},
      {"both shared places are planted links", false, true,
       [&](const fs::path& t, const fs::path&) { link_elsewhere(t / own_name); }, "cache"},
      {"the cache folder is taken too", true, false,
       [&](const fs::path& t, const fs::path& c) {
         foreign(t / own_name);
         fs::create_directories(c);
         link_elsewhere(c / "io.morvanith.app");
       },
       "fresh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && ::geteuid() != 0) continue;
    test::TempDir tmp, home;
    test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
    test::ScopedEnv home_env("HOME", home.path().string());
    test::ScopedEnv cache_env("XDG_CACHE_HOME", std::nullopt);
    Runtime rt;
    std::optional<test::ScopedEnv> no_runtime;
    if (c.with_xdg_runtime) {
      link_elsewhere(rt.dir());
    } else {
      no_runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
    }
    const fs::path cache = home / ".cache";
    c.prepare(tmp.path(), cache);

    Inbox inbox;
    UnixSingleInstance first;
    auto role = first.acquire({{"first"}, "/"}, inbox.handler());
    ASSERT_TRUE(role.ok()) << role.error();
    EXPECT_EQ(*role, InstanceRole::Primary);

    fs::path used;
    if (std::string(c.want) == "cache") {
      used = cache / "io.morvanith.app";
    } else {
      for (const auto& e : fs::directory_iterator(tmp.path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(own_name + "-", 0) == 0) used = e.path();
      }
    }
    ASSERT_FALSE(used.empty());
    EXPECT_TRUE(fs::is_socket(used / "instance.sock"));
    EXPECT_EQ(mode_of_dir(used), 0700u);
    if (fs::exists(tmp / "elsewhere")) {
      EXPECT_TRUE(fs::is_empty(tmp / "elsewhere"));
    }
    if (std::string(c.want) == "cache") {
      // A later start finds the same folder and hands over.
      UnixSingleInstance later;
      auto role2 = later.acquire({{"later"}, "/"}, must_not_run());
      ASSERT_TRUE(role2.ok()) << role2.error();
      EXPECT_EQ(*role2, InstanceRole::Secondary);
      EXPECT_EQ(inbox.got().size(), 1u);
    }
  }
}

TEST(SingleInstanceRuntimeFolder, WithoutXdgRuntimeDirAPerUserTemporaryFolder) {
  test::TempDir tmp;
  test::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
  test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  Inbox inbox;
  UnixSingleInstance first;
  ASSERT_EQ(*first.acquire({{"first"}, "/"}, inbox.handler()), InstanceRole::Primary);
  const fs::path dir = tmp / ("io.morvanith.app-" + std::to_string(::geteuid()));
  EXPECT_EQ(mode_of_dir(dir), 0700u);
  EXPECT_TRUE(fs::exists(dir / "instance.lock"));
  EXPECT_TRUE(fs::is_socket(dir / "instance.sock"));
  UnixSingleInstance later;
  EXPECT_EQ(*later.acquire({{"later"}, "/"}, must_not_run()), InstanceRole::Secondary);
}

}  // namespace
}  // namespace mv::platform
