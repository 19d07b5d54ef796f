// The updater's HTTPS client on libcurl: the system's certificate store,
// HTTPS only (redirects included), no content decoding, timeouts. Each
// transfer runs on the calling thread and wakes at once when cancel() is
// called, so quitting never waits for the network.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/ports/http.h"

namespace mv::platform {

// A failed transfer's text: libcurl's words (`detail`, else its text for the
// code) led by the kind of failure, in the words the updater's hints tell
// apart: "timed out" (a stalled server too), "connect error", "dns error".
std::string curl_failure_text(int code, std::string_view detail);

class CurlHttpClient final : public HttpClient {
 public:
  struct Options {
    // Trusts this PEM bundle instead of the system's store. Only tests set
    // it, to reach a loopback server with a certificate of their own.
    std::optional<std::filesystem::path> ca_file;
  };

  CurlHttpClient();
  explicit CurlHttpClient(Options options);

  Status get(const std::string& url, const HttpGetOptions& options, const HttpHeadHandler& on_head,
             const HttpDataHandler& on_data) override;
  void cancel() override;

 private:
  struct Transfers;
  Options options_;
  std::shared_ptr<Transfers> transfers_;
};

}  // namespace mv::platform
