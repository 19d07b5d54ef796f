/*
 * Computes SHA-256 through an engine chosen when each hasher is constructed: one from a factory if
 * it delivers, otherwise the built-in engine on libsodium or, on Windows, libgcrypt. The factory
 * installed for the whole process sits in one atomic pointer. Changing it affects only hashers
 * constructed afterwards, as each keeps its engine for life. Bytes go in through update, and
 * finish comes last.
 */
#include "core/base/sha256.h"

#ifdef _WIN32
#include <gcrypt.h>

#include <cstdlib>
#include <cstring>

#include "core/base/gcrypt_init.h"
#else
#include <sodium.h>
#endif

#include <atomic>

namespace mv {

namespace {

#ifndef _WIN32
// libsodium's SHA-256 calls cannot fail: they only ever return 0.
class BuiltinSha256 final : public Sha256Engine {
 public:
  BuiltinSha256() { crypto_hash_sha256_init(&state_); }
  void update(std::string_view bytes) override {
    crypto_hash_sha256_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  Sha256Digest finish() override {
    Sha256Digest out{};
    crypto_hash_sha256_final(&state_, out.data());
    return out;
  }

 private:
  crypto_hash_sha256_state state_;
};
#else
// libgcrypt, which the Windows build has in place of libsodium.
class BuiltinSha256 final : public Sha256Engine {
 public:
  BuiltinSha256() {
    init_gcrypt();
    // Only an unknown algorithm or no memory fail here.
    if (gcry_md_open(&md_, GCRY_MD_SHA256, 0) != 0) std::abort();
  }
  ~BuiltinSha256() override { gcry_md_close(md_); }
  // The object owns the libgcrypt handle; a copy would close it a second time.
  BuiltinSha256(const BuiltinSha256&) = delete;
  BuiltinSha256& operator=(const BuiltinSha256&) = delete;
  void update(std::string_view bytes) override { gcry_md_write(md_, bytes.data(), bytes.size()); }
  Sha256Digest finish() override {
    Sha256Digest out{};
    // gcry_md_read returns a pointer into the handle's own memory, so the digest is copied out
    // before the handle closes.
    std::memcpy(out.data(), gcry_md_read(md_, GCRY_MD_SHA256), out.size());
    return out;
  }

 private:
  gcry_md_hd_t md_ = nullptr;
};
#endif

std::atomic<Sha256EngineFactory> installed{nullptr};

// A null factory, or one that returns no engine, falls back to the built-in one, so the result is
// never null.
std::unique_ptr<Sha256Engine> make_engine(Sha256EngineFactory factory) {
  if (factory) {
    if (auto engine = factory()) return engine;
  }
  return builtin_sha256_engine();
}

}  // namespace

std::unique_ptr<Sha256Engine> builtin_sha256_engine() { return std::make_unique<BuiltinSha256>(); }

void use_sha256_engine(Sha256EngineFactory factory) { installed.store(factory, std::memory_order_release); }

// The acquire load pairs with the release store in use_sha256_engine, so whatever the installing
// thread wrote beforehand is visible when the factory runs.
Sha256::Sha256() : engine_(make_engine(installed.load(std::memory_order_acquire))) {}

// Uses the given factory and ignores the installed one; null selects the built-in engine.
Sha256::Sha256(Sha256EngineFactory factory) : engine_(make_engine(factory)) {}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  // An empty view may hold a null pointer, and skipping it leaves the digest unchanged.
  if (bytes.empty()) return;
  engine_->update(bytes);
}

Sha256Digest Sha256::finish() { return engine_->finish(); }

std::string to_hex(const std::uint8_t* bytes, std::size_t count) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    // High half first, so byte 0x0a becomes "0a" and each byte takes exactly two digits.
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 0xF]);
  }
  return out;
}

std::string sha256_hex(const Sha256Digest& digest) { return to_hex(digest.data(), digest.size()); }

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return sha256_hex(h.finish());
}

}  // namespace mv
