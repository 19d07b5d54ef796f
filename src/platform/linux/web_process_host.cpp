#include "platform/linux/web_process_host.h"

#include <glib-unix.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/ports/events.h"
#include "platform/linux/self_spawn.h"
#include "platform/linux/web_host_channel.h"
#include "platform/linux/web_host_child.h"

namespace mv::platform {
namespace {

using webhost::json;

// A window operation the process has not carried out by then never will be:
// the process is ended and its windows count as gone. Generous, since the
// first window of a new process also starts the toolkit and the engine.
constexpr auto kCallTimeout = std::chrono::seconds(15);
constexpr const char* kEnded = "the window process has ended";

}  // namespace

WebProcessHost::WebProcessHost(Host& loop, std::string executable)
    : loop_(loop), executable_(std::move(executable)) {
  // A restart runs the program again in this same process: the window
  // process of the image before it ends with its socket, and is ours to
  // reap.
  if (GDir* dir = g_dir_open("/proc", 0, nullptr)) {
    const pid_t self = ::getpid();
    while (const char* name = g_dir_read_name(dir)) {
      char* end = nullptr;
      long pid = std::strtol(name, &end, 10);
      if (!end || *end != '\0' || pid <= 0) continue;
      gchar* stat = nullptr;
      std::string path = std::string("/proc/") + name + "/stat";
      if (!g_file_get_contents(path.c_str(), &stat, nullptr, nullptr)) continue;
      // "pid (comm) state ppid ...": the name may hold anything but ')'s at its end.
      const char* close = std::strrchr(stat, ')');
      int ppid = 0;
      if (close && std::sscanf(close + 1, " %*c %d", &ppid) == 1 && ppid == self) {
        g_child_watch_add(static_cast<GPid>(pid), [](GPid p, gint, gpointer) { g_spawn_close_pid(p); }, nullptr);
      }
      g_free(stat);
    }
    g_dir_close(dir);
  }
}

WebProcessHost::~WebProcessHost() {
  if (flush_source_) g_source_remove(flush_source_);
  if (watch_) g_source_remove(watch_);
  if (reap_source_) g_source_remove(reap_source_);
  std::shared_ptr<webhost::Channel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = std::move(channel_);
  }
  channel.reset();  // closes the socket: the process ends on its own
  if (pid_ > 0) ::kill(-pid_, SIGTERM);
  if (pid_ > 0) dying_.push_back(pid_);
  // Two seconds for them and the engine's processes to go; then they are
  // ended, so none is ever left behind.
  for (pid_t pid : dying_) {
    bool gone = false;
    for (int i = 0; i < 200 && !gone; ++i) {
      gone = ::waitpid(pid, nullptr, WNOHANG) != 0;
      if (!gone) ::usleep(10000);
    }
    if (gone) continue;
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

void WebProcessHost::set_media_folder_source(std::function<std::filesystem::path()> folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  media_folder_ = std::move(folder);
}

void WebProcessHost::prepare_for_window() {
  loop_.post([this] { (void)ensure_process(); });
}

// ---- the process ----

bool WebProcessHost::ensure_process() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (channel_ && !channel_->closed()) return true;
  }
  if (pid_ > 0 || watch_) end_process(true);

  // A process group of its own, which the engine's processes join: when it
  // ends unasked (killed, crashed) they are ended with it, not left behind.
  auto spawned = spawn_helper(executable_, kWebHostFlag, true);
  if (!spawned) {
    std::fprintf(stderr, "[Morvanith] failed to start the window process: %s\n", spawned.error().c_str());
    return false;
  }
  pid_ = spawned->pid;
  auto channel = std::make_shared<webhost::Channel>(spawned->fd);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel_ = channel;
  }
  watch_ = g_unix_fd_add(spawned->fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable, this);
  send_hello();
  return true;
}

// Reaps the processes that were told to end. Only this does, so until then
// each id, and its group's, is still the process's own and safe to signal.
gboolean WebProcessHost::reap(gpointer data) {
  auto* self = static_cast<WebProcessHost*>(data);
  std::erase_if(self->dying_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  if (!self->dying_.empty()) return G_SOURCE_CONTINUE;
  self->reap_source_ = 0;
  return G_SOURCE_REMOVE;
}

void WebProcessHost::send_hello() {
  json schemes = json::array();
  std::shared_ptr<webhost::Channel> channel;
  json hello = {{"t", "hello"}};
  std::function<std::filesystem::path()> media_folder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [name, handler] : schemes_) schemes.push_back(name);
    media_folder = media_folder_;
    channel = channel_;
  }
  // Outside the lock: the source may take the shared state's.
  if (media_folder) hello["media_folder"] = media_folder().string();
  hello["schemes"] = std::move(schemes);
  if (channel) channel->send(hello);
}

// The process has gone or is of no further use: its windows are gone with
// it, each reported destroyed, as a closed window is.
void WebProcessHost::end_process(bool kill_it) {
  if (watch_) g_source_remove(watch_);
  watch_ = 0;
  std::shared_ptr<webhost::Channel> channel;
  bool had_windows = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = std::move(channel_);
    had_windows = !visible_by_label_.empty();
    visible_by_label_.clear();
  }
  if (channel) channel->close();
  // A process that ends by itself has closed its end already; the rest of
  // its group (the engine's processes) goes with it.
  if (pid_ > 0) {
    if (kill_it) ::kill(pid_, SIGKILL);
    ::kill(-pid_, SIGTERM);
    dying_.push_back(pid_);
    pid_ = 0;
    if (!reap_source_) reap_source_ = g_timeout_add(100, reap, this);
  }
  done_.clear();
  incoming_.clear();
  held_.clear();  // their answers would go to the next process
  // What the process's traffic held (the pages sent, their replies) goes back
  // to the system now, not with the next window's.
  channel.reset();
  ::malloc_trim(0);
  std::map<std::uint64_t, WindowEventHandler> handlers;
  handlers.swap(handlers_);
  // The window being built has not been promised yet: its build fails instead.
  if (auto it = handlers.find(building_); it != handlers.end()) {
    handlers_.insert(*it);
    handlers.erase(it);
  }
  for (auto& [id, handler] : handlers) {
    if (handler) handler(WindowEvent::Destroyed);
  }
  if (had_windows) {
    ExitRequestHandler exit_handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      exit_handler = exit_handler_;
    }
    if (exit_handler && exit_handler(std::nullopt)) loop_.request_exit(0);
  }
}

gboolean WebProcessHost::on_readable(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<WebProcessHost*>(data);
  self->flush_held();
  std::shared_ptr<webhost::Channel> channel;
  {
    std::lock_guard<std::mutex> lock(self->mutex_);
    channel = self->channel_;
  }
  if (!channel) return G_SOURCE_CONTINUE;
  std::vector<webhost::Frame> frames;
  bool open = channel->read_available(frames);
  self->take(std::move(frames));
  if (open) return G_SOURCE_CONTINUE;
  // The source goes with this return, not through end_process.
  self->watch_ = 0;
  self->end_process(false);
  return G_SOURCE_REMOVE;
}

// ---- messages from the process ----

// In the order they came, whoever reads them: a handler run from here may
// start a window operation, which reads on and handles what follows first.
void WebProcessHost::take(std::vector<webhost::Frame> frames) {
  for (webhost::Frame& f : frames) incoming_.push_back(std::move(f));
  while (!incoming_.empty()) {
    webhost::Frame f = std::move(incoming_.front());
    incoming_.pop_front();
    dispatch(std::move(f), calls_ > 0);
  }
}

void WebProcessHost::dispatch(webhost::Frame frame, bool in_call) {
  const std::string type = frame.message["t"].get<std::string>();
  if (type == "done") {
    auto id = webhost::uint_field(frame.message, "id");
    if (!id) return;
    auto error = webhost::string_field(frame.message, "error");
    done_[*id] = error ? Status(make_error(*error)) : Status();
  } else if (type == "state") {
    apply_state(frame.message);
  } else if (type == "event") {
    deliver_event(frame.message);
  } else if (type == "invoke" || type == "scheme") {
    if (in_call || !held_.empty()) {
      held_.push_back(std::move(frame));
      if (!flush_source_) {
        flush_source_ = g_idle_add(
            [](gpointer data) -> gboolean {
              auto* self = static_cast<WebProcessHost*>(data);
              self->flush_source_ = 0;
              self->flush_held();
              return G_SOURCE_REMOVE;
            },
            this);
      }
    } else if (type == "invoke") {
      run_command(std::move(frame));
    } else {
      run_scheme(std::move(frame));
    }
  }
}

void WebProcessHost::flush_held() {
  while (!held_.empty()) {
    webhost::Frame frame = std::move(held_.front());
    held_.pop_front();
    if (frame.message["t"] == "invoke") {
      run_command(std::move(frame));
    } else {
      run_scheme(std::move(frame));
    }
  }
}

void WebProcessHost::apply_state(const json& m) {
  auto label = webhost::string_field(m, "label");
  if (!label) return;
  bool exists = m.value("exists", false);
  bool visible = m.value("visible", false);
  std::lock_guard<std::mutex> lock(mutex_);
  if (exists) {
    visible_by_label_[*label] = visible;
  } else {
    visible_by_label_.erase(*label);
  }
}

void WebProcessHost::deliver_event(const json& m) {
  auto window = webhost::uint_field(m, "window");
  auto name = webhost::string_field(m, "event");
  if (!window || !name) return;
  auto event = webhost::window_event_from_name(*name);
  auto it = handlers_.find(*window);
  if (!event || it == handlers_.end()) return;
  WindowEventHandler handler = it->second;
  if (*event == WindowEvent::Destroyed) handlers_.erase(it);
  if (handler) handler(*event);
  if (*event != WindowEvent::Destroyed) return;
  // The last window gone: asked as the single-process host asks.
  bool none_left = false;
  ExitRequestHandler exit_handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    none_left = visible_by_label_.empty();
    exit_handler = exit_handler_;
  }
  if (none_left && handlers_.empty() && exit_handler && exit_handler(std::nullopt)) loop_.request_exit(0);
}

void WebProcessHost::run_command(webhost::Frame frame) {
  auto call = webhost::uint_field(frame.message, "call");
  auto invocation = webhost::invocation_from_json(frame.message, std::move(frame.blob));
  std::shared_ptr<webhost::Channel> channel;
  CommandHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = channel_;
    handler = command_handler_;
  }
  if (!call || !channel) return;
  std::weak_ptr<webhost::Channel> weak = channel;
  std::uint64_t id = *call;
  CommandResponder respond = [weak, id](Result<std::string> result) {
    auto c = weak.lock();
    if (!c) return;
    json reply = {{"t", "command_reply"}, {"call", id}};
    if (result) {
      // Attached as bytes: inside the message it would be escaped here and
      // parsed again there, megabytes for the dashboard's data.
      reply["value_attached"] = true;
      c->send(reply, *result);
    } else {
      reply["error"] = result.error();
      c->send(reply);
    }
  };
  if (!invocation) {
    respond(make_error(invocation.error()));
    return;
  }
  if (!handler) {
    respond(make_error("command " + invocation->command + " not found"));
    return;
  }
  handler(std::move(*invocation), std::move(respond));
}

void WebProcessHost::run_scheme(webhost::Frame frame) {
  auto call = webhost::uint_field(frame.message, "call");
  auto scheme = webhost::string_field(frame.message, "scheme");
  auto request = webhost::scheme_request_from_json(frame.message);
  std::shared_ptr<webhost::Channel> channel;
  SchemeHandler handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = channel_;
    if (scheme) {
      if (auto it = schemes_.find(*scheme); it != schemes_.end()) handler = it->second;
    }
  }
  if (!call || !channel) return;
  std::weak_ptr<webhost::Channel> weak = channel;
  std::uint64_t id = *call;
  SchemeResponder respond = [weak, id](SchemeResponse response) {
    auto c = weak.lock();
    if (!c) return;
    json reply = webhost::to_json(response);
    reply["t"] = "scheme_reply";
    reply["call"] = id;
    c->send(reply, response.body);
  };
  if (!request || !handler) {
    SchemeResponse missing;
    missing.status = 404;
    respond(std::move(missing));
    return;
  }
  handler(std::move(*request), std::move(respond));
}

// ---- window operations ----

Status WebProcessHost::call(json message) {
  if (!ensure_process()) return make_error("the window process could not be started");
  std::shared_ptr<webhost::Channel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    channel = channel_;
  }
  std::uint64_t id = next_request_++;
  message["id"] = id;
  if (!channel || !channel->send(message)) {
    end_process(true);
    return make_error(kEnded);
  }
  const auto deadline = std::chrono::steady_clock::now() + kCallTimeout;
  struct Depth {
    int& n;
    explicit Depth(int& count) : n(count) { ++n; }
    ~Depth() { --n; }
  } depth(calls_);
  for (;;) {
    if (auto it = done_.find(id); it != done_.end()) {
      Status result = std::move(it->second);
      done_.erase(it);
      return result;
    }
    // A nested operation (from a handler run below) may have ended it.
    if (channel->closed()) {
      end_process(true);
      return make_error(kEnded);
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      std::fprintf(stderr, "[Morvanith] the window process does not answer; ending it\n");
      end_process(true);
      return make_error("the window process does not answer");
    }
    pollfd p{channel->fd(), POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) {
      end_process(true);
      return make_error(kEnded);
    }
    if (ready <= 0) continue;
    std::vector<webhost::Frame> frames;
    bool open = channel->read_available(frames);
    take(std::move(frames));
    if (!open && done_.find(id) == done_.end()) {
      end_process(true);
      return make_error(kEnded);
    }
  }
}

Status WebProcessHost::build_window(const WindowOptions& options, WindowEventHandler on_event) {
  Status result = make_error("the program is ending");
  loop_.post_and_wait([&] {
    // A process that was ending by itself just as this window came is
    // replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::uint64_t window = next_window_++;
      handlers_[window] = on_event;
      building_ = window;
      result = call({{"t", "build"}, {"window", window}, {"options", webhost::to_json(options)}});
      building_ = 0;
      if (result) return;
      handlers_.erase(window);
      // Only a process that went away is worth a second try.
      if (result.error() != kEnded) return;
    }
  });
  return result;
}

bool WebProcessHost::window_exists(std::string_view label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return visible_by_label_.find(label) != visible_by_label_.end();
}

bool WebProcessHost::window_visible(std::string_view label) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = visible_by_label_.find(label);
  return it != visible_by_label_.end() && it->second;
}

void WebProcessHost::window_op(const char* type, std::string_view label, json extra) {
  if (!window_exists(label)) return;
  extra["t"] = type;
  extra["label"] = std::string(label);
  loop_.post_and_wait([&] { (void)call(std::move(extra)); });
}

void WebProcessHost::close_window(std::string_view label) { window_op("close", label); }

void WebProcessHost::show_without_focus(std::string_view label) { window_op("show", label); }

void WebProcessHost::show_and_focus(std::string_view label) { window_op("focus", label); }

void WebProcessHost::set_window_position(std::string_view label, std::int32_t x, std::int32_t y) {
  window_op("position", label, {{"x", x}, {"y", y}});
}

void WebProcessHost::set_window_size(std::string_view label, std::uint32_t width, std::uint32_t height) {
  window_op("size", label, {{"width", width}, {"height", height}});
}

// ---- events to the pages ----

Status WebProcessHost::emit(std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name: " + std::string(event));
  if (!json::accept(payload_json)) return make_error("the payload of event " + std::string(event) + " is not JSON");
  std::lock_guard<std::mutex> lock(mutex_);
  // No window, no page to hear it.
  if (!channel_ || visible_by_label_.empty()) return {};
  channel_->send({{"t", "emit"}, {"event", std::string(event)}, {"payload", std::string(payload_json)}});
  return {};
}

Status WebProcessHost::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name: " + std::string(event));
  if (!json::accept(payload_json)) return make_error("the payload of event " + std::string(event) + " is not JSON");
  std::lock_guard<std::mutex> lock(mutex_);
  if (!channel_ || visible_by_label_.find(label) == visible_by_label_.end()) return {};
  channel_->send({{"t", "emit"},
                  {"label", std::string(label)},
                  {"event", std::string(event)},
                  {"payload", std::string(payload_json)}});
  return {};
}

// ---- what the program plugs in ----

void WebProcessHost::set_command_handler(CommandHandler handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  command_handler_ = std::move(handler);
}

void WebProcessHost::register_scheme(const std::string& scheme, SchemeHandler handler) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    schemes_[scheme] = std::move(handler);
  }
  // A process already running takes the whole list again.
  post([this] {
    bool running = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running = channel_ != nullptr;
    }
    if (running) send_hello();
  });
}

void WebProcessHost::set_exit_request_handler(ExitRequestHandler handler) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    exit_handler_ = handler;
  }
  loop_.set_exit_request_handler(std::move(handler));
}

}  // namespace mv::platform
