#include "platform/linux/runtime_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "core/base/app_id.h"
#include "core/base/file_io.h"
#include "core/records/data_dir.h"

namespace mv::platform {

namespace fs = std::filesystem;

Result<fs::path> user_runtime_dir() {
  std::string refused;
  auto try_dir = [&refused](const fs::path& dir) {
    Status st = ensure_private_dir(dir);
    if (!st) refused += st.error() + "; ";
    return st.ok();
  };

  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && xdg[0] == '/') {
    const fs::path dir = fs::path(xdg) / kAppIdentifier;
    if (try_dir(dir)) return dir;
  }

  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
  // The uid in the name keeps users apart in the shared folder.
  const std::string own_name = std::string(kAppIdentifier) + "-" + std::to_string(::geteuid());
  if (try_dir(tmp / own_name)) return tmp / own_name;

  std::optional<fs::path> cache;
  const char* xdg_cache = std::getenv("XDG_CACHE_HOME");
  if (xdg_cache && xdg_cache[0] == '/') {
    cache = fs::path(xdg_cache);
  } else if (auto home = user_home_dir()) {
    cache = *home / ".cache";
  }
  if (cache) {
    (void)create_dir_all(*cache);
    if (try_dir(*cache / kAppIdentifier)) return *cache / kAppIdentifier;
  }

  auto fresh = make_fresh_private_dir(tmp, own_name + "-");
  if (fresh) return fresh;
  return make_error("no private runtime folder: " + refused + fresh.error());
}

}  // namespace mv::platform
