// The result of one update check, kept in the application state for the dashboard.
#pragma once

#include <optional>
#include <string>

#include "core/base/json_read.h"

namespace mv {

struct UpdateCheckInfo {
  std::string current_version;
  bool update_available = false;
  std::optional<std::string> latest_version;
  std::optional<std::string> release_notes;
  std::optional<std::string> published_at;  // "%Y-%m-%d"
  std::string checked_at;                   // local "%H:%M:%S"
  std::optional<std::string> error_hint;    // present exactly when the check failed
  bool operator==(const UpdateCheckInfo&) const = default;
};

namespace json {
template <>
struct Codec<UpdateCheckInfo> {
  static void write(Writer& w, const UpdateCheckInfo& u) {
    w.begin_object();
    w.key("current_version"); w.string(u.current_version);
    w.key("update_available"); w.boolean(u.update_available);
    w.key("latest_version"); Codec<std::optional<std::string>>::write(w, u.latest_version);
    w.key("release_notes"); Codec<std::optional<std::string>>::write(w, u.release_notes);
    w.key("published_at"); Codec<std::optional<std::string>>::write(w, u.published_at);
    w.key("checked_at"); w.string(u.checked_at);
    w.key("error_hint"); Codec<std::optional<std::string>>::write(w, u.error_hint);
    w.end_object();
  }
};
}  // namespace json

}  // namespace mv
