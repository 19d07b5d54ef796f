#include "platform/linux/wayland_idle.h"

#include <gio/gio.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include <ext-idle-notify-v1-client-protocol.h>
#include <kde-idle-client-protocol.h>
#include "platform/linux/session_observer.h"
#include "platform/linux/wayland_roundtrip.h"

namespace mv::platform {

using Clock = IdleNotificationCount::Clock;
using std::chrono::milliseconds;

IdleNotificationCount::IdleNotificationCount(std::vector<milliseconds> thresholds, Clock::time_point started)
    : thresholds_(std::move(thresholds)), idle_(thresholds_.size(), false), last_input_(started) {}

void IdleNotificationCount::idled(std::size_t threshold_index, Clock::time_point at) {
  if (threshold_index >= thresholds_.size()) return;
  idle_[threshold_index] = true;
  last_input_ = at - thresholds_[threshold_index];
}

void IdleNotificationCount::resumed(Clock::time_point at) {
  // Input ends every idle period at once; the compositor sends one
  // "resumed" per notification that had gone idle, all for the same input.
  std::fill(idle_.begin(), idle_.end(), false);
  last_input_ = at;
}

std::uint32_t IdleNotificationCount::idle_seconds(Clock::time_point now) const {
  auto count = std::max(Clock::duration::zero(), now - last_input_);
  for (std::size_t i = 0; i < thresholds_.size(); ++i) {
    if (!idle_[i] && thresholds_[i] > milliseconds(0)) {
      count = std::min<Clock::duration>(count, thresholds_[i] - milliseconds(1));
    }
  }
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(count).count();
  return static_cast<std::uint32_t>(
      std::min<long long>(seconds, std::numeric_limits<std::uint32_t>::max()));
}

std::vector<milliseconds> default_idle_thresholds() {
  return {milliseconds(1000), milliseconds(60'000), milliseconds(2'700'000)};
}

bool is_wayland_session(const std::function<std::optional<std::string>(const char*)>& env) {
  auto display = env("WAYLAND_DISPLAY");
  if (display && !display->empty()) return true;
  auto type = env("XDG_SESSION_TYPE");
  return type && *type == "wayland";
}

namespace {

constexpr const char* kThreadName = "morvanith-idle";

// One connection to the compositor with the idle notifications on it. Made
// and used on the source's thread only (after the first probe).
struct NotifyConnection {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  ext_idle_notifier_v1* ext_notifier = nullptr;
  org_kde_kwin_idle* kde_idle = nullptr;
  std::vector<ext_idle_notification_v1*> ext_notifications;
  std::vector<org_kde_kwin_idle_timeout*> kde_timeouts;

  ~NotifyConnection() { close(); }

  void close() {
    for (auto* n : ext_notifications) ext_idle_notification_v1_destroy(n);
    ext_notifications.clear();
    for (auto* t : kde_timeouts) org_kde_kwin_idle_timeout_release(t);
    kde_timeouts.clear();
    if (ext_notifier) ext_idle_notifier_v1_destroy(ext_notifier);
    if (kde_idle) org_kde_kwin_idle_destroy(kde_idle);
    if (seat) wl_seat_destroy(seat);
    if (registry) wl_registry_destroy(registry);
    if (display) wl_display_disconnect(display);
    ext_notifier = nullptr;
    kde_idle = nullptr;
    seat = nullptr;
    registry = nullptr;
    display = nullptr;
  }

  static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t) {
    auto* self = static_cast<NotifyConnection*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat) {
      self->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && !self->ext_notifier) {
      self->ext_notifier =
          static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && !self->kde_idle) {
      self->kde_idle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
  }
  static void on_global_remove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

  // Connects and learns the globals; false when there is no compositor, one
  // that does not answer (`silent` then tells), or one without a seat or
  // without either idle protocol.
  bool open(const std::optional<std::string>& name, bool* silent = nullptr) {
    display = wl_display_connect(name ? name->c_str() : nullptr);
    if (!display) return false;
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, this);
    const RoundTrip answer = roundtrip_within(display);
    if (silent) *silent = answer == RoundTrip::timed_out;
    if (answer != RoundTrip::answered || !seat || (!ext_notifier && !kde_idle)) {
      close();
      return false;
    }
    return true;
  }

  std::string kind() const { return ext_notifier ? "ext-idle-notify-v1" : "org_kde_kwin_idle"; }
};

// KWin and sway send nothing while another client holds an idle inhibitor:
// no "idle", and no "resumed" either, so input after the inhibitor began
// would never end an idle spell that started before it. While the count says
// idle, a probe every probe_period asks for a fresh 1 s notification: a
// compositor that counts sends "idle" a second later; one that does not
// (inhibited) stays silent. Silence past probe_wait means idle is hidden
// now, as it is when the inhibitor comes first: the count goes back to 0 and
// the notifications are made anew (the old ones would keep their stale
// "idle" state after the inhibitor ends), so they count from when the
// compositor counts again.
class IdleNotifySource final : public WaylandIdleSource {
 public:
  IdleNotifySource(WaylandIdleOptions options, std::unique_ptr<NotifyConnection> first)
      : options_(std::move(options)), kind_(first->kind()), count_(options_.thresholds, Clock::now()) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this, c = std::move(first)]() mutable { run(std::move(c)); });
  }

  ~IdleNotifySource() override {
    stopping_.store(true);
    std::uint64_t one = 1;
    if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  std::optional<std::uint32_t> idle_seconds() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected_) return std::nullopt;
    return count_.idle_seconds(Clock::now());
  }

  std::string kind() const override { return kind_; }

 private:
  struct Watch {
    IdleNotifySource* self;
    std::size_t index;
  };

  // The probe's notification, told apart from the count's by its index.
  static constexpr std::size_t kProbe = SIZE_MAX;

  void on_idled(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (index == kProbe) {
      probe_answered_ = true;
    } else {
      count_.idled(index, Clock::now());
    }
  }
  void on_resumed(std::size_t index) {
    if (index == kProbe) return;
    std::lock_guard<std::mutex> lock(mutex_);
    count_.resumed(Clock::now());
  }
  static void ext_idled(void* data, ext_idle_notification_v1*) {
    auto* w = static_cast<Watch*>(data);
    w->self->on_idled(w->index);
  }
  static void ext_resumed(void* data, ext_idle_notification_v1*) {
    auto* w = static_cast<Watch*>(data);
    w->self->on_resumed(w->index);
  }
  static void kde_idle(void* data, org_kde_kwin_idle_timeout*) {
    auto* w = static_cast<Watch*>(data);
    w->self->on_idled(w->index);
  }
  static void kde_resumed(void* data, org_kde_kwin_idle_timeout*) {
    auto* w = static_cast<Watch*>(data);
    w->self->on_resumed(w->index);
  }
  static constexpr ext_idle_notification_v1_listener kExtListener = {&ext_idled, &ext_resumed};
  static constexpr org_kde_kwin_idle_timeout_listener kKdeListener = {&kde_idle, &kde_resumed};

  // One notification after `ms` of no input, reported to `w`.
  static void notify_after(NotifyConnection& c, std::uint32_t ms, Watch* w) {
    if (c.ext_notifier) {
      auto* n = ext_idle_notifier_v1_get_idle_notification(c.ext_notifier, ms, c.seat);
      ext_idle_notification_v1_add_listener(n, &kExtListener, w);
      c.ext_notifications.push_back(n);
    } else {
      auto* t = org_kde_kwin_idle_get_idle_timeout(c.kde_idle, c.seat, ms);
      org_kde_kwin_idle_timeout_add_listener(t, &kKdeListener, w);
      c.kde_timeouts.push_back(t);
    }
  }

  // The count's notifications (again, dropping any there were) and a count
  // from now: a fresh set knows nothing of the time before it.
  void watch(NotifyConnection& c) {
    for (auto* n : c.ext_notifications) ext_idle_notification_v1_destroy(n);
    c.ext_notifications.clear();
    for (auto* t : c.kde_timeouts) org_kde_kwin_idle_timeout_release(t);
    c.kde_timeouts.clear();
    probe_sent_.reset();
    const auto& thresholds = count_.thresholds();
    // Its own list, so that no address handed to a listener ever moves.
    watches_ = std::make_unique<std::vector<Watch>>();
    for (std::size_t i = 0; i < thresholds.size(); ++i) watches_->push_back(Watch{this, i});
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
      auto ms = static_cast<std::uint32_t>(std::clamp<long long>(thresholds[i].count(), 1, UINT32_MAX));
      notify_after(c, ms, &(*watches_)[i]);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    count_ = IdleNotificationCount(options_.thresholds, Clock::now());
    connected_ = true;
    probe_answered_ = false;
  }

  // The probe's turn: starts one while the count says idle, reads its
  // answer, and gives the time until it needs looking at again.
  milliseconds tend_probe(NotifyConnection& c) {
    const auto now = Clock::now();
    bool idle = false;
    bool answered = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      idle = count_.idle_seconds(now) >= 1;
      answered = probe_answered_;
    }
    if (probe_sent_) {
      if (answered || now - *probe_sent_ >= options_.probe_wait) {
        if (answered) {
          drop_probe(c);
        } else {
          watch(c);  // idle is hidden now: count from when it is not
        }
        next_probe_ = now + options_.probe_period;
        return options_.probe_period;
      }
      return std::chrono::ceil<milliseconds>(*probe_sent_ + options_.probe_wait - now);
    }
    if (!idle) {
      // Idle begins one notification from now at the earliest.
      next_probe_ = std::max(next_probe_, now + options_.probe_period);
      return milliseconds(-1);
    }
    if (now < next_probe_) return std::chrono::ceil<milliseconds>(next_probe_ - now);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      probe_answered_ = false;
    }
    probe_watch_ = Watch{this, kProbe};
    notify_after(c, 1000, &probe_watch_);
    probe_sent_ = now;
    return options_.probe_wait;
  }

  void drop_probe(NotifyConnection& c) {
    // The probe is always the newest notification.
    if (c.ext_notifier && !c.ext_notifications.empty()) {
      ext_idle_notification_v1_destroy(c.ext_notifications.back());
      c.ext_notifications.pop_back();
    } else if (!c.kde_timeouts.empty()) {
      org_kde_kwin_idle_timeout_release(c.kde_timeouts.back());
      c.kde_timeouts.pop_back();
    }
    probe_sent_.reset();
  }

  // Waits up to `timeout` for the stop signal; true when stopping.
  bool wait_stop(milliseconds timeout) {
    pollfd p{wake_fd_, POLLIN, 0};
    (void)poll(&p, 1, static_cast<int>(timeout.count()));
    return stopping_.load();
  }

  // Dispatches the compositor's events until it goes away or we stop.
  void serve(NotifyConnection& c) {
    serve_display(c.display, wake_fd_, [&] { return tend_probe(c); });
  }

  void run(std::unique_ptr<NotifyConnection> c) {
    pthread_setname_np(pthread_self(), kThreadName);
    while (!stopping_.load()) {
      if (c) {
        watch(*c);
        serve(*c);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          connected_ = false;
        }
        c.reset();
      }
      if (wait_stop(options_.retry_period)) break;
      auto again = std::make_unique<NotifyConnection>();
      if (again->open(options_.wayland_display)) c = std::move(again);
    }
  }

  WaylandIdleOptions options_;
  std::string kind_;
  std::mutex mutex_;  // count_ and connected_, between the thread and readers
  IdleNotificationCount count_;
  bool connected_ = false;
  std::unique_ptr<std::vector<Watch>> watches_;
  Watch probe_watch_{this, kProbe};
  std::optional<Clock::time_point> probe_sent_;  // the probe in flight
  bool probe_answered_ = false;                  // under mutex_
  Clock::time_point next_probe_{};
  std::atomic<bool> stopping_{false};
  int wake_fd_ = -1;
  std::thread thread_;
};

class MutterIdleSource final : public WaylandIdleSource {
 public:
  explicit MutterIdleSource(WaylandIdleOptions options) : options_(std::move(options)) {
    address_ = options_.session_bus_address ? *options_.session_bus_address : usual_session_bus_address();
    thread_ = std::thread([this] { run(); });
  }

  ~MutterIdleSource() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Mutter's count as of the last answer, run on by the time since: input
  // after that answer shows at the next one, within one poll period.
  std::optional<std::uint32_t> idle_seconds() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!sample_) return std::nullopt;
    auto count = milliseconds(sample_->first) + (Clock::now() - sample_->second);
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(count).count();
    return static_cast<std::uint32_t>(std::clamp<long long>(seconds, 0, UINT32_MAX));
  }

  std::string kind() const override { return "mutter-idle-monitor"; }

 private:
  void run() {
    pthread_setname_np(pthread_self(), kThreadName);
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = nullptr;
    auto next_connect = Clock::now();
    for (;;) {
      if (bus && g_dbus_connection_is_closed(bus)) g_clear_object(&bus);
      if (!bus && !address_.empty() && Clock::now() >= next_connect) {
        bus = g_dbus_connection_new_for_address_sync(
            address_.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!bus) next_connect = Clock::now() + options_.retry_period;
      }
      std::optional<std::pair<std::uint64_t, Clock::time_point>> sample;
      if (bus) {
        auto asked = Clock::now();
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
            "org.gnome.Mutter.IdleMonitor", "GetIdletime", nullptr, G_VARIANT_TYPE("(t)"),
            G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
        if (reply) {
          guint64 ms = 0;
          g_variant_get(reply, "(t)", &ms);
          g_variant_unref(reply);
          sample = std::make_pair(static_cast<std::uint64_t>(ms), asked);
        }
      }
      // Drop what the connection queued for us (name-owner signals).
      while (g_main_context_iteration(context, FALSE)) {
      }
      std::unique_lock<std::mutex> lock(mutex_);
      sample_ = sample;
      if (wake_.wait_for(lock, options_.poll_period, [this] { return stopping_; })) break;
    }
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  WaylandIdleOptions options_;
  std::string address_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::optional<std::pair<std::uint64_t, Clock::time_point>> sample_;
  std::thread thread_;
};

// The notification source, or nothing when the compositor cannot be reached
// or offers neither protocol; `silent` tells a compositor that took the
// connection and never answered.
std::unique_ptr<WaylandIdleSource> open_notify_source(WaylandIdleOptions& options, bool& silent) {
  if (compositor_found_silent()) {
    silent = true;
    return nullptr;
  }
  auto c = std::make_unique<NotifyConnection>();
  if (!c->open(options.wayland_display, &silent)) return nullptr;
  return std::make_unique<IdleNotifySource>(std::move(options), std::move(c));
}

}  // namespace

std::unique_ptr<WaylandIdleSource> start_idle_notify_source(WaylandIdleOptions options) {
  bool silent = false;
  auto source = open_notify_source(options, silent);
  if (silent) report_silent_compositor();
  return source;
}

std::unique_ptr<WaylandIdleSource> start_mutter_idle_source(WaylandIdleOptions options) {
  return std::make_unique<MutterIdleSource>(std::move(options));
}

std::unique_ptr<WaylandIdleSource> start_wayland_idle(WaylandIdleOptions options) {
  bool silent = false;
  if (auto notify = open_notify_source(options, silent)) return notify;
  if (silent) {
    // A compositor that takes the connection and never answers: no reading
    // at all rather than a start that waits for it.
    report_silent_compositor();
    return nullptr;
  }
  // Mutter offers neither protocol; its D-Bus monitor answers instead. On a
  // compositor with neither the source stays empty and idle stays neutral.
  return start_mutter_idle_source(std::move(options));
}

}  // namespace mv::platform
