#include "core/records/json_store.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mv {

namespace {

#ifndef _WIN32
Status errno_status() { return make_error(os_error_text(errno)); }

#else
Status error_from(const std::error_code& ec) { return make_error(os_error_text(ec.value())); }
#endif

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
  const fs::path tmp = temporary_sibling(target);
#ifndef _WIN32
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno_status();
  // "Complete on disk before the rename": without the fsync a crash soon
  // after the rename can leave an empty target on some file systems.
  if (!write_all(fd, content) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return make_error(os_error_text(err));
  }
  if (::close(fd) != 0) return errno_status();
  if (::rename(tmp.c_str(), target.c_str()) != 0) return errno_status();
  // Make the rename itself durable.
  fsync_dir(target.parent_path());
  return {};
#else
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return make_error(os_error_text(errno));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.flush();
    if (!out) return make_error(os_error_text(errno));
  }
  std::error_code ec;
  fs::rename(tmp, target, ec);
  if (ec) return error_from(ec);
  return {};
#endif
}

StoreText read_store_file(const fs::path& target) {
  StoreText out;
  std::error_code ec;
  fs::file_status st = fs::status(target, ec);
  if (ec) {
    // Only "not found" counts as absent; a file we cannot even stat may well exist.
    if (ec == std::errc::no_such_file_or_directory) {
      out.state = StoreState::Missing;
    } else {
      out.state = StoreState::Invalid;
      out.problem = os_error_text(ec.value());
    }
    return out;
  }
  if (!fs::exists(st)) {
    out.state = StoreState::Missing;
    return out;
  }
  if (!fs::is_regular_file(st)) {
    out.state = StoreState::Invalid;
    out.problem = "not a regular file";
    return out;
  }
  std::ifstream in(target, std::ios::binary);
  if (!in) {
    out.state = StoreState::Invalid;
    out.problem = os_error_text(errno);
    return out;
  }
  std::ostringstream buf;
  buf << in.rdbuf();
  if (in.bad()) {
    out.state = StoreState::Invalid;
    out.problem = "read failed";
    return out;
  }
  out.state = StoreState::Ok;
  out.text = std::move(buf).str();
  return out;
}

void keep_invalid_aside(const fs::path& target) {
  std::error_code ec;
  const fs::path aside = invalid_sibling(target);
  if (!fs::is_regular_file(target, ec)) return;
#ifndef _WIN32
  // Copy through our own descriptors so the copy is private like the store.
  int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  int out = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!write_all(out, std::string_view(buf, static_cast<std::size_t>(n)))) break;
  }
  ::fsync(out);
  ::close(out);
  ::close(in);
#else
  fs::copy_file(target, aside, fs::copy_options::overwrite_existing, ec);
#endif
}

}  // namespace mv
