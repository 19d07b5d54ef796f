// A private X server for tests that need a real display: Xvfb on a display
// number it picks itself (-displayfd), so parallel test processes never
// collide, and which dies with the test process.
#pragma once

#include <fcntl.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::test {

inline constexpr const char* kXvfb = "/usr/bin/Xvfb";

class XServer {
 public:
  static bool available() { return ::access(kXvfb, X_OK) == 0; }

  XServer() = default;
  ~XServer() { stop(); }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts the server and waits until it accepts clients; the display name
  // (":N") on success, empty on failure.
  std::string start(int width, int height) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    std::string fd_arg = std::to_string(fds[1]);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::vector<std::string> args = {kXvfb, "-displayfd", fd_arg, "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::close(fds[0]);
      int null_fd = ::open("/dev/null", O_WRONLY);
      if (null_fd >= 0) {
        ::dup2(null_fd, STDOUT_FILENO);
        ::dup2(null_fd, STDERR_FILENO);
      }
      ::execv(kXvfb, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    if (pid_ > 0) {
      // The server writes its display number once it is ready for clients.
      pollfd p{fds[0], POLLIN, 0};
      char c;
      while (::poll(&p, 1, 15000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    }
    ::close(fds[0]);
    if (number.empty()) {
      stop();
      return {};
    }
    return ":" + number;
  }

  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace mv::test
