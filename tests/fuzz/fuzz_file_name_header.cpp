// The "x-file-name" decoder: a value holding anything but visible ASCII or a
// tab gives no name; any other value gives valid UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/media/media_import.h"
#include "core/base/utf8.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  bool visible = true;
  for (unsigned char c : value) visible = visible && ((c >= 0x20 && c <= 0x7E) || c == '\t');
  auto name = mv::decode_file_name_header(value);
  FUZZ_CHECK(name.has_value() == visible);
  if (name) FUZZ_CHECK(mv::is_valid_utf8(*name));
  return 0;
}
