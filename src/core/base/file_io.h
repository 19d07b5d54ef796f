// The file-system pieces the stores, the media import and the backends share:
// the OS error text, folder creation, and descriptors that write everything,
// retry interrupted reads, close themselves and make a rename durable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "core/base/result.h"

namespace mv {

namespace fs = std::filesystem;

// The platform's text for an OS error code followed by " (os error N)".
std::string os_error_text(int code);

// Creates a folder and its missing parents (private to the user on Linux).
Status create_dir_all(const fs::path& dir);

// create_dir_all ignoring failure (the next file operation reports it);
// returns the path unchanged.
fs::path ensure_dir_all(const fs::path& dir);

#ifndef _WIN32
// write(2) until everything is out, retrying interrupted calls; false on error
// (errno tells which).
bool write_all(int fd, std::string_view data);

// read(2), retrying interrupted calls.
ssize_t read_some(int fd, char* buffer, std::size_t count);

// Flushes a folder's entries (a rename or a new name in it) to disk; best
// effort.
void fsync_dir(const fs::path& dir);

// An open descriptor, closed when it goes.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset();
  // Closes and returns the error close(2) gives (0 for none), which for a
  // written file can be the first sign that the data never reached the disk.
  int close_checked();

 private:
  int fd_;
};
#endif

}  // namespace mv
