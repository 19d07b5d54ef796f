#include "core/base/file_io.h"

#include <cerrno>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mv {

std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

Status create_dir_all(const fs::path& dir) {
  if (dir.empty()) return {};
  std::error_code ec;
#ifndef _WIN32
  if (fs::is_directory(dir, ec)) return {};
  // Parents first, each created private to the user: the data folder holds
  // personal health records.
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    Status st = create_dir_all(parent);
    if (!st) return st;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return make_error(os_error_text(errno));
  if (!fs::is_directory(dir, ec)) return make_error(os_error_text(ENOTDIR));
  return {};
#else
  fs::create_directories(dir, ec);
  if (ec) return make_error(os_error_text(ec.value()));
  return {};
#endif
}

fs::path ensure_dir_all(const fs::path& dir) {
  (void)create_dir_all(dir);
  return dir;
}

#ifndef _WIN32
bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

ssize_t read_some(int fd, char* buffer, std::size_t count) {
  ssize_t n;
  do {
    n = ::read(fd, buffer, count);
  } while (n < 0 && errno == EINTR);
  return n;
}

void fsync_dir(const fs::path& dir) {
  UniqueFd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd) (void)::fsync(dfd.get());
}

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int UniqueFd::close_checked() {
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0 ? 0 : errno;
}
#endif

}  // namespace mv
