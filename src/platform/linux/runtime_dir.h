// The user's private folder for the program's sockets, locks and transient
// files, the first of these that is a real folder of this user that nobody
// else may enter (created 0700 when missing, then checked; one that fails the
// check is refused, never repaired):
//   1. $XDG_RUNTIME_DIR/io.morvanith.app, when the variable is absolute (a
//      shell may have kept another user's, so it is checked like the rest);
//   2. <temp>/io.morvanith.app-<uid>;
//   3. $XDG_CACHE_HOME/io.morvanith.app, else <home>/.cache/io.morvanith.app:
//      under the user's own home, where no other user can make it first;
//   4. a fresh <temp>/io.morvanith.app-<uid>-XXXXXX, so a start is never
//      refused because someone else took the names above (later starts then
//      cannot find this one).
// Nothing the program keeps there can be read or replaced by another user.
#pragma once

#include <filesystem>

#include "core/base/result.h"

namespace mv::platform {

// Read from the environment on each call.
Result<std::filesystem::path> user_runtime_dir();

}  // namespace mv::platform
