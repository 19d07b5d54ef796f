// The page side: the web context, our page served from memory, the custom
// schemes, the command channel (script messages with replies, and raw-body
// POSTs to our own origin) and events to the pages.
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>

#include "core/base/open_file.h"
#include "core/base/utf8.h"
#include "platform/linux/font_stacks.h"
#include "platform/linux/gtk_host_impl.h"
#include "platform/linux/page_bridge.h"
#include "platform/linux/range_input_stream.h"

namespace mv::platform {
namespace {

using nlohmann::json;

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_json(const std::string& text) { return !json::parse(text, nullptr, false).is_discarded(); }

// The same JSON text with every character outside ASCII written as its
// escape of four hex digits (such characters only occur inside strings, where
// the escape means the same). The engine holds an all-ASCII string at one byte a character,
// and one non-ASCII character anywhere (a Chinese title) doubles what it
// copies into the page.
std::string ascii_json(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](char32_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(unit >> shift) & 0xF]);
  };
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    out.append(text.data() + run, i - run);
    const Utf8Step step = utf8_step(text, i);
    const char32_t c = step.valid ? step.code_point : 0xFFFD;
    if (c > 0xFFFF) {
      escape(0xD800 + ((c - 0x10000) >> 10));
      escape(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      escape(c);
    }
    i += step.length;
    run = i;
  }
  out.append(text.data() + run, text.size() - run);
  return out;
}

std::map<std::string, std::string> lower_case_headers(SoupMessageHeaders* headers) {
  std::map<std::string, std::string> out;
  if (!headers) return out;
  SoupMessageHeadersIter it;
  soup_message_headers_iter_init(&it, headers);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    std::string key = lower(name);
    auto [pos, fresh] = out.emplace(key, value);
    if (!fresh) pos->second += std::string(", ") + value;
  }
  return out;
}

SchemeResponse text_response(int status, std::string text) {
  SchemeResponse r;
  r.status = status;
  r.headers = {{"content-type", "text/plain; charset=utf-8"}, {"cache-control", "no-store"}};
  r.body = std::move(text);
  return r;
}

// Answers a scheme request (main thread). File bodies are streamed from the
// range the handler named; nothing of them is read here. The file is opened
// again, so it is judged again: a link, a FIFO (which would block this
// thread) or a file that no longer holds the range is a 500.
void finish(WebKitURISchemeRequest* request, SchemeResponse r) {
  GInputStream* stream = nullptr;
  gint64 length = 0;
  if (r.file) {
    int fd = open_file_range(*r.file, r.file_offset, r.file_length);
    if (fd < 0) {
      // Still readable by the page that asked, as the handler meant it to be.
      SchemeResponse failed;
      failed.status = 500;
      for (const auto& [name, value] : r.headers) {
        if (lower(name) == "access-control-allow-origin") failed.headers.emplace_back(name, value);
      }
      r = std::move(failed);
    } else {
      stream = range_input_stream_new(fd, r.file_offset, r.file_length);
      length = static_cast<gint64>(r.file_length);
    }
  }
  if (!stream) {
    auto* body = new std::string(std::move(r.body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    length = static_cast<gint64>(g_bytes_get_size(bytes));
    stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
  }
  int status = r.status >= 100 && r.status <= 599 ? r.status : 500;
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status),
                                        soup_status_get_phrase(static_cast<guint>(status)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : r.headers) {
    if (lower(name) == "content-type") webkit_uri_scheme_response_set_content_type(response, value.c_str());
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// A scheme request waiting for its handler's answer, which may come from any
// thread; a handler that drops its responder unanswered gets a 500 sent.
class PendingScheme {
 public:
  PendingScheme(std::shared_ptr<MainQueue> queue, std::thread::id main, WebKitURISchemeRequest* request)
      : queue_(std::move(queue)), main_(main), request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~PendingScheme() {
    if (!answered_.load()) answer(text_response(500, "no answer"));
  }
  PendingScheme(const PendingScheme&) = delete;
  PendingScheme& operator=(const PendingScheme&) = delete;

  void answer(SchemeResponse r) {
    if (answered_.exchange(true)) return;
    WebKitURISchemeRequest* request = request_;
    auto send = [request, r = std::move(r)]() mutable {
      finish(request, std::move(r));
      g_object_unref(request);
    };
    if (std::this_thread::get_id() == main_) {
      send();
    } else {
      queue_->post(std::move(send));
    }
  }

 private:
  std::shared_ptr<MainQueue> queue_;
  std::thread::id main_;
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

SchemeResponder responder_for(const GtkHost::Impl& d, WebKitURISchemeRequest* request) {
  auto pending = std::make_shared<PendingScheme>(d.queue, d.main_thread, request);
  return [pending](SchemeResponse r) { pending->answer(std::move(r)); };
}

// A script message waiting for its command's answer (from any thread).
class PendingReply {
 public:
  PendingReply(std::shared_ptr<MainQueue> queue, std::thread::id main, WebKitScriptMessageReply* reply,
               JSCContext* context)
      : queue_(std::move(queue)),
        main_(main),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    if (!answered_.load()) answer(make_error("the command gave no answer"));
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(Result<std::string> result) {
    if (answered_.exchange(true)) return;
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    auto send = [reply, context, result = std::move(result)] {
      deliver(reply, context, result);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (std::this_thread::get_id() == main_) {
      send();
    } else {
      queue_->post(std::move(send));
    }
  }

 private:
  static void deliver(WebKitScriptMessageReply* reply, JSCContext* context, const Result<std::string>& result) {
    if (!result.ok()) {
      webkit_script_message_reply_return_error_message(reply, result.error().c_str());
      return;
    }
    // The answer goes as one string, which the page's bridge parses: a
    // value built here was copied into the page object by object, seconds
    // for a full statistics history. The bridge also refuses text that is not
    // JSON, so nothing here parses the answer.
    std::string text = ascii_json(result.value());
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  }

  std::shared_ptr<MainQueue> queue_;
  std::thread::id main_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

void dispatch_command(GtkHost::Impl& d, Invocation invocation, CommandResponder respond) {
  CommandHandler handler;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    handler = d.command_handler;
  }
  if (!handler) {
    respond(make_error("Command " + invocation.command + " not found"));
    return;
  }
  handler(std::move(invocation), std::move(respond));
}

bool shows_our_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && bridge::is_app_url(uri);
}

// ---- the clipboard, read when the page pastes ----

struct ClipboardRead {
  std::shared_ptr<PendingReply> pending;
  std::string mime;
};

void answer_image(ClipboardRead& job, std::string_view mime, const guchar* bytes, gsize size) {
  gchar* base64 = g_base64_encode(bytes, std::min<gsize>(size, bridge::kClipboardImageCarried));
  job.pending->answer(bridge::clipboard_image_json(mime, base64));
  g_free(base64);
}

void on_clipboard_contents(GtkClipboard*, GtkSelectionData* data, gpointer p) {
  std::unique_ptr<ClipboardRead> job(static_cast<ClipboardRead*>(p));
  gint length = 0;
  const guchar* bytes = data ? gtk_selection_data_get_data_with_length(data, &length) : nullptr;
  if (!bytes || length <= 0) {
    job->pending->answer(std::string("{}"));
    return;
  }
  answer_image(*job, job->mime, bytes, static_cast<gsize>(length));
}

// A picture offered only in formats the store does not take (a bitmap, say)
// is converted to PNG.
void on_clipboard_image(GtkClipboard*, GdkPixbuf* pixbuf, gpointer p) {
  std::unique_ptr<ClipboardRead> job(static_cast<ClipboardRead*>(p));
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  if (!pixbuf || !gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", &error, nullptr)) {
    job->pending->answer(error ? make_error(error->message) : Result<std::string>(std::string("{}")));
    g_clear_error(&error);
    return;
  }
  answer_image(*job, "image/png", reinterpret_cast<const guchar*>(buffer), size);
  g_free(buffer);
}

void on_clipboard_uris(GtkClipboard*, gchar** uris, gpointer p) {
  std::unique_ptr<ClipboardRead> job(static_cast<ClipboardRead*>(p));
  std::string list;
  for (gchar** u = uris; u && *u; ++u) list.append(*u).append("\r\n");
  // The same reading as a drop's uri-list: local files only.
  job->pending->answer(bridge::clipboard_paths_json(bridge::paths_from_uri_list(list)));
}

void on_clipboard_targets(GtkClipboard* clipboard, GdkAtom* atoms, gint count, gpointer p) {
  auto* job = static_cast<ClipboardRead*>(p);
  std::vector<std::string> offered;
  for (gint i = 0; i < count; ++i) {
    gchar* name = gdk_atom_name(atoms[i]);
    offered.emplace_back(name ? name : "");
    g_free(name);
  }
  // Copied files first: a file manager may offer a picture of them too.
  if (std::find(offered.begin(), offered.end(), "text/uri-list") != offered.end()) {
    gtk_clipboard_request_uris(clipboard, on_clipboard_uris, job);
  } else if (auto target = bridge::clipboard_image_target(offered)) {
    job->mime = *target;
    gtk_clipboard_request_contents(clipboard, gdk_atom_intern(target->c_str(), FALSE), on_clipboard_contents, job);
  } else if (count > 0 && gtk_targets_include_image(atoms, count, FALSE)) {
    gtk_clipboard_request_image(clipboard, on_clipboard_image, job);
  } else {
    job->pending->answer(std::string("{}"));
    delete job;
  }
}

void read_clipboard_media(HostWindow& w, std::shared_ptr<PendingReply> pending) {
  GtkClipboard* clipboard = gtk_widget_get_clipboard(GTK_WIDGET(w.view), GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_request_targets(clipboard, on_clipboard_targets, new ClipboardRead{std::move(pending), {}});
}

gboolean on_invoke_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* w = static_cast<HostWindow*>(data);
  GtkHost::Impl& d = *w->host;
  auto pending = std::make_shared<PendingReply>(d.queue, d.main_thread, reply, jsc_value_get_context(value));
  if (!shows_our_page(w->view)) {
    pending->answer(make_error("refused: commands come only from the program's own page"));
    return TRUE;
  }
  char* text = jsc_value_to_json(value, 0);
  json message = json::parse(text ? text : "", nullptr, false);
  g_free(text);
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    pending->answer(make_error("invalid command message"));
    return TRUE;
  }
  Invocation invocation;
  invocation.window_label = w->label;
  invocation.command = message["cmd"].get<std::string>();
  if (invocation.command == bridge::kClipboardCommand) {
    // The clipboard lives here, with the windows; only the dashboard, where
    // the editor is, reads it.
    if (w->label == bridge::kClipboardWindow) {
      read_clipboard_media(*w, std::move(pending));
    } else {
      pending->answer(make_error("refused: only the dashboard reads the clipboard"));
    }
    return TRUE;
  }
  invocation.args_json = "{}";
  if (message.contains("args") && message["args"].is_string()) {
    invocation.args_json = message["args"].get<std::string>();
    if (!is_json(invocation.args_json)) {
      pending->answer(make_error("invalid args for command " + invocation.command + ": not JSON"));
      return TRUE;
    }
  }
  dispatch_command(d, std::move(invocation), [pending](Result<std::string> r) { pending->answer(std::move(r)); });
  return TRUE;
}

// ---- raw-body commands: POST morvanith://app/__invoke/<command> ----

struct RawInvoke {
  GtkHost::Impl* host;
  std::weak_ptr<int> alive;  // the host's life token
  WebKitURISchemeRequest* request;
  Invocation invocation;
  GOutputStream* sink;
};

SchemeResponse raw_answer(const Result<std::string>& result) {
  if (!result.ok()) return text_response(400, result.error());
  if (!is_json(result.value())) return text_response(500, "the command's result is not JSON");
  SchemeResponse r;
  r.headers = {{"content-type", "application/json"}, {"cache-control", "no-store"}};
  r.body = result.value();
  return r;
}

void dispatch_raw(GtkHost::Impl& d, WebKitURISchemeRequest* request, Invocation invocation) {
  SchemeResponder respond = responder_for(d, request);
  dispatch_command(d, std::move(invocation),
                   [respond](Result<std::string> r) { respond(raw_answer(r)); });
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* job = static_cast<RawInvoke*>(data);
  GError* error = nullptr;
  gssize n = g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error);
  if (!job->alive.expired()) {
    if (n < 0) {
      finish(job->request, text_response(400, std::string("could not read the request body: ") +
                                                   (error ? error->message : "unknown error")));
    } else {
      GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(job->sink));
      gsize size = 0;
      const auto* p = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      job->invocation.raw_body = std::string(p ? p : "", size);
      g_bytes_unref(bytes);
      dispatch_raw(*job->host, job->request, std::move(job->invocation));
    }
  }
  g_clear_error(&error);
  g_object_unref(job->sink);
  g_object_unref(job->request);
  delete job;
}

void handle_raw_invoke(GtkHost::Impl& d, WebKitURISchemeRequest* request, std::string_view path) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::string_view(method) != "POST") {
    finish(request, text_response(405, "commands are POSTed"));
    return;
  }
  auto headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  // The bridge marks its requests with a header of its own. A document of
  // another origin cannot send that header without a CORS preflight, which
  // this scheme never grants, so an unmarked request is not the bridge's.
  // WebKit sends no Origin on same-origin requests; one that is present must
  // be ours.
  auto marker = headers.find(std::string(bridge::kInvokeMarkerHeader));
  auto origin = headers.find("origin");
  bool marked = marker != headers.end() && marker->second == "1";
  bool origin_ok = origin == headers.end() || origin->second == bridge::kAppOrigin;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  HostWindow* window = nullptr;
  for (const auto& [label, w] : d.windows) {
    if (w->view == view) window = w.get();
  }
  if (!marked || !origin_ok || !window || !shows_our_page(view)) {
    finish(request, text_response(403, "refused: commands come only from the program's own page"));
    return;
  }
  headers.erase(marker);
  auto command = bridge::percent_decode(path.substr(bridge::kInvokePath.size()));
  if (!command || command->empty()) {
    finish(request, text_response(400, "invalid command name"));
    return;
  }
  Invocation invocation;
  invocation.window_label = window->label;
  invocation.command = std::move(*command);
  invocation.args_json = "{}";
  invocation.headers = std::move(headers);

  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (!body) {
    invocation.raw_body = std::string();
    dispatch_raw(d, request, std::move(invocation));
    return;
  }
  auto* job = new RawInvoke{&d, d.life, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), std::move(invocation),
                            g_memory_output_stream_new_resizable()};
  g_output_stream_splice_async(
      job->sink, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body_read, job);
  g_object_unref(body);
}

// ---- the schemes ----

void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& d = *static_cast<GtkHost::Impl*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* raw_path = webkit_uri_scheme_request_get_path(request);
  std::string_view path = raw_path && *raw_path ? raw_path : "/";
  if (!uri || !bridge::is_app_url(uri)) {
    finish(request, text_response(404, "not found"));
    return;
  }
  if (starts_with(path, bridge::kInvokePath)) {
    handle_raw_invoke(d, request, path);
    return;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string_view verb = method ? method : "GET";
  if (verb != "GET" && verb != "HEAD") {
    finish(request, text_response(405, "method not allowed"));
    return;
  }
  std::optional<PageAsset> asset;
  if (auto decoded = bridge::percent_decode(path); decoded && d.options.pages) asset = d.options.pages(*decoded);
  if (!asset) {
    finish(request, text_response(404, "not found"));
    return;
  }
  std::optional<std::string> media_origin;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    media_origin = d.media_origin;
  }
  SchemeResponse r;
  r.headers = {{"content-type", asset->mime_type},
               {"content-security-policy", bridge::content_security_policy(media_origin)},
               {"x-content-type-options", "nosniff"}};
  if (verb == "GET") r.body = std::move(asset->body);
  finish(request, std::move(r));
}

void on_custom_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& d = *static_cast<GtkHost::Impl*>(data);
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  SchemeHandler handler;
  {
    std::lock_guard<std::mutex> lock(d.mutex);
    auto it = d.scheme_handlers.find(std::string_view(scheme ? scheme : ""));
    if (it != d.scheme_handlers.end()) handler = it->second;
  }
  if (!handler) {
    // Readable cross-origin, so the page sees a plain 404 rather than a
    // network error while nothing serves the scheme yet.
    SchemeResponse missing = text_response(404, "not found");
    missing.headers.emplace_back("access-control-allow-origin", "*");
    finish(request, std::move(missing));
    return;
  }
  SchemeRequest r;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  r.method = method ? method : "GET";
  r.uri = uri ? uri : "";
  r.path = path && *path ? path : "/";
  // A path that does not decode goes to the handler as it came, for the
  // handler's own checks to refuse.
  if (auto decoded = bridge::percent_decode(r.path)) r.path = std::move(*decoded);
  r.headers = lower_case_headers(webkit_uri_scheme_request_get_http_headers(request));
  handler(std::move(r), responder_for(d, request));
}

bool valid_scheme_name(const std::string& s) {
  static const char* const kTaken[] = {"http", "https", "file", "data", "blob", "about", "javascript",
                                       "ws",   "wss",   "ftp",  "resource", "morvanith"};
  if (s.empty() || !(s[0] >= 'a' && s[0] <= 'z')) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  for (const char* taken : kTaken) {
    if (s == taken) return false;
  }
  return true;
}

void register_web_scheme(GtkHost::Impl& d, const std::string& scheme) {
  // Secure and CORS-enabled, but not "local": a local scheme breaks blob URLs.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(d.web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  bool ours = scheme == bridge::kAppScheme;
  webkit_web_context_register_uri_scheme(d.web_context, scheme.c_str(), ours ? on_app_request : on_custom_request,
                                         &d, nullptr);
}

}  // namespace

void GtkHost::Impl::set_up_web_context() {
  if (release_source != 0) {
    g_source_remove(release_source);
    release_source = 0;
  }
  if (web_context) return;
  // Ephemeral: the page keeps nothing of its own, so nothing goes to disk.
  web_context = webkit_web_context_new_ephemeral();
  WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(web_context);
  webkit_website_data_manager_set_network_proxy_settings(data, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
  // The media scheme is known from the start, answering 404 until the
  // program plugs its handler in.
  for (std::string_view known : {bridge::kAppScheme, bridge::kMediaScheme}) {
    if (std::find(web_schemes.begin(), web_schemes.end(), known) == web_schemes.end()) {
      web_schemes.emplace_back(known);
    }
  }
  for (const std::string& scheme : web_schemes) register_web_scheme(*this, scheme);
  watch_downloads();
}

void GtkHost::Impl::schedule_web_context_release() {
  if (!web_context || release_source != 0) return;
  // From an idle callback: the last view lets go of its context only once
  // GTK has finished destroying its window.
  release_source = g_idle_add(
      [](gpointer data) -> gboolean {
        auto& d = *static_cast<GtkHost::Impl*>(data);
        d.release_source = 0;
        if (d.windows.empty()) d.release_web_context();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkHost::Impl::release_web_context() {
  if (release_source != 0) {
    g_source_remove(release_source);
    release_source = 0;
  }
  if (!web_context) return;
  g_object_unref(web_context);
  web_context = nullptr;
  malloc_trim(0);
}

void GtkHost::Impl::ensure_web_scheme(const std::string& scheme) {
  for (const auto& s : web_schemes) {
    if (s == scheme) return;
  }
  web_schemes.push_back(scheme);
  if (web_context) register_web_scheme(*this, scheme);
}

void GtkHost::Impl::install_bridge_script(HostWindow& w) {
  std::string base;
  {
    std::lock_guard<std::mutex> lock(mutex);
    base = media_base;
  }
  std::string source = bridge::bridge_script(base);
  const char* const allow[] = {"morvanith://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_remove_all_scripts(w.content);
  webkit_user_content_manager_add_script(w.content, script);
  webkit_user_script_unref(script);

  // Asked once per process: the fonts a desktop has do not change while a
  // window shows (a font installed meanwhile is found by the next process).
  static const std::string fonts = installed_font_stacks_css(page_font_stacks(), fontconfig_has_family);
  WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(fonts.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_STYLE_LEVEL_AUTHOR, allow, nullptr);
  webkit_user_content_manager_remove_all_style_sheets(w.content);
  webkit_user_content_manager_add_style_sheet(w.content, sheet);
  webkit_user_style_sheet_unref(sheet);
}

void GtkHost::Impl::attach_bridge(HostWindow& w) {
  install_bridge_script(w);
  std::string channel(bridge::kInvokeChannel);
  webkit_user_content_manager_register_script_message_handler_with_reply(w.content, channel.c_str(), nullptr);
  std::string signal = "script-message-with-reply-received::" + channel;
  g_signal_connect(w.content, signal.c_str(), G_CALLBACK(on_invoke_message), &w);
}

void GtkHost::Impl::detach_bridge(HostWindow& w) { g_signal_handlers_disconnect_by_data(w.content, &w); }

void GtkHost::Impl::evaluate(HostWindow& w, const std::string& script) {
  if (!shows_our_page(w.view)) return;
  webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void GtkHost::Impl::deliver_event(const std::optional<std::string>& label, const std::string& script) {
  for (auto& [name, w] : windows) {
    if (!label || *label == name) evaluate(*w, script);
  }
}

// ---- GtkHost page operations ----

Status GtkHost::emit(std::string_view event, std::string_view payload_json) {
  auto script = bridge::event_script(event, payload_json);
  if (!script) return make_error(script.error());
  Impl* d = impl_.get();
  if (d->on_main()) {
    d->deliver_event(std::nullopt, *script);
  } else {
    d->queue->post([d, s = std::move(*script)] { d->deliver_event(std::nullopt, s); });
  }
  return {};
}

Status GtkHost::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  auto script = bridge::event_script(event, payload_json);
  if (!script) return make_error(script.error());
  Impl* d = impl_.get();
  std::optional<std::string> target{std::string(label)};
  if (d->on_main()) {
    d->deliver_event(target, *script);
  } else {
    d->queue->post([d, target, s = std::move(*script)] { d->deliver_event(target, s); });
  }
  return {};
}

void GtkHost::register_scheme(const std::string& scheme, SchemeHandler handler) {
  if (!valid_scheme_name(scheme)) {
    std::fprintf(stderr, "[Morvanith] refused to register the URI scheme \"%s\"\n", scheme.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->scheme_handlers[scheme] = std::move(handler);
  }
  impl_->run_on_main([this, &scheme] { impl_->ensure_web_scheme(scheme); });
}

}  // namespace mv::platform
