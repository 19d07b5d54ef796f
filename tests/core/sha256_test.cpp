// SHA-256 (libsodium on Linux, libgcrypt on Windows) against the standard's
// own examples, fed whole and in uneven pieces as a copy feeds it.
#include <gtest/gtest.h>

#include <string>

#include "core/base/sha256.h"

namespace mv {
namespace {

TEST(Sha256, StandardExamplesWholeAndInPieces) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 16));
    EXPECT_EQ(sha256_hex(c.input), c.digest);
    Sha256 pieces;
    for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 % 4099 + 1) {
      pieces.update(std::string_view(c.input).substr(at, step));
    }
    EXPECT_EQ(sha256_hex(pieces.finish()), c.digest);
  }
}

}  // namespace
}  // namespace mv
