/*
 * Puts a BenchHost behind a loopback HTTP server, turning requests into host calls and host events
 * into a stream the browser can read. Handlers run on httplib's worker threads: a command is
 * passed to the host's main loop while its worker blocks on a future, whereas a scheme handler is
 * called on the worker itself. An event stream keeps its worker in a loop that takes frames from a
 * PageStream until the page leaves or the host closes its pages. start() must bind and set the
 * origin before it launches the listening thread, and stop() must close the pages before it joins
 * that thread.
 */
#include "bench_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "page/page_files.h"

namespace mv::bench {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kInvokePrefix = "/__invoke/";
constexpr std::string_view kSchemePrefix = "/__scheme/";
// Header names are written in lower case here because they are looked up in the map from
// lower_case_headers(), whose keys are all lower case.
constexpr const char* kMarkerHeader = "x-morvanith-invoke";
constexpr const char* kWindowHeader = "x-morvanith-window";
// A command that has not answered by then is reported as hung.
constexpr auto kCommandTimeout = 120s;
// How often an idle event stream is written to, which is also how soon a
// page that went away stops counting as an open window.
constexpr auto kStreamPing = 1000ms;

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for a negative char, which a
  // byte above 127 can be.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Window labels and scheme names: short, plain ASCII.
bool plain_name(std::string_view s) {
  // The allowed set leaves out the slash, the percent sign and spaces, which scheme() relies on
  // when it cuts a name out of an address.
  if (s.empty() || s.size() > 64) return false;
  return std::all_of(s.begin(), s.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '+'; });
}

void text(httplib::Response& res, int status, const std::string& body) {
  res.status = status;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body, "text/plain; charset=utf-8");
}

void json_reply(httplib::Response& res, const json& body) {
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(body.dump(), "application/json");
}

std::map<std::string, std::string> lower_case_headers(const httplib::Request& req) {
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : req.headers) {
    // A header sent twice keeps both values: a first value "a" and a second "b" become "a, b".
    auto [at, fresh] = out.emplace(lower(name), value);
    if (!fresh) at->second += ", " + value;
  }
  return out;
}

// Streams a file range in pieces; the file is opened once per response.
httplib::ContentProvider file_range_provider(const std::filesystem::path& path, std::uint64_t offset) {
  // Held by shared_ptr because the provider is called once per piece and must be copyable, which a
  // std::ifstream is not.
  auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
  return [in, offset](std::size_t at, std::size_t length, httplib::DataSink& sink) {
    if (!*in) return false;
    // at counts from the start of the response, not of the file: with offset 1000 and 65536 bytes
    // already sent, reading resumes at byte 66536.
    in->seekg(static_cast<std::streamoff>(offset + at));
    // At most 64 KiB are read per call, and httplib calls again for the rest. If the file ends
    // early, the bytes found are sent and the next call returns false, which aborts the response.
    std::string buffer(std::min<std::size_t>(length, 64 * 1024), '\0');
    in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    auto got = static_cast<std::size_t>(in->gcount());
    if (got == 0) return false;
    return sink.write(buffer.data(), got);
  };
}

void send_scheme_response(platform::SchemeResponse answer, httplib::Response& res) {
  res.status = answer.status;
  std::string type;
  for (const auto& [name, value] : answer.headers) {
    std::string key = lower(name);
    if (key == "content-type") {
      // Held back from the header loop because set_content() and set_content_provider() write the
      // type themselves.
      type = value;
    } else if (key != "content-length") {  // the server writes its own
      res.set_header(name, value);
    }
  }
  if (answer.file) {
    res.set_content_provider(answer.file_length, type.empty() ? "application/octet-stream" : type,
                             file_range_provider(*answer.file, answer.file_offset));
  } else if (!answer.body.empty() || !type.empty()) {
    // Reached for an empty body too when a type was given; with neither, only the status and
    // headers go out.
    res.set_content(answer.body, type.empty() ? "application/octet-stream" : type);
  }
}

}  // namespace

std::string bench_content_security_policy() {
  // Everything starts out forbidden and is then opened by kind. connect-src 'self' is what permits
  // fetch and EventSource requests back to this server.
  return "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob:; media-src 'self' data: blob:; connect-src 'self'; font-src 'self'; "
         "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

// The state shared by the request handlers. origin is written before the listening thread starts
// and not changed afterwards, so the handlers read it without a lock.
struct BenchServer::Impl {
  explicit Impl(BenchHost& h) : host(h) {}

  BenchHost& host;
  httplib::Server server;
  std::thread thread;
  std::string origin;

  void routes();
  void invoke(const httplib::Request& req, httplib::Response& res);
  void events(const httplib::Request& req, httplib::Response& res);
  void scheme(const httplib::Request& req, httplib::Response& res);
  void page(const httplib::Request& req, httplib::Response& res);
  void test_emit(const httplib::Request& req, httplib::Response& res);
  void test_drag(const httplib::Request& req, httplib::Response& res);
  void test_status(httplib::Response& res);
  void test_log(httplib::Response& res);
};

void BenchServer::Impl::routes() {
  server.Post(R"(/__invoke/.+)", [this](const httplib::Request& req, httplib::Response& res) { invoke(req, res); });
  server.Get("/__events", [this](const httplib::Request& req, httplib::Response& res) { events(req, res); });
  server.Get(R"(/__scheme/.*)", [this](const httplib::Request& req, httplib::Response& res) { scheme(req, res); });
  server.Options(R"(/__scheme/.*)", [this](const httplib::Request& req, httplib::Response& res) { scheme(req, res); });
  server.Post("/__test/emit", [this](const httplib::Request& req, httplib::Response& res) { test_emit(req, res); });
  server.Post("/__test/drag", [this](const httplib::Request& req, httplib::Response& res) { test_drag(req, res); });
  server.Get("/__test/status", [this](const httplib::Request&, httplib::Response& res) { test_status(res); });
  server.Get("/__test/log", [this](const httplib::Request&, httplib::Response& res) { test_log(res); });
  // quit() only sets a flag and wakes the loop, so this handler can still send its reply while the
  // main thread finishes the queued jobs.
  server.Post("/__test/quit", [this](const httplib::Request&, httplib::Response& res) {
    host.quit(0);
    json_reply(res, nullptr);
  });
  // The browser asks for an icon on its own; the desktop's web views never do.
  server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
  // httplib tries GET patterns in the order they were registered, so this catch-all must stay last
  // or it would swallow the routes above.
  server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { page(req, res); });
}

void BenchServer::Impl::page(const httplib::Request& req, httplib::Response& res) {
  auto file = find_page_file(req.path);
  if (!file) {
    text(res, 404, "not found");
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  if (file->mime.starts_with("text/html")) res.set_header("Content-Security-Policy", bench_content_security_policy());
  res.set_content(std::move(file->bytes), std::string(file->mime));
}

void BenchServer::Impl::invoke(const httplib::Request& req, httplib::Response& res) {
  auto headers = lower_case_headers(req);
  // Only the shim sends the marker, and a page of another origin cannot add
  // it without a preflight that this server never grants.
  auto marker = headers.find(kMarkerHeader);
  if (marker == headers.end() || (marker->second != "json" && marker->second != "raw")) {
    text(res, 403, "refused: commands come only from the bench's bridge");
    return;
  }
  if (auto from = headers.find("origin"); from != headers.end() && from->second != origin) {
    text(res, 403, "refused: commands come only from the bench's own origin");
    return;
  }
  const bool raw = marker->second == "raw";
  // Removed, like the window header below, so that a raw command does not see the bridge's own
  // headers among those passed on. The value has to be read first, since erasing invalidates the
  // iterator.
  headers.erase(marker);

  platform::Invocation invocation;
  invocation.command = req.path.substr(kInvokePrefix.size());  // already percent-decoded
  invocation.window_label = "main";
  if (auto window = headers.find(kWindowHeader); window != headers.end()) {
    if (!plain_name(window->second)) {
      text(res, 400, "invalid window label");
      return;
    }
    invocation.window_label = window->second;
    headers.erase(window);
  }
  invocation.args_json = "{}";
  // A raw command carries its bytes and headers, and its args stay "{}". A JSON command carries
  // only its args, and an empty body counts as "{}".
  if (raw) {
    invocation.raw_body = req.body;
    invocation.headers = std::move(headers);
  } else if (!req.body.empty()) {
    if (!json::accept(req.body)) {
      text(res, 400, "invalid args for command " + invocation.command + ": not JSON");
      return;
    }
    invocation.args_json = req.body;
  }

  // Shared with the responder because the command may answer after this function has given up with
  // a 504; the late value then lands in a promise that nobody reads. BenchHost::invoke() passes on
  // one answer only, which matters because a second set_value() would throw.
  auto answer = std::make_shared<std::promise<Result<std::string>>>();
  std::future<Result<std::string>> reply = answer->get_future();
  host.invoke(std::move(invocation), [answer](Result<std::string> result) { answer->set_value(std::move(result)); });
  if (reply.wait_for(kCommandTimeout) != std::future_status::ready) {
    text(res, 504, "the command did not answer");
    return;
  }
  Result<std::string> result = reply.get();
  if (!result.ok()) {
    text(res, 400, result.error());
    return;
  }
  // The text is sent on unchanged as application/json, so it has to parse: "null" passes, while an
  // empty string ends in a 500.
  if (!json::accept(result.value())) {
    text(res, 500, "the command's result is not JSON");
    return;
  }
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content(result.value(), "application/json");
}

void BenchServer::Impl::events(const httplib::Request& req, httplib::Response& res) {
  std::string label = req.has_param("window") ? req.get_param_value("window") : "main";
  if (!plain_name(label)) {
    text(res, 400, "invalid window label");
    return;
  }
  // Registered before the response starts, so every event sent after the
  // page sees the stream open reaches it.
  std::shared_ptr<PageStream> stream = host.connect_page(label);
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  auto greeted = std::make_shared<bool>(false);
  res.set_chunked_content_provider(
      "text/event-stream",
      [stream, greeted](std::size_t, httplib::DataSink& sink) {
        // The first call writes at once instead of waiting in take(), so the page learns that the
        // stream is open. In the event-stream format, retry sets the reconnection delay, here 250
        // ms, and a line starting with a colon is a comment.
        if (!*greeted) {
          *greeted = true;
          static const std::string hello = "retry: 250\n: connected\n\n";
          return sink.write(hello.data(), hello.size());
        }
        auto frames = stream->take(kStreamPing);
        if (!frames) {  // the bench is shutting down
          sink.done();
          return true;
        }
        // An empty list means that a second passed without events. Writing the ping is what
        // reveals a closed tab: the write fails, the response ends and the release callback below
        // disconnects the page.
        if (frames->empty()) {
          static const std::string ping = ": ping\n\n";
          return sink.write(ping.data(), ping.size());
        }
        for (const auto& frame : *frames) {
          if (!sink.write(frame.data(), frame.size())) return false;
        }
        return true;
      },
      [this, stream](bool) { host.disconnect_page(stream); });
}

// For a scheme named pic, the target /__scheme/pic/a%20b?x=1 gives the uri "/a%20b?x=1" and the
// path "/a b". The path is cut by the length of the name, which works because plain_name() refuses
// percent signs, so an accepted name is equally long encoded and decoded.
void BenchServer::Impl::scheme(const httplib::Request& req, httplib::Response& res) {
  // /__scheme/<name>/<path>: the path goes on still percent-encoded, as a web
  // view hands a custom scheme's address to the program.
  std::string_view target = req.target;
  target.remove_prefix(kSchemePrefix.size());
  std::size_t slash = target.find('/');
  std::string name(target.substr(0, slash));
  platform::SchemeHandler handler = plain_name(name) ? host.scheme(name) : nullptr;
  // This must come before target.substr(slash) below, which throws when no slash was found.
  if (!handler || slash == std::string_view::npos) {
    text(res, 404, "no such scheme");
    return;
  }
  // The handler answers byte ranges itself; keep the server from applying
  // them a second time to the range it already cut.
  const_cast<httplib::Request&>(req).ranges.clear();

  platform::SchemeRequest request;
  request.method = req.method;
  request.uri = std::string(target.substr(slash));
  request.path = req.path.substr(kSchemePrefix.size() + name.size());
  request.headers = lower_case_headers(req);
  auto answer = std::make_shared<std::promise<platform::SchemeResponse>>();
  std::future<platform::SchemeResponse> reply = answer->get_future();
  // The handler has to answer just once, because set_value() throws on a second call. It may do so
  // from another thread, or after the timeout, since the promise is shared.
  handler(std::move(request), [answer](platform::SchemeResponse r) { answer->set_value(std::move(r)); });
  if (reply.wait_for(kCommandTimeout) != std::future_status::ready) {
    text(res, 504, "the scheme did not answer");
    return;
  }
  send_scheme_response(reply.get(), res);
}

void BenchServer::Impl::test_emit(const httplib::Request& req, httplib::Response& res) {
  json body = json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("event") || !body["event"].is_string()) {
    text(res, 400, "expected {event, payload, window?}");
    return;
  }
  // Dumped to text because the host takes JSON text and parses it again; a missing payload is sent
  // as null.
  std::string payload = body.contains("payload") ? body["payload"].dump() : "null";
  std::string event = body["event"].get<std::string>();
  // A window that is not a string is ignored, and the event then goes to every page.
  Status sent = body.contains("window") && body["window"].is_string()
                    ? host.emit_to(body["window"].get<std::string>(), event, payload)
                    : host.emit(event, payload);
  if (!sent) {
    text(res, 400, sent.error());
    return;
  }
  json_reply(res, nullptr);
}

void BenchServer::Impl::test_drag(const httplib::Request& req, httplib::Response& res) {
  json body = json::parse(req.body, nullptr, false);
  if (!body.is_object()) {
    text(res, 400, "expected a JSON object");
    return;
  }
  std::string label = "main";
  if (body.contains("window") && body["window"].is_string()) label = body["window"].get<std::string>();
  // The label only chooses the receivers, so it is taken out of the message that the page gets.
  body.erase("window");
  Status sent = host.send_drag_drop(label, body.dump());
  if (!sent) {
    text(res, 400, sent.error());
    return;
  }
  json_reply(res, nullptr);
}

void BenchServer::Impl::test_status(httplib::Response& res) {
  json windows = json::array();
  for (const auto& line : host.window_log()) windows.push_back(line);
  // Each of the three host calls takes the lock for itself, so an event emitted in between can
  // show up in one part of the reply and not in another.
  json_reply(res, {{"pages", host.connected_pages()}, {"window_log", windows}, {"emitted", host.emitted_counts()}});
}

void BenchServer::Impl::test_log(httplib::Response& res) {
  json list = json::array();
  for (const auto& r : host.invocations()) {
    // Args that do not parse are listed as a plain string instead of being dropped. In the fields
    // below, a null raw_size marks a command without a raw body, and a null ok one that is still
    // unanswered.
    json args = json::parse(r.args_json, nullptr, false);
    json entry = {
        {"window", r.window}, {"command", r.command}, {"args", args.is_discarded() ? json(r.args_json) : args}};
    entry["raw_size"] = r.raw_size ? json(*r.raw_size) : json(nullptr);
    entry["ok"] = r.ok ? json(*r.ok) : json(nullptr);
    list.push_back(std::move(entry));
  }
  json_reply(res, {{"invocations", list}});
}

BenchServer::BenchServer(BenchHost& host) : impl_(std::make_unique<Impl>(host)) {}

BenchServer::~BenchServer() { stop(); }

Result<std::string> BenchServer::start(int port) {
  Impl& d = *impl_;
  // Each open event stream holds a worker for as long as its page lives.
  d.server.new_task_queue = [] { return new httplib::ThreadPool(48); };
  // stop() waits for idle kept-alive connections to time out: keep that short.
  d.server.set_keep_alive_timeout(1);
  // One request per connection: a client reusing an idle connection at the
  // moment the server drops it would see "other side closed".
  d.server.set_keep_alive_max_count(1);
  // Equals 268,435,456 bytes (256 MiB); httplib refuses a larger body before a handler sees it.
  d.server.set_payload_max_length(256u * 1024u * 1024u);
  d.routes();
  // Binding happens on the calling thread, so a port already in use is returned as an error and
  // the chosen number is known before anything is served. Port 0 lets the system pick a free one.
  int bound =
      port == 0 ? d.server.bind_to_any_port("127.0.0.1") : (d.server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) return make_error("cannot listen on 127.0.0.1");
  d.origin = "http://127.0.0.1:" + std::to_string(bound);
  d.thread = std::thread([&d] { d.server.listen_after_bind(); });
  return d.origin;
}

void BenchServer::stop() {
  Impl& d = *impl_;
  // Makes a second call harmless, such as the destructor's after an explicit stop(), and covers a
  // server that never started.
  if (!d.thread.joinable()) return;
  // Comes first because stream handlers loop for as long as their PageStream is open; without it,
  // join() would wait for every connected page to leave.
  d.host.close_pages();
  d.server.stop();
  d.thread.join();
}

}  // namespace mv::bench
