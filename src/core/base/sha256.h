// SHA-256 over data that arrives in pieces, so a large file is hashed while it
// is copied rather than read twice. Backed by libsodium (libgcrypt on
// Windows), which the release signatures need anyway, so no second crypto
// library is mapped for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mv {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far; the object is spent afterwards.
  std::array<std::uint8_t, 32> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// 64 lower-case hex digits.
std::string sha256_hex(const std::array<std::uint8_t, 32>& digest);
std::string sha256_hex(std::string_view bytes);

// Lower-case hex of any bytes.
std::string to_hex(const std::uint8_t* bytes, std::size_t count);

}  // namespace mv
