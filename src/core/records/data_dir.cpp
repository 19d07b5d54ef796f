#include "core/records/data_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/base/app_id.h"
#include "core/records/json_store.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace mv {

namespace {

std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

fs::path temp_root() {
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) return fs::path("/tmp");
  return tmp;
}

}  // namespace

#ifndef _WIN32

Status ensure_private_dir(const fs::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return make_error(dir.string() + ": " + os_error_text(errno));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return make_error(dir.string() + ": " + os_error_text(errno));
  if (S_ISLNK(st.st_mode)) return make_error(dir.string() + " is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return make_error(dir.string() + " is not a folder");
  if (st.st_uid != ::geteuid()) {
    return make_error(dir.string() + " belongs to another user (uid " + std::to_string(st.st_uid) + ")");
  }
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return make_error(dir.string() + " is open to other users (mode " + mode + ")");
  }
  return {};
}

#else

Status ensure_private_dir(const fs::path& dir) {
  // The user's temporary folder on Windows is already the user's own.
  std::error_code ec;
  fs::create_directory(dir, ec);
  if (!fs::is_directory(dir, ec)) return make_error(dir.string() + " is not a folder");
  return {};
}

#endif

std::optional<fs::path> xdg_app_data_dir() {
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg / kAppIdentifier;
  if (auto home = absolute_env("HOME")) return *home / ".local" / "share" / kAppIdentifier;
  return std::nullopt;
}

Result<fs::path> choose_data_dir(std::optional<fs::path> app_data_dir) {
  if (app_data_dir && !app_data_dir->empty()) {
    (void)create_dir_all(*app_data_dir);
    return *app_data_dir;
  }
  const fs::path tmp = temp_root();
  const fs::path shared_name = tmp / "morvanith";
  Status first = ensure_private_dir(shared_name);
  if (first) return shared_name;
#ifndef _WIN32
  const fs::path own_name = tmp / ("morvanith-" + std::to_string(::geteuid()));
#else
  const fs::path own_name = tmp / "morvanith-user";
#endif
  Status second = ensure_private_dir(own_name);
  if (second) return own_name;
  return make_error("no private data folder: " + first.error() + "; " + second.error());
}

}  // namespace mv
