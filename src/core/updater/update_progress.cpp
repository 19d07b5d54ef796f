/*
 * Works out the whole percentage shown for a package download.
 */
#include "core/updater/update_progress.h"

#include <algorithm>
#include <cmath>

namespace mv {

std::optional<std::uint32_t> progress_percent(std::uint64_t downloaded, std::optional<std::uint64_t> total) {
  if (!total || *total == 0) return std::nullopt;
  // 1 of 8 bytes gives 12.5, which rounds to 13.
  const double p = std::round(static_cast<double>(downloaded) / static_cast<double>(*total) * 100.0);
  return static_cast<std::uint32_t>(std::clamp(p, 0.0, 100.0));
}

}  // namespace mv
