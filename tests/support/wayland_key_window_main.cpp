// A native Wayland window for the desktop tests: it asks for the keyboard
// and writes "mapped" once it is on screen, "focus" when a keyboard enters
// it (a headless seat may have none until a typing client brings one), then the name of every key pressed, one
// a line, and "press X Y" for a pointer press, to standard output. "--maximize" maximises it,
// "--fullscreen" makes it full screen, "--x11" an X11 window through Xwayland
// instead. SIGUSR1 makes it hold an idle inhibitor on its surface, as a
// video player does, and SIGUSR2 release it again; it writes "inhibited" and "released" once the
// compositor has the request.
#include <gdk/gdkwayland.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <idle-inhibit-unstable-v1-client-protocol.h>

namespace {

GtkWidget* g_window = nullptr;
zwp_idle_inhibit_manager_v1* g_inhibit_manager = nullptr;
zwp_idle_inhibitor_v1* g_inhibitor = nullptr;

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
  const char* name = gdk_keyval_name(event->keyval);
  std::printf("%s\n", name ? name : "?");
  std::fflush(stdout);
  return TRUE;
}

gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer) {
  std::printf("press %d %d\n", static_cast<int>(event->x_root), static_cast<int>(event->y_root));
  std::fflush(stdout);
  return TRUE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("mapped\n");
  std::fflush(stdout);
  return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEvent*, gpointer) {
  std::printf("focus\n");
  std::fflush(stdout);
  return FALSE;
}

void on_global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    g_inhibit_manager = static_cast<zwp_idle_inhibit_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

gboolean on_inhibit_signal(gpointer take) {
  if (!GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) return G_SOURCE_CONTINUE;
  wl_display* display = gdk_wayland_display_get_wl_display(gdk_display_get_default());
  if (take && !g_inhibitor && g_inhibit_manager) {
    wl_surface* surface = gdk_wayland_window_get_wl_surface(gtk_widget_get_window(g_window));
    g_inhibitor = zwp_idle_inhibit_manager_v1_create_inhibitor(g_inhibit_manager, surface);
  } else if (!take && g_inhibitor) {
    zwp_idle_inhibitor_v1_destroy(g_inhibitor);
    g_inhibitor = nullptr;
  }
  wl_display_roundtrip(display);
  std::printf("%s\n", g_inhibitor ? "inhibited" : g_inhibit_manager ? "released" : "no inhibitors here");
  std::fflush(stdout);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  bool x11 = false;
  for (int i = 1; i < argc; ++i) x11 = x11 || std::strcmp(argv[i], "--x11") == 0;
  gdk_set_allowed_backends(x11 ? "x11" : "wayland");
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_window = window;
  gtk_window_set_title(GTK_WINDOW(window), "mv-keys");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--maximize") == 0) gtk_window_maximize(GTK_WINDOW(window));
    if (std::strcmp(argv[i], "--fullscreen") == 0) gtk_window_fullscreen(GTK_WINDOW(window));
  }
  if (!x11) {
    wl_display* display = gdk_wayland_display_get_wl_display(gdk_display_get_default());
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
  }
  g_unix_signal_add(SIGUSR1, on_inhibit_signal, GINT_TO_POINTER(1));
  g_unix_signal_add(SIGUSR2, on_inhibit_signal, nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
  gtk_widget_add_events(window, GDK_BUTTON_PRESS_MASK);
  g_signal_connect(window, "button-press-event", G_CALLBACK(on_press), nullptr);
  g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
