/*
 * Registers a GObject subclass of AppIndicator that replaces two class methods, the one that
 * builds the fallback status icon and the one that drops it. Building names the icon's window,
 * connects the icon's clicks to the indicator's menu and the indicator's change signals to the
 * icon, then copies the current state over. Each side's handlers hold a bare pointer to the other,
 * so dropping must disconnect both before the icon is released.
 */
#include "platform/linux/tray_status_icon.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <string>

// GtkStatusIcon is deprecated in GTK 3 but is what an XEmbed tray hosts.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

// The parent struct must come first, since GObject casts the same pointer to either type.
struct MvIndicator {
  AppIndicator parent;
};
struct MvIndicatorClass {
  AppIndicatorClass parent_class;
};

// Both clicks open the menu, as the library's own fallback does.
void pop_up_menu(AppIndicator* self) {
  GtkMenu* menu = app_indicator_get_menu(self);
  if (!menu) return;
  // This is a copy we must free, or null when no event is being handled.
  GdkEvent* event = gtk_get_current_event();
  gtk_menu_popup_at_pointer(menu, event);
  if (event) gdk_event_free(event);
}

void on_activate(GtkStatusIcon*, gpointer self) { pop_up_menu(APP_INDICATOR(self)); }

void on_popup_menu(GtkStatusIcon*, guint, guint, gpointer self) { pop_up_menu(APP_INDICATOR(self)); }

void show_status(AppIndicator* self, GtkStatusIcon* icon) {
  const bool attention = app_indicator_get_status(self) == APP_INDICATOR_STATUS_ATTENTION;
  // Attention status without an attention icon keeps the ordinary icon, and the icon still shows.
  const gchar* name = attention && app_indicator_get_attention_icon(self) ? app_indicator_get_attention_icon(self)
                                                                          : app_indicator_get_icon(self);
  if (name) gtk_status_icon_set_from_icon_name(icon, name);
  gtk_status_icon_set_visible(icon, app_indicator_get_status(self) != APP_INDICATOR_STATUS_PASSIVE);
}

void on_indicator_changed(AppIndicator* self, gpointer icon) { show_status(self, GTK_STATUS_ICON(icon)); }

// The status signal passes an extra string, so it needs its own signature; with the two-argument
// handler that string would arrive as the icon.
void on_status_changed(AppIndicator* self, const gchar*, gpointer icon) { show_status(self, GTK_STATUS_ICON(icon)); }

// The name a tray may sort or match icons by, as gtk_status_icon_set_name
// gives it, but written onto the window the status icon already has: that
// function hides, unrealises and shows it again (see the header).
void name_window(GtkStatusIcon* icon, const char* name) {
  GdkDisplay* display = gdk_display_get_default();
  const guint32 window = gtk_status_icon_get_x11_window_id(icon);
  if (!name || window == 0 || !GDK_IS_X11_DISPLAY(display)) return;
  // XClassHint takes non-const pointers, hence the copy, which serves as both instance and class
  // name.
  std::string text(name);
  XClassHint hint{text.data(), text.data()};
  // Without the trap, an X error here, say for a window already gone, would end the program.
  gdk_x11_display_error_trap_push(display);
  XSetClassHint(GDK_DISPLAY_XDISPLAY(display), window, &hint);
  gdk_x11_display_error_trap_pop_ignored(display);
}

GtkStatusIcon* build_status_icon(AppIndicator* self) {
  GtkStatusIcon* icon = gtk_status_icon_new();
  name_window(icon, app_indicator_get_id(self));
  if (const gchar* title = app_indicator_get_title(self)) gtk_status_icon_set_title(icon, title);
  g_signal_connect(icon, "activate", G_CALLBACK(on_activate), self);
  g_signal_connect(icon, "popup-menu", G_CALLBACK(on_popup_menu), self);
  g_signal_connect(self, APP_INDICATOR_SIGNAL_NEW_STATUS, G_CALLBACK(on_status_changed), icon);
  g_signal_connect(self, APP_INDICATOR_SIGNAL_NEW_ICON, G_CALLBACK(on_indicator_changed), icon);
  g_signal_connect(self, APP_INDICATOR_SIGNAL_NEW_ATTENTION_ICON, G_CALLBACK(on_indicator_changed), icon);
  // The signals report only later changes, so the present state is applied once here.
  show_status(self, icon);
  return icon;
}

void drop_status_icon(AppIndicator* self, GtkStatusIcon* icon) {
  g_signal_handlers_disconnect_by_data(self, icon);
  g_signal_handlers_disconnect_by_data(icon, self);
  gtk_status_icon_set_visible(icon, FALSE);
  g_object_unref(icon);
}

// GObject has already copied the parent's methods into this class, so whatever is not set here
// stays inherited.
void class_init(gpointer klass, gpointer) {
  auto* indicator = static_cast<AppIndicatorClass*>(klass);
  indicator->fallback = build_status_icon;
  indicator->unfallback = drop_status_icon;
}

GType indicator_type() {
  // A type name can be registered only once per process; the static keeps the first result.
  static const GType type = [] {
    return g_type_register_static_simple(APP_INDICATOR_TYPE, "MvIndicator", sizeof(MvIndicatorClass), class_init,
                                         sizeof(MvIndicator), nullptr, GTypeFlags{});
  }();
  return type;
}

}  // namespace

namespace mv::platform {

// Goes through g_object_new because the library's own constructor would create the parent type.
// The caller owns the returned reference.
AppIndicator* new_indicator_with_status_icon(const char* id, const char* icon_name, const char* icon_theme_path) {
  return APP_INDICATOR(g_object_new(indicator_type(), "id", id, "category", "ApplicationStatus", "icon-name",
                                    icon_name, "icon-theme-path", icon_theme_path, nullptr));
}

}  // namespace mv::platform

G_GNUC_END_IGNORE_DEPRECATIONS
