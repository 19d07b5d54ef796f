// What the helpers that stand in for another program (a file manager, a
// screenshot tool) share: GTK on the X display, "ready" on standard output
// when the test may go on, and an end after a minute at the latest, so that
// none outlives a failed test for long.
#pragma once

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace mv::test {

// GTK on X11; false (and a line on standard error) without a display.
inline bool start_other_program(const char* name) {
  ::setenv("GDK_BACKEND", "x11", 1);
  if (gtk_init_check(nullptr, nullptr)) return true;
  std::fprintf(stderr, "%s: no display\n", name);
  return false;
}

inline void say_ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

// Runs the main loop until the program is ended, or for a minute.
inline void serve_for_a_minute() {
  g_timeout_add_seconds(
      60,
      [](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_main();
}

}  // namespace mv::test
