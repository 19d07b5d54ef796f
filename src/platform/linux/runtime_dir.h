// The user's private folder for the program's sockets, locks and transient
// files: $XDG_RUNTIME_DIR/io.morvanith.app, or <temp>/io.morvanith.app-<uid>
// when there is no runtime directory or that folder cannot be used (a shell
// that kept another user's $XDG_RUNTIME_DIR, say). Either is created 0700 and
// then checked (a real folder of this user that nobody else may enter); one
// that fails the check is refused, never repaired, so nothing the program
// keeps there can be read or replaced by another user.
#pragma once

#include <filesystem>

#include "core/base/result.h"

namespace mv::platform {

// Read from the environment on each call.
Result<std::filesystem::path> user_runtime_dir();

}  // namespace mv::platform
