// Starts one of the program's helper processes: the given executable (the
// program's own image, by its path in /proc, unless a test says otherwise)
// as "morvanith <flag> 3", with the child's end of a socket pair as its
// descriptor 3 and no other descriptor of ours. No shell, no search.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/base/result.h"
#include "platform/linux/web_host_protocol.h"

namespace mv::platform {

// The helper's end of the socket, as it sees it.
inline constexpr int kHelperSocketFd = 3;

struct SelfSpawn {
  pid_t pid = 0;
  int fd = -1;  // the program's end of the socket (close-on-exec)
};

// `own_group`: the helper leads a process group of its own, which whatever
// it starts joins, so the whole group can be ended together.
Result<SelfSpawn> spawn_helper(const std::string& executable, const char* flag, bool own_group);

// A helper that lives only as long as one job: ended and reaped, and its
// socket closed, when this goes, whatever became of the job.
class ShortLivedHelper {
 public:
  explicit ShortLivedHelper(SelfSpawn process) : process_(process) {}
  ~ShortLivedHelper();
  ShortLivedHelper(const ShortLivedHelper&) = delete;
  ShortLivedHelper& operator=(const ShortLivedHelper&) = delete;
  int fd() const { return process_.fd; }

 private:
  SelfSpawn process_;
};

// In a short-lived helper: ends it with its parent, names it `name` (it
// would show as "exe"), checks that the socket's other end is the parent
// that started it (which made the pair), of the same user, and reads the
// one request it gets. Nothing when any of that fails: a parent that has
// already gone fails the check too.
std::optional<webhost::Frame> start_short_lived_helper(int fd, const char* name, std::size_t max_request);

// Writes all of a frame's bytes; false once the peer has gone.
bool send_all(int fd, std::string_view bytes);

}  // namespace mv::platform
