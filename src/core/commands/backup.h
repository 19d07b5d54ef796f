// The backup document the settings page offers as a download: settings,
// task list and the whole statistics history in one JSON text, version 1.
// It is assembled as generic JSON values, so every object at every depth is
// written with its members in byte order of their names, and the volume, a
// single-precision number, shows its exact double value (0.72 ->
// 0.7200000286102295).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/base/json_value.h"

namespace mv {

// Local RFC 3339 time with the numeric offset (never "Z"); the seconds carry
// 3, 6 or 9 fraction digits, the fewest that show the fraction exactly, and
// none when it is zero.
std::string format_rfc3339_local(std::chrono::system_clock::time_point t);

// The document as values. The caller holds the lock.
json::Value build_backup_document(const AppState& state, std::string_view exported_at);

// The document's text in the pretty layout of the stores.
std::string write_backup_document(const json::Value& document);

// The command's body: one consistent picture, built and written under the lock.
std::string export_backup_json(SharedAppState& state);

}  // namespace mv
