/*
 * Models the icon as plain members without a lock, and needs a successful create before menus,
 * tooltips or clicks have any effect. A click looks the item up in the stored menu and calls the
 * handler directly, so the handler has finished by the time click returns.
 */
#include "platform/fake/fake_tray.h"

#include <algorithm>

namespace mv::platform {

namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

Status FakeTray::create(const std::string& id, const std::vector<std::uint8_t>& png, const std::string& tooltip,
                        const std::vector<TrayMenuItem>& menu) {
  if (created_) return make_error("tray icon " + id_ + " exists already");
  if (png.size() < sizeof kPngSignature || !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin())) {
    return make_error("invalid tray icon image: not a PNG");
  }
  // Tested after the other refusals, so a create turned down for its image leaves the failure
  // armed for the next create or set_menu.
  if (fail_next_menu_) {
    fail_next_menu_ = false;
    return make_error("menu could not be built");
  }
  created_ = true;
  id_ = id;
  png_ = png;
  menu_ = menu;
  tooltips_.push_back(tooltip);
  return {};
}

Status FakeTray::set_menu(const std::vector<TrayMenuItem>& menu) {
  if (!created_) return make_error("no tray icon");
  if (fail_next_menu_) {
    fail_next_menu_ = false;
    return make_error("menu could not be built");
  }
  menu_ = menu;
  ++menu_rebuilds_;
  return {};
}

void FakeTray::set_tooltip(const std::string& text) {
  if (created_) tooltips_.push_back(text);
}

bool FakeTray::click(const std::string& item_id) {
  auto it = std::find_if(menu_.begin(), menu_.end(), [&](const TrayMenuItem& item) {
    return item.kind != TrayMenuItem::Kind::Separator && item.id == item_id;
  });
  if (!created_ || it == menu_.end()) return false;
  // Flips the stored item itself, so menu() already shows the new mark when the handler looks.
  if (it->kind == TrayMenuItem::Kind::Check) it->checked = !it->checked;
  // The handler may replace the menu; nothing here touches it afterwards.
  if (on_menu_item) on_menu_item(item_id);
  return true;
}

void FakeTray::activate() {
  if (created_ && on_activate) on_activate();
}

}  // namespace mv::platform
