// A private desktop for tests that need a real one: an X server (Xvfb) and a
// D-Bus daemon of the test's own, each started as a child that reports one
// line (its display number, its address) on descriptor 3 once it serves.
//
// Nothing outlives the test: every child dies with the process that started
// it (even when that process is killed), and the bus is configured without
// service activation, so it never starts a helper (such as the accessibility
// bus) that could linger once it has gone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::test {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";
inline constexpr const char* kDbusDaemon = "/usr/bin/dbus-daemon";

// A child that reported its first line.
struct ReportingChild {
  pid_t pid = -1;
  std::string line;
};

// Starts argv (argv[0] a full path) with its output thrown away and a pipe on
// descriptor 3, and waits for the first line it writes there. Nothing (and
// the child killed) when no line comes within the timeout.
std::optional<ReportingChild> spawn_reporting(const std::vector<std::string>& argv,
                                              std::chrono::milliseconds timeout);

// SIGTERM, two seconds' grace, then SIGKILL; reaps the child and clears the pid.
void end_child(pid_t& pid);

// A private X server on a display number it picks itself.
class XServer {
 public:
  static bool available();

  XServer() = default;
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts it and waits until it accepts clients: the display name (":N"),
  // or empty when it did not start.
  std::string start(int width, int height);
  void stop() { end_child(pid_); }
  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A private D-Bus daemon of the given type ("session" or "system"), listening
// on a socket in `folder`.
class PrivateBus {
 public:
  static bool available();

  PrivateBus(std::filesystem::path folder, std::string name, std::string type = "session");
  ~PrivateBus() { stop(); }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // False when it did not start.
  bool start();
  void stop() { end_child(pid_); }
  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  std::string address() const;

 private:
  std::filesystem::path socket_;
  std::filesystem::path config_;
  std::string type_;
  pid_t pid_ = -1;
};

// An X server and a session bus, and the environment that sends GTK, GIO and
// WebKit to them (DISPLAY, DBUS_SESSION_BUS_ADDRESS, GDK_BACKEND=x11, no
// Wayland, no accessibility bridge) for as long as the object lives.
class PrivateDesktop {
 public:
  static bool available() { return XServer::available() && PrivateBus::available(); }

  PrivateDesktop();
  ~PrivateDesktop();
  PrivateDesktop(const PrivateDesktop&) = delete;
  PrivateDesktop& operator=(const PrivateDesktop&) = delete;

  // Empty on success, else what failed.
  std::string start(int width, int height);
  const std::string& display() const { return x_.display(); }
  std::string bus_address() const { return bus_ ? bus_->address() : std::string(); }
  // A folder of the desktop's own, removed with it.
  const std::filesystem::path& folder() const { return folder_; }
  // The server's and the bus's processes.
  std::vector<pid_t> pids() const;

 private:
  std::filesystem::path folder_;
  XServer x_;
  std::unique_ptr<PrivateBus> bus_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_env_;
};

}  // namespace mv::test
