// Crash safety of the four stores: a child process saves them in a loop, the
// way the program does (settings then tasks for a water goal change, a
// statistics update, the scheduler state), and is SIGKILLed at a random
// moment. After every kill each store must parse and hold either its old or
// its new content, nothing may have been kept aside as invalid, and the next
// start must load exactly what is on disk (with the water goal and the
// hydration target back in step). On Windows the child is this program
// started again and ended with TerminateProcess.
//
//   store_crashtest KILLS [SEED]
//
// Prints one line per failure and ends with "crashtest: N passed, M failed".
#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on
#else
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/records/catalogue.h"
#include "core/engine/scheduler_state.h"
#include "core/records/settings.h"
#include "core/engine/startup.h"
#include "core/records/stats.h"

namespace fs = std::filesystem;
using namespace mv;

namespace {

// One fixed instant: every statistics update lands on the same day, and the
// start stamps the scheduler state with it.
constexpr std::int64_t kNow = 1773014400;
constexpr std::uint32_t kBase = 1000;  // water goal = target = kBase + iteration

struct OnDisk {
  std::uint32_t goal = 0;
  std::uint32_t target = 0;
  std::uint32_t water = 0;
  std::int64_t saved_at = 0;
};

QuotaGoal* water_quota(TaskList& tasks) {
  for (auto& t : tasks) {
    if (t.id == kHydrationTaskId && t.daily_goal) return std::get_if<QuotaGoal>(&*t.daily_goal);
  }
  return nullptr;
}

std::uint32_t water_today(const StatsHistory& h) {
  auto it = h.begin();
  return it == h.end() ? 0 : it->second.water_ml;
}

// The child: saves forever, announcing each iteration before it starts.
template <typename Report>
[[noreturn]] void save_in_a_loop(const fs::path& dir, std::int64_t first, Report report) {
  AppSettings settings = load_settings(dir);
  TaskList tasks = load_tasks_with_builtins(dir);
  StatsHistory history = load_stats(dir);
  PersistedSchedulerState sched = load_scheduler_state(dir).value_or(PersistedSchedulerState{});
  for (std::int64_t i = first;; ++i) {
    if (!report(i)) std::_Exit(3);
    settings.daily_water_goal_ml = kBase + static_cast<std::uint32_t>(i);
    (void)save_settings(dir, settings);
    (void)follow_water_goal(tasks, settings.daily_water_goal_ml);
    (void)save_tasks(dir, tasks);
    StatsChange change;
    change.water_ml = 1;
    change.log.title = "crash test";
    (void)update_today_stats(dir, history, kNow, change);
    sched.saved_at_ts = i;
    (void)save_scheduler_state(dir, sched);
  }
}

// A saving child and the pipe it reports through; killed without warning.
class SavingChild {
 public:
  SavingChild(const fs::path& dir, std::int64_t first);
  ~SavingChild();
  SavingChild(const SavingChild&) = delete;
  SavingChild& operator=(const SavingChild&) = delete;
  bool started() const { return started_; }
  // The iterations announced within `timeout_ms` (then without waiting);
  // `last` is the newest.
  void read_reports(int timeout_ms, std::int64_t& last);
  // Ends it at once; false when it had ended by itself.
  bool kill();

 private:
  bool started_ = false;
#ifdef _WIN32
  HANDLE process_ = nullptr;
  HANDLE reports_ = nullptr;
#else
  pid_t pid_ = -1;
  int reports_ = -1;
#endif
};

#ifdef _WIN32
constexpr UINT kKilled = 0xDEAD;

SavingChild::SavingChild(const fs::path& dir, std::int64_t first) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&reports_, &write_end, &inherit, 0)) return;
  ::SetHandleInformation(reports_, HANDLE_FLAG_INHERIT, 0);
  wchar_t self[32768];
  const DWORD n = ::GetModuleFileNameW(nullptr, self, 32768);
  std::wstring command = L"\"" + std::wstring(self, n) + L"\" --child \"" + dir.wstring() + L"\" " + std::to_wstring(first);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = write_end;
  si.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  ::CloseHandle(write_end);
  if (!started_) return;
  ::CloseHandle(pi.hThread);
  process_ = pi.hProcess;
}

SavingChild::~SavingChild() {
  if (process_) ::CloseHandle(process_);
  if (reports_) ::CloseHandle(reports_);
}

void SavingChild::read_reports(int timeout_ms, std::int64_t& last) {
  const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  for (;;) {
    DWORD available = 0;
    if (!::PeekNamedPipe(reports_, nullptr, 0, nullptr, &available, nullptr)) return;
    if (available >= sizeof(std::int64_t)) {
      std::int64_t i = 0;
      DWORD got = 0;
      if (!::ReadFile(reports_, &i, sizeof i, &got, nullptr) || got != sizeof i) return;
      last = i;
      timeout_ms = 0;
      continue;
    }
    if (timeout_ms == 0 || ::GetTickCount64() >= until) return;
    ::Sleep(1);
  }
}

bool SavingChild::kill() {
  ::TerminateProcess(process_, kKilled);
  ::WaitForSingleObject(process_, INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process_, &code);
  return code == kKilled;
}

bool report_to_parent(std::int64_t i) {
  DWORD written = 0;
  return ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), &i, sizeof i, &written, nullptr) && written == sizeof i;
}

fs::path make_work_dir() {
  const fs::path dir = fs::temp_directory_path() / ("mv-crashtest-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                                    std::to_string(::GetTickCount64()));
  std::error_code ec;
  return fs::create_directory(dir, ec) ? dir : fs::path();
}
#else
SavingChild::SavingChild(const fs::path& dir, std::int64_t first) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  std::fflush(stdout);
  pid_ = ::fork();
  if (pid_ < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid_ == 0) {
    ::close(fds[0]);
    const int out = fds[1];
    save_in_a_loop(dir, first, [out](std::int64_t i) {
      return ::write(out, &i, sizeof i) == static_cast<ssize_t>(sizeof i);
    });
  }
  ::close(fds[1]);
  reports_ = fds[0];
  started_ = true;
}

SavingChild::~SavingChild() {
  if (reports_ >= 0) ::close(reports_);
}

void SavingChild::read_reports(int timeout_ms, std::int64_t& last) {
  pollfd p{reports_, POLLIN, 0};
  while (::poll(&p, 1, timeout_ms) > 0) {
    std::int64_t i = 0;
    if (::read(reports_, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
    last = i;
    timeout_ms = 0;
  }
}

bool SavingChild::kill() {
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  return WIFSIGNALED(status);
}

fs::path make_work_dir() {
  char pattern[] = "/tmp/mv-crashtest-XXXXXX";
  return ::mkdtemp(pattern) ? fs::path(pattern) : fs::path();
}
#endif

struct Checker {
  int round = 0;
  int failed_rounds = 0;
  int last_failed_round = 0;
  void fail(const std::string& what) {
    if (last_failed_round != round) ++failed_rounds;
    last_failed_round = round;
    std::printf("round %d: %s\n", round, what.c_str());
  }
  template <typename T>
  void one_of(const char* store, T got, T old_value, T new_value) {
    if (got != old_value && got != new_value) {
      fail(std::string(store) + " holds " + std::to_string(got) + ", neither the old " + std::to_string(old_value) +
           " nor the new " + std::to_string(new_value));
    }
  }
};

// Reads every store strictly; false (with a failure) when one does not parse.
template <typename T>
std::optional<T> strict(Checker& c, const fs::path& path) {
  auto loaded = load_store<T>(path);
  if (!loaded.value) c.fail(path.filename().string() + " does not load: " + loaded.problem);
  return loaded.value;
}

int run(int kills, unsigned seed) {
  const fs::path dir = make_work_dir();
  if (dir.empty()) {
    std::perror("crashtest: no work folder");
    return 2;
  }
  std::mt19937 random(seed);

  // A first start lays three stores; a first change of a setting the fourth
  // (a first start writes no settings.json). Without it a kill inside the
  // very first settings save would leave no settings.json at all, which is
  // the old state, not a broken one.
  AppState first = load_initial_state(dir, [] { return kNow; });
  if (!save_settings(dir, first.settings)) {
    std::fprintf(stderr, "crashtest: cannot lay settings.json\n");
    return 2;
  }
  StatsChange change;
  change.water_ml = 1;
  (void)update_today_stats(dir, first.stats_history, kNow, change);
  OnDisk disk{first.settings.daily_water_goal_ml, water_quota(first.tasks)->target, water_today(first.stats_history), kNow};

  Checker check;
  std::int64_t next = 1;
  for (check.round = 1; check.round <= kills; ++check.round) {
    SavingChild child(dir, next);
    if (!child.started()) return 2;

    // Kill at a random moment once the child is saving: anywhere in its
    // first few iterations, a save's write, flush or rename included.
    std::int64_t last = 0;
    child.read_reports(10000, last);
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) child.read_reports(1, last);
    if (!child.kill()) check.fail("the child ended by itself");
    child.read_reports(0, last);
    if (last < next) {
      check.fail("the child never started saving");
      continue;
    }

    // Iteration `last` was under way: each store holds what the iteration
    // before left, or what this one wrote.
    const bool first_of_round = last == next;
    const OnDisk before = first_of_round
                              ? disk
                              : OnDisk{kBase + static_cast<std::uint32_t>(last - 1), kBase + static_cast<std::uint32_t>(last - 1),
                                       disk.water + static_cast<std::uint32_t>(last - next), last - 1};
    const std::uint32_t now_value = kBase + static_cast<std::uint32_t>(last);
    auto settings = strict<AppSettings>(check, settings_path(dir));
    auto tasks = strict<TaskList>(check, tasks_path(dir));
    auto stats = strict<StatsHistory>(check, stats_path(dir));
    auto sched = strict<PersistedSchedulerState>(check, scheduler_state_path(dir));
    if (!settings || !tasks || !stats || !sched) break;
    check.one_of("settings.json", settings->daily_water_goal_ml, before.goal, now_value);
    check.one_of("tasks.json", water_quota(*tasks)->target, before.target, now_value);
    check.one_of("stats.json", water_today(*stats), before.water, before.water + 1);
    check.one_of("scheduler_state.json", sched->saved_at_ts, before.saved_at, last);
    for (const auto& e : fs::directory_iterator(dir)) {
      if (e.path().filename().string().find(".invalid") != std::string::npos) {
        check.fail(e.path().filename().string() + " was kept aside");
      }
    }

    // The next start loads exactly what is on disk.
    AppState st = load_initial_state(dir, [] { return kNow; });
    if (!(st.settings == *settings)) check.fail("the start did not load settings.json as it is");
    if (!(st.stats_history == *stats)) check.fail("the start did not load stats.json as it is");
    TaskList expected_tasks = *tasks;
    (void)follow_water_goal(expected_tasks, settings->daily_water_goal_ml);
    if (!(st.tasks == expected_tasks)) check.fail("the start did not load tasks.json as it is (reconciled)");
    if (water_quota(st.tasks)->target != std::max(st.settings.daily_water_goal_ml, kMinHydrationTarget)) {
      check.fail("the water goal and the hydration target are apart after the start");
    }
    disk = OnDisk{st.settings.daily_water_goal_ml, water_quota(st.tasks)->target, water_today(st.stats_history), kNow};
    next = last + 1;
  }

  std::error_code ec;
  fs::remove_all(dir, ec);
  // A round that stopped the run early counts as failed, the rest not run.
  const int ran = std::min(check.round, kills);
  std::printf("crashtest: %d passed, %d failed\n", ran - check.failed_rounds, check.failed_rounds);
  return check.failed_rounds == 0 && ran == kills ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  if (argc == 4 && std::string(argv[1]) == "--child") {
    // The folder comes again in the wide command line: its name may be
    // outside the ANSI code page.
    int wargc = 0;
    wchar_t** wargv = ::CommandLineToArgvW(::GetCommandLineW(), &wargc);
    if (!wargv || wargc != 4) return 3;
    save_in_a_loop(fs::path(wargv[2]), std::strtoll(argv[3], nullptr, 10), report_to_parent);
  }
#endif
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s KILLS [SEED]\n", argv[0]);
    return 2;
  }
  const int kills = std::atoi(argv[1]);
  const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                 : static_cast<unsigned>(std::random_device{}());
  std::printf("crashtest: %d kills, seed %u\n", kills, seed);
  return run(kills, seed);
}
