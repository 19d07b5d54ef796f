// Copies of a store the program could not use, kept beside it so that no save
// ever destroys the user's only bytes. The first is "<name>.invalid", later
// distinct contents "<name>.invalid.<unix time>" (with "-<n>" when that name
// is taken). The same bytes are never kept twice, a store never collects more
// than a few copies (the first and the latest stay), and a copy is written
// whole or not at all.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "core/base/result.h"

namespace mv {

namespace fs = std::filesystem;

inline constexpr std::size_t kMaxCopiesAside = 5;

// Keeps `content`, the bytes of the store at `target`, beside it unless a copy
// holds them already. Returns the copy's path, or the OS text when no whole
// copy could be written (nothing partial is left then).
Result<fs::path> keep_aside(const fs::path& target, std::string_view content);

}  // namespace mv
