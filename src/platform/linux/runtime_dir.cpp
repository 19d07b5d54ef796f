/*
 * Picks the first of two candidate folders that ensure_private_dir accepts, and reports the
 * reasons for both refusals when neither will do.
 */
#include "platform/linux/runtime_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/base/app_id.h"
#include "core/records/data_dir.h"

namespace mv::platform {

namespace fs = std::filesystem;

Result<fs::path> user_runtime_dir() {
  std::string refused;
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  // A relative or empty value counts as unset, so the folder does not depend on the working
  // directory.
  if (xdg && xdg[0] == '/') {
    const fs::path dir = fs::path(xdg) / kAppIdentifier;
    Status st = ensure_private_dir(dir);
    if (st) return dir;
    refused = st.error() + "; ";
  }
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  // The uid in the name keeps users apart in the shared folder.
  const fs::path dir = tmp / (std::string(kAppIdentifier) + "-" + std::to_string(::geteuid()));
  Status st = ensure_private_dir(dir);
  if (st) return dir;
  return make_error("no private runtime folder: " + refused + st.error());
}

}  // namespace mv::platform
