// The dashboard window "main": opened on request from anywhere (second start,
// tray, HUD), built when missing, otherwise restored and brought to the
// front; an update check follows each opening and each return of the focus.
#pragma once

#include <atomic>
#include <memory>

#include "app/window_worker.h"
#include "core/app_context.h"
#include "core/ports/host.h"

namespace mv {

inline constexpr const char* kMainLabel = "main";

// The window "main" as every build makes it.
platform::WindowOptions main_window_options();

// The focus handler of one window "main": a focus that returns after it was
// lost schedules an update check 250 ms later; the first focus does nothing.
platform::WindowEventHandler main_window_event_handler(ShellActions* shell);

// The dashboard job body (window worker thread).
void show_dashboard_window(platform::Host& host, ShellActions* shell);

}  // namespace mv
