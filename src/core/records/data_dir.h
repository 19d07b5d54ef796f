// Where the four stores live. The host's per-user application data folder
// when it has one; otherwise a folder in the system's temporary directory,
// which is shared by every user of the machine and so is used only once it is
// proven private: a real folder (never a symbolic link) of this user that
// nobody else may enter.
#pragma once

#include <filesystem>
#include <optional>

#include "core/base/result.h"

namespace mv {

namespace fs = std::filesystem;

// Creates `dir` (its parent must exist) with mode 0700 unless it exists, then
// checks it: not a symbolic link, a folder, owned by this user, no access for
// group or others. An existing folder that fails is refused, never repaired:
// someone else may have planted it.
Status ensure_private_dir(const fs::path& dir);

// $XDG_DATA_HOME (only when absolute), else $HOME/.local/share (only when
// absolute), joined with the program's identifier; nothing when neither is
// usable. The folder is not created here.
std::optional<fs::path> xdg_app_data_dir();

// The data folder, created: `app_data_dir` when given (with its parents,
// private, errors left to the first store operation); else the temporary
// directory joined with "morvanith" when that is private, else
// "morvanith-<uid>" beside it under the same test. An error only when neither
// temporary candidate can be made private.
Result<fs::path> choose_data_dir(std::optional<fs::path> app_data_dir);

}  // namespace mv
