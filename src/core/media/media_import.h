// Taking a user's picture, animation or video into the media store: from a
// path dropped on the window, or from bytes uploaded by the page. Both roads
// detect the type from the content, enforce the size limits, store the bytes
// under media/user named by their SHA-256, and answer the MediaAsset the page
// keeps in the task it is editing.
//
// The caller copies the data folder and the language out of the shared state
// under its lock; nothing here touches the lock, and all file work runs
// without it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "core/records/task.h"

namespace mv {

namespace fs = std::filesystem;

// Anything taken from a path, before its type is known.
inline constexpr std::uint64_t kMaxPathImportBytes = 52'428'800;
inline constexpr std::uint64_t kMaxVideoBytes = 52'428'800;
inline constexpr std::uint64_t kMaxOtherMediaBytes = 15'728'640;

std::uint64_t media_size_limit(MediaKind kind);

// The user-facing texts, English when `language` is "en", else Chinese.
std::string unsupported_format_message(std::string_view language);
std::string file_too_large_message(MediaKind kind, std::string_view language);
std::string cannot_read_file_message(std::string_view language);
std::string invalid_upload_message(std::string_view language);

// The path road: opens the file first (without blocking, so a FIFO or a
// device cannot hang the caller), then judges what it opened, and copies it
// while hashing, never holding more than a 4 KiB head and a 64 KiB buffer.
// `source_path` is a dropped path as the page carries it: percent-encoded
// wherever its bytes are not UTF-8 (and "%" itself), so any name the file
// system allows arrives intact; a malformed escape cannot be read.
Result<MediaAsset> import_user_media_path(const fs::path& data_dir, const std::string& source_path,
                                          std::string_view language);

// The store step of the raw road: the whole content is in memory.
Result<MediaAsset> import_user_media(const fs::path& data_dir, std::string_view content,
                                     std::optional<std::string_view> file_name, std::string_view language);

// The file name carried by an "x-file-name" header value (sent
// percent-encoded by the page): decoded as form data, so "+" is a space and
// an "&" ends the name. Nothing when the value holds a byte that is not
// visible ASCII or a tab.
std::optional<std::string> decode_file_name_header(std::string_view value);

// The bytes of a JSON upload {"bytes": [..]}: each non-negative integer gives
// its lowest 8 bits, any other element a 0.
Result<std::string> upload_bytes_from_json(std::string_view json_text, std::string_view language);

struct RawUpload {
  std::string_view body;
  bool body_is_json = false;  // the host delivered a JSON document, not raw bytes
  std::optional<std::string_view> file_name_header;  // the "x-file-name" value
  // The "x-file-size" value: the size the page read from the chosen file
  // before sending any of it. A file above the path road's limit is refused
  // on it alone, as a path's is, so the page never reads such a file.
  std::optional<std::string_view> file_size_header = std::nullopt;
};

// The raw road as a whole.
Result<MediaAsset> import_user_media_raw(const fs::path& data_dir, const RawUpload& upload,
                                         std::string_view language);

}  // namespace mv
