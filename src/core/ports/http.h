// What the updater asks of the network: one HTTPS GET, streamed. The program
// runs each in a transfer process of its own (platform/linux/http_child.h) on
// the libcurl client (platform/linux/curl_http_client.h); tests may hand in
// their own. Every request and every redirect stays on HTTPS.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"

namespace mv::platform {

struct HttpGetOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  // The whole request, body included; zero for none.
  std::chrono::milliseconds total_timeout{0};
  // Gives up when no byte of the body arrived for this long; zero for never.
  std::chrono::milliseconds stall_timeout{30'000};
};

// The final response's status and announced length (its Content-Length,
// when it carried one that reads as a number).
struct HttpHead {
  long status = 0;
  std::optional<std::uint64_t> content_length;
};

// Each returns false to stop the transfer; get() then fails, and the caller
// reports its own reason.
// The failures of a transfer that the caller, not the network, ended.
inline constexpr const char* kHttpCancelled = "the transfer was cancelled";
inline constexpr const char* kHttpStopped = "request stopped";

using HttpHeadHandler = std::function<bool(const HttpHead&)>;
using HttpDataHandler = std::function<bool(std::string_view chunk)>;

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // GETs the address, following redirects as long as they stay on HTTPS.
  // `on_head` hears the final response once, before any of its body (also
  // when the body is empty); `on_data` hears the body piece by piece, exactly
  // as sent (no content decoding). Fails with a text that names the kind of
  // failure ("dns error: ...", "connect error: ...", "... timed out ...").
  virtual Status get(const std::string& url, const HttpGetOptions& options, const HttpHeadHandler& on_head,
                     const HttpDataHandler& on_data) = 0;

  // The program is ending: every transfer in flight fails at once, and every
  // later one fails before it starts. From any thread; cannot be undone.
  virtual void cancel() = 0;
};

}  // namespace mv::platform
