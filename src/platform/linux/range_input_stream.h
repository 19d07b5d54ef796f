// A GIO input stream over one byte range of a file, so a scheme answer can
// stream a slice of a large video instead of holding it in memory.
#pragma once

#include <gio/gio.h>

#include <cstdint>

namespace mv::platform {

// Takes ownership of `fd` (closed with the stream). Reads with pread, so the
// descriptor's own offset never matters; a file that ends before the range
// does makes the read fail rather than silently send fewer bytes than were
// announced.
GInputStream* range_input_stream_new(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace mv::platform
