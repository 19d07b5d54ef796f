/*
 * Keeps the bytes of a store beside it under names that sort by age. A call lists the existing
 * copies and returns the one that already holds the same bytes; otherwise it writes a temporary
 * file, renames it to a free name and trims the oldest stamped copies. The folder listing is the
 * only record of what was kept, so no state is held between calls. Calls for one store must not
 * overlap, because they share one temporary name.
 */
#include "core/records/store_aside.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/base/file_io.h"
#include "core/records/json_store.h"

namespace mv {

namespace {

struct Copy {
  fs::path path;
  // The first copy sorts before every time-stamped one.
  std::int64_t stamp = -1;
  std::int64_t seq = 0;
};

bool parse_number(std::string_view s, std::int64_t& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars stops at the first character that is no digit, so the end check is what rejects
  // "12x". It also accepts a minus sign, hence the test for a negative result.
  return ec == std::errc{} && end == s.data() + s.size() && out >= 0;
}

// "<base>", "<base>.<stamp>" or "<base>.<stamp>-<seq>"; anything else named
// alike (a half-written ".part") is not a copy.
std::optional<Copy> as_copy(const fs::path& path, std::string_view base) {
  const std::string name = path.filename().string();
  if (name == base) return Copy{path, -1, 0};
  if (name.size() <= base.size() + 1 || name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') {
    return std::nullopt;
  }
  std::string_view rest = std::string_view(name).substr(base.size() + 1);
  Copy c{path, 0, 0};
  const auto dash = rest.find('-');
  // Without a dash the whole rest is the stamp and seq stays 0. "1700-2" gives stamp 1700 and seq
  // 2, so it sorts after plain "1700".
  if (!parse_number(rest.substr(0, dash), c.stamp)) return std::nullopt;
  if (dash != std::string_view::npos && !parse_number(rest.substr(dash + 1), c.seq)) return std::nullopt;
  return c;
}

// The copies of one store, oldest first. Only regular files count: a link
// that merely carries a copy's name is not ours.
std::vector<Copy> copies_of(const fs::path& target, std::string_view base) {
  std::vector<Copy> out;
  std::error_code ec;
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    if (auto c = as_copy(it->path(), base)) out.push_back(*c);
  }
  std::sort(out.begin(), out.end(), [](const Copy& a, const Copy& b) {
    return a.stamp != b.stamp ? a.stamp < b.stamp : a.seq < b.seq;
  });
  return out;
}

bool holds_exactly(const fs::path& path, std::string_view content) {
  // The entry may have changed since the listing: these flags refuse a link and keep a FIFO from
  // blocking the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) != content.size()) {
    return false;
  }
  std::size_t at = 0;
  char buf[65536];
  for (;;) {
    const ssize_t n = read_some(fd.get(), buf, sizeof buf);
    // A read error counts as no match, so the caller writes another copy instead of relying on
    // this one.
    if (n <= 0) return n == 0 && at == content.size();
    const auto got = static_cast<std::size_t>(n);
    if (at + got > content.size() || content.compare(at, got, std::string_view(buf, got)) != 0) return false;
    at += got;
  }
}

bool taken(const fs::path& path) {
  std::error_code ec;
  // The link itself is examined, so a dangling link also occupies its name. An error other than
  // absence counts as taken too, since the rename would replace whatever is there.
  return fs::exists(fs::symlink_status(path, ec)) || (ec && ec != std::errc::no_such_file_or_directory);
}

fs::path free_name(const fs::path& dir, const std::string& base) {
  if (!taken(dir / base)) return dir / base;
  const std::string stamped = base + "." + std::to_string(static_cast<std::int64_t>(std::time(nullptr)));
  fs::path p = dir / stamped;
  for (int n = 2; taken(p); ++n) p = dir / (stamped + "-" + std::to_string(n));
  return p;
}

}  // namespace

Result<fs::path> keep_aside(const fs::path& target, std::string_view content) {
  const std::string base = invalid_sibling(target).filename().string();
  const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::vector<Copy> copies = copies_of(target, base);
  for (const Copy& c : copies) {
    if (holds_exactly(c.path, content)) return c.path;
  }

  // Written under a name no copy has, then renamed: a copy that exists is
  // always whole, even after a crash in the middle.
  const fs::path part = dir / (base + ".part");
  std::error_code ec;
  // An interrupted earlier call may have left a file under this fixed name.
  fs::remove(part, ec);
  Status written = create_file_whole(part, content);
  if (!written) return make_error(written.error());
  const fs::path copy = free_name(dir, base);
  fs::rename(part, copy, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    return make_error(os_error_text(ec.value()));
  }
  fsync_dir(dir);

  // Bounded: drop the oldest time-stamped copies, never the first one.
  copies.push_back(Copy{copy, 0, 0});
  std::size_t count = copies.size();
  // With five copies present the new one makes six: the unstamped copy is passed over, the oldest
  // stamped one is removed and the loop stops at five. A failed removal leaves the count as it is,
  // and the next oldest is tried.
  for (const Copy& c : copies) {
    if (count <= kMaxCopiesAside) break;
    if (c.stamp < 0 || c.path == copy) continue;
    if (fs::remove(c.path, ec)) --count;
  }
  return copy;
}

}  // namespace mv
