/*
 * Checks an event name one code point at a time before handing the event to the host. The decoder
 * advances the index only after a complete sequence, and the checker stops at the first malformed
 * sequence or character outside the permitted set.
 */
#include "core/ports/events.h"

#include <cwctype>
#include <locale.h>

namespace mv {

namespace {

// Decodes one UTF-8 sequence; false on malformed input.
bool next_code_point(std::string_view s, std::size_t& i, char32_t& cp) {
  auto b = static_cast<unsigned char>(s[i]);
  int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) return false;
  // Keeps the payload bits of the lead byte; each following byte adds six more. The bytes C3 A9
  // give 3, then 3 * 64 + 0x29 = 0xE9.
  cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < len; ++k) {
    auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((c & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (c & 0x3F);
  }
  i += static_cast<std::size_t>(len);
  return true;
}

bool is_letter_or_digit(char32_t cp) {
  if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
#ifdef _WIN32
  // wint_t has 16 bits on Windows, so a larger code point would be cut to a different character.
  if (cp > 0xFFFF) return false;
  return std::iswalnum(static_cast<wint_t>(cp)) != 0;
#else
  // Classify by Unicode, whatever locale the process runs in.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return false;
  return iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
#endif
}

}  // namespace

bool validate_event_name(std::string_view name) {
  std::size_t i = 0;
  while (i < name.size()) {
    char32_t cp = 0;
    if (!next_code_point(name, i, cp)) return false;
    if (cp == '-' || cp == '/' || cp == ':' || cp == '_') continue;
    if (!is_letter_or_digit(cp)) return false;
  }
  return true;
}

Status emit_app_event(platform::Host& host, std::string_view name) {
  if (!validate_event_name(name)) return make_error("illegal event name: " + std::string(name));
  return host.emit(name, "null");
}

}  // namespace mv
