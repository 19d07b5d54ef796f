// Serving stored media to the page: one pure function from a request to its
// answer, over the media folder. It serves only files of media/user named
// plainly, with byte ranges (video seeking needs them), CORS headers (the
// page's origin is not the media origin) and a year's immutable caching (a
// stored name is its content's hash). Bodies are named as file ranges that the
// host streams; a file is never read whole into memory here.
//
// The same answer serves the "mvmedia" scheme and the loopback server that
// plays video on Linux.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/ports/host.h"

namespace mv {

namespace fs = std::filesystem;

// The absolute path of an existing regular file media/user/<name>, or
// nothing. `path_text` is percent-encoded (the page sends "user%2F<name>");
// the name may hold only ASCII letters, digits, "-", "." and "_", may not
// start with "." and may not be a temporary ".tmp" or ".part" file. Neither
// the file nor the "user" folder may be a symbolic link.
std::optional<fs::path> resolve_user_media_path(const fs::path& media_folder, std::string_view path_text);

// The content type for a stored file's extension, "application/octet-stream"
// for any other.
std::string_view media_content_type(std::string_view file_name);

struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;  // inclusive
  bool operator==(const ByteRange&) const = default;
};

// The first range of a "range" header value on a file of `size` bytes, or
// nothing when the value is unusable (answered with 416).
std::optional<ByteRange> parse_range_header(std::string_view value, std::uint64_t size);

// A status-only answer readable cross-origin.
platform::SchemeResponse media_status_response(int status);

// The percent-encoded path of the request without its query: taken from
// `uri` (an absolute address, or a path with an optional query), or from
// `path` when there is no `uri`.
std::string_view media_request_path(const platform::SchemeRequest& request);

platform::SchemeResponse handle_media_request(const fs::path& media_folder, const platform::SchemeRequest& request);

// The media folder requests are served from: the data folder's while the
// shared state exists (read under its lock, released at once), else the
// host's data folder's, else the private temporary data folder's when one
// exists. Empty when there is none, and then nothing is served.
fs::path media_folder_for_request(platform::Host& host);

// `handle_media_request` over `media_folder_for_request`, answering once; any
// failure to build the answer becomes a 500.
platform::SchemeHandler media_scheme_handler(platform::Host& host);

}  // namespace mv
