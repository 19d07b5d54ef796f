#include "platform/linux/app_indicator_tray.h"

#include <fcntl.h>
#include <unistd.h>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>
// Xlib defines Status as a macro; ours is a type.
#undef Status

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

#include "core/base/file_io.h"
#include "platform/linux/runtime_dir.h"
#include "platform/linux/tray_status_icon.h"

namespace mv::platform {

namespace {

namespace fs = std::filesystem;

// What a menu item's "activate" handler needs; freed with the item.
struct ItemBinding {
  Tray* tray;
  std::string id;
};

void on_item_activate(GtkMenuItem*, gpointer data) {
  const auto* binding = static_cast<const ItemBinding*>(data);
  // Copies: the handler may replace the menu, and with it this binding.
  std::function<void(const std::string&)> handler = binding->tray->on_menu_item;
  const std::string id = binding->id;
  if (handler) handler(id);
}

void free_binding(gpointer data, GClosure*) { delete static_cast<ItemBinding*>(data); }

// The panel's side of the StatusNotifier protocol, where items register.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// Whether an X11 system tray (the XEmbed protocol) runs on GTK's display.
bool has_x11_system_tray() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  return XGetSelectionOwner(x, gdk_x11_get_xatom_by_name_for_display(display, name.c_str())) != 0;
}

void add_icon_search_path(const fs::path& dir) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  gchar** paths = nullptr;
  gint count = 0;
  gtk_icon_theme_get_search_path(theme, &paths, &count);
  bool present = false;
  for (gint i = 0; i < count; ++i) present = present || dir == paths[i];
  g_strfreev(paths);
  if (!present) gtk_icon_theme_append_search_path(theme, dir.c_str());
}

// A PNG that ends properly: the image library would show a truncated one
// half drawn rather than refuse it.
bool complete_png(const std::vector<std::uint8_t>& png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (png.size() < sizeof kSignature || !std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) {
    return false;
  }
  std::size_t at = sizeof kSignature;
  while (png.size() - at >= 12) {
    const std::size_t length = std::size_t{png[at]} << 24 | std::size_t{png[at + 1]} << 16 |
                               std::size_t{png[at + 2]} << 8 | std::size_t{png[at + 3]};
    if (length > png.size() - at - 12) return false;
    const bool end = std::equal(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                png.begin() + static_cast<std::ptrdiff_t>(at + 8), "IEND");
    at += 12 + length;
    if (end) return at == png.size();
  }
  return false;
}

Status check_png(const std::vector<std::uint8_t>& png) {
  if (!complete_png(png)) return make_error("invalid tray icon image: not a complete PNG");
  GError* error = nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", &error);
  bool ok = loader != nullptr && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error);
  // Closed in every case, or the loader complains when it is freed.
  if (loader) ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  if (loader) ok = ok && gdk_pixbuf_loader_get_pixbuf(loader) != nullptr;
  std::string why = error ? error->message : "no image";
  if (error) g_error_free(error);
  if (loader) g_object_unref(loader);
  if (!ok) return make_error("invalid tray icon image: " + why);
  return {};
}

// A private folder for the icon when the runtime folder is unusable.
Result<fs::path> make_private_temp_dir() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  std::string pattern = (tmp / "morvanith-tray-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return make_error("cannot create a folder for the tray icon: " + os_error_text(errno));
  return fs::path(pattern);
}

Result<fs::path> write_private_file(const fs::path& dir, const std::vector<std::uint8_t>& bytes) {
  std::string path = (dir / "tray-XXXXXX.png").string();
  int fd = ::mkostemps(path.data(), 4, O_CLOEXEC);  // mode 0600
  if (fd < 0) return make_error("cannot write the tray icon in " + dir.string() + ": " + os_error_text(errno));
  const bool written = write_all(fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const int err = errno;
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return make_error("cannot write the tray icon " + path + ": " + os_error_text(err));
  }
  return fs::path(path);
}

}  // namespace

AppIndicatorTray::~AppIndicatorTray() {
  if (watch_id_) g_bus_unwatch_name(watch_id_);
  if (indicator_) g_object_unref(indicator_);
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  std::error_code ec;
  if (!icon_file_.empty()) fs::remove(icon_file_, ec);
  if (!private_tmp_dir_.empty()) fs::remove(private_tmp_dir_, ec);
}

Result<GtkWidget*> AppIndicatorTray::build_menu(const std::vector<TrayMenuItem>& items) {
  if (!gdk_display_get_default()) return make_error("cannot build the tray menu: GTK has no display");
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const TrayMenuItem& item : items) {
    GtkWidget* widget = nullptr;
    switch (item.kind) {
      case TrayMenuItem::Kind::Separator:
        widget = gtk_separator_menu_item_new();
        break;
      case TrayMenuItem::Kind::Check:
        widget = gtk_check_menu_item_new_with_label(item.text.c_str());
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item.checked);
        break;
      case TrayMenuItem::Kind::Item:
        widget = gtk_menu_item_new_with_label(item.text.c_str());
        break;
    }
    if (item.kind != TrayMenuItem::Kind::Separator) {
      g_signal_connect_data(widget, "activate", G_CALLBACK(on_item_activate), new ItemBinding{this, item.id},
                            free_binding, GConnectFlags{});
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
  }
  return menu;
}

Status AppIndicatorTray::create(const std::string& id, const std::vector<std::uint8_t>& png,
                                const std::string& tooltip, const std::vector<TrayMenuItem>& menu) {
  if (created_) return make_error("the tray icon " + id + " exists already");
  Status image = check_png(png);
  if (!image) return image;
  auto built = build_menu(menu);
  if (!built) return make_error(built.error());

  fs::path dir;
  if (auto runtime = user_runtime_dir()) {
    dir = *runtime;
  } else {
    auto tmp = make_private_temp_dir();
    if (!tmp) {
      gtk_widget_destroy(*built);
      g_object_unref(*built);
      return make_error(tmp.error());
    }
    dir = private_tmp_dir_ = *tmp;
  }
  auto file = write_private_file(dir, png);
  if (!file) {
    gtk_widget_destroy(*built);
    g_object_unref(*built);
    std::error_code ec;
    if (!private_tmp_dir_.empty()) fs::remove(private_tmp_dir_, ec);
    private_tmp_dir_.clear();
    return make_error(file.error());
  }
  icon_file_ = *file;
  icon_dir_ = dir;
  id_ = id;
  title_ = tooltip;
  menu_ = *built;
  created_ = true;
  // Both callbacks come from the main loop: the first tells whether a
  // watcher is there now (without a session bus, that none is).
  watch_id_ = g_bus_watch_name(G_BUS_TYPE_SESSION, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                               &AppIndicatorTray::on_watcher_appeared, &AppIndicatorTray::on_watcher_vanished, this,
                               nullptr);
  return {};
}

void AppIndicatorTray::on_watcher_appeared(GDBusConnection*, const char*, const char*, void* self) {
  static_cast<AppIndicatorTray*>(self)->show_indicator();
}

void AppIndicatorTray::on_watcher_vanished(GDBusConnection*, const char*, void* self) {
  // No watcher (yet): an X11 system tray can still host the library's
  // fallback icon; with neither, wait for a watcher to appear.
  if (has_x11_system_tray()) static_cast<AppIndicatorTray*>(self)->show_indicator();
}

void AppIndicatorTray::show_indicator() {
  if (indicator_ || !created_) return;
  // Without a StatusNotifier watcher the library falls back to a classic
  // status icon and, to find the icon, walks the default icon theme's search
  // path for our folder; when the folder is not there it reads one entry past
  // the end of that list. With the folder already in the list the walk stops
  // at it (and the fallback icon is found).
  add_icon_search_path(icon_dir_);
  // The icon is looked up by name in the icon path: the file's name without ".png".
  indicator_ = new_indicator_with_status_icon(id_.c_str(), icon_file_.stem().c_str(), icon_dir_.c_str());
  app_indicator_set_title(indicator_, title_.c_str());
  app_indicator_set_menu(indicator_, GTK_MENU(menu_));
  app_indicator_set_status(indicator_, APP_INDICATOR_STATUS_ACTIVE);
}

Status AppIndicatorTray::set_menu(const std::vector<TrayMenuItem>& menu) {
  if (!created_) return make_error("there is no tray icon");
  auto built = build_menu(menu);
  if (!built) return make_error(built.error());
  if (indicator_) app_indicator_set_menu(indicator_, GTK_MENU(*built));
  if (menu_) {
    gtk_widget_destroy(menu_);
    g_object_unref(menu_);
  }
  menu_ = *built;
  return {};
}

void AppIndicatorTray::set_tooltip(const std::string& text) {
  if (!created_) return;
  title_ = text;
  if (indicator_) app_indicator_set_title(indicator_, text.c_str());
}

}  // namespace mv::platform
