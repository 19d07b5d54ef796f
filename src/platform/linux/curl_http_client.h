// The updater's HTTPS client on libcurl: the system's certificate store,
// HTTPS only (redirects included), no content decoding, timeouts.
#pragma once

#include <filesystem>
#include <optional>

#include "core/ports/http.h"

namespace mv::platform {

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

 private:
  Options options_;
};

}  // namespace mv::platform
