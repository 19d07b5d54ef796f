#include "core/base/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>
#include <new>

namespace mv {

namespace {
EVP_MD_CTX* ctx_of(void* p) { return static_cast<EVP_MD_CTX*>(p); }

// Only allocation can make these calls fail; a digest that silently skipped
// bytes would name files wrongly, so there is no way on without it.
void check(int ok) {
  if (ok != 1) std::abort();
}
}  // namespace

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) throw std::bad_alloc();
  check(EVP_DigestInit_ex(ctx_of(ctx_), EVP_sha256(), nullptr));
}

Sha256::~Sha256() { EVP_MD_CTX_free(ctx_of(ctx_)); }

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  check(EVP_DigestUpdate(ctx_of(ctx_), bytes.data(), bytes.size()));
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<std::uint8_t, 32> out{};
  unsigned int len = 0;
  check(EVP_DigestFinal_ex(ctx_of(ctx_), out.data(), &len));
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
