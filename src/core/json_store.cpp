#include "core/json_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/store_guard.h"

namespace mv {

std::string os_error_text(int code) {
  return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

namespace {

#ifndef _WIN32
Status errno_status() { return make_error(os_error_text(errno)); }

#else
Status error_from(const std::error_code& ec) { return make_error(os_error_text(ec.value())); }
#endif

}  // namespace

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

Result<std::string> read_all(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      return make_error(os_error_text(errno));
    }
  }
}
#endif

Status create_dir_all(const fs::path& dir) {
  if (dir.empty()) return {};
#ifndef _WIN32
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  // Parents first, each created private to the user: the data folder holds
  // personal health records.
  fs::path parent = dir.parent_path();
  if (!parent.empty() && parent != dir) {
    Status st = create_dir_all(parent);
    if (!st) return st;
  }
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno_status();
  if (!fs::is_directory(dir, ec)) return make_error(os_error_text(ENOTDIR));
  return {};
#else
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return error_from(ec);
  return {};
#endif
}

fs::path temporary_sibling(const fs::path& target) {
  fs::path p = target;
  p.replace_extension(".json.tmp");
  return p;
}

fs::path invalid_sibling(const fs::path& target) {
  fs::path p = target;
  p += ".invalid";
  return p;
}

Status create_file_whole(const fs::path& path, std::string_view content) {
#ifndef _WIN32
  // O_EXCL never opens what is already there, O_NOFOLLOW never a link, and
  // O_NONBLOCK keeps a FIFO that appears in between from hanging the caller.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return errno_status();
  // "Complete on disk": without the fsync a crash soon after a rename can
  // leave an empty file on some file systems.
  if (!write_all(fd, content) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(path.c_str());
    return make_error(os_error_text(err));
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return make_error(os_error_text(err));
  }
  return {};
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
  int err = errno;
  fs::remove(path, ec);
  return make_error(os_error_text(err));
#endif
}

Status write_store_file(const fs::path& target, std::string_view content) {
  Status dir = create_dir_all(target.parent_path());
  if (!dir) return dir;
  Status guard = guard_store_replacement(target);
  if (!guard) return guard;
  const fs::path tmp = temporary_sibling(target);
#ifndef _WIN32
  // Whatever stands at the temporary name (a stale file, a FIFO, a link to
  // somewhere else) is removed, never opened; the save makes its own file.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return errno_status();
  Status written = create_file_whole(tmp, content);
  if (!written) return written;
  if (::rename(tmp.c_str(), target.c_str()) != 0) return errno_status();
  // Make the rename itself durable.
  int dfd = ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return {};
#else
  std::error_code ec;
  fs::remove(tmp, ec);
  Status written = create_file_whole(tmp, content);
  if (!written) return written;
  fs::rename(tmp, target, ec);
  if (ec) return error_from(ec);
  return {};
#endif
}

StoreText read_store_file(const fs::path& target) {
  StoreText out;
  auto fail = [&](StoreState state, std::string problem) {
    out.state = state;
    out.problem = std::move(problem);
    return out;
  };
#ifndef _WIN32
  // Non-blocking: a FIFO in the store's place must not hang the start.
  int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    // Only a name that does not exist at all is absent; a dangling link is
    // a store whose folder is not there yet.
    if (err == ENOENT && ::lstat(target.c_str(), &st) != 0 && errno == ENOENT) return fail(StoreState::Missing, "");
    return fail(StoreState::Unreadable, os_error_text(err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(StoreState::Unreadable, os_error_text(err));
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return fail(StoreState::Unreadable, os_error_text(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(StoreState::Invalid, "not a regular file");
  }
  auto text = read_all(fd);
  ::close(fd);
  if (!text) return fail(StoreState::Unreadable, text.error());
  out.state = StoreState::Ok;
  out.text = std::move(text).value();
  return out;
#else
  std::error_code ec;
  fs::file_status st = fs::symlink_status(target, ec);
  if (ec || !fs::exists(st)) {
    if (!ec || ec == std::errc::no_such_file_or_directory) return fail(StoreState::Missing, "");
    return fail(StoreState::Unreadable, os_error_text(ec.value()));
  }
  if (fs::is_directory(target, ec)) return fail(StoreState::Unreadable, "is a directory");
  std::ifstream in(target, std::ios::binary);
  if (!in) return fail(StoreState::Unreadable, os_error_text(errno));
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) return fail(StoreState::Unreadable, "read failed");
  out.state = StoreState::Ok;
  out.text = std::move(buf).str();
  return out;
#endif
}

}  // namespace mv
