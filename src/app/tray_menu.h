// The notification-area icon's menu: its items in both languages and what
// each one does. Every handler runs on the main thread.
#pragma once

#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/ports/tray.h"
#include "core/runtime.h"

namespace mv {

inline constexpr const char* kTrayId = "main-tray";

std::vector<platform::TrayMenuItem> build_tray_menu(const std::string& language, bool fullscreen_dnd);

// "Morvanith" in English, "澜禾 Morvanith" otherwise.
std::string start_tooltip(const std::string& language);

void handle_tray_menu_event(const App& app, const std::string& item_id);

// The tray's module items: a preview of a built-in task, replacing any popup.
void trigger_builtin_task_now(const App& app, const std::string& task_id);
// Do-not-disturb on for the minutes, or off.
void set_dnd_minutes_state(const App& app, bool on, std::uint32_t minutes);
// Logs 200 ml of water from the tray.
void tray_log_water(const App& app);
// The tray's Quit: saves the timers, sets the quit flag and ends the program.
// Also how the program ends on SIGTERM, SIGINT and SIGHUP.
void quit_app(const App& app);

}  // namespace mv
