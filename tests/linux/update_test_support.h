// What the updater's tests share: loopback HTTPS and HTTP servers (the HTTPS
// one with a certificate authority made by the test, trusted only by the
// client it hands out), throw-away minisign keys and signatures made by the
// minisign tool, and an updater environment pointed at all of that.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/updater/updater.h"
#include "platform/linux/curl_http_client.h"
#include "platform/linux/http_child.h"
#include "support/test_util.h"

namespace mv::test {

// ---- certificates ------------------------------------------------------------

// A self-signed certificate authority for 127.0.0.1, valid for a day, and
// its key; the certificate is also written as PEM for the client to trust.
class TestCertificate {
 public:
  explicit TestCertificate(const fs::path& pem_path) : pem_path_(pem_path) {
    EVP_PKEY_CTX* kctx = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
    if (!kctx || EVP_PKEY_keygen_init(kctx) <= 0 || EVP_PKEY_CTX_set_group_name(kctx, "P-256") <= 0 ||
        EVP_PKEY_generate(kctx, &key_) <= 0) {
      ADD_FAILURE() << "cannot make a test key";
    }
    EVP_PKEY_CTX_free(kctx);

    cert_ = X509_new();
    X509_set_version(cert_, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert_), static_cast<long>(std::rand() % 100000 + 1));
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 86400);
    X509_set_pubkey(cert_, key_);
    X509_NAME* name = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("loopback test"), -1,
                               -1, 0);
    X509_set_issuer_name(cert_, name);
    add_extension(NID_basic_constraints, "critical,CA:TRUE");
    add_extension(NID_key_usage, "critical,keyCertSign,digitalSignature");
    add_extension(NID_subject_key_identifier, "hash");
    add_extension(NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(cert_, key_, EVP_sha256()) <= 0) ADD_FAILURE() << "cannot sign the test certificate";

    FILE* f = std::fopen(pem_path_.c_str(), "wb");
    if (!f || PEM_write_X509(f, cert_) != 1) ADD_FAILURE() << "cannot write " << pem_path_;
    if (f) std::fclose(f);
  }
  ~TestCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
  }
  TestCertificate(const TestCertificate&) = delete;
  TestCertificate& operator=(const TestCertificate&) = delete;

  X509* cert() const { return cert_; }
  EVP_PKEY* key() const { return key_; }
  const fs::path& pem_path() const { return pem_path_; }

 private:
  void add_extension(int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert_, cert_, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || X509_add_ext(cert_, ext, -1) != 1) ADD_FAILURE() << "cannot add extension " << value;
    X509_EXTENSION_free(ext);
  }

  fs::path pem_path_;
  EVP_PKEY* key_ = nullptr;
  X509* cert_ = nullptr;
};

// ---- servers ---------------------------------------------------------------------

// Serves on a random loopback port from start() until destruction. Routes
// are added before start(), through server().
template <typename ServerT>
class LoopbackServer {
 public:
  template <typename... Args>
  explicit LoopbackServer(const char* scheme, Args&&... args)
      : scheme_(scheme), server_(std::forward<Args>(args)...) {}
  ~LoopbackServer() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  ServerT& server() { return server_; }

  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0) << "cannot bind a loopback port";
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only reaches a server that is already accepting: wait for that,
    // or the destructor's stop() could come first and the thread never end.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_.is_running() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(server_.is_running()) << "the loopback server did not start";
  }

  std::string url(const std::string& path) const {
    return std::string(scheme_) + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  int port() const { return port_; }
  // Lets a slow handler give up early when the test ends.
  bool stopping() const { return stopping_; }

 private:
  const char* scheme_;
  ServerT server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
};

class HttpsTestServer : public LoopbackServer<httplib::SSLServer> {
 public:
  explicit HttpsTestServer(const TestCertificate& cert)
      : LoopbackServer<httplib::SSLServer>("https", cert.cert(), cert.key()), ca_file_(cert.pem_path()) {}
  // A client that trusts this server's certificate authority (and no other),
  // running each transfer in a process of its own, as the program does.
  std::shared_ptr<platform::HttpClient> client() const {
    platform::ChildHttpClient::Options options;
    options.executable = MV_HELPER_CHILD;
    options.ca_file = ca_file_;
    return std::make_shared<platform::ChildHttpClient>(std::move(options));
  }
  const fs::path& ca_file() const { return ca_file_; }

 private:
  fs::path ca_file_;
};

using HttpTestServer = LoopbackServer<httplib::Server>;

// A loopback port that refuses connections: bound, so nobody else takes it
// meanwhile, but not listening.
class RefusingPort {
 public:
  RefusingPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      port_ = ntohs(addr.sin_port);
    }
  }
  ~RefusingPort() {
    if (fd_ >= 0) ::close(fd_);
  }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Sleeps in short steps until the time is up or the server is stopping.
template <typename S>
void slow_answer(const S& server, std::chrono::milliseconds how_long) {
  auto until = std::chrono::steady_clock::now() + how_long;
  while (!server.stopping() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// ---- minisign --------------------------------------------------------------------

inline int run_quietly(const std::string& command) {
  return std::system((command + " </dev/null >/dev/null 2>&1").c_str());
}

inline std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// A password-less key pair made by `minisign -G` in the folder.
struct MinisignKey {
  fs::path public_file;
  fs::path secret_file;
  std::string public_text() const { return read_file(public_file); }
  // The form the configuration holds: base64 of the whole public-key file.
  std::string config_text() const { return base64(public_text()); }
};

inline MinisignKey make_minisign_key(const fs::path& dir, const std::string& name) {
  MinisignKey k{dir / (name + ".pub"), dir / (name + ".key")};
  const int rc = run_quietly("minisign -G -W -p '" + k.public_file.string() + "' -s '" + k.secret_file.string() + "'");
  EXPECT_EQ(rc, 0) << "minisign -G failed; is the minisign tool installed (scripts/setup.sh)?";
  return k;
}

struct SignOptions {
  bool legacy = false;  // minisign -l: the signature covers the file itself, not its hash
  std::string trusted_comment = "timestamp:1767225600\tfile:morvanith";
};

// The text of the signature file `minisign -S` writes for the file.
inline std::string minisign_sign(const MinisignKey& key, const fs::path& file, const SignOptions& options = {}) {
  const fs::path sig = file.string() + ".minisig";
  std::string cmd = "minisign -S -s '" + key.secret_file.string() + "' -m '" + file.string() + "' -x '" +
                    sig.string() + "' -t '" + options.trusted_comment + "'";
  if (options.legacy) cmd += " -l";
  EXPECT_EQ(run_quietly(cmd), 0) << cmd;
  return read_file(sig);
}

// ---- the updater's environment -------------------------------------------------

inline UpdaterEnv loopback_env(std::shared_ptr<platform::HttpClient> http, std::vector<std::string> endpoints,
                               std::string public_key_config) {
  UpdaterEnv env;
  env.config = embedded_updater_config();
  env.config.endpoints = std::move(endpoints);
  env.config.public_key = std::move(public_key_config);
  env.config.platform = "linux-x86_64";
  using std::chrono::milliseconds;
  env.config.manifest_request = {milliseconds(2000), milliseconds(3000), milliseconds(3000)};
  env.config.package_request = {milliseconds(2000), milliseconds(20000), milliseconds(3000)};
  env.http = std::move(http);
  env.now = [] { return std::int64_t{1767225600}; };  // 2026-01-01T00:00:00Z
  return env;
}

// A manifest for the version with this machine's package.
inline std::string manifest_json(const std::string& version, const std::string& url = "https://127.0.0.1:1/pkg",
                                 const std::string& signature = "sig") {
  nlohmann::json m = {{"version", version},
                      {"notes", "Fixes."},
                      {"pub_date", "2026-12-01T10:00:00Z"},
                      {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature}}},
                                     {"windows-x86_64", {{"url", url + ".exe"}, {"signature", signature}}}}}};
  return m.dump();
}

}  // namespace mv::test
