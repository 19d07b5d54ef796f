// A native Wayland window for the desktop tests: it asks for the keyboard
// and writes "mapped" once it is on screen, "focus" when a keyboard enters
// it (a headless seat may have none until a typing client brings one), then the name of every key pressed, one
// a line, and "press X Y" for a pointer press, to standard output. "--maximize" maximises it.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

namespace {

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

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(&argc, &argv)) return 2;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "mv-keys");
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--maximize") == 0) gtk_window_maximize(GTK_WINDOW(window));
  }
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
