#include "core/records/data_dir.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "core/base/app_id.h"
#include "core/base/file_io.h"
#include "core/base/secure_random.h"
#include "core/records/json_store.h"

#ifdef _WIN32
#include <direct.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <vector>
#endif

namespace mv {

namespace {

std::optional<fs::path> absolute_env(const char* name) {
#ifndef _WIN32
  const char* value = std::getenv(name);
  if (!value || value[0] != '/') return std::nullopt;
  return fs::path(value);
#else
  // The wide environment: a user name outside the ANSI code page survives.
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = ::_wgetenv(wide_name.c_str());
  if (!value) return std::nullopt;
  fs::path path(value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
#endif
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
  // The user's temporary folder on Windows (%TEMP%, inside the profile) is
  // the user's own already, and so is what is made in it.
  std::error_code ec;
  fs::create_directory(dir, ec);
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (fs::is_symlink(st)) return make_error(dir.string() + " is a symbolic link");
  if (!fs::is_directory(st)) return make_error(dir.string() + " is not a folder");
  return {};
}

#endif

std::optional<fs::path> user_home_dir() {
#ifdef _WIN32
  return absolute_env("USERPROFILE");
#else
  if (auto home = absolute_env("HOME")) return home;
  // A session started without HOME (a service, a stripped environment)
  // still has a home of its own in the user database.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // Service accounts name a home that does not exist ("/nonexistent"): no
  // home then, rather than a data folder that can never be made.
  std::error_code ec;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/' && fs::is_directory(found->pw_dir, ec)) {
    return fs::path(found->pw_dir);
  }
  return std::nullopt;
#endif
}

std::optional<fs::path> xdg_app_data_dir() {
#ifdef _WIN32
  // Windows has no XDG folders: the roaming application data folder.
  if (auto roaming = absolute_env("APPDATA")) return *roaming / kAppIdentifier;
  if (auto home = user_home_dir()) return *home / "AppData" / "Roaming" / kAppIdentifier;
#else
  if (auto xdg = absolute_env("XDG_DATA_HOME")) return *xdg / kAppIdentifier;
  if (auto home = user_home_dir()) return *home / ".local" / "share" / kAppIdentifier;
#endif
  return std::nullopt;
}

Result<fs::path> make_fresh_private_dir(const fs::path& parent, const std::string& prefix) {
#ifndef _WIN32
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return make_error(pattern + ": " + os_error_text(errno));
  }
  return fs::path(pattern);
#else
  // mkdtemp's way: random names until one is new.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path dir = parent / (prefix + random_hex(3));
    if (::_wmkdir(dir.c_str()) == 0) return dir;
    if (errno != EEXIST) return make_error(dir.string() + ": " + os_error_text(errno));
  }
  return make_error((parent / prefix).string() + ": " + os_error_text(EEXIST));
#endif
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
  // Both names were taken by someone else: a folder of a new name, which
  // loses the earlier runs' data but never the program's start.
  auto fresh = make_fresh_private_dir(tmp, own_name.filename().string() + "-");
  if (fresh) return fresh;
  return make_error("no private data folder: " + first.error() + "; " + second.error() + "; " + fresh.error());
}

}  // namespace mv
