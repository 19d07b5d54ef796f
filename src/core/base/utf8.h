// Strict UTF-8: which byte strings are text, and how to make text of bytes
// that are not. Well-formed means what Unicode's table of well-formed byte
// sequences says: no overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mv {

struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 0;  // bytes taken: the sequence, or the invalid run to replace
  bool valid = false;
};

// Decodes the sequence that starts at `text[i]` (i < text.size()). For an
// invalid one, `length` is its maximal ill-formed prefix (at least 1 byte),
// the run that one U+FFFD replaces.
Utf8Step utf8_step(std::string_view text, std::size_t i);

bool is_valid_utf8(std::string_view text);

// The bytes as text, each ill-formed run replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace mv
