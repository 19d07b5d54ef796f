/*
 * Stores pictures and videos in media/user under names made from the SHA-256 of their content, so
 * equal bytes of one detected type share a file. import_user_media_path copies from a path in
 * chunks, hashing as it goes; import_user_media takes bytes in memory, and import_user_media_raw
 * feeds it after decoding the headers and an optional JSON body. Both check type and size, write a
 * temporary file beside the target, flush and close it, and only then rename it into place. If the
 * target name already exists, that file is kept and dated now instead.
 */
#include "core/media/media_import.h"

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "core/base/file_io.h"
#include "core/base/open_file.h"
#include "core/base/percent_encoding.h"
#include "core/base/secure_random.h"
#include "core/base/sha256.h"
#include "core/base/utf8.h"
#include "core/media/media_detect.h"
#include "core/media/media_folder.h"

namespace mv {

namespace {

// At least as large as the largest search window in detection (4096 bytes), so an import from a
// path is judged like one from memory.
constexpr std::size_t kHeadBytes = 4096;
constexpr std::size_t kCopyBuffer = 65536;
constexpr std::size_t kStoredNameDigits = 20;
constexpr std::size_t kAssetIdDigits = 12;

// Only the exact text "en" selects English; "en-US" or an empty language gets the Chinese
// messages.
bool english(std::string_view language) { return language == "en"; }

Error errno_error(int code) { return make_error(os_error_text(code)); }

// A new temporary file in media/user. O_EXCL with a random name: a stale or
// planted entry of that name is never reused or followed.
int create_temporary(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// The id comes from the content, so two imports of the same bytes carry the same one. The "user/"
// prefix is the form the pruning compares with; without it the stored file would look
// unreferenced.
MediaAsset make_asset(const DetectedMedia& type, const std::string& hex, const std::string& stored_name,
                      std::uint64_t size) {
  MediaAsset a;
  a.id = "usr_" + hex.substr(0, kAssetIdDigits);
  a.kind = type.kind;
  a.source = MediaSource::user_upload;
  a.mime = std::string(type.mime);
  a.local_rel_path = "user/" + stored_name;
  a.sha256 = hex;
  a.size_bytes = size;
  a.loop_playback = true;
  a.muted = true;
  return a;
}

std::string stored_name_for(const std::string& hex, const DetectedMedia& type) {
  return hex.substr(0, kStoredNameDigits) + "." + std::string(type.extension);
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A stored file that an import reuses is dated now, so the pruning's grace
// protects it until the task that uses it is saved, exactly as it protects a
// freshly written one.
void refresh_modification_time(const fs::path& path) {
#ifdef _WIN32
  ::_wutime(path.c_str(), nullptr);
#else
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW);
#endif
}

// Puts a complete, flushed temporary file in place under its content name,
// or keeps the file that already holds that content.
Status place_stored_file(const fs::path& temporary, const fs::path& target) {
  if (entry_exists(target)) {
    ::unlink(temporary.c_str());
    refresh_modification_time(target);
    return {};
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // The unlink below may overwrite errno, so the rename's error is saved first.
    int err = errno;
    ::unlink(temporary.c_str());
    return errno_error(err);
  }
  // Syncing the folder makes the new name itself durable; the content was already flushed by the
  // caller.
  fsync_dir(target.parent_path());
  return {};
}

std::optional<std::string> file_name_of(const fs::path& source) {
  std::string name = path_to_utf8(source.filename());
  if (!is_valid_utf8(name)) return std::nullopt;
  return name;
}

// The messages the user would have seen had the file been examined before it
// was opened: an open that fails is explained by what the path is.
Error explain_open_failure(const fs::path& source, int open_error, std::string_view language) {
  // The open's error is a parameter because this stat may change errno. An unexaminable path is
  // called unreadable, a folder or empty file unsupported, an oversized file too large; only what
  // is left shows the open's own error.
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return make_error(cannot_read_file_message(language));
  if (!S_ISREG(st.st_mode) || st.st_size == 0) return make_error(unsupported_format_message(language));
  if (static_cast<std::uint64_t>(st.st_size) > kMaxPathImportBytes) {
    return make_error(file_too_large_message(MediaKind::video, language));
  }
  return errno_error(open_error);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint64_t media_size_limit(MediaKind kind) {
  return kind == MediaKind::video ? kMaxVideoBytes : kMaxOtherMediaBytes;
}

std::string unsupported_format_message(std::string_view language) {
  if (english(language)) return "Unsupported file format. Please upload PNG, JPG, WebP, SVG, GIF, MP4, WebM, or MOV.";
  return "不支持的文件格式，请上传 PNG/JPG/WebP/SVG 图片、GIF 动图或 MP4/WebM/MOV 视频。";
}

std::string file_too_large_message(MediaKind kind, std::string_view language) {
  // These figures are written out rather than derived from what media_size_limit returns, so a
  // changed limit has to be changed here as well.
  const std::string mb = kind == MediaKind::video ? "50" : "15";
  if (english(language)) return "File exceeds the " + mb + " MB size limit.";
  return "文件体积超出 " + mb + " MB 上限，请压缩后上传。";
}

std::string cannot_read_file_message(std::string_view language) {
  return english(language) ? "Cannot read selected file." : "无法读取所选文件。";
}

std::string invalid_upload_message(std::string_view language) {
  return english(language) ? "Invalid binary upload payload." : "无效的媒体上传数据。";
}

Result<MediaAsset> import_user_media_path(const fs::path& data_dir, const std::string& source_path,
                                          std::string_view language) {
  ensure_dir_all(data_dir);
  const std::optional<std::string> decoded = percent_decode(source_path);
  // A decoded "%00" would end the path early once it is passed on as a C string, so a path
  // containing NUL is refused.
  if (!decoded || decoded->find('\0') != std::string::npos) return make_error(cannot_read_file_message(language));
  const std::optional<fs::path> named = path_from_utf8(*decoded);
  if (!named) return make_error(cannot_read_file_message(language));
  const fs::path& source = *named;

  struct stat st {};
  UniqueFd src(open_for_reading(source, Links::follow, st));
  if (!src) return explain_open_failure(source, errno, language);
  if (!S_ISREG(st.st_mode) || st.st_size <= 0) return make_error(unsupported_format_message(language));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The kind is not known yet, so the message for video is used; the limit of the actual kind is
  // applied after detection.
  if (size > kMaxPathImportBytes) return make_error(file_too_large_message(MediaKind::video, language));

  const std::optional<std::string> name = file_name_of(source);

  char head[kHeadBytes];
  const std::size_t want = size < kHeadBytes ? static_cast<std::size_t>(size) : kHeadBytes;
  long long got;
  // A read interrupted by a signal is repeated. A short read is acceptable, as got and not want
  // sets the length given to detection.
  do {
    got = ::pread(src.get(), head, want, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return errno_error(errno);

  std::optional<std::string_view> name_view;
  if (name) name_view = *name;
  const std::optional<DetectedMedia> type =
      detect_media_kind(std::string_view(head, static_cast<std::size_t>(got)), name_view);
  if (!type) return make_error(unsupported_format_message(language));
  const std::uint64_t limit = media_size_limit(type->kind);
  if (size > limit) return make_error(file_too_large_message(type->kind, language));
  // The copy loop reads from the current position, which must be 0 for the hash, the size and the
  // stored file to cover the whole content.
  if (::lseek(src.get(), 0, SEEK_SET) != 0) return errno_error(errno);

  const fs::path user_dir = media_user_dir(data_dir);
  // The hash is known only after the copy, hence a random name. It lies in the target's folder so
  // that the rename stays within one directory.
  const fs::path temporary = user_dir / ("import-" + format_uuid_simple(new_uuid_v4()) + ".tmp");
  UniqueFd out(create_temporary(temporary));
  if (!out) return errno_error(errno);
  // The Error argument is built before this body runs, so closing and unlinking cannot disturb the
  // errno it was made from. Closing comes first because Windows normally refuses to delete an open
  // file.
  const auto fail = [&](Error e) -> Result<MediaAsset> {
    out.reset();
    ::unlink(temporary.c_str());
    return e;
  };

  Sha256 hash;
  std::vector<char> buffer(kCopyBuffer);
  std::uint64_t total = 0;
  for (;;) {
    ssize_t n = read_some(src.get(), buffer.data(), buffer.size());
    if (n < 0) return fail(errno_error(errno));
    if (n == 0) break;
    // The bytes really copied, not the size measured at the start, are held against the limit and
    // recorded in the asset.
    total += static_cast<std::uint64_t>(n);
    // The file may have grown since it was measured.
    if (total > limit) return fail(make_error(file_too_large_message(type->kind, language)));
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    hash.update(chunk);
    if (!write_all(out.get(), chunk)) return fail(errno_error(errno));
  }
  // Flush and checked close come before the rename, so a write error reported late still stops the
  // content from getting its final name.
  if (::fsync(out.get()) != 0) return fail(errno_error(errno));
  if (int err = out.close_checked(); err != 0) return fail(errno_error(err));
  src.reset();

  const std::string hex = sha256_hex(hash.finish());
  const std::string stored = stored_name_for(hex, *type);
  Status placed = place_stored_file(temporary, user_dir / stored);
  if (!placed) return make_error(placed.error());
  return make_asset(*type, hex, stored, total);
}

Result<MediaAsset> import_user_media(const fs::path& data_dir, std::string_view content,
                                     std::optional<std::string_view> file_name, std::string_view language) {
  if (content.empty()) return make_error(unsupported_format_message(language));
  const std::optional<DetectedMedia> type = detect_media_kind(content, file_name);
  if (!type) return make_error(unsupported_format_message(language));
  if (content.size() > media_size_limit(type->kind)) {
    return make_error(file_too_large_message(type->kind, language));
  }
  const std::string hex = sha256_hex(content);
  const std::string stored = stored_name_for(hex, *type);
  const fs::path user_dir = media_user_dir(data_dir);
  const fs::path target = user_dir / stored;
  const MediaAsset asset = make_asset(*type, hex, stored, content.size());
  // A match here saves writing anything; place_stored_file looks again for a target that has
  // appeared in the meantime.
  if (entry_exists(target)) {
    refresh_modification_time(target);
    return asset;
  }

  const fs::path temporary =
      user_dir / (hex.substr(0, kStoredNameDigits) + "." + format_uuid_simple(new_uuid_v4()) + ".tmp");
  UniqueFd out(create_temporary(temporary));
  if (!out) return errno_error(errno);
  int err = 0;
  // errno is taken at once, before another call can change it. The checked close runs only if both
  // steps worked; otherwise reset closes the file.
  if (!write_all(out.get(), content) || ::fsync(out.get()) != 0) err = errno;
  if (err == 0) err = out.close_checked();
  if (err != 0) {
    out.reset();
    ::unlink(temporary.c_str());
    return errno_error(err);
  }
  Status placed = place_stored_file(temporary, target);
  if (!placed) return make_error(placed.error());
  return asset;
}

// For example "My%20clip+1.MOV&x" gives "My clip 1.MOV". A byte outside printable ASCII and tab
// makes the whole header unusable, so other characters have to arrive percent-encoded.
std::optional<std::string> decode_file_name_header(std::string_view value) {
  for (char c : value) {
    const auto u = static_cast<unsigned char>(c);
    if (!((u >= 0x20 && u <= 0x7E) || u == '\t')) return std::nullopt;
  }
  // Read as the value of the form field "f=<value>": the name ends at the
  // first "&".
  std::string_view field = value.substr(0, value.find('&'));
  std::string bytes;
  bytes.reserve(field.size());
  // A "%" without two hex digits after it stays as written, so "50%" is unchanged; "%4D" becomes 4
  // * 16 + 13 = 77, the letter M.
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '+') {
      bytes.push_back(' ');
    } else if (c == '%' && i + 2 < field.size() && hex_value(field[i + 1]) >= 0 && hex_value(field[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(field[i + 1]) * 16 + hex_value(field[i + 2])));
      i += 2;
    } else {
      bytes.push_back(c);
    }
  }
  return utf8_lossy(bytes);
}

Result<std::string> upload_bytes_from_json(std::string_view json_text, std::string_view language) {
  // With exceptions turned off, malformed text yields a discarded value, which the next test turns
  // into an error.
  const nlohmann::json doc = nlohmann::json::parse(json_text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return make_error(invalid_upload_message(language));
  auto it = doc.find("bytes");
  if (it == doc.end() || !it->is_array()) return make_error(invalid_upload_message(language));
  std::string out;
  out.reserve(it->size());
  for (const nlohmann::json& element : *it) {
    // nlohmann keeps non-negative integers as unsigned; negatives, fractions
    // and everything else count as 0.
    std::uint8_t b = 0;
    // Only the low eight bits count: [137, 300, -1] becomes the bytes 137, 44 and 0, as 300 - 256
    // = 44.
    if (element.is_number_unsigned()) b = static_cast<std::uint8_t>(element.get<std::uint64_t>() & 0xFF);
    out.push_back(static_cast<char>(b));
  }
  return out;
}

Result<MediaAsset> import_user_media_raw(const fs::path& data_dir, const RawUpload& upload,
                                         std::string_view language) {
  // The declared size only allows an early refusal. A missing or non-numeric header is ignored,
  // and import_user_media checks the real size in any case.
  if (upload.file_size_header) {
    std::uint64_t declared = 0;
    const std::string_view v = *upload.file_size_header;
    // from_chars accepts the leading digits of "12abc", hence the separate all_digits test. For a
    // number of twenty nines it leaves declared at 0, so the overflow shows only in ec.
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), declared);
    // Digits too many for 64 bits still name a size above the limit.
    const bool all_digits = !v.empty() && v.find_first_not_of("0123456789") == std::string_view::npos;
    if (all_digits && (ec == std::errc::result_out_of_range || (ec == std::errc() && declared > kMaxPathImportBytes))) {
      return make_error(file_too_large_message(MediaKind::video, language));
    }
  }
  std::optional<std::string> name;
  if (upload.file_name_header) name = decode_file_name_header(*upload.file_name_header);
  ensure_dir_all(data_dir);
  std::optional<std::string_view> name_view;
  if (name) name_view = *name;
  if (!upload.body_is_json) return import_user_media(data_dir, upload.body, name_view, language);
  Result<std::string> bytes = upload_bytes_from_json(upload.body, language);
  if (!bytes) return make_error(bytes.error());
  return import_user_media(data_dir, *bytes, name_view, language);
}

}  // namespace mv
