// Morvanith on a Linux desktop: the single-instance guard, then the host,
// the set-up step and the main loop.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/media/media_request.h"
#include "core/records/data_dir.h"
#include "core/runtime.h"
#include "icons/app_icon.h"
#include "page/page_files.h"
#include "platform/linux/app_indicator_tray.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/exe_replace_installer.h"
#include "platform/linux/gtk_host.h"
#include "platform/linux/media_server.h"
#include "platform/linux/pulse_sound.h"
#include "platform/linux/session_observer.h"
#include "platform/linux/unix_single_instance.h"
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

}  // namespace

#ifdef MORVANITH_TEST_RELEASE_SERVER
// The test flavour of the program (built with the tests, never shipped) takes
// its releases from the desktop test's own server: tests/smoke.
void use_test_release_server(mv::ShellPlatform& platform);
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  std::error_code ec;
  platform::StartRequest self{args, fs::current_path(ec)};

  // A second start hands its request to the running instance and ends.
  std::atomic<platform::Host*> running_host{nullptr};
  std::atomic<Shell*> running_shell{nullptr};
  platform::UnixSingleInstance guard;
  auto role = guard.acquire(self, [&](platform::StartRequest) {
    platform::Host* host = running_host.load();
    Shell* shell = running_shell.load();
    if (host && shell) host->post([shell] { shell->on_second_instance(); });
  });
  if (!role) {
    std::fprintf(stderr, "[Morvanith] failed to check for a running instance: %s\n", role.error().c_str());
    return 1;
  }
  if (*role == platform::InstanceRole::Secondary) return 0;

  // The presence probe opens its own X connection before GTK does, so its
  // error handlers are in place first.
  platform::X11PresenceOptions presence_options;
  presence_options.start_session_observer = false;  // the set-up step starts it
  platform::X11Presence presence(presence_options);
  auto created = platform::GtkHost::create(platform::GtkHostOptions{page_asset});
  if (!created) {
    std::fprintf(stderr, "[Morvanith] failed to build the application: %s\n", created.error().c_str());
    return 1;
  }
  platform::GtkHost& host = **created;

  // Stored media: pictures through the "mvmedia" scheme (the shell plugs it
  // in); video through the loopback server, since WebKit's media player
  // cannot read a custom scheme.
  auto media_server = platform::MediaServer::start([&host] { return media_folder_for_request(host); });
  if (media_server) {
    (void)host.set_media_base_url((*media_server)->base_url());
  } else {
    std::fprintf(stderr, "[Morvanith] failed to start the media server: %s\n", media_server.error().c_str());
  }
  platform::PulseSound sound;
  platform::AppIndicatorTray tray;
  // Update checks and installs can hold a worker for a while; the tick must not wait behind them.
  Runtime runtime(4);

  auto icon = tray_icon_png();
  ShellPlatform shell_platform;
  shell_platform.host = &host;
  shell_platform.tray = &tray;
  shell_platform.presence = &presence;
  shell_platform.sound = &sound;
  shell_platform.http = std::make_shared<platform::CurlHttpClient>();
#ifdef MORVANITH_TEST_RELEASE_SERVER
  use_test_release_server(shell_platform);
#endif
  shell_platform.tray_icon_png.assign(icon.begin(), icon.end());
  shell_platform.start_session_observer = [] { platform::ensure_session_observer(); };
  shell_platform.choose_data_dir = [](std::optional<fs::path> app_dir) {
    auto dir = choose_data_dir(std::move(app_dir));
    if (!dir) {
      std::fprintf(stderr, "[Morvanith] failed to find a private data folder: %s\n", dir.error().c_str());
      std::exit(1);
    }
    return *dir;
  };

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
  running_shell = &shell;
  running_host = &host;

  int code = host.run();
  running_host = nullptr;
  if (media_server) (*media_server)->stop();
  runtime.stop();
  platform::stop_session_observer();
  return code;
}
