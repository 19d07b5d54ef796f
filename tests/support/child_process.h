// Running part of a test in a forked child: as an unprivileged user (root is
// never refused a permission, so "cannot be read" and "read-only folder" need
// someone else), or under a file size limit (a disk that fills up mid-write).
// The child reports back as text through a pipe; the parent checks it.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace mv::test {

// The uid and gid an unprivileged child runs as when the tests run as root.
inline constexpr uid_t kUnprivilegedId = 65534;

struct ChildOptions {
  bool unprivileged = false;                // drop root before running the body
  std::optional<rlim_t> file_size_limit;    // RLIMIT_FSIZE in bytes; SIGXFSZ ignored
};

inline ChildOptions as_unprivileged() {
  ChildOptions o;
  o.unprivileged = true;
  return o;
}

inline ChildOptions with_file_size_limit(rlim_t bytes) {
  ChildOptions o;
  o.file_size_limit = bytes;
  return o;
}

struct ChildResult {
  int exit_code = -1;  // -1: ended by a signal
  std::string output;  // what the body returned
};

// Hands a folder (and what is in it) to the unprivileged user, when there is
// one to hand it to: as root, the child that drops its rights must own it.
inline void give_to_unprivileged(const std::filesystem::path& dir) {
  if (::geteuid() != 0) return;
  std::error_code ec;
  (void)::lchown(dir.c_str(), kUnprivilegedId, kUnprivilegedId);
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    (void)::lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId);
  }
}

inline ChildResult run_in_child(const std::function<std::string()>& body, const ChildOptions& options = {}) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return {};
  }
  if (pid == 0) {
    ::close(fds[0]);
    if (options.unprivileged && ::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
          ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0) {
        ::_exit(3);
      }
    }
    if (options.file_size_limit) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{*options.file_size_limit, *options.file_size_limit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
    }
    std::string out;
    try {
      out = body();
    } catch (...) {
      ::_exit(2);
    }
    const char* p = out.data();
    std::size_t left = out.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) ::_exit(5);
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    // _exit: no test framework teardown or leak report runs twice.
    ::_exit(0);
  }
  ::close(fds[1]);
  ChildResult result;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      result.output.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

// The processes this one started, by their name (comm), not yet reaped.
inline std::vector<pid_t> children_named(const std::string& comm) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (comm) state ppid ...": the name may hold anything but ')'s at its end.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %*c %d", &ppid) != 1 || ppid != ::getpid()) continue;
    if (stat.substr(open + 1, close - open - 1) == comm) found.push_back(std::stoi(name));
  }
  return found;
}

}  // namespace mv::test
