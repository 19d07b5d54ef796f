#include "platform/linux/media_server.h"

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <optional>
#include <future>
#include <string_view>
#include <thread>

#include "core/base/open_file.h"
#include "core/base/secure_random.h"
#include "core/media/media_request.h"
#include "platform/linux/tcp_peer_owner.h"

namespace mv::platform {

struct MediaServer::Impl {
  FolderSource folder;
  Limits limits;
  std::string prefix;  // "/<secret>/"
  std::string base_url;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  // The rest is touched on the server's thread only.
  SoupServer* server = nullptr;
  GSocket* listener = nullptr;
  GSource* accepting = nullptr;  // absent while accepting pauses
  GSource* retry = nullptr;      // present while accepting pauses
  std::size_t connections = 0;

  void run(std::promise<Result<std::string>>& ready);
  Result<guint> listen();
  void watch_listener();
  void pause_accepting();
  void accept_waiting();
  void adopt(GSocket* peer);
};

namespace {

constexpr std::size_t kChunkBytes = 65536;
constexpr std::size_t kSecretBytes = 16;

// One file range being sent, owned by its message.
struct FileStream {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t remaining = 0;
  bool completed = false;
  ~FileStream() {
    if (fd >= 0) ::close(fd);
  }
};

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The prefix is a secret: compared without an early exit, so the time a
// wrong guess takes says nothing about how much of it was right.
bool has_secret_prefix(std::string_view path, std::string_view prefix) {
  if (path.size() < prefix.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    diff = static_cast<unsigned char>(diff | (static_cast<unsigned char>(path[i]) ^ static_cast<unsigned char>(prefix[i])));
  }
  return diff == 0;
}

void complete_once(SoupServerMessage* msg, FileStream* s) {
  if (s->completed) return;
  s->completed = true;
  soup_message_body_complete(soup_server_message_get_response_body(msg));
}

// libsoup does not tell a message's socket for connections it was handed, so
// each connection's socket rides on its peer address object, which libsoup
// keeps (and gives back) for the connection's whole life.
constexpr const char* kSocketKey = "mv-socket";

// The length is already announced: a file that fails or ends early must not
// pass for a whole answer, so the connection is cut instead.
void cut_connection(SoupServerMessage* msg, FileStream* s) {
  if (GSocketAddress* peer = soup_server_message_get_remote_address(msg)) {
    if (auto* socket = static_cast<GSocket*>(g_object_get_data(G_OBJECT(peer), kSocketKey))) {
      g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    }
  }
  complete_once(msg, s);
}

void append_next_chunk(SoupServerMessage* msg, FileStream* s) {
  if (s->completed) return;
  if (s->remaining == 0) {
    complete_once(msg, s);
    return;
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, s->remaining));
  auto* buffer = static_cast<guchar*>(g_malloc(want));
  ssize_t n;
  do {
    n = ::pread(s->fd, buffer, want, static_cast<off_t>(s->offset));
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    g_free(buffer);
    cut_connection(msg, s);
    return;
  }
  s->offset += static_cast<std::uint64_t>(n);
  s->remaining -= static_cast<std::uint64_t>(n);
  soup_message_body_append_take(soup_server_message_get_response_body(msg), buffer, static_cast<gsize>(n));
  if (s->remaining == 0) complete_once(msg, s);
}

void on_wrote_chunk(SoupServerMessage* msg, gpointer data) { append_next_chunk(msg, static_cast<FileStream*>(data)); }

// Opens the range the handler named, checking that what is opened now is
// still a regular file that holds the whole range.
std::unique_ptr<FileStream> open_range(const SchemeResponse& r) {
  const int fd = open_file_range(*r.file, r.file_offset, r.file_length);
  if (fd < 0) return nullptr;
  auto s = std::make_unique<FileStream>();
  s->fd = fd;
  s->offset = r.file_offset;
  s->remaining = r.file_length;
  return s;
}

void send(SoupServerMessage* msg, SchemeResponse r) {
  std::unique_ptr<FileStream> stream;
  if (r.file && r.file_length > 0) {
    stream = open_range(r);
    if (!stream) r = media_status_response(500);
  }
  soup_server_message_set_status(msg, static_cast<guint>(r.status), nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  for (const auto& [name, value] : r.headers) {
    if (name == "content-length") {
      soup_message_headers_set_content_length(headers, static_cast<goffset>(std::stoull(value)));
    } else {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
  }
  SoupMessageBody* body = soup_server_message_get_response_body(msg);
  if (!stream) {
    if (!r.body.empty()) soup_message_body_append(body, SOUP_MEMORY_COPY, r.body.data(), r.body.size());
    soup_message_body_complete(body);
    return;
  }
  // Pieces already written are dropped, so memory stays at one piece.
  soup_message_body_set_accumulate(body, FALSE);
  FileStream* s = stream.release();
  g_object_set_data_full(G_OBJECT(msg), "mv-file-stream", s, [](gpointer p) { delete static_cast<FileStream*>(p); });
  g_signal_connect(msg, "wrote-chunk", G_CALLBACK(on_wrote_chunk), s);
  append_next_chunk(msg, s);
}

std::map<std::string, std::string> request_headers(SoupServerMessage* msg) {
  std::map<std::string, std::string> out;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, soup_server_message_get_request_headers(msg));
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
    auto [pos, fresh] = out.emplace(key, value);
    if (!fresh) pos->second += std::string(", ") + value;
  }
  return out;
}

// The head's time limit runs from the start of each request (the first, and
// every later one on a kept connection) until libsoup has read it whole.
constexpr const char* kHeadTimerKey = "mv-head-timer";

gboolean on_head_too_slow(gpointer data) {
  auto* msg = static_cast<SoupServerMessage*>(data);
  if (GSocketAddress* peer = soup_server_message_get_remote_address(msg)) {
    if (auto* socket = static_cast<GSocket*>(g_object_get_data(G_OBJECT(peer), kSocketKey))) {
      g_socket_shutdown(socket, TRUE, TRUE, nullptr);
    }
  }
  return G_SOURCE_REMOVE;
}

void drop_head_timer(gpointer source) {
  g_source_destroy(static_cast<GSource*>(source));
  g_source_unref(static_cast<GSource*>(source));
}

void on_request_started(SoupServer*, SoupServerMessage* msg, gpointer data) {
  auto* impl = static_cast<MediaServer::Impl*>(data);
  GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(1, impl->limits.head_timeout.count())));
  // The timer dies with the message, so it never outlives the pointer it holds.
  g_source_set_callback(timer, on_head_too_slow, msg, nullptr);
  g_source_attach(timer, impl->context);
  g_object_set_data_full(G_OBJECT(msg), kHeadTimerKey, timer, drop_head_timer);
}

void on_request_read(SoupServer*, SoupServerMessage* msg, gpointer) {
  g_object_set_data(G_OBJECT(msg), kHeadTimerKey, nullptr);
}

void on_request(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer data) {
  auto* impl = static_cast<MediaServer::Impl*>(data);
  // The path as it came, still percent-encoded: the media handler decodes it
  // itself, strictly, once.
  const char* raw_path = g_uri_get_path(soup_server_message_get_uri(msg));
  const std::string_view path = raw_path ? raw_path : "";
  if (!has_secret_prefix(path, impl->prefix)) {
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  SchemeRequest request;
  const char* method = soup_server_message_get_method(msg);
  request.method = method ? method : "";
  request.uri = "/" + std::string(path.substr(impl->prefix.size()));
  request.path = request.uri;
  request.headers = request_headers(msg);

  SchemeResponse response;
  if (request.method != "GET" && request.method != "HEAD" && request.method != "OPTIONS") {
    response = media_status_response(405);
  } else {
    try {
      response = handle_media_request(impl->folder(), request);
    } catch (const std::exception&) {
      response = media_status_response(500);
    }
  }
  send(msg, std::move(response));
}

// After a failed accept (most likely no descriptor left) the listener is
// looked at again this much later: the peer stays queued meanwhile, and
// neither a busy loop nor a listener given up for good follows.
constexpr guint kAcceptRetryMs = 100;

gboolean on_incoming(GSocket*, GIOCondition, gpointer data) {
  static_cast<MediaServer::Impl*>(data)->accept_waiting();
  return G_SOURCE_CONTINUE;
}

gboolean resume_accepting(gpointer data) {
  auto* impl = static_cast<MediaServer::Impl*>(data);
  g_source_unref(impl->retry);
  impl->retry = nullptr;
  impl->watch_listener();
  return G_SOURCE_REMOVE;
}

void destroy_source(GSource*& source) {
  if (!source) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

void on_connection_gone(gpointer data, GObject*) { --static_cast<MediaServer::Impl*>(data)->connections; }

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

void drain(GMainContext* context) {
  while (g_main_context_iteration(context, FALSE)) {
  }
}

}  // namespace

// The listening socket is ours rather than libsoup's, so that what happens
// to each accepted connection (the cap, the idle limit, a failed accept) is
// decided here; libsoup only speaks HTTP on the connections it is handed.
Result<guint> MediaServer::Impl::listen() {
  GError* error = nullptr;
  listener = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  GInetAddress* loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
  GSocketAddress* any_port = g_inet_socket_address_new(loopback, 0);
  g_object_unref(loopback);
  if (listener) {
    g_socket_set_blocking(listener, FALSE);
    // Peers beyond the cap are closed as they come; a deep queue lets the
    // server see them all quickly instead of leaving them in the handshake.
    g_socket_set_listen_backlog(listener, SOMAXCONN);
  }
  const bool ok = listener && g_socket_bind(listener, any_port, FALSE, &error) && g_socket_listen(listener, &error);
  g_object_unref(any_port);
  if (!ok) {
    std::string why = error ? error->message : "no socket";
    if (error) g_error_free(error);
    return make_error("the media server cannot listen: " + why);
  }
  guint port = 0;
  if (GSocketAddress* bound = g_socket_get_local_address(listener, nullptr)) {
    port = g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(bound));
    g_object_unref(bound);
  }
  watch_listener();
  return port;
}

void MediaServer::Impl::watch_listener() {
  accepting = g_socket_create_source(listener, G_IO_IN, nullptr);
  g_source_set_callback(accepting, G_SOURCE_FUNC(on_incoming), this, nullptr);
  g_source_attach(accepting, context);
}

void MediaServer::Impl::pause_accepting() {
  destroy_source(accepting);
  retry = g_timeout_source_new(kAcceptRetryMs);
  g_source_set_callback(retry, resume_accepting, this, nullptr);
  g_source_attach(retry, context);
}

void MediaServer::Impl::accept_waiting() {
  for (;;) {
    GError* error = nullptr;
    GSocket* peer = g_socket_accept(listener, nullptr, &error);
    if (!peer) {
      const bool none_left = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      g_error_free(error);
      if (!none_left) pause_accepting();
      return;
    }
    if (connections >= limits.max_connections) {
      g_socket_close(peer, nullptr);
      g_object_unref(peer);
      continue;
    }
    adopt(peer);
  }
}

namespace {

std::optional<TcpEndpoint> endpoint_of(GSocketAddress* address) {
  sockaddr_in native{};
  if (!address || g_socket_address_get_family(address) != G_SOCKET_FAMILY_IPV4 ||
      !g_socket_address_to_native(address, &native, sizeof native, nullptr)) {
    return std::nullopt;
  }
  return TcpEndpoint{native.sin_addr.s_addr, native.sin_port};
}

// Whether the connection was opened by a process of this user. One whose
// owner cannot be found (already closed, say) is not.
bool opened_by_this_user(GSocketAddress* local, GSocketAddress* remote) {
  const auto ours = endpoint_of(local);
  const auto peer = endpoint_of(remote);
  if (!ours || !peer) return false;
  const std::optional<uid_t> owner = loopback_peer_uid(*ours, *peer);
  return owner && *owner == ::geteuid();
}

}  // namespace

void MediaServer::Impl::adopt(GSocket* peer) {
  GSocketAddress* local = g_socket_get_local_address(peer, nullptr);
  GSocketAddress* remote = g_socket_get_remote_address(peer, nullptr);
  if (!local || !remote || !opened_by_this_user(local, remote)) {
    g_socket_close(peer, nullptr);
    if (local) g_object_unref(local);
    if (remote) g_object_unref(remote);
    g_object_unref(peer);
    return;
  }
  // With a timeout, every wait on the socket ends in an error after that many
  // seconds without activity, and libsoup then closes the connection.
  g_socket_set_timeout(peer, static_cast<guint>(std::max<std::int64_t>(1, limits.idle_timeout.count())));
  GSocketConnection* connection = g_socket_connection_factory_create_connection(peer);
  ++connections;
  g_object_weak_ref(G_OBJECT(connection), on_connection_gone, this);
  g_object_set_data_full(G_OBJECT(remote), kSocketKey, g_object_ref(peer), g_object_unref);
  (void)soup_server_accept_iostream(server, G_IO_STREAM(connection), local, remote, nullptr);
  g_object_unref(local);
  g_object_unref(remote);
  g_object_unref(connection);
  g_object_unref(peer);
}

void MediaServer::Impl::run(std::promise<Result<std::string>>& ready) {
  pthread_setname_np(pthread_self(), "morvanith-media");
  // The listener and every connection attach to this thread's own context.
  g_main_context_push_thread_default(context);
  server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, on_request, this, nullptr);
  g_signal_connect(server, "request-started", G_CALLBACK(on_request_started), this);
  g_signal_connect(server, "request-read", G_CALLBACK(on_request_read), this);
  Result<guint> port = listen();
  if (port) {
    ready.set_value("http://127.0.0.1:" + std::to_string(*port) + prefix);
    g_main_loop_run(loop);
  } else {
    ready.set_value(make_error(port.error()));
  }

  destroy_source(accepting);
  destroy_source(retry);
  if (listener) {
    g_socket_close(listener, nullptr);
    g_object_unref(listener);
    listener = nullptr;
  }
  soup_server_disconnect(server);
  drain(context);
  g_object_unref(server);
  server = nullptr;
  drain(context);
  g_main_context_pop_thread_default(context);
}

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<MediaServer>> MediaServer::start(FolderSource folder) {
  return start(std::move(folder), Limits{});
}

Result<std::unique_ptr<MediaServer>> MediaServer::start(FolderSource folder, Limits limits) {
  auto impl = std::make_unique<Impl>();
  impl->folder = std::move(folder);
  impl->limits = limits;
  impl->prefix = "/" + random_hex(kSecretBytes) + "/";
  impl->context = g_main_context_new();
  impl->loop = g_main_loop_new(impl->context, FALSE);
  std::promise<Result<std::string>> ready;
  std::future<Result<std::string>> started = ready.get_future();
  Impl* raw = impl.get();
  impl->thread = std::thread([raw, &ready] { raw->run(ready); });
  Result<std::string> base = started.get();
  std::unique_ptr<MediaServer> server(new MediaServer(std::move(impl)));
  if (!base) return make_error(base.error());
  server->impl_->base_url = std::move(base).value();
  return server;
}

MediaServer::~MediaServer() {
  stop();
  if (impl_) {
    g_main_loop_unref(impl_->loop);
    g_main_context_unref(impl_->context);
  }
}

const std::string& MediaServer::base_url() const { return impl_->base_url; }

void MediaServer::stop() {
  if (!impl_ || !impl_->thread.joinable()) return;
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, quit_loop, impl_->loop, nullptr);
  g_source_attach(source, impl_->context);
  g_source_unref(source);
  impl_->thread.join();
}

}  // namespace mv::platform
