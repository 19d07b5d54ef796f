/*
 * Both ends of an HTTP GET that a helper process performs. In the program, get() spawns the
 * helper, sends one request frame and blocks, turning the frames that come back into handler calls
 * and a final status. In the helper, run_http_child() reads that request, runs it through
 * CurlHttpClient and writes head, data and end frames. cancel(), called from another thread,
 * reaches a blocked get() through the mutex-guarded flag and descriptor set in Transfers.
 */
#include "platform/linux/http_child.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "platform/linux/curl_http_client.h"
#include "platform/linux/self_spawn.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform {

namespace {

using webhost::json;

constexpr const char* kEndedEarly = "the transfer process ended unexpectedly";
constexpr const char* kMalformed = "the transfer process sent a malformed message";
// The request is a few hundred bytes; anything near this is not one.
constexpr std::size_t kMaxRequestSize = 64 * 1024;

bool send_frame(int fd, const json& message, std::string_view blob = {}) {
  auto frame = webhost::encode_frame(message, blob);
  return frame && send_all(fd, *frame);
}

// Blocks until bytes arrive (or the peer goes, or the socket is shut down).
// Zero for "gone".
ssize_t receive(int fd, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::recv(fd, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? 0 : n;
  }
}

// A negative limit becomes 0; the cast alone would turn -1 into 18446744073709551615.
std::uint64_t whole_ms(std::chrono::milliseconds ms) { return static_cast<std::uint64_t>(std::max<long>(ms.count(), 0)); }

}  // namespace

// The sockets of the transfers in flight, so that cancel() can wake each.
struct ChildHttpClient::Transfers {
  std::mutex mutex;
  // Never set back to false, so once cancel() has run, each later get() on this client fails with
  // kHttpCancelled too.
  bool cancelled = false;
  std::set<int> running;
};

ChildHttpClient::ChildHttpClient() : ChildHttpClient(Options{}) {}

ChildHttpClient::ChildHttpClient(Options options)
    : options_(std::move(options)), transfers_(std::make_shared<Transfers>()) {}

void ChildHttpClient::cancel() {
  std::lock_guard<std::mutex> lock(transfers_->mutex);
  transfers_->cancelled = true;
  // The waiting thread reads the end of the stream at once.
  for (int fd : transfers_->running) ::shutdown(fd, SHUT_RDWR);
}

Status ChildHttpClient::get(const std::string& url, const HttpGetOptions& options, const HttpHeadHandler& on_head,
                            const HttpDataHandler& on_data) {
  {
    std::lock_guard<std::mutex> lock(transfers_->mutex);
    if (transfers_->cancelled) return make_error(kHttpCancelled);
  }
  auto spawned = spawn_helper(options_.executable, kHttpChildFlag, false);
  if (!spawned) return make_error("could not start an HTTP request: " + spawned.error());
  ShortLivedHelper child(*spawned);
  const int fd = child.fd();
  {
    std::lock_guard<std::mutex> lock(transfers_->mutex);
    // cancel() may have run while the helper was starting, before its descriptor was in the set.
    // Checking and inserting under one lock leaves no gap: either this sees the flag or cancel()
    // sees the descriptor.
    if (transfers_->cancelled) return make_error(kHttpCancelled);
    transfers_->running.insert(fd);
  }

  json request = {{"t", "get"},
                  {"url", url},
                  {"connect_ms", whole_ms(options.connect_timeout)},
                  {"total_ms", whole_ms(options.total_timeout)},
                  {"stall_ms", whole_ms(options.stall_timeout)}};
  if (options_.ca_file) request["ca_file"] = options_.ca_file->string();
  // A process that is already gone shows as the end of the stream below.
  (void)send_frame(fd, request);

  std::optional<Status> result;
  bool head_seen = false;
  // Handles one frame: nullopt means carry on, a Status ends get(). The order is head, data, end;
  // a second head, data before the head or an unknown type falls through to the malformed error.
  // The handlers run without the mutex held, so they may call cancel() without deadlock.
  auto take = [&](webhost::Frame& frame) -> std::optional<Status> {
    auto type = webhost::string_field(frame.message, "t");
    if (!type) return make_error(kMalformed);
    if (*type == "head" && !head_seen) {
      head_seen = true;
      auto status = webhost::uint_field(frame.message, "status");
      if (!status) return make_error(kMalformed);
      HttpHead head;
      head.status = static_cast<long>(*status);
      if (frame.message.contains("length")) {
        auto length = webhost::uint_field(frame.message, "length");
        if (!length) return make_error(kMalformed);
        head.content_length = *length;
      }
      if (!on_head(head)) return make_error(kHttpStopped);
      return std::nullopt;
    }
    if (*type == "data" && head_seen) {
      if (!on_data(frame.blob)) return make_error(kHttpStopped);
      return std::nullopt;
    }
    if (*type == "end") {
      // Tested before head_seen, because a transfer can fail before there is any head.
      if (frame.message.contains("error")) {
        auto error = webhost::string_field(frame.message, "error");
        return make_error(error ? *error : std::string(kMalformed));
      }
      // A transfer that succeeded always told its head first.
      if (!head_seen) return make_error(kMalformed);
      return Status{};
    }
    return make_error(kMalformed);
  };

  webhost::FrameReader reader;
  char buffer[65536];
  while (!result) {
    ssize_t n = receive(fd, buffer, sizeof buffer);
    if (n == 0) break;
    reader.feed(buffer, static_cast<std::size_t>(n));
    // One recv may bring several frames or only part of one, so complete frames are used up before
    // the next blocking read.
    while (!result) {
      auto frame = reader.next();
      if (!frame) {
        result = make_error(kMalformed);
      } else if (!*frame) {
        break;
      } else {
        result = take(**frame);
      }
    }
  }
  bool cancelled = false;
  {
    std::lock_guard<std::mutex> lock(transfers_->mutex);
    // Taken out while `child` still exists, so that cancel() cannot shut down a descriptor number
    // that has stopped being this transfer's.
    transfers_->running.erase(fd);
    cancelled = transfers_->cancelled;
  }
  // A result already reached wins over a late cancel; the flag only explains a stream that stopped
  // without one.
  if (result) return *result;
  return make_error(cancelled ? kHttpCancelled : kEndedEarly);
}

// Exit codes: 2 for a request that is missing or unusable, 1 when the end frame could not be sent,
// 0 when it was, even if the transfer failed, since that error travels in the frame.
int run_http_child(int fd) {
  // Only the program that started this process may ask it for anything.
  auto request = start_short_lived_helper(fd, "morvanith-http", kMaxRequestSize);
  if (!request) return 2;
  const json& m = request->message;
  auto type = webhost::string_field(m, "t");
  auto url = webhost::string_field(m, "url");
  auto connect_ms = webhost::uint_field(m, "connect_ms");
  auto total_ms = webhost::uint_field(m, "total_ms");
  auto stall_ms = webhost::uint_field(m, "stall_ms");
  if (!type || *type != "get" || !url || !connect_ms || !total_ms || !stall_ms) return 2;
  CurlHttpClient::Options client_options;
  if (m.contains("ca_file")) {
    auto ca_file = webhost::string_field(m, "ca_file");
    if (!ca_file) return 2;
    client_options.ca_file = *ca_file;
  }
  HttpGetOptions options;
  options.connect_timeout = std::chrono::milliseconds(*connect_ms);
  options.total_timeout = std::chrono::milliseconds(*total_ms);
  options.stall_timeout = std::chrono::milliseconds(*stall_ms);

  // A send that fails means the program has gone or given up: the transfer
  // stops there.
  CurlHttpClient client(std::move(client_options));
  Status got = client.get(
      *url, options,
      [fd](const HttpHead& head) {
        // Clamped before the cast, as a negative status would otherwise arrive as a huge unsigned
        // number.
        json message = {{"t", "head"}, {"status", static_cast<std::uint64_t>(std::max(head.status, 0L))}};
        if (head.content_length) message["length"] = *head.content_length;
        return send_frame(fd, message);
      },
      [fd](std::string_view chunk) { return send_frame(fd, {{"t", "data"}}, chunk); });
  json end = {{"t", "end"}};
  if (!got) end["error"] = got.error();
  return send_frame(fd, end) ? 0 : 1;
}

}  // namespace mv::platform
