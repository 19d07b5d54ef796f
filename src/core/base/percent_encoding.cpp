/*
 * Converts between raw bytes and percent-escaped text, with the encoder escaping just enough for
 * the decoder to restore the same bytes.
 */
#include "core/base/percent_encoding.h"

#include "core/base/utf8.h"

namespace mv {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_escaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 15]);
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must exist: "%4" stops here, while "%41" goes on to give 4 * 16 + 1 = 65, "A".
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[i + 1]);
    const int lo = hex_value(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string percent_encode_invalid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Utf8Step step = utf8_step(bytes, i);
    // A literal "%" is valid UTF-8 but is escaped too; otherwise a name containing "%41" would
    // decode to "A".
    if (step.valid && !(step.length == 1 && bytes[i] == '%')) {
      out.append(bytes.substr(i, step.length));
    } else {
      for (std::size_t k = 0; k < step.length; ++k) append_escaped(out, static_cast<unsigned char>(bytes[i + k]));
    }
    // Each step must cover at least one byte for the loop to advance.
    i += step.length;
  }
  return out;
}

}  // namespace mv
