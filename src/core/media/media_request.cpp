/*
 * Turns a page's request for a stored media file into a status, headers and a byte range of a
 * file, without reading the content. The handler built at the end picks the media folder afresh
 * for each request, then runs the method check, the path resolver, the open and the range parser
 * in that order; a step that refuses ends the request with its own status. The helpers keep no
 * state between calls. The shared application state is touched only to copy the data folder, under
 * its lock.
 */
#include "core/media/media_request.h"

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <charconv>
#include <exception>
#include <string>
#include <vector>

#include "core/app_context.h"
#include "core/base/open_file.h"
#include "core/base/percent_encoding.h"
#include "core/base/utf8.h"
#include "core/media/media_folder.h"
#include "core/records/data_dir.h"

namespace mv {

namespace {

using platform::SchemeRequest;
using platform::SchemeResponse;

constexpr const char* kAllowOrigin = "access-control-allow-origin";
constexpr const char* kCacheControl = "public, max-age=31536000, immutable";
// A stored file is the user's, not ours: an SVG opened on its own (its
// loopback address in a browser) must not run its script or load anything,
// and no answer may be sniffed into a type other than the one named.
constexpr const char* kContentSecurityPolicy = "default-src 'none'; style-src 'unsafe-inline'; sandbox";

bool plain_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The leading-dot rule also refuses "..", and the allowed characters include no slash, colon or
// percent sign, so a name that passes is one plain path component.
bool is_plain_stored_name(std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  if (ends_with(name, ".tmp") || ends_with(name, ".part")) return false;
  for (char c : name) {
    if (!plain_name_char(c)) return false;
  }
  return true;
}

// A range value that fails this test is treated as if the header were absent: the whole file is
// answered with 200, not 416.
bool is_visible_header_value(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (!((u >= 0x20 && u <= 0x7E) || u == '\t')) return false;
  }
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts digits only. Empty text gives nothing, and so does a number too large for 64 bits:
// 18446744073709551616 makes from_chars report an error instead of wrapping round.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<fs::path> resolve_user_media_path(const fs::path& media_folder, std::string_view path_text) {
  if (media_folder.empty()) return std::nullopt;
  // Decoding comes before splitting because the separator itself may arrive encoded:
  // "user%2Fa.png" becomes "user/a.png" and then two segments. Splitting first would see a single
  // segment and refuse it.
  const std::optional<std::string> decoded = percent_decode(path_text);
  if (!decoded || !is_valid_utf8(*decoded)) return std::nullopt;
  // A backslash is a separator on Windows, and a NUL would cut the name short when it is passed as
  // a C string to lstat below.
  if (decoded->find('\\') != std::string::npos || decoded->find('\0') != std::string::npos) return std::nullopt;

  // The segments are views into `decoded`, so that string must stay alive and unchanged until the
  // file path has been built.
  std::string_view rest = *decoded;
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  std::vector<std::string_view> segments;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (segment.empty()) continue;
    // A "." is dropped only after a first segment, so "user/./a.png" resolves while "./user/a.png"
    // counts three segments and is refused. A ".." is never collapsed: it stays a segment and
    // fails the checks on count, folder or name.
    if (segment == "." && !segments.empty()) continue;
    segments.push_back(segment);
    if (segments.size() > 2) return std::nullopt;
  }
  if (segments.size() != 2 || segments[0] != "user" || !is_plain_stored_name(segments[1])) return std::nullopt;

  // Judged without following links: neither the folder nor the file may lead
  // out of the media folder.
  const fs::path user_dir = media_folder / "user";
  struct stat st {};
  if (::lstat(user_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  fs::path file = user_dir / std::string(segments[1]);
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return file;
}

std::string_view media_content_type(std::string_view file_name) {
  // Only the text after the last dot counts, in any letter case: "a.b.PNG" gives image/png. A name
  // without a dot leaves the extension empty and falls through to the general type.
  const std::size_t dot = file_name.rfind('.');
  std::string ext;
  if (dot != std::string_view::npos) {
    for (char c : file_name.substr(dot + 1)) ext.push_back(ascii_lower(c));
  }
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "webp") return "image/webp";
  if (ext == "gif") return "image/gif";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "mp4" || ext == "m4v") return "video/mp4";
  if (ext == "webm") return "video/webm";
  if (ext == "mov") return "video/quicktime";
  return "application/octet-stream";
}

std::optional<ByteRange> parse_range_header(std::string_view value, std::uint64_t size) {
  // An empty file has no last byte, so no range fits it; leaving here also keeps every `size - 1`
  // below from wrapping round.
  if (size == 0) return std::nullopt;
  value = trim_blanks(value);
  constexpr std::string_view kUnit = "bytes=";
  if (value.substr(0, kUnit.size()) != kUnit) return std::nullopt;
  value.remove_prefix(kUnit.size());
  // Only the first of several ranges is served.
  std::string_view piece = trim_blanks(value.substr(0, value.find(',')));
  const std::size_t dash = piece.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view start_text = piece.substr(0, dash);
  const std::string_view end_text = piece.substr(dash + 1);

  if (!start_text.empty()) {
    const std::optional<std::uint64_t> start = parse_number(start_text);
    if (!start || *start >= size) return std::nullopt;
    if (end_text.empty()) return ByteRange{*start, size - 1};
    const std::optional<std::uint64_t> end = parse_number(end_text);
    if (!end || *end < *start) return std::nullopt;
    // An end past the file is cut to the last byte: with size 1000, "900-5000" gives 900 to 999. A
    // start at or past the size was already refused, so start never exceeds end.
    return ByteRange{*start, std::min(*end, size - 1)};
  }
  // A suffix: the last n bytes.
  const std::optional<std::uint64_t> n = parse_number(end_text);
  // A lone "-" also ends here, since its empty number does not parse. With size 1000, "-200" gives
  // 800 to 999, and "-5000" gives the whole file, because the comparison comes before the
  // subtraction that would otherwise wrap.
  if (!n || *n == 0) return std::nullopt;
  return ByteRange{*n > size ? 0 : size - *n, size - 1};
}

SchemeResponse media_status_response(int status) {
  SchemeResponse r;
  r.status = status;
  r.headers = {{kAllowOrigin, "*"}};
  return r;
}

std::string_view media_request_path(const SchemeRequest& request) {
  std::string_view s = request.uri.empty() ? std::string_view(request.path) : std::string_view(request.uri);
  const std::size_t scheme_end = s.find("://");
  // The empty test must come first, as front() needs a character. An address starting with "/" is
  // already a path, so a "://" inside its query is not mistaken for a scheme.
  if (!request.uri.empty() && s.front() != '/' && scheme_end != std::string_view::npos) {
    s.remove_prefix(scheme_end + 3);
    const std::size_t path_start = s.find_first_of("/?#");
    s = path_start == std::string_view::npos ? std::string_view() : s.substr(path_start);
  }
  return s.substr(0, s.find_first_of("?#"));
}

SchemeResponse handle_media_request(const fs::path& media_folder, const SchemeRequest& request) {
  // Answered before any file lookup, so a cross-origin preflight succeeds whether or not the file
  // exists; the later GET reports a missing one.
  if (request.method == "OPTIONS") {
    SchemeResponse r;
    r.status = 204;
    r.headers = {{kAllowOrigin, "*"},
                 {"access-control-allow-methods", "GET, HEAD, OPTIONS"},
                 {"access-control-allow-headers", "Range, Content-Type"}};
    return r;
  }
  const bool head = request.method == "HEAD";
  if (!head && request.method != "GET") return media_status_response(405);

  const std::optional<fs::path> file = resolve_user_media_path(media_folder, media_request_path(request));
  if (!file) return media_status_response(404);

  // Opened without following a link, so a file swapped for one after the
  // check above is refused rather than served.
  struct stat st {};
  const int fd = open_for_reading(*file, Links::refuse, st);
  if (fd < 0) return media_status_response(404);
  ::close(fd);
  if (!S_ISREG(st.st_mode)) return media_status_response(404);
  // The size comes from the `st` handed to the open, not from the resolver's earlier lstat, and
  // the range arithmetic and headers below all rest on it.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  const std::string content_type(media_content_type(file->filename().string()));

  SchemeResponse r;
  const auto range_header = request.headers.find("range");
  if (range_header != request.headers.end() && is_visible_header_value(range_header->second)) {
    const std::optional<ByteRange> range = parse_range_header(range_header->second, size);
    if (!range) {
      r.status = 416;
      r.headers = {{"content-range", "bytes */" + std::to_string(size)}, {kAllowOrigin, "*"}};
      return r;
    }
    // Both ends are inclusive, hence the added one: 900 to 999 is 100 bytes.
    const std::uint64_t length = range->end - range->start + 1;
    r.status = 206;
    r.headers = {{"content-type", content_type},
                 {"accept-ranges", "bytes"},
                 {"content-range", "bytes " + std::to_string(range->start) + "-" + std::to_string(range->end) + "/" +
                                       std::to_string(size)},
                 {"content-length", std::to_string(length)},
                 {kAllowOrigin, "*"},
                 {"cache-control", kCacheControl},
                 {"content-security-policy", kContentSecurityPolicy},
                 {"x-content-type-options", "nosniff"}};
    // A HEAD answer carries the same status and headers as the GET, including the length, but
    // names no file, so no body follows.
    if (!head) {
      r.file = *file;
      r.file_offset = range->start;
      r.file_length = length;
    }
    return r;
  }

  r.status = 200;
  r.headers = {{"content-type", content_type},
               {"accept-ranges", "bytes"},
               {"content-length", std::to_string(size)},
               {kAllowOrigin, "*"},
               {"cache-control", kCacheControl},
               {"content-security-policy", kContentSecurityPolicy},
               {"x-content-type-options", "nosniff"}};
  // An empty file is answered with the empty in-memory body instead of a file range of length
  // zero.
  if (!head && size > 0) {
    r.file = *file;
    r.file_offset = 0;
    r.file_length = size;
  }
  return r;
}

fs::path media_folder_for_request(platform::Host& host) {
  if (AppStateHandle state = try_app_state(host)) {
    fs::path data_dir;
    {
      // The inner block ends the lock as soon as the path is copied, so the file work that follows
      // never holds up other users of the state.
      auto locked = state->lock();
      data_dir = locked->data_dir;
    }
    return media_dir(data_dir);
  }
  if (std::optional<fs::path> app_dir = host.app_data_dir(); app_dir && !app_dir->empty()) return *app_dir / "media";
  // Before the set-up step has chosen a data folder: only a temporary data
  // folder that already exists and is proven private. A shared temporary
  // path anyone could have filled is never served from.
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec || tmp.empty()) tmp = "/tmp";
#ifdef _WIN32
  const fs::path own_name = tmp / "morvanith-user";
#else
  const fs::path own_name = tmp / ("morvanith-" + std::to_string(::geteuid()));
#endif
  // The plain name is tried before the per-user one, and the first folder to pass both tests wins.
  for (const fs::path& candidate : {tmp / "morvanith", own_name}) {
    struct stat st {};
    if (::lstat(candidate.c_str(), &st) == 0 && ensure_private_dir(candidate)) return candidate / "media";
  }
  // The resolver refuses an empty folder, so each GET or HEAD is then answered with 404.
  return {};
}

platform::SchemeHandler media_scheme_handler(platform::Host& host) {
  // The host is captured by reference and must outlive the handler.
  return [&host](SchemeRequest request, platform::SchemeResponder respond) {
    SchemeResponse response;
    try {
      response = handle_media_request(media_folder_for_request(host), request);
    } catch (const std::exception&) {
      response = media_status_response(500);
    }
    // Kept outside the try block so that an exception thrown while responding cannot lead to a
    // second answer.
    respond(std::move(response));
  };
}

}  // namespace mv
