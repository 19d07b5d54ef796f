#include "platform/linux/exe_replace_installer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/base/file_io.h"

namespace mv::platform {

namespace fs = std::filesystem;

Result<fs::path> running_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return make_error("cannot find the running executable: " + os_error_text(ec.value()));
  return exe;
}

ExeReplaceInstaller::ExeReplaceInstaller(Host& host, std::optional<fs::path> target)
    : host_(host), target_(std::move(target)) {}

Status ExeReplaceInstaller::install(std::string_view package) {
  fs::path target;
  if (target_) {
    target = *target_;
  } else {
    auto exe = running_executable();
    if (!exe) return make_error(exe.error());
    target = *exe;
  }

  // A fresh name in the same folder, so the rename below is atomic: the old
  // executable or the new one is ever at the path, never half of one. It
  // stays private (0600) until it is complete.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string staged = (folder / ".morvanith-update-XXXXXX").string();
  const int fd = ::mkostemp(staged.data(), O_CLOEXEC);
  if (fd < 0) {
    return make_error("cannot write the new executable beside " + target.string() + ": " + os_error_text(errno));
  }
  auto fail = [&](const std::string& what) {
    const int err = errno;
    ::unlink(staged.c_str());
    return make_error(what + ": " + os_error_text(err));
  };
  if (!write_all(fd, package) || ::fsync(fd) != 0 || ::fchmod(fd, 0755) != 0) {
    Status failed = fail("cannot write the new executable " + staged);
    ::close(fd);
    return failed;
  }
  if (::close(fd) != 0) return fail("cannot write the new executable " + staged);
  if (::rename(staged.c_str(), target.c_str()) != 0) return fail("cannot replace " + target.string());

  // Make the rename itself durable before the old process goes away.
  fsync_dir(folder);

  host_.request_restart();
  return {};
}

}  // namespace mv::platform
