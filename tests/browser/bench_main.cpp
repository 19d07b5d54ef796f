// morvanith_page_bench: the program's shell, core and command handler on a
// loopback HTTP host, so that the real page runs in an ordinary browser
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

#include "app/shell.h"
#include "bench_host.h"
#include "bench_server.h"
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

  {
    // The desktop program's own set-up, less the notification area and the
    // first window (the browser's page is the window).
    ShellPlatform platform;
    platform.host = &host;
    platform.presence = &presence;
    platform.sound = &sound;
    platform.http = std::make_shared<OfflineHttpClient>();
    ShellOptions shell_options;
    shell_options.scheduler = options.scheduler;
    shell_options.tray = false;
    shell_options.first_window = false;
    Shell shell(std::move(platform), runtime, shell_options);
    shell.install();
    shell.install_commands(nullptr, &autostart);
    if (Status up = shell.setup({"morvanith_page_bench"}); !up) {
      std::fprintf(stderr, "morvanith_page_bench: %s\n", up.error().c_str());
      stop_watch();
      return 1;
    }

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
    shell.window_worker().drain();
    stop_watch();
    std::fprintf(stderr, "[bench] stopped\n");
    return code;
  }
}
