// morvanith_page_bench: the program's core, command handler and shell pieces
// on a loopback HTTP host, so that the real page runs in an ordinary browser
// against the real native side. For the browser tests only.
//
//   morvanith_page_bench --data-dir DIR [--no-scheduler] [--port N]
//
// DIR is the data folder (the test fills it with stores first). Prints one
// line "listening http://127.0.0.1:PORT/" once it serves, and runs until
// SIGINT, SIGTERM or POST /__test/quit. Nothing here reaches the network: the
// update checks run against a client that has none.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/dashboard.h"
#include "app/popup_windows.h"
#include "app/shell.h"
#include "app/window_worker.h"
#include "bench_host.h"
#include "bench_server.h"
#include "core/clock.h"
#include "core/commands.h"
#include "core/media_folder.h"
#include "core/media_request.h"
#include "core/quit.h"
#include "core/scheduler_tick.h"
#include "core/startup.h"
#include "core/updater.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"

namespace {

namespace fs = std::filesystem;
using namespace mv;

class OfflineHttpClient final : public platform::HttpClient {
 public:
  Status get(const std::string& url, const platform::HttpGetOptions&, const platform::HttpHeadHandler&,
             const platform::HttpDataHandler&) override {
    return make_error("connect error: the bench has no network (" + url + ")");
  }
  void cancel() override {}
};

class MemoryAutostart final : public platform::Autostart {
 public:
  Status enable() override {
    on_ = true;
    return {};
  }
  Status disable() override {
    on_ = false;
    return {};
  }
  Result<bool> is_enabled() const override { return on_.load(); }

 private:
  std::atomic<bool> on_{false};
};

// The shell's actions without a notification area: the dashboard job is the
// program's own, update checks run offline.
class BenchShell final : public ShellActions {
 public:
  BenchShell(bench::BenchHost& host, Runtime& runtime, WindowWorker& worker, UpdaterEnv updater)
      : host_(host), runtime_(runtime), worker_(worker), updater_(std::move(updater)) {}

  void bind(const App& app) { app_ = app; }

  void open_main_window() override {
    worker_.queue([this] { show_dashboard_window(host_, this); });
  }
  void refresh_tray_menu(const std::string& language, bool fullscreen_dnd) override {
    std::fprintf(stderr, "[bench] tray menu: %s, full-screen pause %s\n", language.c_str(),
                 fullscreen_dnd ? "on" : "off");
  }
  void schedule_update_check(std::uint64_t delay_ms) override {
    mv::schedule_update_check(app_, runtime_, delay_ms, updater_);
  }
  void run_update_check_flow() override { mv::run_update_check_flow(app_, runtime_, updater_); }

 private:
  bench::BenchHost& host_;
  Runtime& runtime_;
  WindowWorker& worker_;
  UpdaterEnv updater_;
  App app_;
};

struct Options {
  fs::path data_dir;
  bool scheduler = true;
  int port = 0;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(stderr,
               "morvanith_page_bench: %s\nusage: morvanith_page_bench --data-dir DIR [--no-scheduler] [--port N]\n",
               why);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data-dir" && i + 1 < argc) {
      o.data_dir = argv[++i];
    } else if (arg == "--no-scheduler") {
      o.scheduler = false;
    } else if (arg == "--port" && i + 1 < argc) {
      o.port = std::atoi(argv[++i]);
      if (o.port <= 0 || o.port > 65535) usage("--port needs a number from 1 to 65535");
    } else {
      usage(("unknown argument " + arg).c_str());
    }
  }
  if (o.data_dir.empty()) usage("--data-dir is required");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  std::error_code ec;
  fs::create_directories(options.data_dir, ec);
  options.data_dir = fs::absolute(options.data_dir, ec);

  // SIGINT and SIGTERM are taken by one thread that asks the loop to end;
  // blocked here first, so every later thread inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  bench::BenchHost host(options.data_dir);
  std::atomic<bool> ending{false};
  std::thread signal_watch([&] {
    const timespec tick{0, 200'000'000};
    while (!ending.load()) {
      if (sigtimedwait(&stop_signals, nullptr, &tick) > 0) host.quit(0);
    }
  });
  // Wakes the watcher with a signal of its own so that it ends at once.
  auto stop_watch = [&] {
    ending = true;
    pthread_kill(signal_watch.native_handle(), SIGTERM);
    signal_watch.join();
  };

  platform::FakePresence presence;
  platform::FakeSound sound;
  MemoryAutostart autostart;
  Runtime runtime(4);

  UpdaterEnv updater = default_updater_env();
  updater.http = std::make_shared<OfflineHttpClient>();

  {
    WindowWorker worker;
    HostPopupWindows popups(worker);
    BenchShell shell(host, runtime, worker, updater);

    App app;
    app.host = &host;
    app.presence = &presence;
    app.sound = &sound;
    app.popups = &popups;
    app.shell = &shell;
    app.update_tray_tooltip = [](const std::string&) {};
    popups.bind(app);
    shell.bind(app);

    host.set_exit_request_handler(
        [](std::optional<int> code) { return allow_exit_request(code, QUIT_REQUESTED.load()); });
    host.register_scheme("mvmedia", media_scheme_handler(host));

    auto services = std::make_shared<CommandServices>();
    services->app = app;
    services->runtime = &runtime;
    services->updater = updater;
    auto commands = make_command_handler(services);
    host.set_command_handler([commands, &autostart](platform::Invocation inv, platform::CommandResponder respond) {
      if (handle_autostart_command(autostart, inv.command, respond)) return;
      commands(std::move(inv), std::move(respond));
    });

    // The set-up step of the desktop program, less the notification area and
    // the first window (the browser's page is the window).
    auto state = std::make_shared<SharedAppState>(load_initial_state(options.data_dir, unix_now));
    host.state().manage(state);
    shell.schedule_update_check(10000);
    run_startup_maintenance(state, runtime);
    if (options.scheduler) run_scheduler_loop(runtime, app, state);

    bench::BenchServer server(host);
    auto origin = server.start(options.port);
    if (!origin) {
      std::fprintf(stderr, "morvanith_page_bench: %s\n", origin.error().c_str());
      stop_watch();
      return 1;
    }
    std::printf("listening %s/\n", origin->c_str());
    std::fflush(stdout);

    int code = host.run();
    server.stop();
    runtime.stop();
    worker.drain();
    stop_watch();
    std::fprintf(stderr, "[bench] stopped\n");
    return code;
  }
}
