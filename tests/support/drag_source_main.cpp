// mv_drag_source: another program's window that files can be dragged from,
// as from a file manager.
//
//   mv_drag_source URI...
//
// Shows a 200 x 200 window at (0, 0) whose drags carry the addresses as one
// text/uri-list, prints "ready" on standard output once the window is on
// screen, and ends after a minute at the latest. Press the first button on
// the window and move the pointer past GTK's drag threshold to start a drag.
#include <cstdio>
#include <vector>

#include "support/other_program.h"

namespace {

void give_uris(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uris) {
  gtk_selection_data_set_uris(data, static_cast<gchar**>(uris));
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
  mv::test::say_ready();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: mv_drag_source URI...\n");
    return 2;
  }
  if (!mv::test::start_other_program("mv_drag_source")) return 1;
  std::vector<gchar*> uris(argv + 1, argv + argc);
  uris.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(window, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(window, "drag-data-get", G_CALLBACK(give_uris), uris.data());
  g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show(window);
  mv::test::serve_for_a_minute();
  return 0;
}
