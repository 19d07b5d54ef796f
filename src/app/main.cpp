// Morvanith on a Linux desktop: the single-instance guard, then the host,
// the set-up step and the main loop.
#include <glib-unix.h>
#include <malloc.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/tray_menu.h"
#include "core/media/media_request.h"
#include "core/records/data_dir.h"
#include "core/runtime.h"
#include "icons/app_icon.h"
#include "page/page_files.h"
#include "platform/linux/app_indicator_tray.h"
#include "platform/linux/exe_replace_installer.h"
#include "platform/linux/gtk_host.h"
#include "platform/linux/http_child.h"
#include "platform/linux/openssl_sha256.h"
#include "platform/linux/pulse_sound.h"
#include "platform/linux/session_observer.h"
#include "platform/linux/sound_child.h"
#include "platform/linux/unix_single_instance.h"
#include "platform/linux/web_host_child.h"
#include "platform/linux/web_process_host.h"
#include "platform/linux/wayland_presence.h"
#include "platform/linux/x11_presence.h"
#include "platform/linux/xdg_autostart.h"

namespace {

namespace fs = std::filesystem;
using namespace mv;

std::optional<platform::PageAsset> page_asset(std::string_view path) {
  auto file = find_page_file(path);
  if (!file) return std::nullopt;
  return platform::PageAsset{std::string(file->mime), std::move(file->bytes)};
}

std::vector<std::uint8_t> bytes_of(std::span<const std::uint8_t> span) { return {span.begin(), span.end()}; }

// Log-out, `systemctl --user stop` and Ctrl-C end the program the way the
// tray's Quit does: the timers saved, the windows closed and the tray icon's
// file removed on the way out. The handlers run on the main loop.
void quit_on_termination_signals(const App* app) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal,
        [](gpointer data) -> gboolean {
          quit_app(*static_cast<const App*>(data));
          return G_SOURCE_CONTINUE;
        },
        const_cast<App*>(app));
  }
}

}  // namespace

#ifdef MORVANITH_TEST_RELEASE_SERVER
// The test flavour of the program (built with the tests, never shipped) takes
// its releases from the desktop test's own server, and its window process
// can serve the desktop test's page probe: tests/smoke.
void use_test_release_server(mv::ShellPlatform& platform);
mv::platform::PageProvider with_test_page_probe(mv::platform::PageProvider pages);
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // The web-view process of a running program (see web_process_host.h).
  if (args.size() == 3 && args[1] == platform::kWebHostFlag) {
    if (args[2] != "3") return 2;
    platform::GtkHostOptions options;
    options.pages = page_asset;
#ifdef MORVANITH_TEST_RELEASE_SERVER
    options.pages = with_test_page_probe(std::move(options.pages));
#endif
    options.window_icons_png = {bytes_of(tray_icon_png()), bytes_of(window_icon_png())};
    return platform::run_web_host(3, std::move(options));
  }
  // One HTTPS transfer of the updater (see http_child.h).
  if (args.size() == 3 && args[1] == platform::kHttpChildFlag) {
    if (args[2] != "3") return 2;
    return platform::run_http_child(3);
  }
  // One sound (see sound_child.h).
  if (args.size() == 3 && args[1] == platform::kSoundChildFlag) {
    if (args[2] != "3") return 2;
    return platform::run_sound_child(3);
  }
  // The program's own process: a dozen threads that each allocate a little
  // would otherwise each keep an allocator arena of their own for good.
  ::mallopt(M_ARENA_MAX, 1);
  // Media imports hash with OpenSSL, loaded by the first import.
  use_sha256_engine(platform::make_openssl_sha256);
  std::error_code ec;
  platform::StartRequest self{args, fs::current_path(ec)};

  // A second start hands its request to the running instance and ends. One
  // that arrives while this instance is still being set up is held and
  // served as soon as the dashboard can be opened.
  struct SecondStarts {
    std::mutex mutex;
    platform::Host* host = nullptr;
    Shell* shell = nullptr;
    bool held = false;
    void serve() {
      std::lock_guard<std::mutex> lock(mutex);
      if (!host || !shell) {
        held = true;
        return;
      }
      Shell* s = shell;
      host->post([s] { s->on_second_instance(); });
    }
    void open(platform::Host* h, Shell* sh) {
      std::lock_guard<std::mutex> lock(mutex);
      host = h;
      shell = sh;
      if (held && h && sh) h->post([sh] { sh->on_second_instance(); });
      held = false;
    }
  } second_starts;
  // The data folder is chosen before anything else: the single-instance guard
  // holds a lock in it, so that no two instances ever share its stores.
  auto data_dir = choose_data_dir(xdg_app_data_dir());
  if (!data_dir) {
    std::fprintf(stderr, "[Morvanith] failed to find a private data folder: %s\n", data_dir.error().c_str());
    return 1;
  }
  platform::UnixSingleInstance guard(std::chrono::seconds(5), *data_dir);
  auto role = guard.acquire(self, [&](platform::StartRequest) { second_starts.serve(); });
  if (!role) {
    std::fprintf(stderr, "[Morvanith] failed to check for a running instance: %s\n", role.error().c_str());
    return 1;
  }
  if (*role == platform::InstanceRole::Secondary) return 0;

  // The presence probe opens its own X connection before GTK does, so its
  // error handlers are in place first.
  platform::X11PresenceOptions presence_options;
  presence_options.start_session_observer = false;  // the set-up step starts it
  platform::X11Presence x11_presence(presence_options);
  // On a Wayland desktop Xwayland reads idle as 0 for ever: the compositor's
  // own count stands in for it; and where the compositor tells which window
  // is in front, a native full-screen one is seen too.
  std::unique_ptr<platform::WaylandPresence> wayland_presence;
  if (platform::is_wayland_session([](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
      })) {
    wayland_presence = std::make_unique<platform::WaylandPresence>(x11_presence, platform::start_wayland_idle(),
                                                                   platform::start_wayland_toplevels());
  }
  platform::Presence& presence =
      wayland_presence ? static_cast<platform::Presence&>(*wayland_presence) : x11_presence;
  platform::GtkHostOptions host_options;
  host_options.pages = page_asset;
  host_options.window_icons_png = {bytes_of(tray_icon_png()), bytes_of(window_icon_png())};
  // This process shows nothing a screen reader could read (the tray's menu
  // goes over D-Bus): it stays off the accessibility bus, where only the
  // window process appears, under the program's name. Nor does it ever draw
  // a window, so GTK is told not to load OpenGL for it: on X11 it would
  // otherwise load Mesa (and its LLVM) only to choose visuals, 12 MiB kept
  // for the life of the program. The window process inherits the user's own
  // settings of both.
  auto created = [&] {
    struct Kept {
      const char* name;
      std::optional<std::string> value;
    } kept[] = {{"NO_AT_BRIDGE", std::nullopt}, {"GDK_GL", std::nullopt}};
    for (Kept& k : kept) {
      if (const char* v = std::getenv(k.name)) k.value = v;
    }
    ::setenv("NO_AT_BRIDGE", "1", 1);
    ::setenv("GDK_GL", "disable", 1);
    auto host = platform::GtkHost::create(std::move(host_options));
    for (const Kept& k : kept) {
      if (k.value) {
        ::setenv(k.name, k.value->c_str(), 1);
      } else {
        ::unsetenv(k.name);
      }
    }
    return host;
  }();
  if (!created) {
    std::fprintf(stderr, "[Morvanith] failed to build the application: %s\n", created.error().c_str());
    return 1;
  }
  platform::GtkHost& loop_host = **created;
  // The windows live in a process of their own, started when one is needed:
  // this one, with the tray and the timers, never loads the web engine.
  platform::WebProcessHost host(loop_host);

  // Stored media: pictures through the "mvmedia" scheme (the shell plugs it
  // in); video through the window process's loopback server, since WebKit's
  // media player cannot read a custom scheme.
  host.set_media_folder_source([&host] { return media_folder_for_request(host); });
  platform::PulseSound sound(platform::child_sound_device());
  platform::AppIndicatorTray tray;
  // Update checks and installs can hold a worker for a while; the tick must not wait behind them.
  Runtime runtime(4);

  auto icon = tray_icon_png();
  ShellPlatform shell_platform;
  shell_platform.host = &host;
  shell_platform.tray = &tray;
  shell_platform.presence = &presence;
  shell_platform.sound = &sound;
  shell_platform.http = std::make_shared<platform::ChildHttpClient>();
#ifdef MORVANITH_TEST_RELEASE_SERVER
  use_test_release_server(shell_platform);
#endif
  // The client the updater really uses (the test flavour swaps in its own).
  const std::shared_ptr<platform::HttpClient> http = shell_platform.http;
  shell_platform.tray_icon_png.assign(icon.begin(), icon.end());
  shell_platform.start_session_observer = [] { platform::ensure_session_observer(); };
  shell_platform.choose_data_dir = [dir = *data_dir](std::optional<fs::path>) { return dir; };

  platform::ExeReplaceInstaller installer(host);
  platform::XdgAutostart autostart;

  Shell shell(std::move(shell_platform), runtime);
  shell.install();
  shell.install_commands(&installer, &autostart);
  Status ready = shell.setup(args);
  if (!ready) {
    std::fprintf(stderr, "[Morvanith] failed to build the application: %s\n", ready.error().c_str());
    return 1;
  }
  second_starts.open(&host, &shell);
  quit_on_termination_signals(&shell.app());
  // Start-up (the set-up step, the history read, the first ticks) leaves
  // freed memory in the allocator that a program at rest never reuses.
  runtime.spawn_after(std::chrono::seconds(5), [] { ::malloc_trim(0); });

  int code = loop_host.run();
  second_starts.open(nullptr, nullptr);
  // A download or check in flight would hold its worker, and so the quit,
  // until the network gave up.
  http->cancel();
  runtime.stop();
  platform::stop_session_observer();
  return code;
}
