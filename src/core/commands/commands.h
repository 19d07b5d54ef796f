// The command interface: the one handler behind every page's `invoke`. It
// knows the twenty commands by their exact names, takes their arguments out
// of the invocation, runs their bodies and answers each invocation once, with
// compact JSON (null when a body gives nothing) or with one plain error text.
//
// The host calls it on the main thread. Every body but the two update
// commands runs right there, one at a time, so a main-thread step a body asks
// for under the AppState lock runs inline and never waits on the lock's
// other users. The update commands wait for the network and run on the
// asynchronous runtime instead.
#pragma once

#include <array>
#include <string_view>

#include "core/app_context.h"
#include "core/ports/host_types.h"
#include "core/ports/installer.h"
#include "core/runtime.h"
#include "core/updater/updater.h"

namespace mv {

inline constexpr std::array<std::string_view, 20> kCommandNames = {
    "get_bootstrap_data",     "update_settings",         "save_task",           "delete_task",
    "set_dnd_minutes",        "trigger_task_now",        "play_synth_audio",    "get_active_popup",
    "complete_popup_action",  "quick_log_water",         "quick_log_task_progress", "log_manual_workout",
    "import_user_media_path", "import_user_media_raw",   "set_hud_size",        "open_dashboard_from_hud",
    "export_backup_json",     "check_app_update",        "install_app_update",  "quit_and_restart_app",
};

// What the bodies reach besides the shared state, which they find through
// the host's state manager.
struct CommandServices {
  App app;
  Runtime* runtime = nullptr;
  // Hands a verified release over; when absent, installing answers an error.
  platform::Installer* installer = nullptr;
  // The program passes program_updater_env(); tests a loopback one.
  UpdaterEnv updater;
};

// Handles one invocation. True for the twenty names (answered, or handed to a
// task that will answer); false for any other name, which is answered
// "Command <name> not found" here, so the host need not.
bool invoke_handler(const CommandServices& services, platform::Invocation invocation,
                      platform::CommandResponder respond);

// The handler to plug into the host; the services live as long as it does.
platform::CommandHandler make_command_handler(std::shared_ptr<const CommandServices> services);

// Saves the timers, sets the quit flag and asks the host to start the program
// again in place. The invocation is not answered: the process goes away.
void quit_and_restart_app(const App& app, SharedAppState& state);

}  // namespace mv
