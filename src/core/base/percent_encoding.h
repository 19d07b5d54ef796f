// Percent-encoding: bytes written as "%" and two hex digits. Used to carry
// names the file system gives as bytes (which need not be UTF-8) through
// channels that only carry text, and to read them back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv {

// Strict: every "%" must be followed by two hex digits (either case), which
// stand for one byte; nothing when one is not. Other characters stay as
// they are ("+" too).
std::optional<std::string> percent_decode(std::string_view text);

// Bytes as text that survives any text channel and decodes back exactly:
// well-formed UTF-8 stays readable, "%" becomes "%25", and every byte of an
// ill-formed sequence becomes "%XX" (upper-case hex).
std::string percent_encode_invalid_utf8(std::string_view bytes);

}  // namespace mv
