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
// A desktop without a StatusNotifier watcher, or no session bus at all, is
// not an error: the library warns and the icon is simply not seen.
// Main thread only; GTK must be initialised.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ports/tray.h"

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkWidget GtkWidget;

namespace mv::platform {

class AppIndicatorTray final : public Tray {
 public:
  AppIndicatorTray() = default;
  ~AppIndicatorTray() override;
  AppIndicatorTray(const AppIndicatorTray&) = delete;
  AppIndicatorTray& operator=(const AppIndicatorTray&) = delete;

  Status create(const std::string& id, const std::vector<std::uint8_t>& png, const std::string& tooltip,
                const std::vector<TrayMenuItem>& menu) override;
  bool exists() const override { return indicator_ != nullptr; }
  Status set_menu(const std::vector<TrayMenuItem>& menu) override;
  void set_tooltip(const std::string& text) override;

 private:
  Result<GtkWidget*> build_menu(const std::vector<TrayMenuItem>& items);

  AppIndicator* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;  // our own reference
  std::filesystem::path icon_file_;
  std::filesystem::path private_tmp_dir_;  // made for the icon when the runtime folder was unusable
};

}  // namespace mv::platform
