// The progress of a package download, sent to every window as
// "updater-progress".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/base/json_read.h"

namespace mv {

struct UpdateProgressEvent {
  std::string phase;  // "downloading", then "installing"
  std::uint64_t downloaded_bytes = 0;
  std::optional<std::uint64_t> total_bytes;  // the announced Content-Length
  std::optional<std::uint32_t> percent;      // 0..100 while the size is known and not zero
  bool operator==(const UpdateProgressEvent&) const = default;
};

// Received over announced, rounded to the nearest whole percent and held
// within 0..100; nothing while the size is unknown or zero.
std::optional<std::uint32_t> progress_percent(std::uint64_t downloaded, std::optional<std::uint64_t> total);

namespace json {
template <>
struct Codec<UpdateProgressEvent> {
  static void write(Writer& w, const UpdateProgressEvent& e) {
    w.begin_object();
    w.key("phase"); w.string(e.phase);
    w.key("downloaded_bytes"); w.unsigned_integer(e.downloaded_bytes);
    w.key("total_bytes"); Codec<std::optional<std::uint64_t>>::write(w, e.total_bytes);
    w.key("percent"); Codec<std::optional<std::uint32_t>>::write(w, e.percent);
    w.end_object();
  }
};
}  // namespace json

}  // namespace mv
