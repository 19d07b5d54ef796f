#include "platform/linux/media_server.h"

#include <fcntl.h>
#include <libsoup/soup.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <future>
#include <string_view>
#include <thread>

#include "core/base/secure_random.h"
#include "core/media/media_request.h"

namespace mv::platform {

struct MediaServer::Impl {
  FolderSource folder;
  std::string prefix;  // "/<secret>/"
  std::string base_url;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  void run(std::promise<Result<std::string>>& ready);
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

// The length is already announced: a file that fails or ends early must not
// pass for a whole answer, so the connection is cut instead.
void cut_connection(SoupServerMessage* msg, FileStream* s) {
  if (GSocket* socket = soup_server_message_get_socket(msg)) g_socket_shutdown(socket, TRUE, TRUE, nullptr);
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
  const int fd = ::open(r.file->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto s = std::make_unique<FileStream>();
  s->fd = fd;
  s->offset = r.file_offset;
  s->remaining = r.file_length;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) < r.file_offset + r.file_length) {
    return nullptr;
  }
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

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

void drain(GMainContext* context) {
  while (g_main_context_iteration(context, FALSE)) {
  }
}

}  // namespace

void MediaServer::Impl::run(std::promise<Result<std::string>>& ready) {
  pthread_setname_np(pthread_self(), "morvanith-media");
  // The listener and every connection attach to this thread's own context.
  g_main_context_push_thread_default(context);
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, on_request, this, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    ready.set_value(make_error(std::string("the media server cannot listen: ") + (error ? error->message : "")));
    if (error) g_error_free(error);
    g_object_unref(server);
    drain(context);
    g_main_context_pop_thread_default(context);
    return;
  }
  guint port = 0;
  GSList* uris = soup_server_get_uris(server);
  if (uris) port = static_cast<guint>(g_uri_get_port(static_cast<GUri*>(uris->data)));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  ready.set_value("http://127.0.0.1:" + std::to_string(port) + prefix);

  g_main_loop_run(loop);

  soup_server_disconnect(server);
  drain(context);
  g_object_unref(server);
  drain(context);
  g_main_context_pop_thread_default(context);
}

MediaServer::MediaServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Result<std::unique_ptr<MediaServer>> MediaServer::start(FolderSource folder) {
  auto impl = std::make_unique<Impl>();
  impl->folder = std::move(folder);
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
