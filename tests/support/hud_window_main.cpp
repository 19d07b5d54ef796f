// The program's reminder HUD window, alone: built through the Linux host with
// the program's options, placed bottom-right on the monitor under the
// pointer and shown without the focus, for the desktop tests. It writes
// "shown X Y W H" (the window's frame as its display reports it) once it is
// on screen, then "click" for every pointer press it receives.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "app/popup_windows.h"
#include "core/engine/popup.h"
#include "core/engine/popup_geometry.h"
#include "platform/linux/gtk_host.h"

namespace {

gboolean on_press(GtkWidget*, GdkEventButton*, gpointer) {
  std::printf("click\n");
  std::fflush(stdout);
  return FALSE;
}

}  // namespace

int main() {
  mv::platform::GtkHostOptions options;
  options.pages = [](std::string_view) -> std::optional<mv::platform::PageAsset> {
    return mv::platform::PageAsset{"text/html", "<!doctype html><body style=\"background:#2a6\">HUD</body>"};
  };
  auto created = mv::platform::GtkHost::create(std::move(options));
  if (!created) {
    std::fprintf(stderr, "no host: %s\n", created.error().c_str());
    return 2;
  }
  auto& host = *created.value();
  constexpr double kHeight = 180;
  if (auto built = host.build_window(mv::reminder_hud_window_options(kHeight), [](mv::platform::WindowEvent) {});
      !built) {
    std::fprintf(stderr, "no window: %s\n", built.error().c_str());
    return 3;
  }
  auto monitor = mv::monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor());
  if (!monitor) return 4;
  auto p = mv::place_hud_bottom_right(*monitor, mv::kHudWidth, kHeight);
  host.set_window_size(mv::kHudLabel, p.width, p.height);
  host.set_window_position(mv::kHudLabel, p.x, p.y);
  host.show_without_focus(mv::kHudLabel);
  GtkWindow* window = host.gtk_window(mv::kHudLabel);
  gtk_widget_add_events(GTK_WIDGET(host.web_view(mv::kHudLabel)), GDK_BUTTON_PRESS_MASK);
  g_signal_connect(host.web_view(mv::kHudLabel), "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                     // The frame once the window manager has placed it.
                     g_timeout_add(300, +[](gpointer data) -> gboolean {
                       GdkRectangle r;
                       gdk_window_get_frame_extents(gtk_widget_get_window(GTK_WIDGET(data)), &r);
                       std::printf("shown %d %d %d %d\n", r.x, r.y, r.width, r.height);
                       std::fflush(stdout);
                       return G_SOURCE_REMOVE;
                     }, w);
                     return FALSE;
                   }),
                   nullptr);
  return host.run();
}
