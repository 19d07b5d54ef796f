/*
 * Launches helper processes over a Unix socket pair and holds both ends of that conversation. The
 * program side spawns the helper and, for a short job, kills and reaps it through an owning
 * object. The helper side ties itself to its parent, checks who made the socket, and then collects
 * one framed request from it.
 */
#include "platform/linux/self_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace mv::platform {

Result<SelfSpawn> spawn_helper(const std::string& executable, const char* flag, bool own_group) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return make_error(std::strerror(errno));
  // Above the descriptor it becomes in the helper, so that dup2 there really
  // copies it (and so clears its close-on-exec flag).
  int theirs = ::fcntl(pair[1], F_DUPFD_CLOEXEC, kHelperSocketFd + 1);
  // Saved at once, because the close that follows may change errno.
  const int dup_error = errno;
  ::close(pair[1]);
  if (theirs < 0) {
    ::close(pair[0]);
    return make_error(std::strerror(dup_error));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, theirs, kHelperSocketFd);
  // Nothing else of ours reaches it, whatever a library opened without
  // close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, kHelperSocketFd + 1);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (own_group) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  std::string fd_text = std::to_string(kHelperSocketFd);
  char arg0[] = "morvanith";
  std::vector<char*> argv{arg0, const_cast<char*>(flag), fd_text.data(), nullptr};
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno. Our copy of the helper's end is
  // closed afterwards either way; while we kept it, the helper's exit would not show as end of
  // stream on ours.
  int spawned = ::posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(theirs);
  if (spawned != 0) {
    ::close(pair[0]);
    return make_error(std::strerror(spawned));
  }
  return SelfSpawn{pid, pair[0]};
}

// The pid cannot be reused before waitpid has reaped it, so the kill reaches this child even if it
// has already exited.
ShortLivedHelper::~ShortLivedHelper() {
  ::kill(process_.pid, SIGKILL);
  while (::waitpid(process_.pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  ::close(process_.fd);
}

std::optional<webhost::Frame> start_short_lived_helper(int fd, const char* name, std::size_t max_request) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::prctl(PR_SET_NAME, name);
  // The death signal is requested before this check: a parent that died earlier no longer matches
  // getppid, and one that dies later triggers the signal.
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid != ::getppid() ||
      peer.uid != ::getuid()) {
    std::fprintf(stderr, "[Morvanith] %s was not started by the program\n", name);
    return std::nullopt;
  }
  webhost::FrameReader reader;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    reader.feed(buffer, static_cast<std::size_t>(n));
    auto frame = reader.next();
    // Tested before a complete frame is handed over, so excess buffered input refuses the request
    // even then.
    if (!frame || reader.buffered() > max_request) return std::nullopt;
    if (*frame) return std::move(**frame);
  }
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace mv::platform
