// libgcrypt, which the Windows build has in place of libsodium (Debian ships
// no libsodium for Windows), must be set up once before its first use.
#pragma once

#ifdef _WIN32
namespace mv {

// Idempotent and thread-safe; aborts when the library cannot be used.
void init_gcrypt();

}  // namespace mv
#endif
