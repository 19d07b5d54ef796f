// The program's reminder HUD window alone (or, with "--overlay", its break
// overlay): built through the Linux host with the program's options, placed
// as the popup jobs place it and shown without the focus, for the desktop
// tests. Its page is plain green (#22aa66), so a screenshot finds it.
//
// It writes "shown X Y W H KIND" once it is on screen (the frame as an X
// display reports it; KIND is "layer" for a Wayland layer surface, whose
// place only a screenshot tells, else "window"), "click" for every pointer
// press and "key NAME" for every key it receives. "--then-height H" sizes
// the HUD again for height H a moment later, as the resize job does, and
// then writes "resized".
#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/popup_windows.h"
#include "core/engine/popup.h"
#include "core/engine/popup_geometry.h"
#include "platform/linux/gtk_host.h"

namespace {

mv::platform::GtkHost* g_host = nullptr;
const char* g_label = mv::kHudLabel;
double g_then_height = 0;

gboolean on_press(GtkWidget*, GdkEventButton*, gpointer) {
  std::printf("click\n");
  std::fflush(stdout);
  return FALSE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  const char* name = gdk_keyval_name(event->keyval);
  std::printf("key %s\n", name ? name : "?");
  std::fflush(stdout);
  return FALSE;
}

void place_hud(double height) {
  auto& host = *g_host;
  auto monitor = mv::monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor());
  if (!monitor) return;
  auto p = mv::place_hud_bottom_right(*monitor, mv::kHudWidth, height);
  host.set_window_size(mv::kHudLabel, p.width, p.height);
  host.set_window_position(mv::kHudLabel, p.x, p.y);
}

gboolean report_shown(gpointer data) {
  auto* window = GTK_WIDGET(data);
  GdkRectangle r;
  gdk_window_get_frame_extents(gtk_widget_get_window(window), &r);
  std::printf("shown %d %d %d %d %s\n", r.x, r.y, r.width, r.height,
              gtk_layer_is_layer_window(GTK_WINDOW(window)) ? "layer" : "window");
  std::fflush(stdout);
  if (g_then_height > 0) {
    g_timeout_add(1000, +[](gpointer) -> gboolean {
      place_hud(g_then_height);
      g_host->show_without_focus(mv::kHudLabel);
      std::printf("resized\n");
      std::fflush(stdout);
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  bool overlay = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--overlay") == 0) overlay = true;
    if (std::strcmp(argv[i], "--then-height") == 0 && i + 1 < argc) g_then_height = std::atof(argv[++i]);
  }
  mv::platform::GtkHostOptions options;
  options.pages = [](std::string_view) -> std::optional<mv::platform::PageAsset> {
    return mv::platform::PageAsset{"text/html", "<!doctype html><body style=\"background:#22aa66\">HUD</body>"};
  };
  auto created = mv::platform::GtkHost::create(std::move(options));
  if (!created) {
    std::fprintf(stderr, "no host: %s\n", created.error().c_str());
    return 2;
  }
  auto& host = *created.value();
  g_host = &host;
  constexpr double kHeight = 180;
  if (overlay) {
    // As the overlay job builds a new overlay.
    g_label = mv::kOverlayLabel;
    auto monitor = mv::monitor_under_cursor(host.monitors(), host.cursor_position(), host.primary_monitor());
    if (!monitor) return 4;
    const double scale = monitor->scale > 0 ? monitor->scale : 1.0;
    if (auto built = host.build_window(
            mv::break_overlay_window_options(monitor->width / scale, monitor->height / scale),
            [](mv::platform::WindowEvent) {});
        !built) {
      std::fprintf(stderr, "no window: %s\n", built.error().c_str());
      return 3;
    }
    host.set_window_position(g_label, monitor->x, monitor->y);
    host.set_window_size(g_label, monitor->width, monitor->height);
  } else {
    if (auto built = host.build_window(mv::reminder_hud_window_options(kHeight), [](mv::platform::WindowEvent) {});
        !built) {
      std::fprintf(stderr, "no window: %s\n", built.error().c_str());
      return 3;
    }
    place_hud(kHeight);
  }
  host.show_without_focus(g_label);
  GtkWindow* window = host.gtk_window(g_label);
  gtk_widget_add_events(GTK_WIDGET(host.web_view(g_label)), GDK_BUTTON_PRESS_MASK);
  g_signal_connect(host.web_view(g_label), "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget* w, GdkEvent*, gpointer) -> gboolean {
                     // The frame once the window manager has placed it.
                     g_timeout_add(300, report_shown, w);
                     return FALSE;
                   }),
                   nullptr);
  return host.run();
}
