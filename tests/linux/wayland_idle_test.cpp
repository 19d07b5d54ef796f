// Idle time on Wayland desktops: the count kept from "idle after N" and
// "resumed" notifications, and the real compositors (sway, mutter, KWin, all
// headless here) with a native Wayland window holding the keyboard.
#include <fcntl.h>
#include <grp.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/layer_shell_popup.h"
#include "platform/linux/session_observer.h"
#include "core/engine/presence.h"
#include "platform/fake/fake_presence.h"
#include "platform/linux/wayland_idle.h"
#include "platform/linux/wayland_presence.h"
#include "platform/linux/wayland_toplevels.h"
#include "support/child_process.h"
#include "support/desktop.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using platform::IdleNotificationCount;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = IdleNotificationCount::Clock;

// ---- the count -------------------------------------------------------------

struct CountEvent {
  int at_ms;
  enum { idled, resumed } what;
  std::size_t threshold = 0;
};

struct CountCase {
  const char* name;
  std::vector<CountEvent> events;
  int read_at_ms;
  std::uint32_t expected;
};

TEST(IdleNotificationCount, FollowsTheCompositorsNotifications) {
  // Thresholds 1 s, 60 s, 2,700 s as the program asks for them.
  const std::vector<CountCase> cases = {
      {"nothing heard yet: below the smallest threshold", {}, 30'000, 0},
      {"idle after 1 s, then counting on", {{1'000, CountEvent::idled, 0}}, 3'500, 3},
      {"the count stays below a threshold that has not fired", {{1'000, CountEvent::idled, 0}}, 75'000, 59},
      {"a later threshold lets it run on", {{1'000, CountEvent::idled, 0}, {60'000, CountEvent::idled, 1}}, 75'000, 75},
      {"late delivery re-anchors to the threshold", {{1'000, CountEvent::idled, 0}, {61'500, CountEvent::idled, 1}},
       62'000, 60},
      {"input resets to 0", {{1'000, CountEvent::idled, 0}, {5'000, CountEvent::resumed}}, 5'400, 0},
      {"after input the 1 s cap holds until it fires again",
       {{1'000, CountEvent::idled, 0}, {5'000, CountEvent::resumed}}, 9'000, 0},
      {"idle again after input counts from the new input",
       {{1'000, CountEvent::idled, 0}, {5'000, CountEvent::resumed}, {6'000, CountEvent::idled, 0}}, 8'200, 3},
      {"past 2,700 s", {{1'000, CountEvent::idled, 0}, {60'000, CountEvent::idled, 1},
                        {2'700'000, CountEvent::idled, 2}}, 3'000'000, 3000},
      {"an unknown threshold index is ignored", {{1'000, CountEvent::idled, 7}}, 3'000, 0},
  };
  const auto t0 = Clock::time_point{} + std::chrono::hours(1);
  for (const auto& c : cases) {
    IdleNotificationCount count(platform::default_idle_thresholds(), t0);
    for (const auto& e : c.events) {
      if (e.what == CountEvent::idled) {
        count.idled(e.threshold, t0 + milliseconds(e.at_ms));
      } else {
        count.resumed(t0 + milliseconds(e.at_ms));
      }
    }
    EXPECT_EQ(count.idle_seconds(t0 + milliseconds(c.read_at_ms)), c.expected) << c.name;
  }
}

TEST(WaylandSession, IsToldByTheEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {{{"WAYLAND_DISPLAY", ""}}, false},
      {{{"XDG_SESSION_TYPE", "wayland"}}, true},
      {{{"XDG_SESSION_TYPE", "x11"}}, false},
      {{{"XDG_SESSION_TYPE", "tty"}, {"WAYLAND_DISPLAY", "w"}}, true},
  };
  for (const auto& c : cases) {
    auto env = [&](const char* n) -> std::optional<std::string> {
      auto it = c.env.find(n);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(platform::is_wayland_session(env), c.expected) << ::testing::PrintToString(c.env);
  }
}

TEST(GdkBackend, WaylandOnlyWhereTheCompositorOffersLayerShellOutsideGnomeAndKde) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool offers_layer_shell;
    const char* expected;
    bool asks_compositor;
  };
  const std::map<std::string, std::string> sway = {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_CURRENT_DESKTOP", "sway"}};
  const std::vector<Case> cases = {
      {"an X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, true, "x11", false},
      {"sway", sway, true, "wayland,x11", true},
      {"KDE", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "KDE"}}, true, "x11", false},
      {"Hyprland", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_CURRENT_DESKTOP", "Hyprland"}}, true, "wayland,x11",
       true},
      {"a session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, true, "wayland,x11", true},
      {"a compositor without layer shell", sway, false, "x11", true},
      {"GNOME", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, true, "x11", false},
      {"Ubuntu's GNOME", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}, true, "x11",
       false},
      {"GNOME Classic", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_CURRENT_DESKTOP", "GNOME-Classic:GNOME"}}, true,
       "x11", false},
      {"a name that only contains gnome", {{"WAYLAND_DISPLAY", "w"}, {"XDG_CURRENT_DESKTOP", "notgnome"}}, true,
       "wayland,x11", true},
  };
  for (const auto& c : cases) {
    auto env = [&](const char* n) -> std::optional<std::string> {
      auto it = c.env.find(n);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    bool asked = false;
    EXPECT_EQ(platform::choose_gdk_backends(env, [&] { asked = true; return c.offers_layer_shell; }), c.expected)
        << c.name;
    EXPECT_EQ(asked, c.asks_compositor) << c.name;
  }
}

TEST(GdkBackend, NoCompositorOffersNothing) {
  EXPECT_FALSE(platform::compositor_offers_layer_shell("/nonexistent/wayland-none"));
}

// A compositor that takes connections and never says a word (hung, stopped,
// or something else listening on its socket): the start goes on without it,
// X11 popups and no idle reading, with one line on standard error. The
// asking runs in a child, so a hang shows as a failure, not a stuck test.
TEST(SilentCompositor, StartGoesOnWithoutItAndSaysSoOnce) {
  char tmpl[] = "/tmp/mv-silent-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const fs::path folder = tmpl;
  const std::string path = (folder / "wayland-silent").string();
  int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 8), 0);
  int err[2];
  ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);

  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(err[1], 2);
    const bool layer_shell = platform::compositor_offers_layer_shell(path);
    platform::WaylandIdleOptions o;
    o.wayland_display = path;
    const bool idle = platform::start_wayland_idle(o) != nullptr;
    const bool toplevels = platform::start_wayland_toplevels(path) != nullptr;
    ::_exit((layer_shell ? 1 : 0) | (idle ? 2 : 0) | (toplevels ? 4 : 0));
  }
  ::close(err[1]);
  std::vector<int> accepted;
  std::string said;
  int status = -1;
  const auto give_up = Clock::now() + seconds(10);
  while (Clock::now() < give_up) {
    pollfd fds[2] = {{listener, POLLIN, 0}, {err[0], POLLIN, 0}};
    ::poll(fds, 2, 100);
    if (fds[0].revents & POLLIN) accepted.push_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buf[512];
      ssize_t n = ::read(err[0], buf, sizeof buf);
      if (n > 0) said.append(buf, static_cast<std::size_t>(n));
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
  }
  if (status == -1) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  for (int fd : accepted) ::close(fd);
  ::close(listener);
  ::close(err[0]);
  std::error_code ec;
  fs::remove_all(folder, ec);

  ASSERT_NE(status, -1) << "still waiting for the compositor after 10 s";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "layer shell from a compositor that never answered";
  EXPECT_EQ(WEXITSTATUS(status) & 2, 0) << "an idle source on a compositor that never answered";
  EXPECT_EQ(WEXITSTATUS(status) & 4, 0) << "a window list from a compositor that never answered";
  // Once found silent, it is not waited for again.
  EXPECT_EQ(accepted.size(), 1u) << "connections to the silent compositor";
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("[Morvanith] the Wayland compositor did not answer within 3 s"), std::string::npos) << said;
}

// ---- the compositors ---------------------------------------------------------

// A child in a process group of its own (so what it starts, such as
// Xwayland, ends with it), its output in a file, dying with the test.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { stop(); }

  bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const fs::path& output, bool unprivileged = false) {
    output_ = output;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::setpgid(0, 0);
      int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      int null = ::open("/dev/null", O_RDONLY);
      if (null >= 0) ::dup2(null, 0);
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      if (unprivileged && ::geteuid() == 0) {
        ::setgroups(0, nullptr);
        if (::setresgid(test::kUnprivilegedId, test::kUnprivilegedId, test::kUnprivilegedId) != 0 ||
            ::setresuid(test::kUnprivilegedId, test::kUnprivilegedId, test::kUnprivilegedId) != 0) {
          ::_exit(126);
        }
        ::setenv("HOME", env.count("HOME") ? env.at("HOME").c_str() : "/tmp", 1);
      }
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    ::setpgid(pid_, pid_);
    return true;
  }

  void signal(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  bool running() {
    if (pid_ <= 0) return false;
    return ::waitpid(pid_, nullptr, WNOHANG) == 0;
  }

  std::string output() const {
    std::ifstream in(output_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) != 0) {
        ::kill(-pid_, SIGKILL);  // what it left in its group
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(milliseconds(50));
    }
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  fs::path output_;
};

bool wait_for(const std::function<bool()>& ready, milliseconds timeout) {
  auto until = Clock::now() + timeout;
  while (Clock::now() < until) {
    if (ready()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return ready();
}

int run(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  Process p;
  if (!p.start(argv, env, "/dev/null")) return -1;
  // A short command: wait for it to end by itself.
  wait_for([&] { return !p.running(); }, seconds(10));
  return 0;
}

bool have(const char* program) { return ::access(program, X_OK) == 0; }

// What every compositor test shares: a private folder as XDG_RUNTIME_DIR,
// the native window, and the checks on our reading.
class CompositorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mv-wayland-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    folder_ = tmpl;
    runtime_ = folder_ / "run";
    fs::create_directories(runtime_);
    ::chmod(runtime_.c_str(), 0700);
  }
  void TearDown() override {
    hud_.stop();
    window_.stop();
    compositor_.stop();
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }

  std::map<std::string, std::string> client_env() const {
    return {{"XDG_RUNTIME_DIR", runtime_.string()}, {"WAYLAND_DISPLAY", socket_}, {"GDK_BACKEND", "wayland"},
            {"NO_AT_BRIDGE", "1"}, {"GTK_A11Y", "none"}};
  }

  bool wait_for_socket(milliseconds timeout) {
    return wait_for(
        [&] {
          std::error_code ec;
          for (const auto& e : fs::directory_iterator(runtime_, ec)) {
            auto n = e.path().filename().string();
            if (n.rfind("wayland-", 0) == 0 && n.find(".lock") == std::string::npos) {
              socket_ = n;
              return true;
            }
          }
          return false;
        },
        timeout);
  }

  // Sway on a headless output with `config`, run as an unprivileged user;
  // `running` tells whether its socket came up (when not, sway does not run
  // on this machine and the test is skipped).
  void start_sway(const std::string& config, bool& running) {
    std::ofstream(folder_ / "sway.conf") << config;
    test::give_to_unprivileged(folder_);
    ASSERT_TRUE(compositor_.start({"sway", "-c", (folder_ / "sway.conf").string()},
                                  {{"XDG_RUNTIME_DIR", runtime_.string()}, {"WLR_BACKENDS", "headless"},
                                   {"WLR_LIBINPUT_NO_DEVICES", "1"}, {"WLR_RENDERER", "pixman"},
                                   {"HOME", folder_.string()}},
                                  folder_ / "sway.out", /*unprivileged=*/true));
    running = wait_for_socket(seconds(10));
  }

  // KWin nested in the X server `x_display` (its input comes from there),
  // 1280x800; `extra` goes on its command line. False when it does not run
  // on this machine.
  bool start_kwin(const std::string& x_display, const std::vector<std::string>& extra,
                  const std::map<std::string, std::string>& extra_env = {}) {
    // The installed binary carries a file capability that containers may
    // refuse to execute; a plain copy has none.
    std::error_code ec;
    fs::copy_file("/usr/bin/kwin_wayland", folder_ / "kwin_wayland", fs::copy_options::skip_existing, ec);
    std::vector<std::string> argv = {(folder_ / "kwin_wayland").string(), "--x11-display", x_display, "--socket",
                                     "wayland-mv", "--width", "1280", "--height", "800"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::map<std::string, std::string> env = {{"XDG_RUNTIME_DIR", runtime_.string()}, {"DISPLAY", x_display},
                                              {"KWIN_COMPOSE", "Q"}, {"HOME", folder_.string()},
                                              {"QT_QPA_PLATFORM", "xcb"}};
    for (const auto& [k, v] : extra_env) env[k] = v;
    if (!compositor_.start(argv, env, folder_ / "kwin.out")) return false;
    return wait_for_socket(seconds(15));
  }

  // Keys typed into the X server KWin is nested in.
  static void type_into_kwin(const std::string& x_display, const std::string& keys) {
    std::vector<std::string> xdotool = {"xdotool", "mousemove", "640", "400", "key", "--delay", "30"};
    for (char k : keys) xdotool.emplace_back(1, k);
    run(xdotool, {{"DISPLAY", x_display}});
  }

  // The native window, started and on screen, the newest window (so the
  // keyboard goes to it).
  void open_window(const std::vector<std::string>& extra = {},
                   const std::map<std::string, std::string>& extra_env = {}) {
    std::vector<std::string> argv = {MV_WAYLAND_KEY_WINDOW};
    argv.insert(argv.end(), extra.begin(), extra.end());
    auto env = client_env();
    for (const auto& [k, v] : extra_env) env[k] = v;
    ASSERT_TRUE(window_.start(argv, env, folder_ / "window.out"));
    ASSERT_TRUE(wait_for([&] { return window_.output().find("mapped") != std::string::npos; }, seconds(15)))
        << "the native window never showed: " << window_.output();
  }

  std::unique_ptr<platform::WaylandIdleSource> reading(const std::optional<std::string>& bus = std::nullopt) {
    platform::WaylandIdleOptions o;
    o.wayland_display = (runtime_ / socket_).string();
    o.session_bus_address = bus;
    o.poll_period = milliseconds(200);
    return platform::start_wayland_idle(o);
  }

  // A fresh virtual keyboard (mutter's remote desktop, under load) may drop
  // its first keys: type "w" until the native window has one.
  void bring_keyboard_up(const std::function<void(const std::string&)>& type) {
    bool typed = false;
    for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
      type("w");
      typed = wait_for([&] { return window_.output().find("\nw\n") != std::string::npos; }, seconds(1));
    }
    ASSERT_TRUE(typed) << "no keys reach the native window: " << window_.output();
  }

  // Idle after a quiet spell, then (nearly) none right after typing, with the
  // keys seen by the window.
  void expect_idle_follows_input(platform::WaylandIdleSource& idle, const std::function<void()>& type_abc) {
    std::this_thread::sleep_for(milliseconds(2500));
    auto quiet = idle.idle_seconds();
    ASSERT_TRUE(quiet.has_value()) << idle.kind();
    EXPECT_GE(*quiet, 2u) << idle.kind();

    // On a loaded machine the compositor may hand the new window the keyboard
    // a moment after it maps, and the first keys may go while the typing
    // client's keymap is still being taken up: type again until two keys
    // arrive in order.
    bool arrived = false;
    for (int attempt = 0; attempt < 3 && !arrived; ++attempt) {
      type_abc();
      arrived = wait_for([&] { return window_.output().find("b\nc\n") != std::string::npos; }, seconds(4));
    }
    ASSERT_TRUE(arrived) << "the keys did not reach the native window in order: " << window_.output();
    // Mutter's answer is polled: give it one period to arrive.
    EXPECT_TRUE(wait_for([&] { return idle.idle_seconds().value_or(99) < 1; }, milliseconds(900)))
        << idle.kind() << " read " << idle.idle_seconds().value_or(99) << " s right after input";
  }

  // The compositor's own Xwayland display, as the command it was told to
  // start found it (mutter and KWin both start one with that environment).
  // (A script of its own: KWin splits its command's words itself. Some
  // compositors end when their command does, so it stays while the test
  // runs.)
  std::vector<std::string> report_x_display() const {
    fs::path script = folder_ / "report-x-display";
    fs::path out = folder_ / "x-display";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > " << out.string()
                          << ".new && mv " << out.string() << ".new " << out.string()
                          // The compositors start it in a session of its own, out of reach of
                          // the group kill: it ends when the test's folder goes.
                          << "\nwhile [ -e " << out.string() << " ]; do sleep 0.2; done\n";
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                fs::perms::group_exec | fs::perms::others_exec);
    return {script.string()};
  }
  std::string x_display() {
    std::string display;
    wait_for(
        [&] {
          std::ifstream in(folder_ / "x-display");
          std::getline(in, display);
          std::getline(in, x_authority_);
          return !display.empty();
        },
        seconds(15));
    return display;
  }

  // The program's HUD through Xwayland over a maximised native window that
  // holds the keyboard: bottom-right with the 18 px margin on the 1280x800
  // monitor, on top (a click there reaches it) and without the focus (keys
  // still reach the native window).
  // `desktop` is the session's XDG_CURRENT_DESKTOP: the program must keep
  // X11 there although the Wayland display is in its environment too.
  // `under` is how the window under the HUD is opened (maximised by default;
  // full screen, or an X11 one, on request).
  void expect_hud_bottom_right_above(const std::string& display, const std::string& bus, const std::string& desktop,
                                     const std::function<void(const std::string&)>& type,
                                     const std::function<void(int, int)>& click_at,
                                     const std::vector<std::string>& under = {"--maximize"},
                                     const std::function<void()>& look = {}) {
    std::map<std::string, std::string> x11_env;
    if (std::find(under.begin(), under.end(), "--x11") != under.end()) {
      x11_env = {{"DISPLAY", display}, {"XAUTHORITY", x_authority_}, {"GDK_BACKEND", "x11"}};
    }
    open_window(under, x11_env);
    if (HasFatalFailure()) return;
    bring_keyboard_up(type);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(hud_.start({MV_HUD_WINDOW},
                           {{"XDG_RUNTIME_DIR", runtime_.string()}, {"DISPLAY", display},
                            {"WAYLAND_DISPLAY", socket_}, {"XDG_CURRENT_DESKTOP", desktop},
                            {"XAUTHORITY", x_authority_}, {"DBUS_SESSION_BUS_ADDRESS", bus}, {"HOME", folder_.string()}, {"NO_AT_BRIDGE", "1"},
                            {"GTK_A11Y", "none"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
                           folder_ / "hud.out"));
    ASSERT_TRUE(wait_for([&] { return hud_.output().find("shown ") != std::string::npos || !hud_.running(); },
                         seconds(30)) &&
                hud_.output().find("shown ") != std::string::npos)
        << "the HUD never showed: " << hud_.output();
    int x = 0, y = 0, w = 0, h = 0;
    std::istringstream(hud_.output().substr(hud_.output().find("shown ") + 6)) >> x >> y >> w >> h;
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({1280 - 18 - 392, 800 - 18 - 180, 392, 180}))
        << "x y width height";
    EXPECT_NE(hud_.output().find(" window\n"), std::string::npos) << "not an X11 window: " << hud_.output();

    type("xyz");
    EXPECT_TRUE(wait_for([&] { return window_.output().find("x\ny\nz\n") != std::string::npos; }, seconds(5)))
        << "the keys did not reach the native window under the HUD: " << window_.output();

    // A fresh virtual pointer may drop its first events: click again until
    // one lands; none may land on the native window.
    bool clicked = false;
    for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
      click_at(x + w / 2, y + h / 2);
      clicked = wait_for([&] { return hud_.output().find("click") != std::string::npos; }, seconds(2));
    }
    EXPECT_TRUE(clicked) << "a click on the HUD's place did not reach it: " << hud_.output()
                         << "\nthe native window: " << window_.output();
    EXPECT_EQ(window_.output().find("press"), std::string::npos) << "the click went through to the native window";
    // Nor does a click hand the HUD the keyboard (KWin does so with a layer
    // surface, which is why KDE keeps X11).
    type("klm");
    EXPECT_TRUE(wait_for([&] { return window_.output().find("k\nl\nm\n") != std::string::npos; }, seconds(5)))
        << "the keys left the native window after a click on the HUD: " << window_.output();
    EXPECT_EQ(hud_.output().find("key "), std::string::npos) << hud_.output();
    if (look) look();
    hud_.stop();
  }

  fs::path folder_;
  fs::path runtime_;
  std::string socket_;
  Process compositor_;
  Process window_;
  Process hud_;
  std::string x_authority_;
};

TEST_F(CompositorTest, SwayIdleFromKdeIdleProtocol) {
  if (!have("/usr/bin/sway") || !have("/usr/bin/wtype")) GTEST_SKIP() << "sway or wtype is not installed";
  bool running = false;
  start_sway("xwayland disable\n", running);
  if (HasFatalFailure()) return;
  if (!running) GTEST_SKIP() << "sway does not run here: " << compositor_.output();
  open_window();
  if (HasFatalFailure()) return;
  auto idle = reading();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->kind(), "org_kde_kwin_idle");
  expect_idle_follows_input(*idle, [&] { run({"wtype", "abc"}, client_env()); });
}

// Full-screen quiet mode and a native Wayland window: sway tells which
// toplevel is activated and full screen, and the presence probe hands the
// full-screen test a window that covers its output while one is in front.
TEST_F(CompositorTest, SwayTellsANativeFullScreenWindowInFront) {
  if (!have("/usr/bin/sway")) GTEST_SKIP() << "sway is not installed";
  bool running = false;
  start_sway("xwayland disable\noutput HEADLESS-1 resolution 1280x800\n", running);
  if (HasFatalFailure()) return;
  if (!running) GTEST_SKIP() << "sway does not run here: " << compositor_.output();
  platform::FakePresence x11(PresenceReadings{});  // Xwayland sees no window in front
  platform::WaylandPresence probe(x11, nullptr, platform::start_wayland_toplevels((runtime_ / socket_).string()));
  auto fullscreen_in_front = [&] { return is_fullscreen_foreground(probe.read(true).foreground); };
  EXPECT_FALSE(fullscreen_in_front()) << "an empty desktop";

  open_window({"--fullscreen"});
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait_for(fullscreen_in_front, seconds(5))) << "the full-screen window in front is not seen";
  EXPECT_FALSE(probe.read(false).foreground.has_value()) << "the foreground is read only when asked for";

  window_.stop();
  EXPECT_TRUE(wait_for([&] { return !fullscreen_in_front(); }, seconds(5))) << "still seen after it closed";
  open_window({"--maximize"});
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_FALSE(fullscreen_in_front()) << "a maximised window is not full screen";
  compositor_.stop();
}

// The rectangle a colour covers in a binary PPM screenshot (grim -t ppm):
// x, y, width, height of its bounding box; nothing when the colour is absent.
std::optional<std::vector<int>> colour_box(const fs::path& ppm, unsigned char r, unsigned char g, unsigned char b) {
  std::ifstream in(ppm, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, max = 0;
  in >> magic >> width >> height >> max;
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || max != 255) return std::nullopt;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()))) {
    return std::nullopt;
  }
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
      if (p[0] != r || p[1] != g || p[2] != b) continue;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return std::vector<int>{left, top, right - left + 1, bottom - top + 1};
}

// Sway has no screen of its own to look at: its output, read back with grim,
// shows where the program's layer surfaces went. The popups' test page is
// #22aa66; the native window holds the keyboard and types come from wtype,
// clicks from a virtual pointer.
class SwayLayerShellTest : public CompositorTest {
 protected:
  void SetUp() override {
    CompositorTest::SetUp();
    if (!have("/usr/bin/sway") || !have("/usr/bin/wtype") || !have("/usr/bin/grim")) {
      GTEST_SKIP() << "sway, wtype or grim is not installed";
    }
    bool running = false;
    start_sway("xwayland disable\noutput HEADLESS-1 resolution 1280x800\n", running);
    if (HasFatalFailure()) return;
    if (!running) GTEST_SKIP() << "sway does not run here: " << compositor_.output();
    open_window(under_);
    if (HasFatalFailure()) return;
    // Each wtype is a new keyboard whose first key may go while its keymap
    // is being taken up: the second "w" is the one that counts.
    bring_keyboard_up([&](const std::string& keys) { type(keys + keys); });
  }

  std::function<void(const std::string&)> type = [this](const std::string& keys) {
    run({"wtype", keys}, client_env());
  };

  // How the native window under the popups is opened.
  std::vector<std::string> under_ = {"--maximize"};

  void click_at(int x, int y) {
    run({MV_VIRTUAL_POINTER, std::to_string(x), std::to_string(y), "1280", "800"}, client_env());
  }

  // The popup tool as the program's session would start it: a Wayland
  // session, no X display at all.
  void start_popup(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {MV_HUD_WINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    auto env = client_env();
    env.erase("GDK_BACKEND");  // the program chooses
    env["HOME"] = folder_.string();
    env["XDG_CURRENT_DESKTOP"] = "sway";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    ASSERT_TRUE(hud_.start(argv, env, folder_ / "hud.out"));
    ASSERT_TRUE(wait_for([&] { return hud_.output().find("shown ") != std::string::npos || !hud_.running(); },
                         seconds(30)) &&
                hud_.output().find("shown ") != std::string::npos)
        << "the popup never showed: " << hud_.output();
    EXPECT_NE(hud_.output().find(" layer\n"), std::string::npos) << "not a layer surface: " << hud_.output();
  }

  // Where the page's green is on screen, once it has painted as expected.
  std::vector<int> green_box(const std::vector<int>& expected) {
    std::vector<int> seen;
    wait_for(
        [&] {
          fs::path shot = folder_ / "shot.ppm";
          run({"grim", "-t", "ppm", shot.string()}, client_env());
          seen = colour_box(shot, 0x22, 0xaa, 0x66).value_or(std::vector<int>{});
          return seen == expected;
        },
        seconds(15));
    return seen;
  }
};

TEST_F(SwayLayerShellTest, HudSitsBottomRightAboveWithoutTheKeyboard) {
  start_popup({"--then-height", "240"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(green_box({1280 - 18 - 392, 800 - 18 - 180, 392, 180}),
            std::vector<int>({1280 - 18 - 392, 800 - 18 - 180, 392, 180}))
      << "x y width height";

  type("xyz");
  EXPECT_TRUE(wait_for([&] { return window_.output().find("y\nz\n") != std::string::npos; }, seconds(5)))
      << "the keys did not reach the native window under the HUD: " << window_.output();
  bool clicked = false;
  for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
    click_at(1280 - 18 - 196, 800 - 18 - 90);
    clicked = wait_for([&] { return hud_.output().find("click") != std::string::npos; }, seconds(2));
  }
  EXPECT_TRUE(clicked) << "a click on the HUD did not reach it: " << hud_.output();
  EXPECT_EQ(window_.output().find("press"), std::string::npos) << "the click went through to the native window";
  // A click does not hand it the keyboard either.
  type("klm");
  EXPECT_TRUE(wait_for([&] { return window_.output().find("l\nm\n") != std::string::npos; }, seconds(5)))
      << "the keys left the native window after a click on the HUD: " << window_.output();
  EXPECT_EQ(hud_.output().find("key "), std::string::npos) << hud_.output();

  // The resize job's new height, still in the corner.
  ASSERT_TRUE(wait_for([&] { return hud_.output().find("resized") != std::string::npos; }, seconds(10)));
  EXPECT_EQ(green_box({1280 - 18 - 392, 800 - 18 - 240, 392, 240}),
            std::vector<int>({1280 - 18 - 392, 800 - 18 - 240, 392, 240}))
      << "x y width height after the resize";
}

// A full-screen native window (full-screen quiet mode off): the HUD's
// layer stays above it, seen and clickable, and it keeps the keys.
class SwayFullScreenLayerShellTest : public SwayLayerShellTest {
 protected:
  void SetUp() override {
    under_ = {"--fullscreen"};
    SwayLayerShellTest::SetUp();
  }
};

TEST_F(SwayFullScreenLayerShellTest, HudSitsAboveAFullScreenWindow) {
  start_popup({});
  if (HasFatalFailure()) return;
  EXPECT_EQ(green_box({1280 - 18 - 392, 800 - 18 - 180, 392, 180}),
            std::vector<int>({1280 - 18 - 392, 800 - 18 - 180, 392, 180}))
      << "x y width height";
  fs::create_directories(MV_ARTIFACTS_DIR);
  run({"grim", std::string(MV_ARTIFACTS_DIR) + "/sway-hud-over-native_full_screen.png"}, client_env());
  bool clicked = false;
  for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
    click_at(1280 - 18 - 196, 800 - 18 - 90);
    clicked = wait_for([&] { return hud_.output().find("click") != std::string::npos; }, seconds(2));
  }
  EXPECT_TRUE(clicked) << "a click on the HUD did not reach it: " << hud_.output();
  EXPECT_EQ(window_.output().find("press"), std::string::npos) << "the click went through to the full-screen window";
  type("klm");
  EXPECT_TRUE(wait_for([&] { return window_.output().find("l\nm\n") != std::string::npos; }, seconds(5)))
      << "the keys left the full-screen window: " << window_.output();
}

TEST_F(SwayLayerShellTest, OverlayCoversTheOutputAndTakesTheKeyboardOnlyWhenClicked) {
  start_popup({"--overlay"});
  if (HasFatalFailure()) return;
  EXPECT_EQ(green_box({0, 0, 1280, 800}), std::vector<int>({0, 0, 1280, 800})) << "x y width height";

  type("xyz");
  EXPECT_TRUE(wait_for([&] { return window_.output().find("y\nz\n") != std::string::npos; }, seconds(5)))
      << "the overlay took the keys as it showed: " << window_.output() << "\noverlay: " << hud_.output();
  bool clicked = false;
  for (int attempt = 0; attempt < 3 && !clicked; ++attempt) {
    click_at(640, 400);
    clicked = wait_for([&] { return hud_.output().find("click") != std::string::npos; }, seconds(2));
  }
  ASSERT_TRUE(clicked) << "a click on the overlay did not reach it: " << hud_.output();
  type("qrs");
  EXPECT_TRUE(wait_for([&] { return hud_.output().find("key s") != std::string::npos; }, seconds(5)))
      << "the overlay's controls get no keys after a click: " << hud_.output();
  EXPECT_EQ(window_.output().find("r\ns\n"), std::string::npos) << window_.output();
}

TEST_F(CompositorTest, KwinIdleFromExtIdleNotify) {
  if (!have("/usr/bin/kwin_wayland") || !have("/usr/bin/xdotool")) GTEST_SKIP() << "kwin_wayland is not installed";
  test::XServer x;
  std::string display = x.start(1280, 800);
  ASSERT_FALSE(display.empty());
  if (!start_kwin(display, {})) GTEST_SKIP() << "kwin_wayland does not run here: " << compositor_.output();
  open_window();
  if (HasFatalFailure()) return;
  auto idle = reading();
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->kind(), "ext-idle-notify-v1");
  expect_idle_follows_input(*idle, [&] { type_into_kwin(display, "abc"); });
  // KWin offers no wlroots toplevel list, and keeps its own window list
  // (org_kde_plasma_window_management) to Plasma's shell: nothing to listen to.
  EXPECT_EQ(platform::start_wayland_toplevels((runtime_ / socket_).string()), nullptr);
  compositor_.stop();
}

// Another client's idle inhibitor (a video player) silences KWin's and
// sway's notifications, "resumed" included. Whatever the order of idle, the
// inhibitor and input, input must end the idle count: a count that began
// before the inhibitor must not run on through the user's typing.
enum class Order { idle_inhibitor_input, inhibitor_idle_input, idle_input_inhibitor };

struct LateInhibitorCase {
  const char* name;
  bool kwin;  // else sway
  Order order;
};

void PrintTo(const LateInhibitorCase& c, std::ostream* os) { *os << c.name; }

class LateInhibitorTest : public CompositorTest, public ::testing::WithParamInterface<LateInhibitorCase> {
 protected:
  void SetUp() override {
    CompositorTest::SetUp();
    if (GetParam().kwin) {
      if (!have("/usr/bin/kwin_wayland") || !have("/usr/bin/xdotool")) GTEST_SKIP() << "kwin_wayland is not installed";
      x_display_ = x_.start(1280, 800);
      ASSERT_FALSE(x_display_.empty());
      if (!start_kwin(x_display_, {})) GTEST_SKIP() << "kwin_wayland does not run here: " << compositor_.output();
      type_ = [this](const std::string& keys) { type_into_kwin(x_display_, keys); };
    } else {
      if (!have("/usr/bin/sway") || !have("/usr/bin/wtype")) GTEST_SKIP() << "sway or wtype is not installed";
      bool running = false;
      start_sway("xwayland disable\n", running);
      if (HasFatalFailure()) return;
      if (!running) GTEST_SKIP() << "sway does not run here: " << compositor_.output();
      type_ = [this](const std::string& keys) { run({"wtype", keys + keys}, client_env()); };
    }
    open_window({"--maximize"});
    if (HasFatalFailure()) return;
    bring_keyboard_up(type_);
  }

  std::unique_ptr<platform::WaylandIdleSource> probing_reading() {
    platform::WaylandIdleOptions o;
    o.wayland_display = (runtime_ / socket_).string();
    o.probe_period = milliseconds(500);
    o.probe_wait = milliseconds(2000);
    return platform::start_wayland_idle(o);
  }

  void inhibit() {
    window_.signal(SIGUSR1);
    ASSERT_TRUE(wait_for([&] { return window_.output().find("inhibited") != std::string::npos; }, seconds(3)))
        << window_.output();
  }

  // Keys that reach the native window: the user really typed.
  void type_until_seen(const std::string& keys) {
    std::string expected;
    for (char k : keys) expected += std::string(1, k) + "\n";
    const auto before = window_.output().size();
    bool seen = false;
    for (int attempt = 0; attempt < 3 && !seen; ++attempt) {
      type_(keys);
      seen = wait_for([&] { return window_.output().find(expected, before) != std::string::npos; }, seconds(2));
    }
    ASSERT_TRUE(seen) << "the keys did not reach the native window: " << window_.output();
  }

  test::XServer x_;
  std::string x_display_;
  std::function<void(const std::string&)> type_;
};

TEST_P(LateInhibitorTest, InputEndsTheIdleCount) {
  if (IsSkipped() || HasFatalFailure()) return;
  auto idle = probing_reading();
  ASSERT_NE(idle, nullptr);
  auto go_idle = [&](bool hidden) {
    std::this_thread::sleep_for(milliseconds(1600));
    auto seconds_idle = idle->idle_seconds().value_or(0);
    if (hidden) {
      EXPECT_EQ(seconds_idle, 0u) << "idle counted under an inhibitor held from the start";
    } else {
      EXPECT_GE(seconds_idle, 1u) << "not idle yet";
    }
  };
  switch (GetParam().order) {
    case Order::idle_inhibitor_input:
      go_idle(false);
      inhibit();
      type_until_seen("abc");
      break;
    case Order::inhibitor_idle_input:
      inhibit();
      go_idle(true);
      type_until_seen("abc");
      break;
    case Order::idle_input_inhibitor:
      go_idle(false);
      type_until_seen("abc");
      inhibit();
      break;
  }
  if (HasFatalFailure()) return;
  // The probe notices the silence within its period and wait.
  EXPECT_TRUE(wait_for([&] { return idle->idle_seconds().value_or(99) < 1; }, seconds(3)))
      << "idle reads " << idle->idle_seconds().value_or(99) << " s after the user typed";
  // And does not start again while the inhibitor is held.
  std::this_thread::sleep_for(milliseconds(1200));
  EXPECT_LT(idle->idle_seconds().value_or(99), 1u);
  compositor_.stop();
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LateInhibitorTest,
    ::testing::Values(LateInhibitorCase{"SwayIdleThenInhibitorThenInput", false, Order::idle_inhibitor_input},
                      LateInhibitorCase{"SwayInhibitorThenIdleThenInput", false, Order::inhibitor_idle_input},
                      LateInhibitorCase{"SwayIdleThenInputThenInhibitor", false, Order::idle_input_inhibitor},
                      LateInhibitorCase{"KwinIdleThenInhibitorThenInput", true, Order::idle_inhibitor_input},
                      LateInhibitorCase{"KwinInhibitorThenIdleThenInput", true, Order::inhibitor_idle_input},
                      LateInhibitorCase{"KwinIdleThenInputThenInhibitor", true, Order::idle_input_inhibitor}),
    [](const ::testing::TestParamInfo<LateInhibitorCase>& param_info) { return std::string(param_info.param.name); });

// Mutter's remote-desktop input: the session lives as long as the
// connection that made it, so one connection makes it and types.
class MutterKeyboard {
 public:
  explicit MutterKeyboard(const std::string& bus_address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!bus_) return;
    GVariant* r = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
                       nullptr);
    if (!r) return;
    const char* path = nullptr;
    g_variant_get(r, "(&o)", &path);
    session_ = path;
    g_variant_unref(r);
    r = call(session_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Start", nullptr);
    if (r) {
      g_variant_unref(r);
      ready_ = true;
    }
  }
  ~MutterKeyboard() {
    if (ready_) {
      if (GVariant* r = call(session_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "Stop", nullptr)) {
        g_variant_unref(r);
      }
    }
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
  }
  bool ready() const { return ready_; }
  const std::string& error() const { return error_; }

  // Relative moves only (absolute ones need a screen cast): into the
  // bottom-right corner, where the pointer stops, then back by (dx, dy).
  void click_from_corner(double dx, double dy) {
    const char* iface = "org.gnome.Mutter.RemoteDesktop.Session";
    for (auto [mx, my] : {std::pair{5000.0, 5000.0}, std::pair{-dx, -dy}}) {
      if (GVariant* r = call(session_.c_str(), iface, "NotifyPointerMotionRelative", g_variant_new("(dd)", mx, my))) {
        g_variant_unref(r);
      }
    }
    for (bool pressed : {true, false}) {
      constexpr gint32 kLeftButton = 0x110;  // BTN_LEFT
      if (GVariant* r = call(session_.c_str(), iface, "NotifyPointerButton",
                             g_variant_new("(ib)", kLeftButton, pressed ? TRUE : FALSE))) {
        g_variant_unref(r);
      }
    }
  }

  void type(const std::string& letters) {
    for (char ch : letters) {
      for (bool pressed : {true, false}) {
        GVariant* r = call(session_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
                           g_variant_new("(ub)", static_cast<guint32>(ch), pressed ? TRUE : FALSE));
        if (r) g_variant_unref(r);
      }
    }
  }

 private:
  GVariant* call(const char* path, const char* iface, const char* method, GVariant* args) {
    GError* e = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus_, "org.gnome.Mutter.RemoteDesktop", path, iface, method, args,
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    if (e) {
      error_ = e->message;
      g_error_free(e);
    }
    return r;
  }

  GDBusConnection* bus_ = nullptr;
  std::string session_;
  std::string error_;
  bool ready_ = false;
};

TEST_F(CompositorTest, MutterIdleFromIdleMonitor) {
  if (!have("/usr/bin/mutter")) GTEST_SKIP() << "mutter is not installed";
  test::PrivateBus bus(folder_, "session");
  ASSERT_TRUE(bus.start());
  ASSERT_TRUE(compositor_.start({"mutter", "--wayland", "--headless", "--no-x11", "--virtual-monitor", "1280x800",
                                 "--wayland-display", "wayland-mv"},
                                {{"XDG_RUNTIME_DIR", runtime_.string()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                 {"HOME", folder_.string()}, {"GSETTINGS_BACKEND", "memory"}},
                                folder_ / "mutter.out"));
  if (!wait_for_socket(seconds(15))) GTEST_SKIP() << "mutter does not run here: " << compositor_.output();
  open_window();
  if (HasFatalFailure()) return;
  auto idle = reading(bus.address());
  ASSERT_NE(idle, nullptr);
  EXPECT_EQ(idle->kind(), "mutter-idle-monitor");
  ASSERT_TRUE(wait_for([&] { return idle->idle_seconds().has_value(); }, seconds(5))) << compositor_.output();
  MutterKeyboard keyboard(bus.address());
  ASSERT_TRUE(keyboard.ready()) << keyboard.error();
  bring_keyboard_up([&](const std::string& keys) { keyboard.type(keys); });
  if (HasFatalFailure()) return;
  expect_idle_follows_input(*idle, [&] { keyboard.type("abc"); });
}


// A program asking GNOME's session manager to keep the screen on, through a
// connection of its own (the session manager drops an inhibitor whose
// owner leaves the bus).
class GnomeInhibitor {
 public:
  explicit GnomeInhibitor(const std::string& bus_address) {
    bus_ = g_dbus_connection_new_for_address_sync(
        bus_address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~GnomeInhibitor() { disconnect(); }

  // Flags as the session manager takes them: 4 suspend, 8 idle.
  bool inhibit(guint32 flags) {
    GVariant* r = call("Inhibit", g_variant_new("(susu)", "mv-test", 0u, "watching a film", flags));
    if (!r) return false;
    guint32 cookie = 0;
    g_variant_get(r, "(u)", &cookie);
    g_variant_unref(r);
    cookies_.push_back(cookie);
    return true;
  }
  void uninhibit_all() {
    for (guint32 c : cookies_) {
      if (GVariant* r = call("Uninhibit", g_variant_new("(u)", c))) g_variant_unref(r);
    }
    cookies_.clear();
  }
  void disconnect() {
    if (!bus_) return;
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    bus_ = nullptr;
  }
  const std::string& error() const { return error_; }

 private:
  GVariant* call(const char* method, GVariant* args) {
    if (!bus_) return nullptr;
    GError* e = nullptr;
    GVariant* r = g_dbus_connection_call_sync(bus_, "org.gnome.SessionManager", "/org/gnome/SessionManager",
                                              "org.gnome.SessionManager", method, args, nullptr,
                                              G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &e);
    if (e) {
      error_ = e->message;
      g_error_free(e);
    }
    return r;
  }

  GDBusConnection* bus_ = nullptr;
  std::vector<guint32> cookies_;
  std::string error_;
};

TEST_F(CompositorTest, GnomeDisplayRequiredFollowsSessionManager) {
  if (!have("/usr/libexec/gnome-session-binary")) GTEST_SKIP() << "gnome-session is not installed";
  test::PrivateBus bus(folder_, "session");
  test::PrivateBus system(folder_, "system", "system");
  ASSERT_TRUE(bus.start());
  ASSERT_TRUE(system.start());
  // A session with no components: only the session manager's own D-Bus
  // service is wanted.
  fs::create_directories(folder_ / "config/gnome-session/sessions");
  std::ofstream(folder_ / "config/gnome-session/sessions/mv.session")
      << "[GNOME Session]\nName=mv\nRequiredComponents=\n";
  ASSERT_TRUE(compositor_.start({"/usr/libexec/gnome-session-binary", "--builtin", "--session=mv"},
                                {{"XDG_RUNTIME_DIR", runtime_.string()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                 {"DBUS_SYSTEM_BUS_ADDRESS", system.address()}, {"HOME", folder_.string()},
                                 {"XDG_CONFIG_HOME", (folder_ / "config").string()},
                                 {"XDG_CONFIG_DIRS", (folder_ / "config").string()},
                                 {"GSETTINGS_BACKEND", "memory"}},
                                folder_ / "gnome-session.out"));

  std::atomic<bool> locked{false}, display_off{false}, display_required{true};
  platform::SessionObserverOptions options;
  options.session_bus_address = bus.address();
  options.system_bus_address = system.address();
  options.display_required = &display_required;
  options.inhibitor_poll_period = milliseconds(100);
  platform::SessionObserver observer(locked, display_off, options);
  ASSERT_TRUE(observer.start());

  // The session manager must be up before "no inhibitor" means anything.
  ASSERT_TRUE(wait_for(
      [&] {
        GnomeInhibitor probe(bus.address());
        bool up = probe.inhibit(4);
        probe.uninhibit_all();
        return up;
      },
      seconds(10)))
      << compositor_.output();

  GnomeInhibitor film(bus.address());
  struct Step {
    const char* what;
    std::function<bool()> act;
    bool expected;
  };
  const std::vector<Step> steps = {
      {"no inhibitor", [] { return true; }, false},
      {"a suspend-only inhibitor does not keep the display on", [&] { return film.inhibit(4); }, false},
      {"an idle inhibitor does", [&] { return film.inhibit(8); }, true},
      {"both released", [&] { film.uninhibit_all(); return true; }, false},
      {"held again", [&] { return film.inhibit(8); }, true},
      {"its program leaves the bus", [&] { film.disconnect(); return true; }, false},
  };
  for (const auto& step : steps) {
    ASSERT_TRUE(step.act()) << step.what << ": " << film.error();
    EXPECT_TRUE(wait_for([&] { return display_required.load() == step.expected; }, seconds(3)))
        << step.what << ": display required reads " << display_required.load();
    // And it stays so (the poll keeps reading).
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(display_required.load(), step.expected) << step.what;
  }
  observer.stop();
}

TEST_F(CompositorTest, MutterHudBottomRightAboveWithoutFocus) {
  if (!have("/usr/bin/mutter") || !have("/usr/bin/Xwayland")) GTEST_SKIP() << "mutter or Xwayland is not installed";
  test::PrivateBus bus(folder_, "session");
  ASSERT_TRUE(bus.start());
  std::vector<std::string> argv = {"mutter", "--wayland", "--headless", "--virtual-monitor", "1280x800",
                                   "--wayland-display", "wayland-mv", "--"};
  for (const auto& a : report_x_display()) argv.push_back(a);
  ASSERT_TRUE(compositor_.start(argv,
                                {{"XDG_RUNTIME_DIR", runtime_.string()}, {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                 {"HOME", folder_.string()}, {"GSETTINGS_BACKEND", "memory"}},
                                folder_ / "mutter.out"));
  if (!wait_for_socket(seconds(15))) GTEST_SKIP() << "mutter does not run here: " << compositor_.output();
  std::string display = x_display();
  ASSERT_FALSE(display.empty()) << "mutter started no Xwayland: " << compositor_.output();
  MutterKeyboard input(bus.address());
  ASSERT_TRUE(input.ready()) << input.error();
  expect_hud_bottom_right_above(
      display, bus.address(), "GNOME", [&](const std::string& keys) { input.type(keys); },
      [&](int x, int y) { input.click_from_corner(1279 - x, 799 - y); });
}

// KWin stacks an active full-screen window above keep-above windows: the
// HUD must still be seen and take clicks over one, native or X11, and still
// leave it the keys.
struct KwinUnder {
  const char* name;
  std::vector<std::string> window;
};

void PrintTo(const KwinUnder& c, std::ostream* os) { *os << c.name; }

class KwinHudTest : public CompositorTest, public ::testing::WithParamInterface<KwinUnder> {};

TEST_P(KwinHudTest, BottomRightAboveWithoutFocus) {
  if (!have("/usr/bin/kwin_wayland") || !have("/usr/bin/xdotool") || !have("/usr/bin/Xwayland")) {
    GTEST_SKIP() << "kwin_wayland, xdotool or Xwayland is not installed";
  }
  test::XServer x;
  std::string display = x.start(1280, 800);
  ASSERT_FALSE(display.empty());
  test::PrivateBus bus(folder_, "session");
  ASSERT_TRUE(bus.start());
  std::vector<std::string> extra = {"--xwayland", "--"};
  for (const auto& a : report_x_display()) extra.push_back(a);
  if (!start_kwin(display, extra, {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}})) {
    GTEST_SKIP() << "kwin_wayland does not run here: " << compositor_.output();
  }
  std::string xwayland = x_display();
  ASSERT_FALSE(xwayland.empty()) << "KWin started no Xwayland: " << compositor_.output();
  // KWin's output is a window of the X server it is nested in: a picture of
  // that server shows what KWin shows.
  // KWin's own view of the stack, through its scripting interface: the
  // layer of each window (the active full-screen layer is 6; critical
  // notifications 8, on-screen displays 9 stand above it).
  auto layers = [&] {
    std::ofstream(folder_ / "layers.js")
        << "var ws = workspace.clientList();\n"
           "for (var i = 0; i < ws.length; i++) print('layer ' + ws[i].layer + ' ' + ws[i].caption);\n";
    run({"gdbus", "call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m",
         "org.kde.kwin.Scripting.loadScript", (folder_ / "layers.js").string()},
        {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    run({"gdbus", "call", "--session", "-d", "org.kde.KWin", "-o", "/Scripting", "-m", "org.kde.kwin.Scripting.start"},
        {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}});
    std::map<std::string, int> found;
    wait_for(
        [&] {
          std::istringstream out(compositor_.output());
          for (std::string line; std::getline(out, line);) {
            auto at = line.find("layer ");
            if (at == std::string::npos) continue;
            std::istringstream words(line.substr(at + 6));
            int layer = 0;
            std::string caption;
            words >> layer;
            std::getline(words >> std::ws, caption);
            found[caption] = layer;
          }
          return found.count("Morvanith Reminder") && found.count("mv-keys");
        },
        seconds(3));
    return found;
  };
  auto look = [&] {
    auto found = layers();
    EXPECT_GT(found["Morvanith Reminder"], found["mv-keys"]) << "KWin stacks the HUD below the window under it";
    fs::create_directories(MV_ARTIFACTS_DIR);
    run({"import", "-window", "root", std::string(MV_ARTIFACTS_DIR) + "/kwin-hud-over-" + GetParam().name + ".png"},
        {{"DISPLAY", display}});
  };
  expect_hud_bottom_right_above(
      xwayland, bus.address(), "KDE", [&](const std::string& keys) { type_into_kwin(display, keys); },
      [&](int px, int py) {
        run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "1"}, {{"DISPLAY", display}});
      },
      GetParam().window, look);
  compositor_.stop();
}

INSTANTIATE_TEST_SUITE_P(Under, KwinHudTest,
                         ::testing::Values(KwinUnder{"maximised", {"--maximize"}},
                                           KwinUnder{"native_full_screen", {"--fullscreen"}},
                                           KwinUnder{"x11_full_screen", {"--x11", "--fullscreen"}}),
                         [](const ::testing::TestParamInfo<KwinUnder>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
}  // namespace mv
