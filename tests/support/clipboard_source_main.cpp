// mv_clipboard_source: another program that has copied something, as a
// screenshot tool copies a picture or a file manager copies files.
//
//   mv_clipboard_source image FILE   the picture in FILE (GTK offers it in
//                                    every image format it can write)
//   mv_clipboard_source uris URI...  the addresses as one text/uri-list
//
// Takes the clipboard, prints "ready" on standard output once it holds it,
// and serves it until it is ended, or a minute has passed.
#include <cstdio>
#include <cstring>
#include <vector>

#include "support/other_program.h"

namespace {

void give_uris(GtkClipboard*, GtkSelectionData* data, guint, gpointer uris) {
  gtk_selection_data_set_uris(data, static_cast<gchar**>(uris));
}

gboolean on_idle(gpointer) {
  mv::test::say_ready();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  const bool image = argc == 3 && std::strcmp(argv[1], "image") == 0;
  const bool uris = argc >= 3 && std::strcmp(argv[1], "uris") == 0;
  if (!image && !uris) {
    std::fprintf(stderr, "usage: mv_clipboard_source image FILE | uris URI...\n");
    return 2;
  }
  if (!mv::test::start_other_program("mv_clipboard_source")) return 1;
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  std::vector<gchar*> list(argv + 2, argv + argc);
  list.push_back(nullptr);
  if (image) {
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(argv[2], &error);
    if (!picture) {
      std::fprintf(stderr, "mv_clipboard_source: %s\n", error ? error->message : "unreadable picture");
      return 1;
    }
    gtk_clipboard_set_image(clipboard, picture);
    g_object_unref(picture);
  } else {
    GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
    if (!gtk_clipboard_set_with_data(clipboard, &target, 1, give_uris, nullptr, list.data())) {
      std::fprintf(stderr, "mv_clipboard_source: could not take the clipboard\n");
      return 1;
    }
  }
  g_idle_add(on_idle, nullptr);
  mv::test::serve_for_a_minute();
  return 0;
}
