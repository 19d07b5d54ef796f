/*
 * Follows a compositor's toplevel windows and boils their states down to one answer: is some
 * window both activated and full screen. open() makes the first two round trips on the caller's
 * thread, then hands the connection to a listening thread, which runs the callbacks from there on.
 * The window list needs no lock, as one thread at a time dispatches; the answer is shared under
 * the mutex, and an atomic flag says whether it still holds.
 */
#include "platform/linux/wayland_toplevels.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>
#include "platform/linux/wayland_roundtrip.h"

namespace mv::platform {
namespace {

// The manager's version that has the full-screen state.
constexpr std::uint32_t kManagerVersion = 2;

class ForeignToplevels final : public WaylandToplevels {
 public:
  // The order matters: wake the thread and join it before anything it uses goes, then destroy the
  // proxies, and disconnect last because they belong to the display. Members are tested first,
  // since a failed open() leaves only some of them set.
  ~ForeignToplevels() override {
    if (wake_fd_ >= 0) {
      std::uint64_t one = 1;
      (void)!write(wake_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    for (auto& t : toplevels_) zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
    if (manager_) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  // Connects and learns what is on screen now; false when that cannot be
  // known (`silent`: the compositor took the connection and never answered).
  bool open(const std::optional<std::string>& name, bool& silent) {
    display_ = wl_display_connect(name ? name->c_str() : nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The first round trip binds the manager, the second brings the
    // toplevels and their states.
    for (int i = 0; i < 2; ++i) {
      const RoundTrip answer = roundtrip_within(display_);
      // Each trip has its own time limit. Without a manager after the first one, open() ends here
      // with `silent` false, so no silence is reported.
      silent = answer == RoundTrip::timed_out;
      if (answer != RoundTrip::answered || !manager_) return false;
    }
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_fd_ < 0) return false;
    // Set before the thread starts; set afterwards, it could overwrite the false of a thread whose
    // connection failed at once.
    connected_.store(true);
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "morvanith-tops");
      serve_display(display_, wake_fd_, [] { return std::chrono::milliseconds(-1); });
      connected_.store(false);
    });
    return true;
  }

  std::optional<bool> active_fullscreen() override {
    if (!connected_.load()) return std::nullopt;
    std::lock_guard<std::mutex> lock(mutex_);
    return active_fullscreen_;
  }

 private:
  struct Toplevel {
    ForeignToplevels* self;
    zwlr_foreign_toplevel_handle_v1* handle;
    bool activated = false;  // as of the last "done"
    bool fullscreen = false;
    bool pending_activated = false;
    bool pending_fullscreen = false;
  };

  static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
    auto* self = static_cast<ForeignToplevels*>(data);
    // Binds the first manager offered at version 2 or later, and at exactly 2 even if the
    // compositor has more, so events added later do not arrive.
    if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 && !self->manager_ &&
        version >= kManagerVersion) {
      self->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface, kManagerVersion));
      zwlr_foreign_toplevel_manager_v1_add_listener(self->manager_, &kManagerListener, self);
    }
  }
  static void on_global_remove(void*, wl_registry*, std::uint32_t) {}
  static constexpr wl_registry_listener kRegistryListener = {&on_global, &on_global_remove};

  // A new window starts with both flags false and counts for nothing until its first "done".
  static void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* self = static_cast<ForeignToplevels*>(data);
    self->toplevels_.push_back(Toplevel{self, handle});
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, &self->toplevels_.back());
  }
  static void on_finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    // The compositor tells no more: nothing is known from here on.
    static_cast<ForeignToplevels*>(data)->connected_.store(false);
  }
  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {&on_toplevel, &on_finished};

  // Ignored, but they must exist: libwayland aborts on an event whose listener entry is null.
  static void on_title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
  static void on_app_id(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
  static void on_output(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  // The array is the whole set of states, not a change, so both flags start from false: activated
  // and full screen, then activated alone, leaves full screen off. on_done takes them over, so
  // half an update is never seen.
  static void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* t = static_cast<Toplevel*>(data);
    t->pending_activated = false;
    t->pending_fullscreen = false;
    const std::size_t count = states->size / sizeof(std::uint32_t);
    const auto* items = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < count; ++i) {
      if (items[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) t->pending_activated = true;
      if (items[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN) t->pending_fullscreen = true;
    }
  }
  static void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* t = static_cast<Toplevel*>(data);
    t->activated = t->pending_activated;
    t->fullscreen = t->pending_fullscreen;
    t->self->update();
  }
  // `self` is copied first, because remove_if frees the element `t` points to. The update then
  // turns the answer false unless another window qualifies.
  static void on_closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    auto* t = static_cast<Toplevel*>(data);
    ForeignToplevels* self = t->self;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    self->toplevels_.remove_if([&](const Toplevel& x) { return x.handle == handle; });
    self->update();
  }
  static void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
      &on_title, &on_app_id, &on_output, &on_output, &on_state, &on_done, &on_closed, &on_parent};

  // Both flags must be on the same window: one activated and another full screen gives false. An
  // empty list gives false too.
  void update() {
    bool any = false;
    for (const auto& t : toplevels_) any = any || (t.activated && t.fullscreen);
    std::lock_guard<std::mutex> lock(mutex_);
    active_fullscreen_ = any;
  }

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  std::list<Toplevel> toplevels_;  // a list: listeners hold their addresses
  std::mutex mutex_;
  bool active_fullscreen_ = false;
  std::atomic<bool> connected_{false};
  int wake_fd_ = -1;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<WaylandToplevels> start_wayland_toplevels(const std::optional<std::string>& display) {
  if (compositor_found_silent()) return nullptr;
  auto toplevels = std::make_unique<ForeignToplevels>();
  bool silent = false;
  // On failure the destructor releases whatever open() had got so far.
  if (toplevels->open(display, silent)) return toplevels;
  if (silent) report_silent_compositor();
  return nullptr;
}

}  // namespace mv::platform
