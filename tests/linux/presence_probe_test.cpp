// The presence probes: the X11 probe (without an X server, and against a
// private Xvfb) and the session observer (without any bus, and against
// private D-Bus daemons). The rules over their readings are tested headless
// in tests/core/presence_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include <gio/gio.h>

#include "core/engine/presence.h"
#include "platform/linux/session_observer.h"
#include "platform/linux/x11_presence.h"
#include "support/desktop.h"
#include "support/test_util.h"

// Xlib last: its macros (Status, None, Bool...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace mv {
namespace {

using namespace std::chrono_literals;
using platform::SessionObserver;
using platform::SessionObserverOptions;
using platform::X11Presence;
using platform::X11PresenceOptions;

// Polls on the calling thread every 10 ms until the predicate holds or the timeout passes. The
// predicate runs many times, so it must tolerate repetition. The steady clock keeps a change of
// the system time from stretching or cutting the wait.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  // One last check after the deadline: the predicate may have turned true during the final sleep,
  // and with a zero timeout this is the one evaluation made.
  return done();
}

// ---------------------------------------------------------------------------
// The X11 probe
// ---------------------------------------------------------------------------

void expect_neutral(const PresenceReadings& r) {
  // What a reading must look like when no X server answers: nothing in it may count as absence or
  // as a full-screen window. The field foreground_hidden is deliberately not checked here, since
  // having no foreground window is not absence.
  EXPECT_EQ(r.idle_seconds, 0u);
  // This holds while the global DISPLAY_REQUIRED is false, because the reading repeats that flag
  // whether or not there is a server.
  EXPECT_FALSE(r.display_required);
  EXPECT_FALSE(r.foreground.has_value());
  EXPECT_FALSE(r.away.saver_running);
  EXPECT_FALSE(r.away.display_asleep);
  EXPECT_FALSE(r.away.lock_screen_in_front);
  // The unbiased clock does not come from the display, so it must have a value even when the other
  // readings are empty.
  EXPECT_TRUE(r.unbiased_seconds.has_value());
  // Fresh flags, both false, so the verdict below depends on the reading alone and not on what an
  // observer stored elsewhere.
  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  EXPECT_FALSE(is_user_away(r, locked, display_off));
  EXPECT_FALSE(is_fullscreen_foreground(r.foreground));
}

TEST(PresenceX11Probe, NeutralWithoutAnXServer) {
  {
    // With no display in the options and DISPLAY unset, the probe has no name to open at all. The
    // second half of the test covers the other failure, a name that is given but cannot be
    // reached.
    test::ScopedEnv no_display("DISPLAY", std::nullopt);
    X11Presence probe({std::nullopt, false});
    // Reading repeatedly shows that a failed attempt to open the display leaves the probe usable
    // and that later readings stay neutral.
    for (int i = 0; i < 3; ++i) expect_neutral(probe.read(true));
  }
  // A display that nobody serves.
  X11Presence probe({":4095", false});
  // Both values of the argument are tried, because asking for the foreground window takes an extra
  // step that must also cope with having no display.
  expect_neutral(probe.read(true));
  expect_neutral(probe.read(false));
}

TEST(PresenceX11Probe, ClockAndProcessImage) {
  auto a = platform::unbiased_clock_seconds();
  ASSERT_TRUE(a.has_value());
  auto b = platform::unbiased_clock_seconds();
  ASSERT_TRUE(b.has_value());
  // Equality is allowed: two readings in quick succession may well show the same value.
  EXPECT_LE(*a, *b);

  auto self = platform::process_image_path(static_cast<std::uint32_t>(getpid()));
  ASSERT_TRUE(self.has_value());
  // The kernel's own link for this process is the reference, so the test does not depend on where
  // the binary was built or started.
  EXPECT_EQ(*self, std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_FALSE(platform::process_image_path(0).has_value());
  // This number lies far above the largest process id Linux hands out (about four million), so no
  // running process can match it by chance.
  EXPECT_FALSE(platform::process_image_path(0x7ffffff0u).has_value());
}

// Windows with the hints a window manager would set, on a private display.
class FakeDesktop {
 public:
  // XOpenDisplay returns null when it cannot connect. Callers must check ok() before using the
  // other methods, which pass the pointer straight to Xlib.
  explicit FakeDesktop(const std::string& display) : d_(XOpenDisplay(display.c_str())) {}
  ~FakeDesktop() {
    if (d_) XCloseDisplay(d_);
  }
  FakeDesktop(const FakeDesktop&) = delete;
  FakeDesktop& operator=(const FakeDesktop&) = delete;
  bool ok() const { return d_ != nullptr; }
  Display* display() const { return d_; }

  Window make(int x, int y, unsigned w, unsigned h) {
    // The window is a child of the root with no border, and no window manager runs on the private
    // server to move or reparent it. The requested rectangle is therefore exactly its place on the
    // screen.
    Window win = XCreateSimpleWindow(d_, XDefaultRootWindow(d_), x, y, w, h, 0, 0, 0);
    return win;
  }
  // False means the atom is created if the server does not know it yet; on a fresh server no
  // window manager has introduced the _NET names.
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }
  // Xlib takes format 32 properties as an array of long, even where long has 64 bits, so the
  // values must not be stored as 32-bit integers. The vector is passed by value because Xlib wants
  // a non-const pointer. Replace mode lets a later call override an earlier one on the same
  // window.
  void set_cardinals(Window w, const char* prop, std::vector<long> values) {
    XChangeProperty(d_, w, atom(prop), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
  }
  void set_atoms(Window w, const char* prop, const std::vector<const char*>& names) {
    // Atoms go through long for the same reason as the cardinals: format 32 data is read in units
    // of long.
    std::vector<long> values;
    for (const char* n : names) values.push_back(static_cast<long>(atom(n)));
    XChangeProperty(d_, w, atom(prop), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(values.data()), static_cast<int>(values.size()));
  }
  // Plays the window manager's part by naming the active window in a property on the root. The id
  // is stored as a plain number, so a destroyed window or 0 can be named as well.
  void activate(Window w) {
    long v = static_cast<long>(w);
    XChangeProperty(d_, XDefaultRootWindow(d_), atom("_NET_ACTIVE_WINDOW"), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&v), 1);
    // The probe reads over its own connection, so the round trip is needed: it makes the server
    // process everything queued here, including earlier creation, hints and mapping, before the
    // probe asks.
    XSync(d_, False);
  }

 private:
  Display* d_;
};

// One Xvfb serves all tests of this fixture, which saves a start per test. The price is shared
// state: a test must leave the screen saver and the active window as the next one expects them.
class PresenceXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test::XServer::available()) return;
    server_ = new test::XServer;
    // An empty result means the server did not start. Tearing down at once leaves the pointer
    // null, which SetUp takes as the sign to skip; the regular teardown later then deletes null,
    // which does nothing.
    if (server_->start(1280, 720).empty()) TearDownTestSuite();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so the bodies may use server_ without
    // a check.
    if (!server_) GTEST_SKIP() << "Xvfb is not available or did not start";
  }
  static test::XServer* server_;
};
test::XServer* PresenceXvfb::server_ = nullptr;

TEST_F(PresenceXvfb, IdleTimeIsTheServersAndInputResetsIt) {
  X11Presence probe({server_->display(), false});
  // A little more than three seconds, so that a count of whole seconds reaches 3 even if it is
  // rounded down.
  std::this_thread::sleep_for(3100ms);
  PresenceReadings r = probe.read(false);
  EXPECT_GE(r.idle_seconds, 3u);
  // A generous upper limit that catches a wrong unit: 3100 milliseconds taken for seconds would
  // fail here.
  EXPECT_LT(r.idle_seconds, 600u);
  EXPECT_TRUE(r.unbiased_seconds.has_value());
  // No window manager: no foreground window, which is not absence.
  EXPECT_TRUE(r.away.foreground_hidden);
  EXPECT_FALSE(r.away.saver_running);
  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  EXPECT_FALSE(is_user_away(r, locked, display_off));

  if (access("/usr/bin/xdotool", X_OK) == 0) {
    std::string cmd = "DISPLAY=" + server_->display() + " /usr/bin/xdotool mousemove 17 23 >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Relative to the reading before, so a slow start of xdotool on a busy
    // machine cannot make it fail.
    EXPECT_LT(probe.read(false).idle_seconds, r.idle_seconds);
  }
}

TEST_F(PresenceXvfb, ScreenSaverMakesTheUserAway) {
  FakeDesktop desk(server_->display());
  ASSERT_TRUE(desk.ok());
  X11Presence probe({server_->display(), false});
  // The saver is forced over a second connection, so the probe has to learn of it from the server
  // and not from anything it did itself.
  XForceScreenSaver(desk.display(), ScreenSaverActive);
  XSync(desk.display(), False);
  PresenceReadings r = probe.read(false);
  // The saver is switched off before the checks, as the server is shared with the other tests. The
  // reading in r was taken before this and still shows it running.
  XForceScreenSaver(desk.display(), ScreenSaverReset);
  XSync(desk.display(), False);
  EXPECT_TRUE(r.away.saver_running);
  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  EXPECT_TRUE(is_user_away(r, locked, display_off));
  // The same probe must notice the end of the saver, so a reading may not stick to an earlier
  // answer.
  EXPECT_FALSE(probe.read(false).away.saver_running);
}

TEST_F(PresenceXvfb, ForegroundWindowAgainstTheScreen) {
  FakeDesktop desk(server_->display());
  ASSERT_TRUE(desk.ok());
  X11Presence probe({server_->display(), false});
  const long other_pid = server_->pid();  // a process that is not us, with a readable image
  const long our_pid = getpid();

  // The rows pin down limits. A 1278x718 window at (1, 1) misses each edge by 1 px and counts as
  // full screen, while one 10 px too narrow does not. Frame extents are left, right, top, bottom:
  // with a 30 px title bar, a client at y = 30 and 690 high fills the screen together with its
  // frame but is merely maximised, whereas a client at y = 0 has its title bar off screen. Extents
  // of 20 on all sides leave 1240x680 of visible content.
  struct Case {
    const char* name;
    int x, y;
    unsigned w, h;
    // Extra hints for the row; null leaves an empty function, which the loop skips.
    std::function<void(FakeDesktop&, Window)> hints;
    bool want_fullscreen;
  } cases[] = {
      {"covers the screen", 0, 0, 1280, 720, nullptr, true},
      {"1 px in on every side", 1, 1, 1278, 718, nullptr, true},
      {"10 px short", 0, 0, 1270, 720, nullptr, false},
      {"our own window", 0, 0, 1280, 720,
       [&](FakeDesktop& d, Window w) { d.set_cardinals(w, "_NET_WM_PID", {our_pid}); }, false},
      {"maximised below a title bar", 0, 30, 1280, 690,
       [](FakeDesktop& d, Window w) {
         // The frame reaches from y = 0 to 720, so the outer rectangle alone would look like full
         // screen; the title bar is what tells the two apart.
         d.set_cardinals(w, "_NET_FRAME_EXTENTS", {0, 0, 30, 0});
         d.set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
       },
       false},
      {"title bar pushed 30 px off screen", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_cardinals(w, "_NET_FRAME_EXTENTS", {0, 0, 30, 0}); }, true},
      {"title bar only 10 px off screen", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_cardinals(w, "_NET_FRAME_EXTENTS", {0, 0, 10, 0}); }, false},
      {"client-side decorations, maximised", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) {
         // Zero extents mean that the window draws its own decorations but has no shadow, as when
         // maximised. It covers all 1280x720 pixels and still must not pass for full screen.
         d.set_cardinals(w, "_GTK_FRAME_EXTENTS", {0, 0, 0, 0});
         d.set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
       },
       false},
      {"client-side shadow inside the window", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_cardinals(w, "_GTK_FRAME_EXTENTS", {20, 20, 20, 20}); }, false},
      {"full-screen state on a part of the screen (its monitor)", 640, 0, 640, 720,
       [](FakeDesktop& d, Window w) { d.set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"}); }, true},
      {"a dock", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_atoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"}); },
       false},
      {"the desktop", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_atoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"}); },
       false},
      {"minimised", 0, 0, 1280, 720,
       [](FakeDesktop& d, Window w) { d.set_atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_HIDDEN"}); }, false},
  };
  for (const auto& c : cases) {
    Window w = desk.make(c.x, c.y, c.w, c.h);
    // Set before the row's own hints, so that the row for our own window can replace it with our
    // process id. The others keep a foreign owner and are judged by geometry and hints.
    desk.set_cardinals(w, "_NET_WM_PID", {other_pid});
    if (c.hints) c.hints(desk, w);
    // The window must be mapped, since an unmapped active window counts as hidden. The mapping is
    // sent to the server by the round trip in activate().
    XMapWindow(desk.display(), w);
    desk.activate(w);
    PresenceReadings r = probe.read(true);
    EXPECT_EQ(is_fullscreen_foreground(r.foreground), c.want_fullscreen) << c.name;
    EXPECT_FALSE(r.away.foreground_hidden) << c.name;
    EXPECT_FALSE(r.away.lock_screen_in_front) << c.name;
    // Without the request for the foreground the field stays empty, even though a window is active
    // at this moment.
    EXPECT_FALSE(probe.read(false).foreground.has_value()) << c.name;
    XDestroyWindow(desk.display(), w);
    // Makes sure the old window is gone before the next row, so that rows do not overlap on the
    // screen.
    XSync(desk.display(), False);
  }

  // An unmapped active window is a hidden foreground and never full screen.
  Window hidden = desk.make(0, 0, 1280, 720);
  desk.activate(hidden);
  PresenceReadings r = probe.read(true);
  EXPECT_TRUE(r.away.foreground_hidden);
  EXPECT_FALSE(is_fullscreen_foreground(r.foreground));

  // An active window that no longer exists only makes the readings empty.
  XDestroyWindow(desk.display(), hidden);
  // The root property now names a dead window, and requests about it end in an X error. Xlib's
  // default error handler would exit the process, so reaching the checks shows that the probe
  // deals with such errors itself.
  desk.activate(hidden);
  r = probe.read(true);
  EXPECT_TRUE(r.away.foreground_hidden);
  EXPECT_FALSE(is_fullscreen_foreground(r.foreground));
  // Takes the dead window's id off the shared server, so that later tests do not find it as the
  // active window.
  desk.activate(0);
}

// This test has a server of its own because it kills it; with the fixture's server, the tests
// after it would have nothing to talk to.
TEST(PresenceX11ProbeServerLoss, ReadingsTurnNeutralWhenTheServerGoes) {
  test::XServer x;
  if (!test::XServer::available() || x.start(1280, 720).empty()) GTEST_SKIP() << "Xvfb is not available or did not start";
  X11Presence probe({x.display(), false});
  std::this_thread::sleep_for(1100ms);
  // A reading that is not zero first proves that the probe was connected. Otherwise the neutral
  // readings below would show nothing about the loss.
  EXPECT_GE(probe.read(true).idle_seconds, 1u);
  x.stop();
  // The first reading may be the one that discovers the broken connection, the later ones start
  // from that state. Xlib's default handler for a lost connection ends the process, so surviving
  // the loop is part of the test.
  for (int i = 0; i < 3; ++i) expect_neutral(probe.read(true));
}

// ---------------------------------------------------------------------------
// The session observer
// ---------------------------------------------------------------------------

int threads_named(const std::string& name) {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // A thread can end between the listing and this open. The read then yields an empty line, and
    // the thread is not counted.
    std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
    std::string line;
    std::getline(comm, line);
    if (line == name) ++n;
  }
  closedir(dir);
  return n;
}

TEST(PresenceSessionObserver, StartsAndStopsQuicklyWithoutAnyBus) {
  test::TempDir tmp;
  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  SessionObserverOptions options;
  // Well-formed addresses of sockets that do not exist in the fresh directory, so connecting fails
  // at once instead of timing out.
  options.session_bus_address = "unix:path=" + (tmp / "no-session-bus").string();
  options.system_bus_address = "unix:path=" + (tmp / "no-system-bus").string();
  options.retry_period = 20ms;  // many retries in the little time it runs

  // Counted beforehand and compared as a difference, so the test does not assume that no other
  // observer thread exists.
  int before = threads_named(platform::kSessionObserverThreadName);
  auto t0 = std::chrono::steady_clock::now();
  {
    SessionObserver observer(locked, display_off, options);
    ASSERT_TRUE(observer.start());
    EXPECT_TRUE(observer.start());  // a second start changes nothing
    EXPECT_TRUE(wait_until([&] { return threads_named(platform::kSessionObserverThreadName) == before + 1; }));
    // With a retry period of 20 ms this leaves room for about seven failed attempts on the buses.
    std::this_thread::sleep_for(150ms);
    EXPECT_FALSE(observer.session_bus_connected());
    EXPECT_FALSE(observer.logind_watched());
    observer.stop();
    // A second stop must do nothing, and the destructor at the end of the block then meets an
    // observer that is already stopped.
    observer.stop();
  }
  // The time includes the 150 ms sleep and the destructor. It would exceed the limit if stopping
  // had to sit out a long wait.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  // A joined thread can linger in /proc for a moment after it ended.
  EXPECT_TRUE(wait_until([&] { return threads_named(platform::kSessionObserverThreadName) == before; }));
  EXPECT_FALSE(locked.load());
  EXPECT_FALSE(display_off.load());

  // No address at all, stopped at once, and never started.
  options.session_bus_address = "";
  options.system_bus_address = "";
  SessionObserver quiet(locked, display_off, options);
  ASSERT_TRUE(quiet.start());
  quiet.stop();
  SessionObserver never(locked, display_off, options);
}

TEST(PresenceSessionObserver, ProcessWideObserverStartsOnce) {
  // Static, so it survives from one repetition to the next within the same process. Stopping the
  // process-wide observer is final, and a second run could not see it start.
  static bool ended_for_good = false;  // a repeated run finds it stopped
  if (ended_for_good) GTEST_SKIP() << "the process-wide observer was already ended in this process";
  ended_for_good = true;
  platform::ensure_session_observer();
  platform::ensure_session_observer();
  EXPECT_TRUE(wait_until([&] { return threads_named(platform::kSessionObserverThreadName) == 1; }));
  // A second thread, if the repeated call had started one, gets time to appear and take its name.
  // Without the pause the count could be checked too early.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(threads_named(platform::kSessionObserverThreadName), 1);
  platform::stop_session_observer();
  platform::ensure_session_observer();  // not started again
  // Had the call after the stop started a new observer, the count would stay at 1 and this wait
  // would run into its timeout.
  EXPECT_TRUE(wait_until([] { return threads_named(platform::kSessionObserverThreadName) == 0; }));
}

// A client connection of the test's own to a private bus.
GDBusConnection* connect(const test::PrivateBus& bus) {
  auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  return g_dbus_connection_new_for_address_sync(bus.address().c_str(), flags, nullptr, nullptr, nullptr);
}

// Broadcasts a signal, as no destination is given. A freshly built params value is floating and is
// consumed by the call, so it cannot be sent twice; null means no arguments. The flush makes sure
// that the message has left before the test goes on.
void emit(GDBusConnection* c, const char* path, const char* iface, const char* member, GVariant* params) {
  g_dbus_connection_emit_signal(c, nullptr, path, iface, member, params, nullptr);
  g_dbus_connection_flush_sync(c, nullptr, nullptr);
}

// Emits until the flag shows the wanted value: the observer's match rules
// reach the daemon a moment after it reports itself connected.
bool emit_until(const std::function<void()>& send, const std::atomic<bool>& flag, bool want) {
  for (int i = 0; i < 100; ++i) {
    send();
    if (wait_until([&] { return flag.load() == want; }, 50ms)) return true;
  }
  return false;
}

TEST(PresenceSessionObserver, ScreenSaverSignalsSetTheDisplayFlag) {
  test::TempDir tmp;
  test::PrivateBus bus(tmp.path(), "session");
  if (!bus.start()) GTEST_SKIP() << "dbus-daemon is not available or did not start";

  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  SessionObserverOptions options;
  options.session_bus_address = bus.address();
  options.system_bus_address = "";
  options.retry_period = 50ms;
  SessionObserver observer(locked, display_off, options);
  ASSERT_TRUE(observer.start());
  ASSERT_TRUE(wait_until([&] { return observer.session_bus_connected(); }));

  GDBusConnection* c = connect(bus);
  ASSERT_NE(c, nullptr);
  // Returns a sender that builds its parameters anew each time it runs, because emitting consumes
  // them. The strings are kept as pointers, which is fine for the literals passed here.
  auto saver = [&](const char* iface, const char* path, bool active) {
    return [=] { emit(c, path, iface, "ActiveChanged", g_variant_new("(b)", active)); };
  };
  EXPECT_TRUE(
      emit_until(saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true), display_off, true));
  // The flag set through the freedesktop interface is cleared through the GNOME one: both names
  // feed the same flag.
  EXPECT_TRUE(emit_until(saver("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", false), display_off, false));
  EXPECT_TRUE(emit_until(saver("org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", true), display_off, true));
  EXPECT_FALSE(locked.load());
  g_object_unref(c);

  // The bus goes away and comes back: the observer finds it again.
  bus.stop();
  // The loss must be seen before the daemon is started again. Otherwise the next wait could be
  // satisfied by the old connection's state and would not test reconnecting.
  ASSERT_TRUE(wait_until([&] { return !observer.session_bus_connected(); }));
  ASSERT_TRUE(bus.start());
  ASSERT_TRUE(wait_until([&] { return observer.session_bus_connected(); }));
  // The earlier client connection belonged to the stopped daemon, so the test needs a new one as
  // well.
  c = connect(bus);
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(emit_until(saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", false), display_off,
                         false));
  g_object_unref(c);
  observer.stop();
}

// A D-Bus service on a private bus, on a thread of its own: a well-known
// name, objects described by introspection XML, and answers from the test
// (called on the service's thread).
class StandInService {
 public:
  // The reply to a method call, or null for an error reply.
  using Answer = std::function<GVariant*(const std::string& method, GVariant* params)>;
  using Property = std::function<GVariant*(const std::string& name)>;
  // The path is kept as a pointer and must outlive the service; string literals do. The index
  // follows the order of the interfaces in the XML.
  struct Object {
    const char* path;
    int interface_index;  // in the introspection XML
  };

  StandInService(const test::PrivateBus& bus, const char* name, const char* xml, std::vector<Object> objects,
                 Answer answer, Property property = {})
      : name_(name), xml_(xml), objects_(std::move(objects)), answer_(std::move(answer)), property_(std::move(property)) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    // Started in the constructor's body, when all members are initialised, as the new thread uses
    // them at once. The bus is captured by reference, which holds because the constructor does not
    // return before run() has finished with it.
    thread_ = std::thread([this, &bus] { run(bus); });
    std::unique_lock<std::mutex> lock(mutex_);
    // After this wait the name request is settled and the objects are registered, so ok() and
    // connection() can be read without a lock and clients find the service complete.
    ready_cv_.wait(lock, [this] { return ready_; });
  }
  ~StandInService() {
    // The order matters: the loop ends, the join waits until run() has unregistered the objects,
    // and then the connection goes. Closing it makes the daemon release the well-known name, so
    // the next service can claim it on the same bus.
    g_main_loop_quit(loop_);
    thread_.join();
    if (connection_) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;

  // False if the connection failed or the name was not obtained; tests must check it before
  // relying on the service.
  bool ok() const { return owned_; }
  // A borrowed reference that stays valid as long as the service lives. Signals sent over it come
  // from the owner of the well-known name.
  GDBusConnection* connection() const { return connection_; }

 private:
  void run(const test::PrivateBus& bus) {
    // GDBus delivers calls for an object in the context that was the thread's default when it was
    // registered. Without this, they would go to the global context, whose loop nobody runs here.
    g_main_context_push_thread_default(context_);
    connection_ = connect(bus);
    if (connection_) {
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name_, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        g_variant_unref(reply);
        // Reply code 1 says that this connection is now the primary owner of the name; any other
        // answer counts as failure.
        owned_ = result == 1;
      }
      GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml_, nullptr);
      static const GDBusInterfaceVTable vtable = {&StandInService::on_call, &StandInService::on_get, nullptr, {}};
      for (const Object& o : objects_) {
        // A failed registration yields the id 0, which the cleanup below skips. The service itself
        // is passed as user data, so the static callbacks can find their way back to it.
        ids_.push_back(g_dbus_connection_register_object(connection_, o.path, info->interfaces[o.interface_index],
                                                         &vtable, this, nullptr, nullptr));
      }
      // Can be released here because each registration holds its own reference to the interface
      // description.
      g_dbus_node_info_unref(info);
    }
    {
      // The flag changes under the mutex, so the constructor cannot miss the notification between
      // its check and its wait. The lock also publishes connection_ and owned_ to the test's
      // thread.
      std::lock_guard<std::mutex> lock(mutex_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    // Blocks here and serves calls until the destructor quits the loop.
    g_main_loop_run(loop_);
    for (guint id : ids_) {
      if (id) g_dbus_connection_unregister_object(connection_, id);
    }
    g_main_context_pop_thread_default(context_);
  }

  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                      GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    // Runs on the service's thread, so answers that use data set by the test must synchronise. The
    // reply is handed to GDBus, which consumes it; null becomes an error reply, so the caller is
    // not left waiting.
    GVariant* reply = static_cast<StandInService*>(data)->answer_(method, params);
    if (reply) {
      g_dbus_method_invocation_return_value(invocation, reply);
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "refused");
    }
  }

  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                          gpointer data) {
    auto* self = static_cast<StandInService*>(data);
    return self->property_ ? self->property_(property) : nullptr;
  }

  const char* name_;
  const char* xml_;
  std::vector<Object> objects_;
  Answer answer_;
  Property property_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::vector<guint> ids_;
  bool owned_ = false;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
};

// One idle inhibitor as logind lists it.
struct Inhibitor {
  std::string what;  // colon-separated, e.g. "sleep:idle"
  std::string mode;  // "block" or "delay"
};

// Just enough of logind on a private bus: the manager finds session "c7" (by
// id, or by our process id) and lists the inhibitors the test sets; the
// session object has a LockedHint.
class FakeLogind {
 public:
  static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";

  // The object list pairs the manager path with interface 0 and the session path with interface 1.
  // The lambdas capture this and may run before the constructor has returned, hence the order of
  // the members.
  FakeLogind(const test::PrivateBus& bus, bool locked_hint)
      : locked_hint_(locked_hint),
        service_(bus, "org.freedesktop.login1", kIntrospection, {{"/org/freedesktop/login1", 0}, {kSessionPath, 1}},
                 [this](const std::string& method, GVariant* params) { return answer(method, params); },
                 [this](const std::string&) { return g_variant_new_boolean(locked_hint_); }) {}

  bool ok() const { return service_.ok(); }
  GDBusConnection* connection() const { return service_.connection(); }
  // Called from the test's thread while the service's thread may be answering a poll, so the list
  // is exchanged under the lock.
  void set_inhibitors(std::vector<Inhibitor> list) {
    std::lock_guard<std::mutex> lock(mutex_);
    inhibitors_ = std::move(list);
  }

 private:
  GVariant* answer(const std::string& method, GVariant* params) {
    if (method == "ListInhibitors") {
      GVariantBuilder list;
      g_variant_builder_init(&list, G_VARIANT_TYPE("a(ssssuu)"));
      std::lock_guard<std::mutex> lock(mutex_);
      for (const Inhibitor& i : inhibitors_) {
        // Just what and mode vary; the other columns are filler that completes the signature. The
        // strings are copied into the message.
        g_variant_builder_add(&list, "(ssssuu)", i.what.c_str(), "player", "Playing a video", i.mode.c_str(), 1000u,
                              4242u);
      }
      return g_variant_new("(a(ssssuu))", &list);
    }
    bool found = false;
    if (method == "GetSession") {
      const gchar* id = nullptr;
      g_variant_get(params, "(&s)", &id);
      // The id is borrowed from params. With "not-ours" the lookup fails and the observer gets an
      // error reply, which makes it ask by process id instead.
      found = g_strcmp0(id, "c7") == 0;
    } else if (method == "GetSessionByPID") {
      guint32 pid = 0;
      g_variant_get(params, "(u)", &pid);
      found = pid == static_cast<guint32>(getpid());
    }
    // An unknown session, or a method not handled above, returns null and so becomes an error
    // reply.
    return found ? g_variant_new("(o)", kSessionPath) : nullptr;
  }

  // The order of the two interfaces must match the indices given in the constructor: 0 is the
  // manager, 1 the session.
  static constexpr const char* kIntrospection =
      "<node>"
      "<interface name='org.freedesktop.login1.Manager'>"
      "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
      "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
      "<method name='ListInhibitors'><arg type='a(ssssuu)' direction='out'/></method>"
      "</interface>"
      "<interface name='org.freedesktop.login1.Session'>"
      "<property name='LockedHint' type='b' access='read'/>"
      "</interface>"
      "</node>";

  // Fixed for the life of the object, so it needs no lock. The PropertiesChanged signals that the
  // test emits do not alter it, and a fresh read of the property still gives this first value.
  bool locked_hint_;
  std::mutex mutex_;
  std::vector<Inhibitor> inhibitors_;
  StandInService service_;  // last: its thread may call back as soon as it runs
};

// GNOME's session manager, as far as the idle question goes: IsInhibited
// answers for the inhibit flags the test sets (8 is idle, 4 suspend).
class FakeGnomeSession {
 public:
  explicit FakeGnomeSession(const test::PrivateBus& bus)
      : service_(bus, "org.gnome.SessionManager", kIntrospection, {{"/org/gnome/SessionManager", 0}},
                 [this](const std::string& method, GVariant* params) -> GVariant* {
                   if (method != "IsInhibited") return nullptr;
                   guint32 asked = 0;
                   g_variant_get(params, "(u)", &asked);
                   // True if at least one flag asked about is set. With flags 12 (8 and 4) and a
                   // question for 8 the result is 8, so true; with flags 4 it is 0, so false.
                   return g_variant_new("(b)", (flags_.load() & asked) != 0);
                 }) {}
  bool ok() const { return service_.ok(); }
  void set_flags(guint32 flags) { flags_ = flags; }

 private:
  static constexpr const char* kIntrospection =
      "<node><interface name='org.gnome.SessionManager'>"
      "<method name='IsInhibited'><arg type='u' direction='in'/><arg type='b' direction='out'/></method>"
      "</interface></node>";
  // Atomic because the test sets it while the service's thread reads it, and declared before the
  // service so that it exists when the first call arrives.
  std::atomic<guint32> flags_{0};
  StandInService service_;
};

GVariant* locked_hint_changed(bool locked) {
  GVariantBuilder changed;
  g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
  // The three parts are the interface, the changed properties and the names of invalidated ones;
  // null for the last gives an empty array. The result is floating, so each emit needs a new one.
  return g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, nullptr);
}

TEST(PresenceSessionObserver, LogindLockStateSetsTheLockedFlag) {
  test::TempDir tmp;
  test::PrivateBus system_bus(tmp.path(), "system");
  if (!system_bus.start()) GTEST_SKIP() << "dbus-daemon is not available or did not start";

  // The fake knows just "c7" by id, so the second round succeeds only through the lookup by
  // process id. Service and observer are built anew for each round.
  for (const char* session_id : {"c7", "not-ours"}) {  // by id, and by our process id
    SCOPED_TRACE(session_id);
    FakeLogind logind(system_bus, /*locked_hint=*/true);
    ASSERT_TRUE(logind.ok());
    std::atomic<bool> locked{false};
    std::atomic<bool> display_off{false};
    SessionObserverOptions options;
    options.session_bus_address = "";
    options.system_bus_address = system_bus.address();
    options.session_id = session_id;
    options.retry_period = 50ms;
    SessionObserver observer(locked, display_off, options);
    ASSERT_TRUE(observer.start());
    ASSERT_TRUE(wait_until([&] { return observer.logind_watched(); }));
    // Locked already when the observer came: it reads the hint.
    EXPECT_TRUE(wait_until([&] { return locked.load(); }));

    // Borrowed from the service and therefore not released here. Its signals carry the sender that
    // owns logind's name, unlike those of the stranger below.
    GDBusConnection* c = logind.connection();
    const char* path = FakeLogind::kSessionPath;
    const char* session_iface = "org.freedesktop.login1.Session";
    EXPECT_TRUE(emit_until([&] { emit(c, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                      locked_hint_changed(false)); },
                           locked, false));
    // The expected values alternate from true to false, true and false again, so each step needs a
    // real change of the flag.
    EXPECT_TRUE(emit_until([&] { emit(c, path, session_iface, "Lock", nullptr); }, locked, true));
    EXPECT_TRUE(emit_until([&] { emit(c, path, session_iface, "Unlock", nullptr); }, locked, false));

    // Another session's lock, or a "Lock" from a process that is not logind,
    // is not ours.
    emit(c, "/org/freedesktop/login1/session/c8", session_iface, "Lock", nullptr);
    GDBusConnection* stranger = connect(system_bus);
    ASSERT_NE(stranger, nullptr);
    emit(stranger, path, session_iface, "Lock", nullptr);
    // Absence of a change cannot be waited for, so the test allows ample time for both signals to
    // arrive.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(locked.load());
    g_object_unref(stranger);
    EXPECT_FALSE(display_off.load());
    observer.stop();
  }
}

TEST(PresenceSessionObserver, IdleInhibitorsMakeTheDisplayRequired) {
  test::TempDir tmp;
  test::PrivateBus system_bus(tmp.path(), "system");
  test::PrivateBus session_bus(tmp.path(), "session");
  if (!system_bus.start() || !session_bus.start()) GTEST_SKIP() << "dbus-daemon is not available or did not start";
  FakeLogind logind(system_bus, /*locked_hint=*/false);
  FakeGnomeSession gnome(session_bus);
  ASSERT_TRUE(logind.ok() && gnome.ok());

  std::atomic<bool> locked{false};
  std::atomic<bool> display_off{false};
  std::atomic<bool> display_required{false};
  SessionObserverOptions options;
  options.session_bus_address = session_bus.address();
  options.system_bus_address = system_bus.address();
  options.session_id = "c7";
  options.retry_period = 50ms;
  // The observer writes through this pointer. The flag is declared before the observer and is thus
  // destroyed after it.
  options.display_required = &display_required;
  options.inhibitor_poll_period = 20ms;
  SessionObserver observer(locked, display_off, options);
  ASSERT_TRUE(observer.start());

  // Neighbouring rows expect opposite results, so each wait needs a change and cannot pass on the
  // value left by the row before. The row "sleep:idle:handle-lid-switch" has to be taken apart at
  // the colons; the delay row must give false although the word idle is there.
  struct Case {
    const char* name;
    std::vector<Inhibitor> logind;
    guint32 gnome_flags;
    bool required;
  } cases[] = {
      {"a video player's idle lock with logind", {{"idle", "block"}}, 0, true},
      {"nothing inhibits", {}, 0, false},
      {"idle among other things", {{"sleep:idle:handle-lid-switch", "block"}}, 0, true},
      {"only sleep is blocked", {{"sleep", "block"}, {"shutdown", "block"}}, 0, false},
      {"GNOME's session manager holds an idle inhibitor", {}, 8 | 4, true},
      {"a delay is no inhibitor of idleness", {{"idle", "delay"}}, 4, false},
      {"both say so", {{"idle", "block"}}, 8, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The two sources are not changed in one step, so a poll in between may see the new list with
    // the old flags. The wait below tolerates such a passing mixture.
    logind.set_inhibitors(c.logind);
    gnome.set_flags(c.gnome_flags);
    EXPECT_TRUE(wait_until([&] { return display_required.load() == c.required; }));
    // At a poll period of 20 ms this spans about five polls.
    std::this_thread::sleep_for(100ms);  // several polls later it still holds
    EXPECT_EQ(display_required.load(), c.required);
  }
  EXPECT_FALSE(locked.load());
  EXPECT_FALSE(display_off.load());

  // logind goes away: nothing is inhibited any more as far as we know.
  gnome.set_flags(0);
  logind.set_inhibitors({{"idle", "block"}});
  ASSERT_TRUE(wait_until([&] { return display_required.load(); }));
  system_bus.stop();
  EXPECT_TRUE(wait_until([&] { return !display_required.load(); }));
  observer.stop();
}

TEST(PresenceX11Probe, DisplayRequiredIsTheObserversCachedVerdict) {
  // The order matters: ending with false leaves the global as the neutral checks of the other
  // tests need it, even when the tests are repeated or shuffled.
  for (bool required : {true, false}) {
    DISPLAY_REQUIRED = required;
    X11Presence probe({":4095", false});  // no X server: the reading is neutral otherwise
    EXPECT_EQ(probe.read(false).display_required, required);
  }
}

}  // namespace
}  // namespace mv
