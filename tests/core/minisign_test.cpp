// Release signatures checked with the key the program carries, on every
// system it is built for (libsodium on Linux, libgcrypt on Windows): files
// signed once by the minisign tool with a throw-away key (its secret half was
// not kept), so both builds must reach the same verdicts.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/updater/minisign.h"
#include "core/updater/update_config.h"
#include "support/test_util.h"

namespace mv {
namespace {

std::string fixture(const std::string& name) { return test::test_data("minisign/" + name); }

// The signature text with its line `index` (0-based) replaced.
std::string with_line(const std::string& signature, std::size_t index, const std::string& line) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t i = 0; start <= signature.size(); ++i) {
    std::size_t nl = signature.find('\n', start);
    if (nl == std::string::npos) nl = signature.size();
    out += i == index ? line : signature.substr(start, nl - start);
    if (nl < signature.size()) out += '\n';
    start = nl + 1;
  }
  return out;
}

std::string line_of(const std::string& text, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

TEST(MinisignVerdicts, TheSameOnEverySystem) {
  const std::string package = fixture("package.bin");
  const std::string prehashed = fixture("package.bin.minisig");
  const std::string legacy = fixture("package.bin.legacy.minisig");
  const auto key = parse_minisign_public_key(fixture("fixture.pub"));
  ASSERT_TRUE(key) << key.error();
  EXPECT_EQ(minisign_key_id_text(key->key_id), "DF7B9784B718C8A9");

  std::string altered = package;
  altered[3] ^= 0x01;
  const std::string sig_line = line_of(prehashed, 1);
  // The last character before the padding carries two bits that must be 0.
  std::string stray_bits = sig_line;
  stray_bits[stray_bits.size() - 2] = static_cast<char>(stray_bits[stray_bits.size() - 2] + 1);

  const std::string comment = "morvanith 0.2.0 windows-x86_64";
  struct Case {
    const char* name;
    std::string file;
    std::string signature;
    std::optional<std::string> error;  // none: verified, with the trusted comment
  } cases[] = {
      {"prehashed", package, prehashed, std::nullopt},
      {"legacy", package, legacy, std::nullopt},
      {"prehashed, file changed", altered, prehashed, "signature verification failed"},
      {"legacy, file changed", altered, legacy, "signature verification failed"},
      {"trusted comment changed", package, with_line(prehashed, 2, "trusted comment: morvanith 9.9.9 windows-x86_64"),
       "trusted comment verification failed"},
      {"padding missing", package, with_line(prehashed, 1, sig_line.substr(0, sig_line.size() - 1)),
       "invalid signature: bad base64 signature line"},
      {"stray bits in the last character", package, with_line(prehashed, 1, stray_bits),
       "invalid signature: bad base64 signature line"},
      {"not base64", package, with_line(prehashed, 1, "*" + sig_line.substr(1)),
       "invalid signature: bad base64 signature line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto verdict = minisign_verify(*key, c.file, c.signature);
    if (c.error) {
      ASSERT_FALSE(verdict);
      EXPECT_EQ(verdict.error(), *c.error);
    } else {
      ASSERT_TRUE(verdict) << verdict.error();
      EXPECT_EQ(*verdict, comment);
    }
  }
}

TEST(MinisignKey, TheConfigurationsFormIsTheFileInBase64) {
  const std::string file = fixture("fixture.pub");
  // base64 of the whole file, as the configuration holds it.
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (std::size_t i = 0; i < file.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, file.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? static_cast<unsigned char>(file[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) b64 += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  const auto from_file = parse_minisign_public_key(file);
  const auto from_config = parse_minisign_public_key_base64(b64);
  ASSERT_TRUE(from_file && from_config);
  EXPECT_EQ(from_config->key, from_file->key);
  EXPECT_EQ(from_config->key_id, from_file->key_id);
  EXPECT_FALSE(parse_minisign_public_key_base64(b64 + "A"));
  EXPECT_FALSE(parse_minisign_public_key_base64(b64.substr(0, b64.size() - 1)));
}

// The manifest entry, and so the signed trusted comment, a build accepts.
TEST(UpdatePlatform, EachBuildTakesItsOwnPackage) {
#ifdef _WIN32
  EXPECT_EQ(kUpdatePlatform, "windows-x86_64");
#else
  EXPECT_EQ(kUpdatePlatform, "linux-x86_64");
#endif
}

}  // namespace
}  // namespace mv
