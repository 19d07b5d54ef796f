#include "core/records/store_guard.h"

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>

#ifdef _WIN32
#include "core/base/posix_compat.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/base/file_io.h"
#include "core/records/store_aside.h"

namespace mv {

namespace {

struct FellBack {
  bool keep_before_replacing = false;  // what is there is not what the program runs on
  std::string reported;                // the last line written about it
};

// Stores this process fell back from, by path. Loads and saves normally run
// under the AppState lock; the set-up step and tests come without it.
std::mutex g_mutex;
std::map<std::string, FellBack> g_fell_back;

// One line, whatever the problem text holds.
void report_once(FellBack& entry, std::string line) {
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  if (line == entry.reported) return;
  entry.reported = line;
  line.insert(0, "morvanith: ");
  line.push_back('\n');
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void note_store_read(const fs::path& target, StoreState state, const std::string& problem, const std::string* content) {
  std::lock_guard lock(g_mutex);
  const std::string key = path_to_utf8(target);
  if (state == StoreState::Ok || state == StoreState::Missing) {
    g_fell_back.erase(key);
    return;
  }
  FellBack& entry = g_fell_back[key];
  if (state == StoreState::Unreadable) {
    entry.keep_before_replacing = true;
    report_once(entry, key + " cannot be read (" + problem + "); it is left as it is until it can be read");
    return;
  }
  if (!content) {
    entry.keep_before_replacing = false;
    report_once(entry, key + " is not usable (" + problem + "); it holds nothing to keep");
    return;
  }
  entry.keep_before_replacing = true;
  auto copy = keep_aside(target, *content);
  if (copy) {
    report_once(entry, key + " is not usable (" + problem + "); a copy is kept at " + path_to_utf8(*copy));
  } else {
    report_once(entry, key + " is not usable (" + problem + "); no copy could be made (" + copy.error() +
                           "), so it is left as it is");
  }
}

Status guard_store_replacement(const fs::path& target) {
  UniqueFd fd(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    const int err = errno;
    struct stat st {};
    if (err == ENOENT && ::lstat(target.c_str(), &st) != 0 && errno == ENOENT) {
      std::lock_guard lock(g_mutex);
      g_fell_back.erase(path_to_utf8(target));
      return {};
    }
#ifdef _WIN32
    // Windows opens no folder as a file; as on Linux, a folder is left to
    // make the rename fail on its own.
    std::error_code ec;
    if (err == EACCES && fs::is_directory(fs::symlink_status(target, ec))) return {};
#endif
    return make_error(os_error_text(err));
  }
  // A folder makes the rename fail on its own; a FIFO or socket holds
  // nothing to lose.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::lock_guard lock(g_mutex);
  auto it = g_fell_back.find(path_to_utf8(target));
  if (it == g_fell_back.end() || !it->second.keep_before_replacing) return {};
  auto content = read_all(fd.get());
  if (!content) return make_error(content.error());
  auto copy = keep_aside(target, *content);
  if (!copy) return make_error(copy.error());
  g_fell_back.erase(it);
  return {};
}

}  // namespace mv
