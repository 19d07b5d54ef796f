// mv_private_desktop: runs a command on a private desktop (an X server and a
// session bus of its own) and leaves nothing behind.
//
//   mv_private_desktop WIDTHxHEIGHT COMMAND [ARGUMENT...]
//
// The command sees DISPLAY and DBUS_SESSION_BUS_ADDRESS of that desktop. Once
// it ends, whatever it left running (anything it started that outlived its
// parent comes back to this process) is ended too, then the desktop. The
// exit code is the command's; 125 when the desktop did not start.
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/desktop.h"

namespace {

// The processes whose parent is this one.
std::vector<pid_t> children() {
  std::vector<pid_t> out;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (!proc) return out;
  while (const dirent* e = ::readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == self) out.push_back(pid);
  }
  ::closedir(proc);
  return out;
}

// Ends every process that came back to this one (but the ones kept), and
// whatever comes back while they go.
void end_leftovers(const std::vector<pid_t>& keep = {}) {
  for (int round = 0; round < 20; ++round) {
    std::vector<pid_t> left;
    for (pid_t pid : children()) {
      if (std::find(keep.begin(), keep.end(), pid) == keep.end()) left.push_back(pid);
    }
    if (left.empty()) return;
    for (pid_t pid : left) {
      std::string name;
      std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
      std::fprintf(stderr, "mv_private_desktop: ending leftover process %d (%s)\n", static_cast<int>(pid),
                   name.c_str());
      mv::test::end_child(pid);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0, height = 0;
  if (argc < 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: mv_private_desktop WIDTHxHEIGHT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  // Orphans of the command are handed to this process rather than to init,
  // so they can be found and ended.
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  int code = 125;
  {
    mv::test::PrivateDesktop desktop;
    const std::string failed = desktop.start(width, height);
    if (!failed.empty()) {
      std::fprintf(stderr, "mv_private_desktop: %s\n", failed.c_str());
      return 125;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execvp(argv[2], argv + 2);
      std::perror("mv_private_desktop: exec");
      ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid) {
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // What the command left running goes before its desktop does.
    end_leftovers(desktop.pids());
  }
  end_leftovers();
  return code;
}
