// Start at login, with the launch argument "--minimized".
// Backends: platform/linux (XDG autostart entry), platform/win32 (Run key).
#pragma once

#include "core/base/result.h"

namespace mv::platform {

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
  virtual Result<bool> is_enabled() const = 0;
};

}  // namespace mv::platform
