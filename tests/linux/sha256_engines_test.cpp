// Both SHA-256 engines (libsodium's built-in one and OpenSSL's, which the
// program installs) against known answers: FIPS 180's examples and the
// lengths where the padding changes shape (55 bytes still fit the length in
// the last block, 56 need one more; 64 is a whole block), fed whole and in
// pieces that straddle the 64-byte blocks.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/base/sha256.h"
#include "platform/linux/openssl_sha256.h"

namespace mv {
namespace {

struct EngineCase {
  const char* name;
  Sha256EngineFactory factory;
};

// Names the case in test listings (not the bytes of its pointers).
void PrintTo(const EngineCase& engine, std::ostream* os) { *os << engine.name; }

const EngineCase kEngines[] = {{"libsodium", builtin_sha256_engine}, {"OpenSSL", platform::make_openssl_sha256}};

// Bytes (i * 7 + 3) mod 256, i = 0..n-1.
std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return s;
}

struct Vector {
  const char* what;
  std::string message;
  const char* digest;
};

const std::vector<Vector>& vectors() {
  static const std::vector<Vector> v = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc (one block)", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits (two blocks)", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"896 bits",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnop"
       "qrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {"one million a", std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"55 bytes", pattern(55), "e7313d333c272e639f790978283f9eb392e843d0f29b7016828bb1daa4aac70b"},
      {"56 bytes", pattern(56), "4324d65f3c103567f5589c710bc08f8523f929a9272e3af36fc968e52abc6c27"},
      {"63 bytes", pattern(63), "81c80242132f230c3bd41b3e63bbcff16107339549214a99614ff26664625055"},
      {"64 bytes", pattern(64), "39e3d7b6b5d075d37d053ad89b24b41bef4f3c29760c84447cab3f3be1882241"},
      {"65 bytes", pattern(65), "aacca6ff74fdbb296d165a45cecfa04e5127bc008770fbbdd48006f2d2fae95e"},
      {"119 bytes", pattern(119), "9ce7368e4daf32341631b492e80359dc9f594b48453cd0dd5bf0b19279cc177e"},
      {"120 bytes", pattern(120), "7836b787757e95e58b3ca5aec90b1b004e8deba1e50e9675af9cabf1a13a04b5"},
      {"128 bytes", pattern(128), "d2742f1f4ac6bb7ca2b239ee18402ba8b3f9f8e652d2a72973c2b9ba11c08cf6"},
  };
  return v;
}

class Sha256EngineTest : public testing::TestWithParam<EngineCase> {
 protected:
  // The engine itself, not Sha256's fallback: a failing factory must fail
  // here rather than be replaced by the built-in engine unseen.
  std::unique_ptr<Sha256Engine> engine() {
    auto e = GetParam().factory();
    EXPECT_NE(e, nullptr) << GetParam().name << " gives no engine";
    return e;
  }
};

TEST_P(Sha256EngineTest, KnownAnswersWhole) {
  for (const Vector& v : vectors()) {
    auto e = engine();
    ASSERT_NE(e, nullptr);
    e->update(v.message);
    EXPECT_EQ(sha256_hex(e->finish()), v.digest) << v.what;
  }
}

TEST_P(Sha256EngineTest, KnownAnswersInPieces) {
  // Piece sizes that leave a partial block buffered between calls, end one
  // exactly on a block, and cross several blocks in one call.
  for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 1000u, 65536u}) {
    for (const Vector& v : vectors()) {
      auto e = engine();
      ASSERT_NE(e, nullptr);
      for (std::size_t at = 0; at < v.message.size(); at += piece) {
        e->update(std::string_view(v.message).substr(at, piece));
      }
      EXPECT_EQ(sha256_hex(e->finish()), v.digest) << v.what << " in pieces of " << piece;
    }
  }
}

// Two hashes under way at once keep their own state.
TEST_P(Sha256EngineTest, InterleavedHashesStayApart) {
  auto a = engine();
  auto b = engine();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  a->update("ab");
  b->update("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq");
  a->update("c");
  EXPECT_EQ(sha256_hex(a->finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(sha256_hex(b->finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

INSTANTIATE_TEST_SUITE_P(Engines, Sha256EngineTest, testing::ValuesIn(kEngines),
                         [](const testing::TestParamInfo<EngineCase>& engine) { return std::string(engine.param.name); });

}  // namespace
}  // namespace mv
