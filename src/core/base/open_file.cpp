/*
 * Opens a file first and then judges it by fstat on the descriptor, which the caller must close on
 * success.
 */
#include "core/base/open_file.h"

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>

namespace mv {

int open_for_reading(const std::filesystem::path& path, Links links, struct stat& info) {
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0) {
    // close may overwrite errno, so the cause of the fstat failure is saved across it.
    const int err = errno;
    ::close(fd);
    errno = err;
    return -1;
  }
  // Non-blocking means nothing for a regular file's reads; clearing it keeps
  // them plain for whoever reads next.
#ifndef _WIN32
  if (S_ISREG(info.st_mode)) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now >= 0) ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK);
  }
#endif
  return fd;
}

int open_file_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length) {
  struct stat info {};
  const int fd = open_for_reading(path, Links::refuse, info);
  if (fd < 0) return -1;
  const auto size = static_cast<std::uint64_t>(info.st_size);
  // Testing offset first keeps size - offset from wrapping; offset + length could overflow and
  // pass.
  if (!S_ISREG(info.st_mode) || offset > size || length > size - offset) {
    ::close(fd);
    errno = S_ISREG(info.st_mode) ? ERANGE : EINVAL;
    return -1;
  }
  // The offset was only checked: the descriptor still stands at the start of the file.
  return fd;
}

}  // namespace mv
