// The one write procedure and the one read procedure of the four JSON stores.
//
// Writing: serialise in memory, write a temporary sibling ("x.json.tmp"),
// flush it to disk, rename it over the target. A reader sees the old file or
// the new one, never half of either.
//
// Reading: the whole file as UTF-8, one strict JSON value, typed records. The
// caller gets the value, or learns that the file is missing, invalid or
// unreadable and falls back.
//
// Nothing the user had is ever destroyed by a save: an invalid store is copied
// aside first (store_guard.h), and a store that exists but cannot be read is
// never replaced while it stays so.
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
// Where the first copy of an unusable store is kept ("settings.json.invalid").
fs::path invalid_sibling(const fs::path& target);

// Write procedure: parent folder, the guard (store_guard.h), a fresh
// temporary sibling written whole, rename over the target. Errors carry the
// OS text.
Status write_store_file(const fs::path& target, std::string_view content);

enum class StoreState {
  Ok,          // read and parsed
  Missing,     // nothing at all by that name
  Invalid,     // read, but not the store's record (or nothing a file could hold)
  Unreadable,  // something is there that cannot be read (no permission, a broken link)
};

struct StoreText {
  StoreState state = StoreState::Missing;
  std::string text;     // the file's content when Ok
  std::string problem;  // why it is invalid
};

// Reads the whole file without ever blocking on it. Missing only when nothing
// at all has the name (a dangling link is there, just unreadable); a folder
// or a failed open or read is Unreadable; a FIFO, socket or device holds no
// store and is Invalid with no text.
StoreText read_store_file(const fs::path& target);

// Every load ends here with what it found, before falling back: an invalid
// store's bytes (`content`, when it could be read) are kept aside, one line
// on standard error tells the user, and the guard remembers the stores this
// process runs without.
void note_store_read(const fs::path& target, StoreState state, const std::string& problem, const std::string* content);

template <typename T>
struct Loaded {
  StoreState state = StoreState::Missing;
  std::optional<T> value;
  std::string problem;
};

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
  note_store_read(target, out.state, out.problem, file.state == StoreState::Ok ? &file.text : nullptr);
  return out;
}

template <typename T>
Status save_store(const fs::path& target, const T& record) {
  return write_store_file(target, json::to_json(record, json::Layout::Pretty));
}

}  // namespace mv
