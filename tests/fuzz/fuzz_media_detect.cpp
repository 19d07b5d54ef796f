// Media type detection: any head, with or without a file name. What it
// detects must be something the media server then serves under a real type.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/media/media_detect.h"
#include "core/media/media_request.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte says how long a file name precedes the head (0: none).
  std::optional<std::string_view> name;
  if (!input.empty()) {
    const std::size_t name_length = static_cast<std::uint8_t>(input.front()) % 32;
    input.remove_prefix(1);
    if (name_length > 0 && name_length <= input.size()) {
      name = input.substr(0, name_length);
      input.remove_prefix(name_length);
    }
  }
  auto detected = mv::detect_media_kind(input, name);
  if (!detected) return 0;
  FUZZ_CHECK(!detected->mime.empty());
  FUZZ_CHECK(!detected->extension.empty());
  const std::string stored_name = "0123abcd." + std::string(detected->extension);
  FUZZ_CHECK(mv::media_content_type(stored_name) != "application/octet-stream");
  return 0;
}
