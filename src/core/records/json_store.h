// The one write procedure and the one read procedure of the four JSON stores.
//
// Writing: serialise in memory, write a temporary sibling ("x.json.tmp"),
// flush it to disk, rename it over the target. A reader sees the old file or
// the new one, never half of either.
//
// Reading: the whole file as UTF-8, one strict JSON value, typed records. The
// caller gets the value, or learns that the file is missing or invalid and
// falls back. An invalid file is first copied aside to "x.json.invalid" so the
// next save can never silently destroy what the user had.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/file_io.h"
#include "core/base/json_read.h"
#include "core/base/result.h"

namespace mv {

namespace fs = std::filesystem;

// "settings.json" -> "settings.json.tmp"
fs::path temporary_sibling(const fs::path& target);
fs::path invalid_sibling(const fs::path& target);

// Write procedure: parent folder, temporary sibling (truncated if stale),
// fsync, rename over the target. Errors carry the OS text.
Status write_store_file(const fs::path& target, std::string_view content);

enum class StoreState { Ok, Missing, Invalid };

struct StoreText {
  StoreState state = StoreState::Missing;
  std::string text;     // the file's content when Ok
  std::string problem;  // why it is invalid
};

// Reads the whole file. Missing = the file does not exist; anything else that
// goes wrong (unreadable, not UTF-8) is Invalid.
StoreText read_store_file(const fs::path& target);

template <typename T>
struct Loaded {
  StoreState state = StoreState::Missing;
  std::optional<T> value;
  std::string problem;
};

// Keeps a copy of an invalid store beside it; best effort.
void keep_invalid_aside(const fs::path& target);

template <typename T>
Loaded<T> load_store(const fs::path& target) {
  Loaded<T> out;
  StoreText file = read_store_file(target);
  out.state = file.state;
  out.problem = file.problem;
  if (file.state == StoreState::Ok) {
    auto parsed = json::read_text<T>(file.text);
    if (parsed) {
      out.value = std::move(parsed).value();
      return out;
    }
    out.state = StoreState::Invalid;
    out.problem = parsed.error();
  }
  if (out.state == StoreState::Invalid) keep_invalid_aside(target);
  return out;
}

template <typename T>
Status save_store(const fs::path& target, const T& record) {
  return write_store_file(target, json::to_json(record, json::Layout::Pretty));
}

}  // namespace mv
