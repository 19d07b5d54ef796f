// The notification-area icon with its menu and tooltip.
// Backends: platform/linux (app indicator), platform/fake (tests).
// Every call runs on the main thread; the callbacks are called there too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace mv::platform {

struct TrayMenuItem {
  enum class Kind { Item, Check, Separator };
  Kind kind = Kind::Item;
  std::string id;
  std::string text;
  bool checked = false;  // for Check items
};

class Tray {
 public:
  virtual ~Tray() = default;

  // Creates the icon from PNG bytes with its tooltip and menu. An error when
  // the image or the menu cannot be made; a desktop without a notification
  // area is not an error (the icon simply is not seen).
  virtual Status create(const std::string& id, const std::vector<std::uint8_t>& png, const std::string& tooltip,
                        const std::vector<TrayMenuItem>& menu) = 0;
  virtual bool exists() const = 0;
  // Replaces the menu; on failure the old menu stays.
  virtual Status set_menu(const std::vector<TrayMenuItem>& menu) = 0;
  virtual void set_tooltip(const std::string& text) = 0;

  // The clicked menu item's id.
  std::function<void(const std::string& item_id)> on_menu_item;
  // A left click (or double click) on the icon, where the desktop reports one.
  std::function<void()> on_activate;
};

}  // namespace mv::platform
