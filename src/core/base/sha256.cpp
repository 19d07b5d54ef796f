#include "core/base/sha256.h"

#include <sodium.h>

#include <atomic>

namespace mv {

namespace {

// libsodium's SHA-256 calls cannot fail: they only ever return 0.
class SodiumSha256 final : public Sha256Engine {
 public:
  SodiumSha256() { crypto_hash_sha256_init(&state_); }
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

std::atomic<Sha256EngineFactory> installed{nullptr};

std::unique_ptr<Sha256Engine> make_engine(Sha256EngineFactory factory) {
  if (factory) {
    if (auto engine = factory()) return engine;
  }
  return builtin_sha256_engine();
}

}  // namespace

std::unique_ptr<Sha256Engine> builtin_sha256_engine() { return std::make_unique<SodiumSha256>(); }

void use_sha256_engine(Sha256EngineFactory factory) { installed.store(factory, std::memory_order_release); }

Sha256::Sha256() : engine_(make_engine(installed.load(std::memory_order_acquire))) {}

Sha256::Sha256(Sha256EngineFactory factory) : engine_(make_engine(factory)) {}

Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  engine_->update(bytes);
}

Sha256Digest Sha256::finish() { return engine_->finish(); }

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

std::string sha256_hex(const Sha256Digest& digest) { return to_hex(digest.data(), digest.size()); }

std::string sha256_hex(std::string_view bytes) {
  Sha256 h;
  h.update(bytes);
  return sha256_hex(h.finish());
}

}  // namespace mv
