// Random bytes from the operating system's cryptographic generator, for names
// and secrets that must not be guessable (temporary file names, the media
// server's path prefix).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace mv {

// Fills the buffer; never returns predictable bytes (aborts if the generator
// cannot deliver, which on Linux means the kernel refused getrandom).
void secure_random_bytes(void* out, std::size_t count);

// `count` random bytes as 2*count lower-case hex digits.
std::string random_hex(std::size_t count);

// A random version-4 UUID.
std::array<std::uint8_t, 16> new_uuid_v4();

// The UUID as 32 lower-case hex digits without hyphens.
std::string format_uuid_simple(const std::array<std::uint8_t, 16>& uuid);

}  // namespace mv
