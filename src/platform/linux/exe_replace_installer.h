// The Linux installer: a release's package is the new executable itself. It
// is written beside the running one under a name of our own, flushed to
// disk, made executable and renamed over it; the host then restarts the
// program in place.
#pragma once

#include <filesystem>
#include <optional>

#include "core/base/result.h"
#include "core/ports/host.h"
#include "core/ports/installer.h"

namespace mv::platform {

// The running executable's real path (/proc/self/exe).
Result<std::filesystem::path> running_executable();

class ExeReplaceInstaller final : public Installer {
 public:
  // Replaces `target`, or the running executable when none is given.
  explicit ExeReplaceInstaller(Host& host, std::optional<std::filesystem::path> target = std::nullopt);

  Status install(std::string_view package) override;

 private:
  Host& host_;
  std::optional<std::filesystem::path> target_;
};

}  // namespace mv::platform
