// Crash safety of the four stores: a child process saves them in a loop, the
// way the program does (settings then tasks for a water goal change, a
// statistics update, the scheduler state), and is SIGKILLed at a random
// moment. After every kill each store must parse and hold either its old or
// its new content, nothing may have been kept aside as invalid, and the next
// start must load exactly what is on disk (with the water goal and the
// hydration target back in step).
//
//   store_crashtest KILLS [SEED]
//
// Prints one line per failure and ends with "crashtest: N passed, M failed".
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
[[noreturn]] void save_in_a_loop(const fs::path& dir, std::int64_t first, int report_fd) {
  AppSettings settings = load_settings(dir);
  TaskList tasks = load_tasks_with_builtins(dir);
  StatsHistory history = load_stats(dir);
  PersistedSchedulerState sched = load_scheduler_state(dir).value_or(PersistedSchedulerState{});
  for (std::int64_t i = first;; ++i) {
    if (::write(report_fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(3);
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
  char pattern[] = "/tmp/mv-crashtest-XXXXXX";
  if (!::mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path dir = pattern;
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
    int fds[2];
    if (::pipe(fds) != 0) return 2;
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      ::close(fds[0]);
      save_in_a_loop(dir, next, fds[1]);
    }
    ::close(fds[1]);

    // Kill at a random moment once the child is saving: anywhere in its
    // first few iterations, a save's write, fsync or rename included.
    std::int64_t last = 0;
    auto read_reports = [&](int timeout_ms) {
      pollfd p{fds[0], POLLIN, 0};
      while (::poll(&p, 1, timeout_ms) > 0) {
        std::int64_t i = 0;
        if (::read(fds[0], &i, sizeof i) != static_cast<ssize_t>(sizeof i)) break;
        last = i;
        timeout_ms = 0;
      }
    };
    read_reports(10000);
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
    const auto until = std::chrono::steady_clock::now() + delay;
    while (std::chrono::steady_clock::now() < until) read_reports(1);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    read_reports(0);
    ::close(fds[0]);
    if (!WIFSIGNALED(status)) check.fail("the child ended by itself");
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
