// The messages between the program and its web-view process (see
// web_process_host.h) over their private socket: framing and the
// translation of the host's values to and from JSON.
//
// A frame is an 8-byte header (the JSON text's length and the attached
// bytes' length, each 32-bit big-endian), one JSON object whose "t" names the
// message, and the attached bytes (a raw command body, a scheme response's
// body), which JSON cannot carry as they are. Anything malformed is an error
// value: the connection is then dropped, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/base/result.h"
#include "core/ports/host_types.h"

namespace mv::platform::webhost {

using nlohmann::json;

inline constexpr std::size_t kFrameHeaderSize = 8;
inline constexpr std::uint32_t kMaxJsonSize = 256u << 20;
inline constexpr std::uint32_t kMaxBlobSize = 1024u << 20;

struct Frame {
  json message;  // an object with a string "t"
  std::string blob;
};

// The frame's bytes; an error when a part is over its limit.
Result<std::string> encode_frame(const json& message, std::string_view blob = {});

// Collects bytes as they arrive and hands out whole frames.
class FrameReader {
 public:
  void feed(const char* data, std::size_t size);
  // The next whole frame, nothing while one is incomplete, or an error for a
  // frame that can never be valid (the reader is then of no further use).
  Result<std::optional<Frame>> next();
  // Bytes received that are not yet part of a handed-out frame.
  std::size_t buffered() const { return buffer_.size() - consumed_; }

 private:
  std::string buffer_;
  std::size_t consumed_ = 0;
};

// Reads a field of a message, or an error naming it.
Result<std::string> string_field(const json& message, const char* name);
Result<std::uint64_t> uint_field(const json& message, const char* name);

json to_json(const WindowOptions& options);
Result<WindowOptions> window_options_from_json(const json& value);

json to_json(const SchemeRequest& request);
Result<SchemeRequest> scheme_request_from_json(const json& value);

// The body travels as the frame's attached bytes.
json to_json(const SchemeResponse& response);
Result<SchemeResponse> scheme_response_from_json(const json& value, std::string body);

// The raw body, if any, travels as the frame's attached bytes.
json to_json(const Invocation& invocation);
Result<Invocation> invocation_from_json(const json& value, std::string blob);

const char* window_event_name(WindowEvent event);
std::optional<WindowEvent> window_event_from_name(std::string_view name);

}  // namespace mv::platform::webhost
