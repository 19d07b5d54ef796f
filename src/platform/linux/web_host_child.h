// The web-view process: the program started again with a private flag and
// one end of a socket, hosting the windows (GtkHost) for the program, which
// keeps the core, the tray and the scheduler (web_process_host.h). It runs
// the window operations the program sends, passes the pages' commands and
// scheme requests back, and reports each window's state and events.
//
// It never outlives the program (the socket's end, and the kernel's signal
// when the parent dies) and ends on its own a short while after its last
// window has gone.
#pragma once

#include "platform/linux/gtk_host.h"

namespace mv::platform {

// The flag that starts the web-view process: "<exe> --web-host <fd>".
inline constexpr const char* kWebHostFlag = "--web-host";

// Runs the process on the connected socket `fd`; returns its exit code.
int run_web_host(int fd, GtkHostOptions options);

}  // namespace mv::platform
