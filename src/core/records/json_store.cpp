#include "core/records/json_store.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/records/store_guard.h"

namespace mv {

namespace {

Status errno_status() { return make_error(os_error_text(errno)); }

}  // namespace

fs::path temporary_sibling(const fs::path& target) {
  fs::path p = target;
  p.replace_extension(".json.tmp");
  return p;
}

fs::path invalid_sibling(const fs::path& target) {
  fs::path p = target;
  p += ".invalid";
  return p;
}

Status write_store_file(const fs::path& target, std::string_view content) {
  Status dir = create_dir_all(target.parent_path());
  if (!dir) return dir;
  Status guard = guard_store_replacement(target);
  if (!guard) return guard;
  const fs::path tmp = temporary_sibling(target);
  // Whatever stands at the temporary name (a stale file, a FIFO, a link to
  // somewhere else) is removed, never opened; the save makes its own file.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return errno_status();
  Status written = create_file_whole(tmp, content);
  if (!written) return written;
  if (::rename(tmp.c_str(), target.c_str()) != 0) return errno_status();
  // Make the rename itself durable.
  fsync_dir(target.parent_path());
  return {};
}

StoreText read_store_file(const fs::path& target) {
  StoreText out;
  auto fail = [&](StoreState state, std::string problem) {
    out.state = state;
    out.problem = std::move(problem);
    return out;
  };
  // Non-blocking: a FIFO in the store's place must not hang the start.
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    struct stat st {};
    // Only a name that does not exist at all is absent; a dangling link is
    // a store whose folder is not there yet.
    if (err == ENOENT && ::lstat(target.c_str(), &st) != 0 && errno == ENOENT) return fail(StoreState::Missing, "");
    return fail(StoreState::Unreadable, os_error_text(err));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(StoreState::Unreadable, os_error_text(errno));
  if (S_ISDIR(st.st_mode)) return fail(StoreState::Unreadable, os_error_text(EISDIR));
  if (!S_ISREG(st.st_mode)) return fail(StoreState::Invalid, "not a regular file");
  auto text = read_all(fd.get());
  if (!text) return fail(StoreState::Unreadable, text.error());
  out.state = StoreState::Ok;
  out.text = std::move(text).value();
  return out;
}

}  // namespace mv
