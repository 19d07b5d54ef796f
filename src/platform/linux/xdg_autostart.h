// Start at login on Linux: an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/io.morvanith.app.desktop (~/.config when the
// variable is unset or not absolute), that runs this executable with
// "--minimized". The executable's path is quoted by the Desktop Entry rules,
// so spaces, quotes, backslashes, "$", backquotes and "%" survive.
#pragma once

#include <filesystem>

#include "core/ports/autostart.h"

namespace mv::platform {

class XdgAutostart final : public Autostart {
 public:
  // For the running executable.
  XdgAutostart();
  explicit XdgAutostart(std::filesystem::path executable);

  // Writes the entry atomically (temporary file, fsync, rename), mode 0600.
  Status enable() override;
  // Removes the entry; no entry is not an error.
  Status disable() override;
  // True when the entry exists, is not switched off (Hidden=true or
  // X-GNOME-Autostart-enabled=false) and starts this executable.
  Result<bool> is_enabled() const override;

  // Where the entry lives, from the environment at the time of the call.
  static Result<std::filesystem::path> entry_path();

 private:
  std::filesystem::path executable_;
};

}  // namespace mv::platform
