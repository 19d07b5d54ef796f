#include "core/base/sha256.h"

#ifdef _WIN32
#include <gcrypt.h>

#include "core/base/gcrypt_init.h"

#include <cstdlib>
#include <cstring>
#else
#include <sodium.h>
#endif

namespace mv {

#ifndef _WIN32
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
#else
// libgcrypt, which the Windows build has in place of libsodium.
struct Sha256::State {
  gcry_md_hd_t md = nullptr;
  ~State() { gcry_md_close(md); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  init_gcrypt();
  // Only an unknown algorithm or no memory fail here.
  if (gcry_md_open(&state_->md, GCRY_MD_SHA256, 0) != 0) std::abort();
}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (!bytes.empty()) gcry_md_write(state_->md, bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  std::memcpy(out.data(), gcry_md_read(state_->md, GCRY_MD_SHA256), out.size());
  return out;
}
#endif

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
