#include "platform/linux/download_saver.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>  // renameat2
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/base/file_io.h"

namespace mv::platform {

namespace fs = std::filesystem;

namespace {

// Far more copies of one name than anyone keeps; past it the save fails
// rather than searching on.
constexpr unsigned kMaxNumber = 9999;

bool is_space(char c) { return c == ' ' || c == '\t'; }

// Gives the staged file the name without ever replacing what is there:
// RENAME_NOREPLACE, or where the file system lacks it, a hard link (which
// fails on an existing name too) and the staged name removed. EEXIST means
// the name is taken.
int move_without_replacing(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

fs::path user_download_folder() {
  // GLib reads user-dirs.dirs once and caches it; the reload makes a folder
  // the user changed apply now. Main thread only, like the rest of GLib's
  // user-folder calls in this program.
  g_reload_user_special_dirs_cache();
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir) return fs::path(dir);
  return fs::path(g_get_home_dir()) / "Downloads";
}

std::string plain_file_name(std::string_view suggested) {
  std::string name;
  name.reserve(suggested.size());
  for (char c : suggested) {
    const auto u = static_cast<unsigned char>(c);
    name.push_back(c == '/' || c == '\\' || u < 0x20 || u == 0x7f ? '_' : c);
  }
  std::size_t start = 0;
  while (start < name.size() && (name[start] == '.' || is_space(name[start]))) ++start;
  std::size_t end = name.size();
  while (end > start && is_space(name[end - 1])) --end;
  name = name.substr(start, end - start);
  return name.empty() ? std::string("download") : name;
}

std::string numbered_file_name(std::string_view name, unsigned number) {
  if (number == 0) return std::string(name);
  const std::string tag = " (" + std::to_string(number) + ")";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::string(name) + tag;
  return std::string(name.substr(0, dot)) + tag + std::string(name.substr(dot));
}

DownloadSave::DownloadSave(fs::path folder, fs::path staging, std::string name)
    : folder_(std::move(folder)), staging_(std::move(staging)), name_(std::move(name)) {
  staged_ = staging_ / name_;
}

DownloadSave::~DownloadSave() {
  if (!done_) abandon();
}

std::string DownloadSave::failure(const std::string& why) const {
  return "Could not save " + name_ + " in " + folder_.string() + ": " + why;
}

Result<std::unique_ptr<DownloadSave>> DownloadSave::begin(const fs::path& folder, std::string_view suggested_name) {
  std::string name = plain_file_name(suggested_name);
  auto fail = [&](const std::string& why) {
    return make_error("Could not save " + name + " in " + folder.string() + ": " + why);
  };
  if (Status made = create_dir_all(folder); !made) return fail(made.error());
  // Hidden, and 0700 from mkdtemp: nobody else can see the bytes while the
  // engine writes them, whatever mode it gives the file.
  std::string staging = (folder / ".morvanith-download-XXXXXX").string();
  if (!::mkdtemp(staging.data())) return fail(os_error_text(errno));
  return std::unique_ptr<DownloadSave>(new DownloadSave(folder, fs::path(staging), std::move(name)));
}

Result<fs::path> DownloadSave::finish() {
  if (done_) return make_error(failure("the save already ended"));
  auto fail = [&](int err) {
    abandon();
    return make_error(failure(os_error_text(err)));
  };
  UniqueFd fd(::open(staged_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return fail(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  // Complete on disk before it has its name: a crash right after the rename
  // must not leave an empty or half-written file under it.
  if (::fchmod(fd.get(), 0600) != 0 || ::fsync(fd.get()) != 0) return fail(errno);
  if (int err = fd.close_checked(); err != 0) return fail(err);

  for (unsigned n = 0; n <= kMaxNumber; ++n) {
    const fs::path target = folder_ / numbered_file_name(name_, n);
    const int err = move_without_replacing(staged_, target);
    if (err == EEXIST) continue;
    if (err != 0) return fail(err);
    fsync_dir(folder_);
    abandon();  // only the empty staging folder is left to remove
    return target;
  }
  return fail(EEXIST);
}

void DownloadSave::abandon() {
  done_ = true;
  // The engine may have left a file of its own beside ours (a partial one
  // under another name): everything in the staging folder goes.
  std::error_code ec;
  fs::remove_all(staging_, ec);
}

}  // namespace mv::platform
