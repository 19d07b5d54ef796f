#include "core/base/sha256.h"

#include <sodium.h>

namespace mv {

struct Sha256::State {
  crypto_hash_sha256_state sha;
};

// The SHA-256 calls cannot fail: they only ever return 0.
Sha256::Sha256() : state_(std::make_unique<State>()) { crypto_hash_sha256_init(&state_->sha); }

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  crypto_hash_sha256_update(&state_->sha, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  crypto_hash_sha256_final(&state_->sha, out.data());
  return out;
}

std::string to_hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::string sha256_hex(const std::array<std::uint8_t, 32>& digest) { return to_hex(digest.data(), digest.size()); }

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return sha256_hex(h.finish());
}

}  // namespace mv
