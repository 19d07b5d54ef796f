#include "core/base/file_io.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mv {

std::optional<FileStamp> file_stamp(const fs::path& path) {
#ifndef _WIN32
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  const auto ns = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; };
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
#else
  (void)path;
  return std::nullopt;
#endif
}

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

Status create_file_whole(const fs::path& path, std::string_view content) {
#ifndef _WIN32
  // O_EXCL never opens what is already there, O_NOFOLLOW never a link, and
  // O_NONBLOCK keeps a FIFO that appears in between from hanging the caller.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd) return make_error(os_error_text(errno));
  // "Complete on disk": without the fsync a crash soon after a rename can
  // leave an empty file on some file systems.
  int err = 0;
  if (!write_all(fd.get(), content) || ::fsync(fd.get()) != 0) err = errno;
  const int close_err = fd.close_checked();
  if (err == 0) err = close_err;
  if (err == 0) return {};
  ::unlink(path.c_str());
  return make_error(os_error_text(err));
#else
  std::error_code ec;
  if (fs::exists(fs::symlink_status(path, ec))) return make_error(os_error_text(EEXIST));
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) {
      out.write(content.data(), static_cast<std::streamsize>(content.size()));
      out.flush();
    }
    if (out) return {};
  }
  const int err = errno;
  fs::remove(path, ec);
  return make_error(os_error_text(err));
#endif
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

Result<std::string> read_all(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = read_some(fd, buf, sizeof buf);
    if (n == 0) return text;
    if (n < 0) return make_error(os_error_text(errno));
    text.append(buf, static_cast<std::size_t>(n));
  }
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
