// Bytes through text and back: what stays readable, what is escaped, and
// which escapes are refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/base/percent_encoding.h"

namespace mv {
namespace {

// Each row is checked in both directions. Valid UTF-8 passes through as it is, while bytes that do
// not form it are escaped one by one: a cut sequence, an overlong form and a surrogate. A literal
// percent sign is escaped as well, or the name %41 would come back as the letter A.
TEST(PercentEncoding, AnyBytesRoundTripAndTextStaysReadable) {
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {
      {"/home/u/My Video.mov", "/home/u/My Video.mov"},
      {"/tmp/\xE6\xBE\x9C\xE7\xA6\xBE.png", "/tmp/\xE6\xBE\x9C\xE7\xA6\xBE.png"},
      {"/tmp/50%.png", "/tmp/50%25.png"},
      {"/tmp/%41", "/tmp/%2541"},
      {"/tmp/\xFF\xFE", "/tmp/%FF%FE"},
      {"/tmp/cut-\xE4\xBD", "/tmp/cut-%E4%BD"},
      {"/tmp/\xC0\xAF-overlong", "/tmp/%C0%AF-overlong"},
      {"/tmp/\xED\xA0\x80-surrogate", "/tmp/%ED%A0%80-surrogate"},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(percent_encode_invalid_utf8(c.bytes), c.text) << c.text;
    EXPECT_EQ(percent_decode(c.text), c.bytes) << c.text;
  }
}

// Each escape needs two hex digits, in either case; anything less fails the whole text instead of
// being copied through. A plus sign is not a space here.
TEST(PercentEncoding, DecodingIsStrict) {
  struct Case {
    const char* in;
    // Empty when the input must be refused. The decoded NUL is built by count and character,
    // because a plain "\0" literal would convert to an empty string.
    std::optional<std::string> out;
  } cases[] = {
      {"a%2Fb%2fc", "a/b/c"}, {"plus+stays", "plus+stays"}, {"%00", std::string(1, '\0')},
      {"end%", std::nullopt}, {"end%4", std::nullopt},      {"%g0", std::nullopt},
      {"%%41", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace mv
