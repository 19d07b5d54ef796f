/*
 * Gives a test a desktop of its own: an X server, a session bus and an environment that points at
 * them. Both servers start through spawn_reporting, which waits until the child writes a line to
 * descriptor 3, so a successful start means that the server has reported itself. PrivateDesktop
 * starts X, then the bus, and only then changes the environment, which programs launched
 * afterwards inherit. Its destructor restores the variables, stops the servers and removes the
 * folder. The environment belongs to the whole process, so it is shared with everything else the
 * test runs.
 */
#include "support/desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace mv::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// On success the caller owns the running child and has to end and reap it, as end_child does. On a
// timeout, an early exit or an empty line the child is killed and reaped here. The first argument
// must be a path, since execv does not search PATH.
std::optional<ReportingChild> spawn_reporting(const std::vector<std::string>& argv,
                                              std::chrono::milliseconds timeout) {
  if (argv.empty()) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  // Built before the fork, so the child need not allocate memory, which could deadlock if another
  // thread held the allocator's lock. The pointers refer to the strings in argv.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Dies with the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no signal would ever come; a changed parent pid
    // gives that away.
    if (::getppid() != parent) ::_exit(127);
    ::dup2(fds[1], 3);  // dup2 clears close-on-exec on the copy
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return std::nullopt;
  }
  ReportingChild child;
  child.pid = pid;
  const auto give_up = std::chrono::steady_clock::now() + timeout;
  bool reported = false;
  char c;
  while (!reported && std::chrono::steady_clock::now() < give_up) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    // The parent has closed its own write end, so a child that exits before finishing its line
    // reads as end of file here and the wait stops early.
    if (::read(fds[0], &c, 1) != 1) break;
    if (c == '\n') {
      reported = true;
    } else {
      child.line += c;
    }
  }
  ::close(fds[0]);
  if (!reported || child.line.empty()) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return std::nullopt;
  }
  return child;
}

void end_child(pid_t& pid) {
  // Also guards the calls below: kill with 0 or -1 would signal a whole process group or every
  // process it may reach.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // Allows about two seconds, 200 times 10 ms, for an orderly exit before SIGKILL. The pid becomes
  // -1 once reaped, so a second call does nothing.
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(10ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

bool XServer::available() { return ::access(kXvfb, X_OK) == 0; }

std::string XServer::start(int width, int height) {
  stop();
  display_.clear();
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: a desktop's X server stays as it is when its last client leaves;
  // Xvfb would otherwise reset then, and a program started at that moment (a
  // restart right after a quit) could not open the display.
  auto child = spawn_reporting(
      {kXvfb, "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp", "-nocursor", "-noreset"}, 20s);
  if (!child) return {};
  pid_ = child->pid;
  // With -displayfd the server picks a free display number and reports it: a line of 99 becomes
  // ":99".
  display_ = ":" + child->line;
  return display_;
}

bool PrivateBus::available() { return ::access(kDbusDaemon, X_OK) == 0; }

PrivateBus::PrivateBus(fs::path folder, std::string name, std::string type)
    : socket_(folder / (name + ".sock")), config_(folder / (name + ".conf")), type_(std::move(type)) {}

bool PrivateBus::start() {
  stop();
  // No <servicedir>: the bus starts nothing on its own.
  std::ofstream(config_) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                            "<busconfig><type>"
                         << type_ << "</type><listen>unix:path=" << socket_.string()
                         << "</listen><auth>EXTERNAL</auth>"
                            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // The printed address only signals that the bus is listening; address() builds its answer from
  // the socket path in the configuration.
  auto child = spawn_reporting(
      {kDbusDaemon, "--nofork", "--nopidfile", "--config-file=" + config_.string(), "--print-address=3"}, 10s);
  if (!child) return false;
  pid_ = child->pid;
  return true;
}

std::string PrivateBus::address() const { return "unix:path=" + socket_.string(); }

PrivateDesktop::PrivateDesktop() {
  // mkdtemp fills in the X's in place. If it fails, folder_ stays empty and start reports that.
  std::string pattern = (fs::temp_directory_path() / "mv-desktop-XXXXXX").string();
  if (::mkdtemp(pattern.data())) folder_ = pattern;
}

PrivateDesktop::~PrivateDesktop() {
  // Newest first, so a variable saved more than once ends with its oldest value.
  for (auto it = saved_env_.rbegin(); it != saved_env_.rend(); ++it) {
    if (it->second) {
      ::setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      ::unsetenv(it->first.c_str());
    }
  }
  if (bus_) bus_->stop();
  x_.stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::vector<pid_t> PrivateDesktop::pids() const {
  std::vector<pid_t> out;
  if (x_.pid() > 0) out.push_back(x_.pid());
  if (bus_ && bus_->pid() > 0) out.push_back(bus_->pid());
  return out;
}

// Returns an empty string on success, otherwise the reason. A failure leaves the environment as it
// was.
std::string PrivateDesktop::start(int width, int height) {
  if (folder_.empty()) return "no folder for the desktop";
  if (x_.start(width, height).empty()) return "Xvfb did not start";
  bus_ = std::make_unique<PrivateBus>(folder_, "session");
  if (!bus_->start()) return "dbus-daemon did not start";
  auto set = [this](const char* name, std::optional<std::string> value) {
    const char* old = std::getenv(name);
    // A variable that was not set is remembered as such, so the destructor removes it instead of
    // leaving it empty.
    saved_env_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  };
  set("DISPLAY", x_.display());
  set("DBUS_SESSION_BUS_ADDRESS", bus_->address());
  set("WAYLAND_DISPLAY", std::nullopt);
  set("GDK_BACKEND", "x11");
  // No accessibility bus on a test desktop: GTK is not to go looking for one.
  set("NO_AT_BRIDGE", "1");
  return {};
}

}  // namespace mv::test
