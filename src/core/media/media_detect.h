// What a media file is, judged by its leading bytes and never by its name
// alone: the name only tells a QuickTime movie from an MP4 when the brand is
// ambiguous. The kind, MIME type and extension decided here are what the
// stored file is named and served as.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/records/task.h"

namespace mv {

struct DetectedMedia {
  MediaKind kind = MediaKind::image;
  std::string_view mime;
  std::string_view extension;
  bool operator==(const DetectedMedia&) const = default;
};

// Nothing when the head is not a supported picture, animation or video.
// `head` is as much of the start of the file as the caller has.
std::optional<DetectedMedia> detect_media_kind(std::string_view head,
                                               std::optional<std::string_view> file_name = std::nullopt);

// Whether `tag` (four bytes) occurs wholly within the first `length` bytes.
bool contains_four_bytes(std::string_view bytes, std::size_t length, std::string_view tag);

}  // namespace mv
