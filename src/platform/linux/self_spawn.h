// Starts one of the program's helper processes: the given executable (the
// program's own image, by its path in /proc, unless a test says otherwise)
// as "morvanith <flag> 3", with the child's end of a socket pair as its
// descriptor 3 and no other descriptor of ours. No shell, no search.
#pragma once

#include <sys/types.h>

#include <string>

#include "core/base/result.h"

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

}  // namespace mv::platform
