#include "core/base/gcrypt_init.h"

#ifdef _WIN32
#include <gcrypt.h>

#include <cstdlib>

namespace mv {

void init_gcrypt() {
  // No secure memory: only public keys, signatures and file hashes pass
  // through it, nothing secret.
  static const bool ready = [] {
    if (!gcry_check_version(GCRYPT_VERSION)) std::abort();
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    return true;
  }();
  (void)ready;
}

}  // namespace mv
#endif
