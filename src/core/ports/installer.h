// Hands a verified release package over to the machine. On Linux the package
// is the new executable: it replaces the running one and the program starts
// again in place. On Windows it is an installer, started in passive mode,
// after which the program ends with code 0.
#pragma once

#include <string_view>

#include "core/base/result.h"

namespace mv::platform {

class Installer {
 public:
  virtual ~Installer() = default;

  // Only ever given bytes whose signature was checked. On success the
  // program's restart or exit has been requested and nothing more should
  // happen; on failure the running program is left as it was.
  virtual Status install(std::string_view package) = 0;
};

}  // namespace mv::platform
