#include "core/base/file_io.h"

#include "core/base/utf8.h"

#include <cerrno>
#include <fstream>
#include <system_error>

#ifdef _WIN32
// clang-format off
#include <windef.h>
#include <winbase.h>
// clang-format on

#include "core/base/posix_compat.h"
#else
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
  // The volume and file index stand for the device and inode; times are in
  // 100 ns steps, and the change time is the file system's own, as on Linux.
  HANDLE h = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO basic{};
  const bool ok = ::GetFileInformationByHandle(h, &info) &&
                  ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
  ::CloseHandle(h);
  if (!ok) return std::nullopt;
  const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
  return FileStamp{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                   static_cast<std::int64_t>(join(info.nFileSizeHigh, info.nFileSizeLow)),
                   basic.LastWriteTime.QuadPart * 100, basic.ChangeTime.QuadPart * 100};
#endif
}

std::optional<fs::path> path_from_utf8(std::string_view text) {
#ifdef _WIN32
  if (!is_valid_utf8(text)) return std::nullopt;
  return fs::path(std::u8string(text.begin(), text.end()));
#else
  return fs::path(std::string(text));
#endif
}

std::string path_to_utf8(const fs::path& path) {
#ifdef _WIN32
  const std::u8string u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
#else
  return path.string();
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
  // O_EXCL never opens what is already there, O_NOFOLLOW never a link, and
  // O_NONBLOCK keeps a FIFO that appears in between from hanging the caller.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
  if (!fd) return make_error(os_error_text(errno));
  // "Complete on disk": without the flush a crash soon after a rename can
  // leave an empty file on some file systems.
  int err = 0;
  if (!write_all(fd.get(), content) || ::fsync(fd.get()) != 0) err = errno;
  const int close_err = fd.close_checked();
  if (err == 0) err = close_err;
  if (err == 0) return {};
  ::unlink(path.c_str());
  return make_error(os_error_text(err));
}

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

void fsync_dir([[maybe_unused]] const fs::path& dir) {
#ifndef _WIN32
  UniqueFd dfd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd) (void)::fsync(dfd.get());
#endif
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

}  // namespace mv

#ifdef _WIN32
namespace {

// The errno a Windows error means, for the callers that speak errno.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    default:
      return EIO;
  }
}

}  // namespace

int rename(const wchar_t* from, const wchar_t* to) {
  // One step that replaces the target, written through to the disk before it
  // returns: the Windows form of rename(2) followed by a folder fsync.
  if (::MoveFileExW(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  errno = errno_of(::GetLastError());
  return -1;
}

long long pread(int fd, void* buffer, std::size_t count, std::int64_t offset) {
  const std::int64_t was = ::_lseeki64(fd, 0, SEEK_CUR);
  if (was < 0 || ::_lseeki64(fd, offset, SEEK_SET) < 0) return -1;
  const unsigned chunk = count > 0x7fffffff ? 0x7fffffffu : static_cast<unsigned>(count);
  const int n = ::_read(fd, buffer, chunk);
  const int err = errno;
  (void)::_lseeki64(fd, was, SEEK_SET);
  errno = err;
  return n;
}
#endif
