// A round trip to a Wayland compositor that gives up. libwayland's own
// wl_display_roundtrip waits for ever, and a compositor that accepts the
// connection but never answers (hung, stopped, or not a compositor at all)
// would hold the program's start with it. Every round trip the program makes
// goes through here instead, waiting on the display's descriptor with a
// time limit; and the threads that listen to the compositor share its event
// loop.
#pragma once

#include <chrono>
#include <functional>

extern "C" {
struct wl_display;
}

namespace mv::platform {

// Long enough for a loaded compositor, short enough that a start is not
// noticeably held up by a silent one.
inline constexpr std::chrono::milliseconds kCompositorAnswerLimit{3000};

enum class RoundTrip { answered, failed, timed_out };

// Sends what is queued, then dispatches events until the compositor has
// answered everything sent before (as wl_display_roundtrip does), the
// connection fails, or `limit` has passed.
RoundTrip roundtrip_within(wl_display* display, std::chrono::milliseconds limit = kCompositorAnswerLimit);

// Dispatches the compositor's events on the calling thread until the
// connection fails or `wake_fd` becomes readable (the owner's stop signal).
// `before_wait` runs before each wait, may send requests, and gives the
// longest wait (negative: until something arrives).
void serve_display(wl_display* display, int wake_fd, const std::function<std::chrono::milliseconds()>& before_wait);

// The one line on standard error for a compositor that did not answer,
// written at most once per process, whichever reader met it first: the
// program then goes on as on a desktop without those protocols (its windows
// through X11, no idle time from the compositor).
void report_silent_compositor();

// Whether a compositor was found silent in this process: the readers asked
// after it go on without one at once, so the start waits for it only once.
bool compositor_found_silent();

}  // namespace mv::platform
