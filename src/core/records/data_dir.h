// Where the four stores live. The host's per-user application data folder
// when it has one; otherwise a folder in the system's temporary directory,
// which is shared by every user of the machine and so is used only once it is
// proven private: a real folder (never a symbolic link) of this user that
// nobody else may enter. Another user may take the expected names first; then
// a fresh private folder of a new name is made, so no one can keep the
// program from starting.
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

// The user's home folder: $HOME when it is absolute, else the one the user
// database gives this user when that folder exists; nothing otherwise.
std::optional<fs::path> user_home_dir();

// $XDG_DATA_HOME (only when absolute), else <home>/.local/share, joined with
// the program's identifier; nothing without a home. The folder is not
// created here.
std::optional<fs::path> xdg_app_data_dir();

// A new folder "<prefix>XXXXXX" (random letters) in `parent`, created 0700 so
// that no one else can have made it or enter it.
Result<fs::path> make_fresh_private_dir(const fs::path& parent, const std::string& prefix);

// The data folder, created: `app_data_dir` when given (with its parents,
// private, errors left to the first store operation); else the temporary
// directory joined with "morvanith" when that is private, else
// "morvanith-<uid>" beside it under the same test, else a fresh private
// "morvanith-<uid>-XXXXXX" there. An error only when not even that can be
// made.
Result<fs::path> choose_data_dir(std::optional<fs::path> app_data_dir);

}  // namespace mv
