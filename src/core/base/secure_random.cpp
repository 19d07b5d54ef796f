#include "core/base/secure_random.h"

#include <sodium.h>

#include <cstdlib>
#include <vector>

#include "core/base/sha256.h"

namespace mv {

// libsodium reads the kernel's generator (getrandom) and aborts itself when
// it cannot; sodium_init only fails when no generator can be opened at all.
void secure_random_bytes(void* out, std::size_t count) {
  if (sodium_init() < 0) std::abort();
  randombytes_buf(out, count);
}

std::string random_hex(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  secure_random_bytes(bytes.data(), bytes.size());
  return to_hex(bytes.data(), bytes.size());
}

std::array<std::uint8_t, 16> new_uuid_v4() {
  std::array<std::uint8_t, 16> u{};
  secure_random_bytes(u.data(), u.size());
  u[6] = static_cast<std::uint8_t>((u[6] & 0x0F) | 0x40);  // version 4
  u[8] = static_cast<std::uint8_t>((u[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return u;
}

std::string format_uuid_simple(const std::array<std::uint8_t, 16>& uuid) { return to_hex(uuid.data(), uuid.size()); }

}  // namespace mv
