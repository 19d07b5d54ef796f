#include "platform/linux/exe_replace_installer.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

Status check_executable_for_this_machine(std::string_view package) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(package.data());
  if (package.size() < EI_NIDENT || std::memcmp(bytes, ELFMAG, SELFMAG) != 0) {
    return make_error("the package is not an ELF executable");
  }
  // What this machine runs is read off the running program itself.
  unsigned char own[sizeof(Elf64_Ehdr)] = {};
  const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
  const ssize_t got = fd >= 0 ? ::pread(fd, own, sizeof own, 0) : -1;
  if (fd >= 0) ::close(fd);
  if (got < static_cast<ssize_t>(sizeof(Elf32_Ehdr))) {
    return make_error("cannot read the running executable's header");
  }
  // e_type and e_machine stand at the same offsets in both classes.
  const std::size_t header = own[EI_CLASS] == ELFCLASS64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
  const std::size_t type_at = offsetof(Elf64_Ehdr, e_type);
  const std::size_t machine_at = offsetof(Elf64_Ehdr, e_machine);
  if (package.size() < header || bytes[EI_CLASS] != own[EI_CLASS] || bytes[EI_DATA] != own[EI_DATA] ||
      bytes[EI_VERSION] != EV_CURRENT || std::memcmp(bytes + machine_at, own + machine_at, 2) != 0) {
    return make_error("the package is an executable for another machine");
  }
  std::uint16_t type = 0;
  std::memcpy(&type, bytes + type_at, sizeof type);  // the byte order is ours, checked above
  if (type != ET_EXEC && type != ET_DYN) return make_error("the package is not an ELF executable");
  return {};
}

ExeReplaceInstaller::ExeReplaceInstaller(Host& host, std::optional<fs::path> target)
    : host_(host), target_(std::move(target)) {}

Status ExeReplaceInstaller::install(std::string_view package) {
  if (Status runs_here = check_executable_for_this_machine(package); !runs_here) return runs_here;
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
