// The updater's HTTPS transfers, each in a short-lived process of the
// program's own executable ("--http-child"), so that the program's own
// process never maps libcurl and its TLS stack, however many checks and
// downloads it runs.
//
// The program sends the request (address, time limits, the test-only
// certificate authority) over a private socket pair; the transfer process
// checks that its peer is the parent that started it, runs the request with
// CurlHttpClient (which keeps the HTTPS-only rules) and streams the head,
// the body's pieces and the final status back in frames (web_host_protocol.h),
// then ends. cancel() ends every transfer process at once; one that dies or
// sends something malformed gives an error result, never a hang.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/ports/http.h"

namespace mv::platform {

inline constexpr const char* kHttpChildFlag = "--http-child";

class ChildHttpClient final : public HttpClient {
 public:
  struct Options {
    // Started as "<executable> --http-child 3": the program's own image
    // unless a test says otherwise.
    std::string executable = "/proc/self/exe";
    // Passed on to CurlHttpClient::Options::ca_file; only tests set it.
    std::optional<std::filesystem::path> ca_file;
  };

  ChildHttpClient();
  explicit ChildHttpClient(Options options);

  Status get(const std::string& url, const HttpGetOptions& options, const HttpHeadHandler& on_head,
             const HttpDataHandler& on_data) override;
  void cancel() override;

 private:
  struct Transfers;
  Options options_;
  std::shared_ptr<Transfers> transfers_;
};

// The transfer process's side, on the inherited socket `fd`; returns the
// process's exit code.
int run_http_child(int fd);

}  // namespace mv::platform
