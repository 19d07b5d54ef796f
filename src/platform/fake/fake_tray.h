// A notification-area icon for tests: keeps what it was given and lets a test
// click menu items and the icon as a user would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/tray.h"

namespace mv::platform {

class FakeTray final : public Tray {
 public:
  // Refuses an image that does not start like a PNG, as a real icon would.
  Status create(const std::string& id, const std::vector<std::uint8_t>& png, const std::string& tooltip,
                const std::vector<TrayMenuItem>& menu) override;
  bool exists() const override { return created_; }
  Status set_menu(const std::vector<TrayMenuItem>& menu) override;
  void set_tooltip(const std::string& text) override;

  // The next create or set_menu fails (once), leaving everything as it was.
  void fail_next_menu() { fail_next_menu_ = true; }

  // A click on the item with this id: a check item flips its mark first, as
  // a desktop menu does, then on_menu_item runs. False when the current menu
  // has no clickable item with that id (nothing runs then).
  bool click(const std::string& item_id);
  // A left click on the icon.
  void activate();

  const std::string& id() const { return id_; }
  const std::vector<std::uint8_t>& png() const { return png_; }
  const std::vector<TrayMenuItem>& menu() const { return menu_; }
  // Every tooltip set, the one given to create first.
  const std::vector<std::string>& tooltips() const { return tooltips_; }
  // How many menus were set after create.
  int menu_rebuilds() const { return menu_rebuilds_; }

 private:
  bool created_ = false;
  bool fail_next_menu_ = false;
  std::string id_;
  std::vector<std::uint8_t> png_;
  std::vector<TrayMenuItem> menu_;
  std::vector<std::string> tooltips_;
  int menu_rebuilds_ = 0;
};

}  // namespace mv::platform
