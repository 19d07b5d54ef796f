#include "platform/linux/x11_presence.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <vector>

#include "core/engine/presence.h"
#include "platform/linux/session_observer.h"

// Xlib last: it defines macros (Status, Bool, None, True...) that clash with
// ordinary names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace mv::platform {
namespace {

using Clock = std::chrono::steady_clock;

// A missing X server is asked again at most this often.
constexpr auto kReconnectPeriod = std::chrono::seconds(5);

// Xlib's error handler is process-wide and, by default, ends the process. A
// window may vanish between two requests of ours, which is no reason to die:
// errors on our own connections are dropped (the failing call reports it),
// everything else goes to whoever handled errors before us (GTK, the default).
std::mutex g_our_displays_mutex;
std::vector<Display*> g_our_displays;
XErrorHandler g_previous_error_handler = nullptr;
XIOErrorHandler g_previous_io_error_handler = nullptr;

bool is_our_display(Display* d) {
  std::lock_guard<std::mutex> lock(g_our_displays_mutex);
  return std::find(g_our_displays.begin(), g_our_displays.end(), d) != g_our_displays.end();
}

int on_x_error(Display* d, XErrorEvent* e) {
  if (is_our_display(d)) return 0;
  return g_previous_error_handler ? g_previous_error_handler(d, e) : 0;
}

// A lost connection goes the same way: the default handler ends the process.
// For our connections it returns, and the per-connection exit handler (see
// on_connection_lost) marks the connection dead instead of exiting.
int on_x_io_error(Display* d) {
  if (is_our_display(d)) return 0;
  return g_previous_io_error_handler ? g_previous_io_error_handler(d) : 0;
}

void init_xlib_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Several threads use Xlib in this process (GTK's main thread, us).
    // Recent libX11 does this on its own; older ones need it to be asked.
    XInitThreads();
    g_previous_error_handler = XSetErrorHandler(on_x_error);
    g_previous_io_error_handler = XSetIOErrorHandler(on_x_io_error);
  });
}

enum AtomIndex : std::size_t {
  kNetActiveWindow,
  kNetWmPid,
  kNetWmState,
  kNetWmStateHidden,
  kNetWmStateFullscreen,
  kNetWmStateMaximizedVert,
  kNetWmStateMaximizedHorz,
  kNetWmWindowType,
  kNetWmWindowTypeDesktop,
  kNetWmWindowTypeDock,
  kNetFrameExtents,
  kGtkFrameExtents,
  kAtomCount,
};

constexpr std::array<const char*, kAtomCount> kAtomNames = {
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_FRAME_EXTENTS",
    "_GTK_FRAME_EXTENTS",
};

std::string local_host_name() {
  std::array<char, 256> buf{};
  if (gethostname(buf.data(), buf.size() - 1) != 0) return {};
  return std::string(buf.data());
}

}  // namespace

std::optional<std::uint64_t> unbiased_clock_seconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0 || ts.tv_sec < 0) return std::nullopt;
  return static_cast<std::uint64_t>(ts.tv_sec);
}

std::optional<std::string> process_image_path(std::uint32_t pid) {
  if (pid == 0) return std::nullopt;
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::vector<char> buf(PATH_MAX + 1);
  ssize_t n = readlink(link.c_str(), buf.data(), buf.size() - 1);
  if (n <= 0) return std::nullopt;
  return std::string(buf.data(), static_cast<std::size_t>(n));
}

struct X11Presence::Impl {
  X11PresenceOptions options;
  std::mutex mutex;  // one reading at a time on the one connection
  Display* display = nullptr;
  std::atomic<bool> connection_lost{false};
  std::optional<Clock::time_point> last_attempt;
  bool has_screensaver = false;
  bool has_dpms = false;
  std::array<Atom, kAtomCount> atoms{};
  std::string host_name = local_host_name();

  ~Impl() { close(); }

  static void on_connection_lost(Display*, void* self) {
    // Returning (rather than exiting, as Xlib would by default) leaves the
    // connection dead; the next reading notices and closes it.
    static_cast<Impl*>(self)->connection_lost.store(true);
  }

  bool ensure_open() {
    if (display && connection_lost.load()) close();
    if (display) return true;
    auto now = Clock::now();
    if (last_attempt && now - *last_attempt < kReconnectPeriod) return false;
    last_attempt = now;

    const char* name = options.display_name ? options.display_name->c_str() : nullptr;
    if (!name) {
      const char* env = std::getenv("DISPLAY");
      if (!env || !*env) return false;
    }
    init_xlib_once();
    Display* d = XOpenDisplay(name);
    if (!d) return false;
    {
      std::lock_guard<std::mutex> lock(g_our_displays_mutex);
      g_our_displays.push_back(d);
    }
    connection_lost.store(false);
    XSetIOErrorExitHandler(d, &Impl::on_connection_lost, this);
    display = d;

    int event_base = 0;
    int error_base = 0;
    has_screensaver = XScreenSaverQueryExtension(d, &event_base, &error_base) != 0;
    has_dpms = DPMSQueryExtension(d, &event_base, &error_base) != 0 && DPMSCapable(d) != 0;
    XInternAtoms(d, const_cast<char**>(kAtomNames.data()), static_cast<int>(kAtomCount), False, atoms.data());
    return !connection_lost.load();
  }

  void close() {
    if (!display) return;
    XCloseDisplay(display);
    std::lock_guard<std::mutex> lock(g_our_displays_mutex);
    g_our_displays.erase(std::remove(g_our_displays.begin(), g_our_displays.end(), display), g_our_displays.end());
    display = nullptr;
  }

  // A 32-bit property as a list of longs (Xlib widens format-32 items).
  std::vector<unsigned long> property32(Window w, Atom property, Atom type, long max_items) {
    Atom actual_type = 0;
    int actual_format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    int rc = XGetWindowProperty(display, w, property, 0, max_items, False, type, &actual_type, &actual_format, &count,
                                &after, &data);
    if (rc == Success && data && actual_type == type && actual_format == 32) {
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      out.assign(items, items + count);
    }
    if (data) XFree(data);
    return out;
  }

  bool has_atom(const std::vector<unsigned long>& list, AtomIndex which) const {
    return std::find(list.begin(), list.end(), atoms[which]) != list.end();
  }

  Window active_window(Window root) {
    auto v = property32(root, atoms[kNetActiveWindow], XA_WINDOW, 1);
    return v.empty() ? 0 : static_cast<Window>(v[0]);
  }

  // _NET_WM_PID only means something on this machine: a client of another
  // host names a process id of its own.
  std::uint32_t window_pid(Window w) {
    XTextProperty machine{};
    if (XGetWMClientMachine(display, w, &machine) != 0) {
      std::string client_host;
      if (machine.value && machine.format == 8) {
        client_host.assign(reinterpret_cast<const char*>(machine.value), machine.nitems);
      }
      if (machine.value) XFree(machine.value);
      if (!client_host.empty() && client_host != host_name) return 0;
    }
    auto v = property32(w, atoms[kNetWmPid], XA_CARDINAL, 1);
    if (v.empty() || v[0] > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(v[0]);
  }

  ForegroundWindow foreground_window(Window w, Window root, const XWindowAttributes& attrs, std::uint32_t pid) {
    ForegroundWindow fw;
    auto types = property32(w, atoms[kNetWmWindowType], XA_ATOM, 32);
    fw.is_desktop_or_shell =
        w == root || has_atom(types, kNetWmWindowTypeDesktop) || has_atom(types, kNetWmWindowTypeDock);
    fw.visible = attrs.map_state == IsViewable;
    auto state = property32(w, atoms[kNetWmState], XA_ATOM, 32);
    fw.minimized = has_atom(state, kNetWmStateHidden);
    bool fullscreen_state = has_atom(state, kNetWmStateFullscreen);
    fw.maximized = has_atom(state, kNetWmStateMaximizedVert) && has_atom(state, kNetWmStateMaximizedHorz);
    fw.own_process = pid != 0 && pid == static_cast<std::uint32_t>(getpid());
    // The shell class names the rule knows are another system's; here the
    // desktop and the panels are told apart by their window type instead.
    fw.class_name = std::nullopt;

    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child)) return fw;

    // Client-side decorations draw an invisible shadow inside the window:
    // the visible client area lies that far in.
    auto csd = property32(w, atoms[kGtkFrameExtents], XA_CARDINAL, 4);
    std::int64_t csd_l = 0, csd_r = 0, csd_t = 0, csd_b = 0;
    if (csd.size() == 4) {
      csd_l = static_cast<std::int64_t>(csd[0]);
      csd_r = static_cast<std::int64_t>(csd[1]);
      csd_t = static_cast<std::int64_t>(csd[2]);
      csd_b = static_cast<std::int64_t>(csd[3]);
    }
    ScreenRect client{x + csd_l, y + csd_t, x + std::int64_t{attrs.width} - csd_r,
                      y + std::int64_t{attrs.height} - csd_b};
    fw.client_rect = client;

    // The window manager's frame around the client.
    auto frame = property32(w, atoms[kNetFrameExtents], XA_CARDINAL, 4);
    ScreenRect outer = client;
    std::int64_t frame_top = 0;
    if (frame.size() == 4) {
      frame_top = static_cast<std::int64_t>(frame[2]);
      outer.left -= static_cast<std::int64_t>(frame[0]);
      outer.right += static_cast<std::int64_t>(frame[1]);
      outer.top -= frame_top;
      outer.bottom += static_cast<std::int64_t>(frame[3]);
    }
    fw.window_rect = outer;
    // A title bar: the window manager's, or one the program draws itself.
    fw.has_full_caption = !fullscreen_state && (frame_top > 0 || csd.size() == 4);

    // Without a monitor-layout extension the screen stands for the monitor.
    // A window in the full-screen state has been fitted to its monitor by the
    // window manager, so its own area is that monitor (this keeps the test
    // right for the second monitor of a two-monitor screen).
    if (fullscreen_state) {
      fw.monitor_rect = client;
    } else if (attrs.screen) {
      fw.monitor_rect = ScreenRect{0, 0, XWidthOfScreen(attrs.screen), XHeightOfScreen(attrs.screen)};
    }
    return fw;
  }

  PresenceReadings read(bool with_foreground) {
    std::lock_guard<std::mutex> lock(mutex);
    PresenceReadings neutral;
    neutral.unbiased_seconds = unbiased_clock_seconds();
    // Cached by the session observer; asking the desktop here could block.
    neutral.display_required = DISPLAY_REQUIRED.load();
    // Without a foreground window nothing proves a session flag stale.
    neutral.away.foreground_hidden = true;
    if (!ensure_open()) return neutral;

    PresenceReadings r = neutral;
    Window root = XDefaultRootWindow(display);

    if (has_screensaver) {
      XScreenSaverInfo info{};
      if (XScreenSaverQueryInfo(display, root, &info) != 0) {
        r.idle_seconds = static_cast<std::uint32_t>(
            std::min<unsigned long>(info.idle / 1000, std::numeric_limits<std::uint32_t>::max()));
        r.away.saver_running = info.state == ScreenSaverOn;
      }
    }
    if (has_dpms) {
      CARD16 level = 0;
      BOOL enabled = False;
      if (DPMSInfo(display, &level, &enabled) != 0) r.away.display_asleep = enabled && level != DPMSModeOn;
    }

    Window active = active_window(root);
    ForegroundProcess process;
    process.exists = active != 0;
    if (active != 0) {
      XWindowAttributes attrs{};
      bool have_attrs = XGetWindowAttributes(display, active, &attrs) != 0;
      process.visible = have_attrs && attrs.map_state == IsViewable;
      std::uint32_t pid = window_pid(active);
      process.image_path = process_image_path(pid);
      if (with_foreground && have_attrs) r.foreground = foreground_window(active, root, attrs, pid);
    }
    ForegroundLockTest lock_test = classify_foreground(process);
    r.away.lock_screen_in_front = lock_test.lock_screen_in_front;
    r.away.foreground_hidden = lock_test.foreground_hidden;

    // Half a reading from a connection that died under us is no reading.
    if (connection_lost.load()) {
      close();
      return neutral;
    }
    return r;
  }
};

X11Presence::X11Presence(X11PresenceOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  // Xlib's thread support and our error handlers go in before anyone else
  // (GTK) talks to X; set later, they would replace GDK's handler under its
  // own error traps.
  init_xlib_once();
}

X11Presence::~X11Presence() = default;

PresenceReadings X11Presence::read(bool with_foreground) {
  if (impl_->options.start_session_observer) ensure_session_observer();
  return impl_->read(with_foreground);
}

}  // namespace mv::platform
