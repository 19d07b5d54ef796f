#include "core/base/utf8.h"

#include <cstdint>
#include <cwctype>

#ifdef _WIN32
// clang-format off
#include <windef.h>
#include <winbase.h>
#include <winnls.h>
// clang-format on
#else
#include <locale.h>
#include <wctype.h>
#endif

namespace mv {

Utf8Step utf8_step(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need = 0;
  char32_t c = 0;
  // The allowed range of the second byte narrows for the leads whose plain
  // 80..BF range would admit overlong forms, surrogates or values past U+10FFFF.
  std::uint8_t lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, 1, false};
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= text.size()) return {0, k, false};
    const std::uint8_t b = byte(i + k);
    const bool in_range = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!in_range) return {0, k, false};
    c = (c << 6) | (b & 0x3F);
  }
  return {c, need, true};
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // Plain ASCII runs are the common case for names and SVG prologues.
    if (static_cast<std::uint8_t>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Step s = utf8_step(text, i);
    if (!s.valid) return false;
    i += s.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    Utf8Step s = utf8_step(bytes, i);
    if (s.valid) {
      out.append(bytes.substr(i, s.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += s.length;
  }
  return out;
}

namespace {

void append_utf8(std::string& out, char32_t c) {
  const auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

char32_t lower_code_point(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
#ifndef _WIN32
  // The C.UTF-8 locale's case table, whatever locale the user runs in; it
  // comes with the C library on every Debian system.
  static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!utf8) return c;
  const auto lower = ::towlower_l(static_cast<wint_t>(c), utf8);
#else
  // The system's invariant case table (the C runtime's knows ASCII only),
  // through UTF-16, so the planes past the first are covered too.
  wchar_t in[2];
  int units = 1;
  if (c > 0xFFFF) {
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    units = 2;
  } else {
    in[0] = static_cast<wchar_t>(c);
  }
  wchar_t out[2];
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in, units, out, 2, nullptr, nullptr, 0) != units) {
    return c;
  }
  const char32_t lower = units == 1 ? static_cast<char32_t>(out[0])
                                    : 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) +
                                          (static_cast<char32_t>(out[1]) - 0xDC00);
#endif
  // A well-formed code point maps to one; anything else stays.
  return (lower > 0 && lower <= 0x10FFFF && (lower < 0xD800 || lower > 0xDFFF)) ? static_cast<char32_t>(lower) : c;
}

}  // namespace

std::string utf8_to_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    Utf8Step s = utf8_step(text, i);
    if (s.valid) {
      append_utf8(out, lower_code_point(s.code_point));
    } else {
      out.append(text.substr(i, s.length));
    }
    i += s.length;
  }
  return out;
}

}  // namespace mv
