// The media path resolver against a real media folder holding files, a
// sub-folder, a link out of the folder and a file beside it. Whatever path
// text comes in, the answer is a regular file directly inside "user", never a
// link, never anything outside.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "core/media/media_request.h"
#include "fuzz_check.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;
fs::path g_media;

void remove_root() {
  std::error_code ec;
  fs::remove_all(g_root, ec);
}

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/mv-fuzz-media-XXXXXX";
  if (!::mkdtemp(pattern)) std::abort();
  const fs::path root = pattern;
  g_root = root;
  std::atexit(remove_root);
  g_media = root / "media";
  fs::create_directories(g_media / "user" / "sub");
  touch(g_media / "user" / "ab12.png");
  touch(g_media / "user" / "Movie-1.mp4");
  touch(g_media / "user" / "x.tmp");
  touch(g_media / "secret.json");
  touch(root / "outside.png");
  fs::create_symlink(root / "outside.png", g_media / "user" / "link.png");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto file = mv::resolve_user_media_path(g_media, text);
  if (!file) return 0;
  FUZZ_CHECK(file->parent_path() == g_media / "user");
  struct stat st {};
  FUZZ_CHECK(::lstat(file->c_str(), &st) == 0 && S_ISREG(st.st_mode));
  const std::string name = file->filename().string();
  FUZZ_CHECK(name == "ab12.png" || name == "Movie-1.mp4");
  return 0;
}
