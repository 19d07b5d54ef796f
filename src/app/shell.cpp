/*
 * Brings the program up on the host and carries out what other parts ask of the shell. The
 * constructor gathers the platform services into one application handle, which is copied into the
 * popup jobs, the tray handler, the commands and the background task. Set-up then loads and
 * registers the state, makes the tray icon and the first window, and leaves the history and the
 * scheduler to a background task. Later requests go to the window worker, the main thread or the
 * updater, depending on what they touch.
 */
#include "app/shell.h"

#include <algorithm>
#include <cstdio>

#include "app/dashboard.h"
#include "app/tray_menu.h"
#include "core/base/clock.h"
#include "core/commands/commands.h"
#include "core/engine/quit.h"
#include "core/engine/scheduler_tick.h"
#include "core/engine/startup.h"
#include "core/media/media_folder.h"
#include "core/media/media_request.h"
#include "core/ports/events.h"

namespace mv {

// What counts is that a code is present, not its value: code 0 passes with the flag unset, while
// no code and an unset flag gives false.
bool allow_exit_request(std::optional<int> code, bool quit_requested) { return code.has_value() || quit_requested; }

// The updater's settings are read from the platform_ member, not from the parameter, which has
// been moved from by then. This relies on platform_ being declared before updater_.
Shell::Shell(ShellPlatform platform, Runtime& runtime, ShellOptions options)
    : platform_(std::move(platform)),
      runtime_(runtime),
      options_(options),
      updater_(platform_.updater_config ? UpdaterEnv{*platform_.updater_config, platform_.http, unix_now}
                                        : program_updater_env(platform_.http)) {
  app_.host = platform_.host;
  app_.presence = platform_.presence;
  app_.sound = platform_.sound;
  app_.popups = &popups_;
  // Each copy of the handle points back at this object, so the shell must outlive whatever holds a
  // copy.
  app_.shell = this;
  platform::Host* host = platform_.host;
  platform::Tray* tray = platform_.tray;
  app_.update_tray_tooltip = [host, tray](const std::string& text) {
    host->post([tray, text] {
      // Tested on the main thread when the text arrives: one sent before the icon exists is
      // dropped.
      if (tray && tray->exists()) tray->set_tooltip(text);
    });
  };
  // Must come last, since bind copies the handle: a field set after it would not reach the popup
  // jobs.
  popups_.bind(app_);
}

Shell::~Shell() = default;

void Shell::install() {
  platform::Host& host = *platform_.host;
  // The flag is read anew at each request, so a quit asked for later is seen.
  host.set_exit_request_handler(
      [](std::optional<int> code) { return allow_exit_request(code, QUIT_REQUESTED.load()); });
  host.register_scheme("mvmedia", media_scheme_handler(host));
}

Status Shell::setup(const std::vector<std::string>& args) {
  platform::Host& host = *platform_.host;
  if (platform_.start_session_observer) platform_.start_session_observer();

  // With neither a chooser nor a per-user folder from the host, the data goes to a relative folder
  // "morvanith".
  std::filesystem::path data_dir = platform_.choose_data_dir ? platform_.choose_data_dir(host.app_data_dir())
                                                             : host.app_data_dir().value_or("morvanith");
  AppState initial = load_initial_state(data_dir, unix_now, /*with_stats=*/false);
  // Both values are copied out before the state is moved into its shared holder; the tray menu
  // needs them below.
  const std::string language = initial.settings.language;
  const bool fullscreen = initial.settings.smart_fullscreen_dnd;
  auto state = std::make_shared<SharedAppState>(std::move(initial));
  // From here on try_app_state finds the state. It comes before the tray handlers are set, as
  // these do nothing without it.
  host.state().manage(state);

  if (options_.tray && platform_.tray) {
    platform::Tray& tray = *platform_.tray;
    App app = app_;
    tray.on_menu_item = [app](const std::string& id) { handle_tray_menu_event(app, id); };
    tray.on_activate = [this] { open_main_window(); };
    Status made =
        tray.create(kTrayId, platform_.tray_icon_png, start_tooltip(language), build_tray_menu(language, fullscreen));
    // A failed icon ends set-up here, with no window, update check, maintenance or scheduler
    // started.
    if (!made) return made;
  }

  const bool minimized = std::find(args.begin(), args.end(), "--minimized") != args.end();
  if (options_.first_window && !minimized) {
    Status built = host.build_window(main_window_options(), main_window_event_handler(this));
    // A failed window is only logged, and the rest of set-up goes on.
    if (!built) std::fprintf(stderr, "[Morvanith] failed to create initial main window: %s\n", built.error().c_str());
  }

  // The delay is in milliseconds, so the check is due ten seconds after start.
  schedule_update_check(10000);
  run_startup_maintenance(state, runtime_);
  // The history comes after the first window; the first tick waits for it,
  // since today's counts decide whether a goal is met, and the page reads
  // again once it is there.
  runtime_.spawn([app = app_, runtime = &runtime_, scheduler = options_.scheduler, state] {
    load_stats_later(*state);
    (void)emit_app_event(*app.host, "state-changed");
    if (scheduler) run_scheduler_loop(*runtime, app, state);
  });
  return {};
}

void Shell::on_second_instance() { open_main_window(); }

void Shell::open_main_window() {
  platform::Host* host = platform_.host;
  worker_.queue([host, this] { show_dashboard_window(*host, this); });
}

void Shell::refresh_tray_menu(const std::string& language, bool fullscreen_dnd) {
  platform::Tray* tray = platform_.tray;
  platform_.host->post([tray, language, fullscreen_dnd] {
    if (tray && tray->exists()) (void)tray->set_menu(build_tray_menu(language, fullscreen_dnd));
  });
}

// The mv:: prefix is needed: inside the class the bare name would find this member, not the free
// function.
void Shell::schedule_update_check(std::uint64_t delay_ms) { mv::schedule_update_check(app_, runtime_, delay_ms, updater_); }

void Shell::run_update_check_flow() { mv::run_update_check_flow(app_, runtime_, updater_); }

platform::CommandHandler Shell::command_handler(platform::Installer* installer, platform::Autostart* autostart) {
  auto services = std::make_shared<CommandServices>();
  services->app = app_;
  services->runtime = &runtime_;
  services->installer = installer;
  services->updater = updater_;
  auto commands = make_command_handler(services);
  return [commands, autostart](platform::Invocation inv, platform::CommandResponder respond) {
    // The start-at-login names are tried first; true means the reply has been sent, so the command
    // must not go on to the general handler, which would answer again. Without an autostart
    // service, those names go to the general handler too.
    if (autostart && handle_autostart_command(*autostart, inv.command, respond)) return;
    commands(std::move(inv), std::move(respond));
  };
}

void Shell::install_commands(platform::Installer* installer, platform::Autostart* autostart) {
  platform_.host->set_command_handler(command_handler(installer, autostart));
}

bool handle_autostart_command(platform::Autostart& autostart, const std::string& command,
                              const platform::CommandResponder& respond) {
  if (command == "autostart_enable" || command == "autostart_disable") {
    Status st = command == "autostart_enable" ? autostart.enable() : autostart.disable();
    // Replies are JSON text: "null" for a switch that worked, and "true" or "false" for the query
    // below. A failure passes on the service's error message.
    respond(st ? Result<std::string>(std::string("null")) : Result<std::string>(make_error(st.error())));
    return true;
  }
  if (command == "autostart_is_enabled") {
    Result<bool> on = autostart.is_enabled();
    respond(on ? Result<std::string>(std::string(*on ? "true" : "false")) : Result<std::string>(make_error(on.error())));
    return true;
  }
  return false;
}

}  // namespace mv
