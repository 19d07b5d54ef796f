#include "platform/linux/openssl_sha256.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdlib>

namespace mv::platform {

namespace {

// Fetched once and kept: the implicit fetch of EVP_sha256() would look the
// algorithm up again for every hash. The system's openssl.cnf is not read:
// nothing in it concerns a plain digest.
const EVP_MD* sha256_algorithm() {
  static const EVP_MD* md = [] {
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    return static_cast<const EVP_MD*>(EVP_MD_fetch(nullptr, "SHA256", nullptr));
  }();
  return md;
}

class OpenSslSha256 final : public Sha256Engine {
 public:
  explicit OpenSslSha256(EVP_MD_CTX* ctx) : ctx_(ctx) {}
  ~OpenSslSha256() override { EVP_MD_CTX_free(ctx_); }
  OpenSslSha256(const OpenSslSha256&) = delete;
  OpenSslSha256& operator=(const OpenSslSha256&) = delete;

  // With an initialised context neither step can fail short of memory
  // corruption; a digest that might be wrong must never name a stored file.
  void update(std::string_view bytes) override {
    if (EVP_DigestUpdate(ctx_, bytes.data(), bytes.size()) != 1) std::abort();
  }
  Sha256Digest finish() override {
    Sha256Digest out{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx_, out.data(), &size) != 1 || size != out.size()) std::abort();
    return out;
  }

 private:
  EVP_MD_CTX* ctx_;
};

}  // namespace

std::unique_ptr<Sha256Engine> make_openssl_sha256() {
  const EVP_MD* md = sha256_algorithm();
  if (!md) return nullptr;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return nullptr;
  if (EVP_DigestInit_ex(ctx, md, nullptr) != 1) {
    EVP_MD_CTX_free(ctx);
    return nullptr;
  }
  return std::make_unique<OpenSslSha256>(ctx);
}

}  // namespace mv::platform
