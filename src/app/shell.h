// The desktop shell: the set-up step that brings the program up on the host,
// the exit rule, the second-start handler, and the actions the rest of the
// program asks of the shell (dashboard, tray menu, update checks).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/popup_windows.h"
#include "app/window_worker.h"
#include "core/app_context.h"
#include "core/ports/autostart.h"
#include "core/ports/installer.h"
#include "core/ports/tray.h"
#include "core/runtime.h"
#include "core/updater/updater.h"

namespace mv {

struct ShellPlatform {
  platform::Host* host = nullptr;
  platform::Tray* tray = nullptr;
  platform::Presence* presence = nullptr;
  platform::Sound* sound = nullptr;
  // The updater's HTTPS client.
  std::shared_ptr<platform::HttpClient> http;
  // The notification-area icon's image (PNG).
  std::vector<std::uint8_t> tray_icon_png;
  // Starts the session observer (its own thread); may be empty.
  std::function<void()> start_session_observer;
  // The data folder for the host's per-user folder (or its absence).
  std::function<std::filesystem::path(std::optional<std::filesystem::path>)> choose_data_dir;
  // Where releases are published and the key that signs them. Empty: the
  // built-in ones (core/updater/update_config.h), as in the program itself;
  // only the program's test flavour sets them.
  std::optional<UpdaterConfig> updater_config;
};

// What the set-up step brings up. The desktop program wants all of it; the
// browser test host and the bridge test leave out what would race them or
// what their page already is.
struct ShellOptions {
  // The scheduler's one-second tick.
  bool scheduler = true;
  // The notification-area icon (the platform's tray).
  bool tray = true;
  // The dashboard at start, unless the arguments hold "--minimized".
  bool first_window = true;
};

// The exit rule: a request with a code always ends the program; one without
// (the last window closed) only once the quit flag is set.
bool allow_exit_request(std::optional<int> code, bool quit_requested);

// The start-at-login commands of the page: "autostart_enable",
// "autostart_disable" (null) and "autostart_is_enabled" (a boolean). False
// for any other name.
bool handle_autostart_command(platform::Autostart& autostart, const std::string& command,
                              const platform::CommandResponder& respond);

class Shell final : public ShellActions {
 public:
  Shell(ShellPlatform platform, Runtime& runtime, ShellOptions options = {});
  ~Shell() override;

  // Plugs the exit rule and the stored media's scheme ("mvmedia") into the
  // host; call before the host runs.
  void install();
  // The page's commands: the program's own, and the start-at-login switch
  // the settings page flips. Either service may be missing.
  platform::CommandHandler command_handler(platform::Installer* installer, platform::Autostart* autostart);
  // Plugs command_handler into the host.
  void install_commands(platform::Installer* installer, platform::Autostart* autostart);

  // The set-up step, on the main thread. An error when the notification-area
  // icon cannot be built.
  Status setup(const std::vector<std::string>& args);

  // A second start of the program: open the dashboard or bring it forward.
  void on_second_instance();

  void open_main_window() override;
  void refresh_tray_menu(const std::string& language, bool fullscreen_dnd) override;
  void schedule_update_check(std::uint64_t delay_ms) override;
  void run_update_check_flow() override;

  const App& app() const { return app_; }
  WindowWorker& window_worker() { return worker_; }

 private:
  ShellPlatform platform_;
  Runtime& runtime_;
  ShellOptions options_;
  UpdaterEnv updater_;
  WindowWorker worker_;
  HostPopupWindows popups_{worker_};
  App app_;
};

}  // namespace mv
