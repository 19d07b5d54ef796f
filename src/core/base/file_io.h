// The file-system pieces the stores, the media import and the backends share:
// the OS error text, folder creation, and descriptors that write everything,
// retry interrupted reads, close themselves and make a rename durable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "core/base/result.h"

namespace mv {

namespace fs = std::filesystem;

// What tells one state of a file from another without reading it: which
// file it is, its size, and its modification and change times. Any write to
// the file, a rename over it or a touch gives another stamp (the change time
// cannot be set back by anyone).
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// The file's stamp, or none when it cannot be had (no file, or no access to
// its metadata; callers then read the file).
std::optional<FileStamp> file_stamp(const fs::path& path);

// Paths from and to UTF-8 text (what the page sends, what the program
// prints). On Linux a path is bytes and passes as it is; on Windows it is
// UTF-16 and the narrow forms of std::filesystem are in the ANSI code page,
// so text that is not UTF-8 names no file there.
std::optional<fs::path> path_from_utf8(std::string_view text);
std::string path_to_utf8(const fs::path& path);

// The platform's text for an OS error code followed by " (os error N)".
std::string os_error_text(int code);

// Creates a folder and its missing parents (private to the user on Linux).
Status create_dir_all(const fs::path& dir);

// create_dir_all ignoring failure (the next file operation reports it);
// returns the path unchanged.
fs::path ensure_dir_all(const fs::path& dir);

// Creates `path` afresh (never through a link, never opening a FIFO or device
// someone left there) private to the user, writes `content` whole and flushes
// it to disk. On any failure the partial file is removed and the OS text
// returned.
Status create_file_whole(const fs::path& path, std::string_view content);

// Descriptors (on Windows the C runtime's, see posix_compat.h).

// write(2) until everything is out, retrying interrupted calls; false on error
// (errno tells which).
bool write_all(int fd, std::string_view data);

// read(2), retrying interrupted calls.
ssize_t read_some(int fd, char* buffer, std::size_t count);

// read(2) until the end; the OS text on error.
Result<std::string> read_all(int fd);

// Flushes a folder's entries (a rename or a new name in it) to disk; best
// effort. Nothing on Windows, where a folder cannot be opened to flush and
// the rename itself is written through (posix_compat.h).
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

}  // namespace mv
