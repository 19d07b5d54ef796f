// The indicator with its own classic status icon for desktops that host no
// StatusNotifier items, only an XEmbed tray.
//
// The library's own fallback builds a GtkStatusIcon, whose tray window GTK
// realises at once, and then names it, which in GTK 3 unrealises and builds
// that window again. The first window's size request is never answered, GTK
// keeps counting it, and the second window is thawed once more than it was
// frozen: a Gdk-CRITICAL on most starts. This subclass builds the status icon
// the same way but writes the name onto the window it already has, so the
// window is built once. Everything else (when to fall back, when to leave
// the fallback, both clicks opening the menu) is as the library does it.
// Main thread only.
#pragma once

typedef struct _AppIndicator AppIndicator;

namespace mv::platform {

/** An indicator like app_indicator_new_with_path's, with the status icon built as above. */
AppIndicator* new_indicator_with_status_icon(const char* id, const char* icon_name, const char* icon_theme_path);

}  // namespace mv::platform
