// Which engine a Sha256 hashes with (the installed one, and the built-in one
// whenever the installed one cannot start: an import must still hash), and
// the built-in engine (libsodium on Linux, libgcrypt on Windows) against the
// standard's own examples, fed whole and in uneven pieces as a copy feeds it.
#include <gtest/gtest.h>

#include <string>

#include "core/base/sha256.h"

namespace mv {
namespace {

constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// Answers a fixed digest whatever it is fed, so its use is visible.
class MarkedEngine final : public Sha256Engine {
 public:
  void update(std::string_view) override {}
  Sha256Digest finish() override { return Sha256Digest{0xAB}; }
};

std::unique_ptr<Sha256Engine> marked() { return std::make_unique<MarkedEngine>(); }
std::unique_ptr<Sha256Engine> failing() { return nullptr; }

class Sha256EngineChoiceTest : public testing::Test {
 protected:
  void TearDown() override { use_sha256_engine(nullptr); }
};

TEST_F(Sha256EngineChoiceTest, HashesWithTheInstalledEngineOrTheBuiltInOne) {
  struct Case {
    const char* what;
    Sha256EngineFactory installed;
    std::string expected;
  };
  const Case cases[] = {
      {"nothing installed", nullptr, kAbc},
      {"an engine installed", marked, "ab" + std::string(62, '0')},
      {"an engine that cannot start", failing, kAbc},
  };
  for (const Case& c : cases) {
    use_sha256_engine(c.installed);
    EXPECT_EQ(sha256_hex("abc"), c.expected) << c.what;
  }
}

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
