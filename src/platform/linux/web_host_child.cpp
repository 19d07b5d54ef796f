#include "platform/linux/web_host_child.h"

#include <glib-unix.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/media_server.h"
#include "platform/linux/web_host_channel.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform {
namespace {

using webhost::json;

// Long enough that a window closed and opened again (a popup followed by its
// next one, the dashboard reopened) keeps the process; short enough that the
// engine's memory goes soon after the last window.
constexpr guint kLingerAfterLastWindowMs = 2000;
// Started ahead of a window that may not come (the reminder was put off):
// wait that long for the first one.
constexpr guint kLingerWithoutWindowMs = 15000;

class WebHostProcess {
 public:
  WebHostProcess(GtkHost& host, int fd) : host_(host), channel_(std::make_shared<webhost::Channel>(fd)) {}

  void start() {
    host_.set_exit_request_handler([](std::optional<int> code) {
      // The last window closing ends nothing by itself: the linger timer does.
      return code.has_value();
    });
    host_.set_window_state_observer([this](const std::string& label) { report_state(label); });
    auto channel = channel_;
    host_.set_command_handler([this, channel](Invocation invocation, CommandResponder respond) {
      std::uint64_t call = next_call_++;
      pending_commands_[call] = std::move(respond);
      std::string blob = invocation.raw_body.value_or(std::string());
      json message = webhost::to_json(invocation);
      message["t"] = "invoke";
      message["call"] = call;
      if (!channel->send(message, blob)) answer_command(call, make_error("the program is ending"));
    });
    watch_ = g_unix_fd_add(channel_->fd(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_readable,
                           this);
    linger(kLingerWithoutWindowMs);
  }

  ~WebHostProcess() {
    host_.set_window_state_observer(nullptr);
    host_.set_command_handler(nullptr);
    if (watch_) g_source_remove(watch_);
    if (linger_) g_source_remove(linger_);
    channel_->close();
  }

 private:
  // Video in the pages plays from a loopback server of this process, since
  // the engine's media player cannot read a custom scheme.
  void serve_media(const std::string& folder) {
    if (media_server_) return;
    auto started = MediaServer::start([path = std::filesystem::path(folder)] { return path; });
    if (!started) {
      std::fprintf(stderr, "[Morvanith] failed to start the media server: %s\n", started.error().c_str());
      return;
    }
    media_server_ = std::move(*started);
    (void)host_.set_media_base_url(media_server_->base_url());
  }

  static gboolean on_readable(gint, GIOCondition, gpointer data) {
    auto* self = static_cast<WebHostProcess*>(data);
    std::vector<webhost::Frame> frames;
    bool open = self->channel_->read_available(frames);
    for (webhost::Frame& f : frames) {
      if (!self->handle(f)) {
        open = false;
        break;
      }
    }
    if (open) return G_SOURCE_CONTINUE;
    // The program has ended (or broke the protocol): so do we.
    self->watch_ = 0;
    self->channel_->close();
    self->host_.request_exit(0);
    return G_SOURCE_REMOVE;
  }

  // False for a message that breaks the protocol.
  bool handle(webhost::Frame& f) {
    const std::string type = f.message["t"].get<std::string>();
    const json& m = f.message;
    if (type == "hello") {
      if (auto folder = webhost::string_field(m, "media_folder"); folder && !folder->empty()) {
        serve_media(*folder);
      }
      auto schemes = m.find("schemes");
      if (schemes == m.end() || !schemes->is_array()) return false;
      for (const json& s : *schemes) {
        if (!s.is_string()) return false;
        register_scheme(s.get<std::string>());
      }
      // Started ahead of a window: the engine is ready when it comes.
      host_.prepare_web_engine();
      return true;
    }
    if (type == "emit") {
      auto event = webhost::string_field(m, "event");
      auto payload = webhost::string_field(m, "payload");
      if (!event || !payload) return false;
      if (auto label = webhost::string_field(m, "label")) {
        (void)host_.emit_to(*label, *event, *payload);
      } else {
        (void)host_.emit(*event, *payload);
      }
      return true;
    }
    if (type == "command_reply") {
      auto call = webhost::uint_field(m, "call");
      if (!call) return false;
      auto error = webhost::string_field(m, "error");
      if (m.contains("value_attached")) {
        answer_command(*call, std::move(f.blob));
      } else if (error) {
        answer_command(*call, make_error(*error));
      } else {
        return false;
      }
      return true;
    }
    if (type == "scheme_reply") {
      auto call = webhost::uint_field(m, "call");
      if (!call) return false;
      auto response = webhost::scheme_response_from_json(m, std::move(f.blob));
      auto it = pending_schemes_.find(*call);
      if (it == pending_schemes_.end()) return true;
      SchemeResponder respond = std::move(it->second);
      pending_schemes_.erase(it);
      if (!response) {
        SchemeResponse failed;
        failed.status = 500;
        respond(std::move(failed));
        return false;
      }
      respond(std::move(*response));
      return true;
    }
    // The window operations answer "done" once carried out; whatever they
    // caused (state, events) has been sent before.
    auto id = webhost::uint_field(m, "id");
    if (!id) return false;
    Status result;
    if (type == "build") {
      auto window = webhost::uint_field(m, "window");
      auto options = webhost::window_options_from_json(m.value("options", json()));
      if (!window || !options) return false;
      result = build(*window, *options);
    } else {
      auto label = webhost::string_field(m, "label");
      if (!label) return false;
      if (type == "close") {
        host_.close_window(*label);
      } else if (type == "show") {
        host_.show_without_focus(*label);
      } else if (type == "focus") {
        host_.show_and_focus(*label);
      } else if (type == "position") {
        auto x = m.find("x");
        auto y = m.find("y");
        if (x == m.end() || y == m.end() || !x->is_number_integer() || !y->is_number_integer()) return false;
        host_.set_window_position(*label, x->get<std::int32_t>(), y->get<std::int32_t>());
      } else if (type == "size") {
        auto w = webhost::uint_field(m, "width");
        auto h = webhost::uint_field(m, "height");
        if (!w || !h || *w > UINT32_MAX || *h > UINT32_MAX) return false;
        host_.set_window_size(*label, static_cast<std::uint32_t>(*w), static_cast<std::uint32_t>(*h));
      } else {
        return false;
      }
    }
    json done = {{"t", "done"}, {"id", *id}};
    if (!result) done["error"] = result.error();
    channel_->send(done);
    return true;
  }

  Status build(std::uint64_t window, const WindowOptions& options) {
    auto channel = channel_;
    Status built = host_.build_window(options, [channel, window](WindowEvent event) {
      channel->send({{"t", "event"}, {"window", window}, {"event", webhost::window_event_name(event)}});
    });
    if (built) cancel_linger();
    return built;
  }

  void register_scheme(const std::string& scheme) {
    auto channel = channel_;
    host_.register_scheme(scheme, [this, channel, scheme](SchemeRequest request, SchemeResponder respond) {
      std::uint64_t call = next_call_++;
      pending_schemes_[call] = std::move(respond);
      json message = webhost::to_json(request);
      message["t"] = "scheme";
      message["call"] = call;
      message["scheme"] = scheme;
      if (!channel->send(message)) {
        auto it = pending_schemes_.find(call);
        SchemeResponder r = std::move(it->second);
        pending_schemes_.erase(it);
        SchemeResponse failed;
        failed.status = 503;
        r(std::move(failed));
      }
    });
  }

  void answer_command(std::uint64_t call, Result<std::string> result) {
    auto it = pending_commands_.find(call);
    if (it == pending_commands_.end()) return;
    CommandResponder respond = std::move(it->second);
    pending_commands_.erase(it);
    respond(std::move(result));
  }

  void report_state(const std::string& label) {
    bool exists = host_.window_exists(label);
    channel_->send({{"t", "state"}, {"label", label}, {"exists", exists}, {"visible", host_.window_visible(label)}});
    if (exists) {
      labels_.insert(label);
      cancel_linger();
    } else {
      labels_.erase(label);
      if (labels_.empty()) linger(kLingerAfterLastWindowMs);
    }
  }

  void linger(guint ms) {
    cancel_linger();
    linger_ = g_timeout_add(ms, on_linger_over, this);
  }
  void cancel_linger() {
    if (linger_) g_source_remove(linger_);
    linger_ = 0;
  }
  static gboolean on_linger_over(gpointer data) {
    auto* self = static_cast<WebHostProcess*>(data);
    self->linger_ = 0;
    if (self->labels_.empty()) {
      // Closing our end first: the program then starts a new process for
      // its next window instead of asking this one.
      self->channel_->close();
      self->host_.request_exit(0);
    }
    return G_SOURCE_REMOVE;
  }

  GtkHost& host_;
  std::shared_ptr<webhost::Channel> channel_;
  guint watch_ = 0;
  guint linger_ = 0;
  std::uint64_t next_call_ = 1;
  std::set<std::string> labels_;
  std::unique_ptr<MediaServer> media_server_;
  // Answered from the main thread when the program's reply arrives.
  std::map<std::uint64_t, CommandResponder> pending_commands_;
  std::map<std::uint64_t, SchemeResponder> pending_schemes_;
};

}  // namespace

int run_web_host(int fd, GtkHostOptions options) {
  // Never outlive the program, even one killed outright.
  // SIGTERM, answered with an orderly end, so the engine's processes go too.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // Started from /proc/self/exe, it would show as "exe".
  ::prctl(PR_SET_NAME, "morvanith-web");
  auto created = GtkHost::create(std::move(options));
  if (!created) {
    std::fprintf(stderr, "[Morvanith] failed to start the window process: %s\n", created.error().c_str());
    return 1;
  }
  GtkHost& host = **created;
  int code = 0;
  {
    WebHostProcess process(host, fd);
    process.start();
    guint on_term = g_unix_signal_add(
        SIGTERM,
        [](gpointer data) -> gboolean {
          static_cast<GtkHost*>(data)->request_exit(0);
          return G_SOURCE_CONTINUE;
        },
        &host);
    code = host.run();
    g_source_remove(on_term);
  }
  return code;
}

}  // namespace mv::platform
