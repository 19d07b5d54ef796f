/*
 * Waits on a Wayland connection with poll instead of libwayland's blocking calls, so that a time
 * limit or a stop descriptor can end the wait. Both loops take the same steps: dispatch what is
 * queued, announce a read, flush requests, poll, then read or cancel. Callbacks therefore run on
 * the thread that called the loop. A process-wide flag remembers that a compositor stayed silent.
 */
#include "platform/linux/wayland_roundtrip.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>

namespace mv::platform {

namespace {

void on_done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
constexpr wl_callback_listener kDoneListener = {&on_done};

}  // namespace

RoundTrip roundtrip_within(wl_display* display, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  bool done = false;
  wl_callback* sync = wl_display_sync(display);
  if (!sync) return RoundTrip::failed;
  wl_callback_add_listener(sync, &kDoneListener, &done);
  const int fd = wl_display_get_fd(display);
  RoundTrip result = RoundTrip::answered;
  while (!done) {
    // Non-zero means events are already queued; they must be dispatched first, since the answer
    // may be among them and poll would not see it.
    if (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) {
        result = RoundTrip::failed;
        break;
      }
      continue;
    }
    // A full socket buffer leaves the rest queued; it goes with the next
    // flush, and the answer waits for it.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      result = RoundTrip::failed;
      break;
    }
    // Rounded up: 0.4 ms left becomes 1, not 0, so the wait is not given up before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      wl_display_cancel_read(display);
      result = RoundTrip::timed_out;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n <= 0) {
      wl_display_cancel_read(display);
      if (n < 0 && errno == EINTR) continue;
      result = n == 0 ? RoundTrip::timed_out : RoundTrip::failed;
      break;
    }
    if (wl_display_read_events(display) < 0 || wl_display_dispatch_pending(display) < 0) {
      result = RoundTrip::failed;
      break;
    }
  }
  // Also needed after a timeout: the listener points at `done` on this stack frame, and a late
  // answer must not write to it.
  wl_callback_destroy(sync);
  return result;
}

void serve_display(wl_display* display, int wake_fd, const std::function<std::chrono::milliseconds()>& before_wait) {
  const int fd = wl_display_get_fd(display);
  for (;;) {
    while (wl_display_prepare_read(display) != 0) {
      if (wl_display_dispatch_pending(display) < 0) return;
    }
    const auto wait = before_wait();
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display);
      return;
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    // Any negative wait becomes -1, which poll takes as no limit.
    const int n = poll(fds, 2, static_cast<int>(std::max<long long>(wait.count(), -1)));
    if (n < 0 && errno != EINTR) {
      wl_display_cancel_read(display);
      return;
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      if (wl_display_read_events(display) < 0) return;
    } else {
      // Each prepared read ends in a read or a cancel. A hang-up counts only when there is nothing
      // to read, so the last events are still taken in.
      wl_display_cancel_read(display);
      if (fds[0].revents & (POLLERR | POLLHUP)) return;
    }
    if (n > 0 && (fds[1].revents & POLLIN)) return;
    if (wl_display_dispatch_pending(display) < 0) return;
  }
}

namespace {
std::atomic<bool> g_found_silent{false};
}  // namespace

bool compositor_found_silent() { return g_found_silent.load(); }

void report_silent_compositor() {
  g_found_silent.store(true);
  static std::once_flag once;
  std::call_once(once, [] {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(kCompositorAnswerLimit).count();
    std::fprintf(stderr,
                 "[Morvanith] the Wayland compositor did not answer within %lld s: going on without it "
                 "(windows through X11, no idle time from the compositor)\n",
                 static_cast<long long>(seconds));
    std::fflush(stderr);
  });
}

}  // namespace mv::platform
