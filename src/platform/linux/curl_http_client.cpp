/*
 * Performs one blocking HTTPS GET per call and hands the answer to the caller's handlers as it
 * arrives. get() drives an easy handle on a multi handle of its own; on_body passes each chunk on
 * through a Transfer on get()'s stack, which puts the head before the body. The cancelled flag and
 * the set of running multi handles, both under one mutex, are what cancel() shares with the
 * threads inside get(). How the transfer ended is sorted out after the loop, where a handler's
 * stop counts before any libcurl error.
 */
#include "platform/linux/curl_http_client.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/updater/update_config.h"

namespace mv::platform {

namespace {

// call_once makes clients built at the same time on several threads wait for a single global
// set-up.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// The state of one get(), reached from libcurl's callback. The handlers are borrowed, which holds
// because get() blocks until the transfer is over.
struct Transfer {
  CURL* easy = nullptr;
  const HttpHeadHandler* on_head = nullptr;
  const HttpDataHandler* on_data = nullptr;
  bool head_sent = false;
  bool stopped = false;  // a handler asked to stop

  // Calls on_head at most once; later calls only answer whether the transfer may go on.
  bool send_head() {
    if (head_sent) return !stopped;
    head_sent = true;
    HttpHead head;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &head.status);
    // libcurl gives -1 for an unknown size, and content_length is then left unset. A length of 0
    // is known and is passed on.
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
      head.content_length = static_cast<std::uint64_t>(length);
    }
    if (!(*on_head)(head)) stopped = true;
    return !stopped;
  }
};

// Returning fewer bytes than were offered makes libcurl end the transfer with a write error;
// `stopped` lets get() tell that from a real failure.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t->send_head()) return 0;
  if (!(*t->on_data)(std::string_view(data, n))) {
    t->stopped = true;
    return 0;
  }
  return n;
}

long whole_ms(std::chrono::milliseconds ms) { return static_cast<long>(ms.count()); }

}  // namespace

std::string curl_failure_text(int code, std::string_view detail_text) {
  // The error buffer can stay empty on a failure, so the code's general text stands in.
  std::string detail(detail_text.empty() ? curl_easy_strerror(static_cast<CURLcode>(code)) : detail_text);
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
  switch (static_cast<CURLcode>(code)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "dns error: " + detail;
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
      return "connect error: " + detail;
    // A server that stops sending ("Operation too slow") is as unreachable
    // to the user as one that never answers.
    case CURLE_OPERATION_TIMEDOUT:
      return "timed out: " + detail;
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "only https is allowed: " + detail;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return "the server's certificate is not trusted: " + detail;
    // A connection that breaks off leaves the server as unreachable.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return "connect error: the connection broke off: " + detail;
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects: " + detail;
    default:
      return detail;
  }
}

namespace {

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};

}  // namespace

// The transfers in flight, each on its own multi handle so that cancel() can
// wake the thread that waits in it.
struct CurlHttpClient::Transfers {
  std::mutex mutex;
  bool cancelled = false;
  // Not owned: each get() adds its handle and takes it out again before destroying it.
  std::set<CURLM*> running;
};

CurlHttpClient::CurlHttpClient() : CurlHttpClient(Options{}) {}

CurlHttpClient::CurlHttpClient(Options options)
    : options_(std::move(options)), transfers_(std::make_shared<Transfers>()) {
  init_curl_once();
}

// The flag is set before the wake-up, so a woken thread finds it. Holding the lock while waking
// keeps get() from removing and freeing a handle in use here. Nothing resets the flag, so later
// calls to get() end as cancelled too.
void CurlHttpClient::cancel() {
  std::lock_guard<std::mutex> lock(transfers_->mutex);
  transfers_->cancelled = true;
  for (CURLM* multi : transfers_->running) curl_multi_wakeup(multi);
}

Status CurlHttpClient::get(const std::string& url, const HttpGetOptions& options,
                           const HttpHeadHandler& on_head, const HttpDataHandler& on_data) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return make_error("could not start an HTTP request");
  CURL* c = easy.get();

  Transfer transfer{c, &on_head, &on_data};
  char detail[CURL_ERROR_SIZE] = {0};
  static const std::string user_agent = "Morvanith/" + version_to_string(kAppVersion);

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // HTTPS for the request and for every redirect: a release answer that
  // points at plain HTTP is refused, never followed.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (options_.ca_file) {
    curl_easy_setopt(c, CURLOPT_CAINFO, options_.ca_file->string().c_str());
  }
#ifdef _WIN32
  curl_easy_setopt(c, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
  // Bytes exactly as sent, so the counts match the announced length and the
  // signature covers what was signed.
  curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // Keeps libcurl from using signals for timeouts, which would be unsound with transfers on
  // several threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, whole_ms(options.connect_timeout));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, whole_ms(options.total_timeout));
  if (options.stall_timeout.count() > 0) {
    // Rounded up to whole seconds: 1500 ms gives 2 and 200 ms gives 1. Rounding down would turn
    // 200 ms into 0, which switches the stall check off.
    const long secs = static_cast<long>((options.stall_timeout.count() + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, secs);
  }
  curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi || curl_multi_add_handle(multi.get(), c) != CURLM_OK) return make_error("could not start an HTTP request");
  {
    std::lock_guard<std::mutex> lock(transfers_->mutex);
    // Checked under the same lock as the insertion, so a cancel() either is seen here or finds the
    // handle in the set.
    if (transfers_->cancelled) {
      curl_multi_remove_handle(multi.get(), c);
      return make_error(kHttpCancelled);
    }
    transfers_->running.insert(multi.get());
  }
  bool cancelled = false;
  int still_running = 1;
  for (;;) {
    if (curl_multi_perform(multi.get(), &still_running) != CURLM_OK || still_running == 0) break;
    {
      // A cancel() that comes after this check is not lost: its wake-up makes the next poll return
      // at once.
      std::lock_guard<std::mutex> lock(transfers_->mutex);
      cancelled = transfers_->cancelled;
    }
    if (cancelled) break;
    // Wakes for the network, for libcurl's own timers, or for cancel().
    if (curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) break;
  }
  {
    // Must come before `multi` is destroyed, or cancel() could wake a freed handle.
    std::lock_guard<std::mutex> lock(transfers_->mutex);
    transfers_->running.erase(multi.get());
  }
  // Stays empty when the loop broke off early. The messages are read before the handle is removed,
  // since removal discards them.
  std::optional<CURLcode> finished;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
    if (msg->msg == CURLMSG_DONE) finished = msg->data.result;
  }
  curl_multi_remove_handle(multi.get(), c);

  if (transfer.stopped) return make_error(kHttpStopped);
  if (!finished) return make_error(cancelled ? kHttpCancelled : "the HTTP request ended unfinished");
  const CURLcode code = *finished;
  // A status such as 404 is still CURLE_OK here; judging it is left to on_head.
  if (code != CURLE_OK) return make_error(curl_failure_text(code, detail));
  // An answer without a body never reaches on_body, so its head is delivered here.
  if (!transfer.send_head()) return make_error(kHttpStopped);
  return {};
}

}  // namespace mv::platform
