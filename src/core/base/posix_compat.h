// The few POSIX file calls the core makes on descriptors, for Windows: the C
// runtime's descriptors opened by wide path (a path's native form there),
// binary and never inherited by child processes. Flags with no Windows
// meaning are 0: no open blocks on a FIFO there, and a link (a reparse point,
// which only an administrator or a developer-mode account can make) is
// followed, as by every other Windows program.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/utime.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#ifndef O_NOFOLLOW
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif
#ifndef ELOOP
#define ELOOP 114
#endif

// In the global namespace, as the POSIX calls are, overloaded on the wide path.
inline int open(const wchar_t* path, int flags, int mode = 0) {
  // Owner read and write is all a Windows file mode can say.
  return ::_wopen(path, flags | _O_BINARY | _O_NOINHERIT, mode == 0 ? 0 : (_S_IREAD | _S_IWRITE));
}
inline int unlink(const wchar_t* path) { return ::_wunlink(path); }
// Replaces an existing target, as rename(2) does.
int rename(const wchar_t* from, const wchar_t* to);
// The build sets _FILE_OFFSET_BITS=64, which makes struct stat the
// runtime's _stat64: without it a size past 2 GiB reads truncated, and a 4 GiB
// file can pass for a small one under the import's size limits.
static_assert(sizeof(static_cast<struct stat*>(nullptr)->st_size) == 8, "build with _FILE_OFFSET_BITS=64");
inline int stat(const wchar_t* path, struct stat* st) { return ::_wstat64(path, st); }
// No link is judged as itself: see above.
inline int lstat(const wchar_t* path, struct stat* st) { return stat(path, st); }
inline int fsync(int fd) { return ::_commit(fd); }
long long pread(int fd, void* buffer, std::size_t count, std::int64_t offset);
#endif
