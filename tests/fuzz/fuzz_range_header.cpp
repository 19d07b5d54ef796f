// The "range" header parser: any value on any file size. A range it accepts
// lies within the file, start before end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/media/media_request.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first eight bytes are the file size; small sizes are the interesting ones.
  if (size < 8) return 0;
  std::uint64_t file_size = 0;
  std::memcpy(&file_size, data, sizeof file_size);
  if (data[0] & 1) file_size %= 4096;
  const std::string_view value(reinterpret_cast<const char*>(data + 8), size - 8);
  auto range = mv::parse_range_header(value, file_size);
  if (!range) return 0;
  FUZZ_CHECK(file_size > 0);
  FUZZ_CHECK(range->start <= range->end);
  FUZZ_CHECK(range->end < file_size);
  return 0;
}
