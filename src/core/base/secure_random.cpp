#include "core/base/secure_random.h"

#ifdef _WIN32
// clang-format off
#include <windef.h>
#include <bcrypt.h>
// clang-format on
#else
#include <sodium.h>
#endif

#include <cstdlib>
#include <vector>

#include "core/base/sha256.h"

namespace mv {

// libsodium reads the kernel's generator (getrandom) and aborts itself when
// it cannot; sodium_init only fails when no generator can be opened at all.
void secure_random_bytes(void* out, std::size_t count) {
#ifdef _WIN32
  // The system's preferred generator; it fails only on bad arguments.
  auto* bytes = static_cast<unsigned char*>(out);
  while (count > 0) {
    const ULONG n = count > 0x10000000 ? 0x10000000 : static_cast<ULONG>(count);
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, n, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) std::abort();
    bytes += n;
    count -= n;
  }
#else
  if (sodium_init() < 0) std::abort();
  randombytes_buf(out, count);
#endif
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
