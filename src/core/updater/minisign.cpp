#include "core/updater/minisign.h"

#include <sodium.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mv {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

void init_sodium() {
  // Idempotent and safe from several threads; a failure leaves the
  // primitives unusable, which no check can survive.
  if (sodium_init() < 0) std::abort();
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

// Exactly `size` bytes from standard base64 (padding required), or false.
bool decode_base64(std::string_view b64, std::uint8_t* out, std::size_t size) {
  std::vector<std::uint8_t> buf(b64.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buf.data(), buf.size(), b64.data(), b64.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return false;
  }
  if (end != b64.data() + b64.size() || len != size) return false;
  std::memcpy(out, buf.data(), size);
  return true;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string minisign_key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  // minisign shows the id as a little-endian number in hex, without leading zeros.
  std::uint64_t id = 0;
  for (std::size_t i = key_id.size(); i-- > 0;) id = (id << 8) | key_id[i];
  char hex[17];
  std::snprintf(hex, sizeof hex, "%" PRIX64, id);
  return hex;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view text) {
  init_sodium();
  auto lines = split_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string_view key_line;
  if (lines.size() == 2 && starts_with(lines[0], kUntrusted)) {
    key_line = lines[1];
  } else if (lines.size() == 1) {
    key_line = lines[0];
  } else {
    return make_error("invalid public key: expected an untrusted comment and a key line");
  }
  std::uint8_t raw[42];
  if (!decode_base64(key_line, raw, sizeof raw)) return make_error("invalid public key: bad base64 key line");
  if (raw[0] != 'E' || raw[1] != 'd') return make_error("invalid public key: unsupported algorithm");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw + 2, 8);
  std::memcpy(key.key.data(), raw + 10, 32);
  return key;
}

Result<MinisignPublicKey> parse_minisign_public_key_base64(std::string_view base64_file) {
  init_sodium();
  std::vector<std::uint8_t> buf(base64_file.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  if (sodium_base642bin(buf.data(), buf.size(), base64_file.data(), base64_file.size(), nullptr, &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != base64_file.data() + base64_file.size()) {
    return make_error("invalid public key: not base64");
  }
  return parse_minisign_public_key(std::string_view(reinterpret_cast<const char*>(buf.data()), len));
}

Result<MinisignSignature> parse_minisign_signature(std::string_view text) {
  init_sodium();
  auto lines = split_lines(text);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted)) {
    return make_error("invalid signature: expected the four lines of a minisign signature");
  }
  std::uint8_t raw[74];
  if (!decode_base64(lines[1], raw, sizeof raw)) return make_error("invalid signature: bad base64 signature line");
  MinisignSignature sig;
  if (raw[0] == 'E' && raw[1] == 'D') {
    sig.prehashed = true;
  } else if (raw[0] == 'E' && raw[1] == 'd') {
    sig.prehashed = false;
  } else {
    return make_error("invalid signature: unsupported algorithm");
  }
  std::memcpy(sig.key_id.data(), raw + 2, 8);
  std::memcpy(sig.signature.data(), raw + 10, 64);
  sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  if (!decode_base64(lines[3], sig.global_signature.data(), sig.global_signature.size())) {
    return make_error("invalid signature: bad base64 trusted comment signature");
  }
  return sig;
}

Status minisign_verify(const MinisignPublicKey& key, std::string_view file, std::string_view signature_text) {
  auto parsed = parse_minisign_signature(signature_text);
  if (!parsed) return make_error(parsed.error());
  const MinisignSignature& sig = *parsed;

  if (sig.key_id != key.key_id) {
    return make_error("signature key id " + minisign_key_id_text(sig.key_id) + " is not the key id " +
                      minisign_key_id_text(key.key_id) + " of the public key");
  }

  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  int verified = -1;
  if (sig.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, bytes, file.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(sig.signature.data(), bytes, file.size(), key.key.data());
  }
  if (verified != 0) return make_error("signature verification failed");

  std::vector<unsigned char> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0) {
    return make_error("trusted comment verification failed");
  }
  return {};
}

}  // namespace mv
