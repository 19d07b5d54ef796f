// The notification-area icon on Linux: a StatusNotifierItem through
// libayatana-appindicator, with its menu exported over D-Bus.
//
// What that protocol cannot carry: it has no tooltip, so the tooltip text
// becomes the indicator's title (what panels show on hover or in their lists);
// and it reports no clicks on the icon itself, so on_activate never runs here.
// The icon is a named image, so the PNG is written to a private file in the
// user's runtime folder (or, failing that, a private temporary folder) whose
// folder becomes the indicator's icon path; it is removed with the tray.
//
// The indicator itself is made only once something can host it: a
// StatusNotifier watcher on the session bus (a panel's tray), or else an X11
// system tray, which the library falls back to. Made without either, the
// library logs critical warnings at start and at exit (sway without a tray
// in its bar, a session without a panel). Until then the icon waits, its
// menu and title kept, and a watcher that appears later gets it. Neither is
// an error: the icon is simply not seen.
// Main thread only; GTK must be initialised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ports/tray.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;
typedef struct _GDBusConnection GDBusConnection;

namespace mv::platform {

class AppIndicatorTray final : public Tray {
 public:
  AppIndicatorTray() = default;
  ~AppIndicatorTray() override;
  AppIndicatorTray(const AppIndicatorTray&) = delete;
  AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

  Status create(const std::string& id, const std::vector<std::uint8_t>& png, const std::string& tooltip,
                const std::vector<TrayMenuItem>& menu) override;
  // True once created, also while it waits for a host.
  bool exists() const override { return created_; }
  // Whether the indicator has been handed to a host.
  bool shown() const { return indicator_ != nullptr; }
  Status set_menu(const std::vector<TrayMenuItem>& menu) override;
  void set_tooltip(const std::string& text) override;

 private:
  Result<GtkWidget*> build_menu(const std::vector<TrayMenuItem>& items);
  void show_indicator();
  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, void* self);
  static void on_watcher_vanished(GDBusConnection*, const char*, void* self);

  bool created_ = false;
  std::string id_;
  std::string title_;
  std::filesystem::path icon_dir_;
  unsigned watch_id_ = 0;  // the watch for a StatusNotifier watcher's name
  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;  // our own reference
  std::filesystem::path icon_file_;
  std::filesystem::path private_tmp_dir_;  // made for the icon when the runtime folder was unusable
};

}  // namespace mv::platform
