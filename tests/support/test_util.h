// Small helpers shared by the tests: private temporary folders, file I/O and
// scoped environment variables.
#pragma once

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <unistd.h>

#ifdef _WIN32
// clang-format off
#include <windows.h>
// clang-format on

// The POSIX calls the tests make on wide paths (see the core's own use).
#include "core/base/posix_compat.h"
#endif

namespace mv::test {

namespace fs = std::filesystem;

// Windows files carry no POSIX mode (what the program writes is private
// through the ACL its profile folder hands down), so the tests check modes
// only where there are any.
#ifdef _WIN32
inline constexpr bool kPosixModes = false;
#else
inline constexpr bool kPosixModes = true;
#endif

// Wine stands in for Windows in the tests; the few things it does not do as
// Windows does are skipped there, saying so.
inline bool running_under_wine() {
#ifdef _WIN32
  HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

// Named time zones (TZ=Europe/Berlin) come from the C library's zone
// database; the Windows C runtime reads only "XXX[+|-]h[YYY]" from TZ, with
// US daylight-saving dates, and otherwise takes the system's one zone. A test
// of named zones is POSIX only.
#ifdef _WIN32
#define MV_NEEDS_TZ_DATABASE() GTEST_SKIP() << "named time zones: no zone database on Windows"
#else
#define MV_NEEDS_TZ_DATABASE() static_cast<void>(0)
#endif

// A pipe of two descriptors, as pipe(2) makes it.
inline int make_pipe(int fds[2]) {
#ifdef _WIN32
  return ::_pipe(fds, 65536, _O_BINARY | _O_NOINHERIT);
#else
  return ::pipe(fds);
#endif
}

// A fresh folder removed again when the test ends.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("mv-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             std::to_string(std::rand()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& content) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string test_data(const std::string& name) { return read_file(fs::path(MV_TEST_DATA_DIR) / name); }

// Sets (or unsets) an environment variable for the scope; TZ changes re-run tzset.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    apply(value);
  }
  ~ScopedEnv() { apply(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void apply(const std::optional<std::string>& v) {
#ifdef _WIN32
    // An empty value removes the variable there.
    ::_putenv_s(name_.c_str(), v ? v->c_str() : "");
    if (name_ == "TZ") ::_tzset();
#else
    if (v) {
      ::setenv(name_.c_str(), v->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
    if (name_ == "TZ") ::tzset();
#endif
  }
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace mv::test
