// Which engine a Sha256 hashes with: the installed one, and the built-in one
// whenever the installed one cannot start (an import must still hash).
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

}  // namespace
}  // namespace mv
