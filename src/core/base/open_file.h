// Opening a file to read it without trusting its path. The open never blocks
// on what the path turns out to be (a FIFO waiting for a writer, a device),
// and what is judged afterwards is the file that was opened, never the path
// again, which someone may have swapped meanwhile.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace mv {

enum class Links { follow, refuse };

// The open descriptor (close-on-exec, blocking again once it is known to be
// a regular file) with the opened file's information in `info`; -1 with
// errno set when it cannot be opened or examined. With Links::refuse a
// symbolic link as the last component fails with ELOOP.
int open_for_reading(const std::filesystem::path& path, Links links, struct stat& info);

// A descriptor for streaming `length` bytes from `offset`: the path, not
// followed if it is a link, must open as a regular file that holds the whole
// range. -1 otherwise.
int open_file_range(const std::filesystem::path& path, std::uint64_t offset, std::uint64_t length);

}  // namespace mv
