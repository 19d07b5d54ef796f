// The shared file pieces: folder creation (private, parents first, a file in
// the way is an error with the OS text), whole writes through short writes,
// and descriptors that report the error of their close.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "core/base/file_io.h"
#include "support/test_util.h"

namespace mv {
namespace {

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(FileIoCreateDirAll, ParentsFirstPrivateAndRefusesAFileInTheWay) {
  struct Case {
    const char* name;
    const char* existing_file;  // made before, relative to the test folder; empty for none
    const char* dir;            // asked for, relative to the test folder
    const char* error;          // empty when it succeeds
  };
  const Case cases[] = {
      {"nested", "", "a/b/c", ""},
      {"already there", "", ".", ""},
      {"a file named like the folder", "f", "f", "Not a directory (os error 20)"},
      {"a file as a parent", "p", "p/q", "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir tmp;
    if (*c.existing_file) test::write_file(tmp / c.existing_file, "x");
    const fs::path dir = tmp.path() / c.dir;
    Status made = create_dir_all(dir);
    if (*c.error) {
      ASSERT_FALSE(made);
      // The OS's own words: Windows has other ones.
      if (test::kPosixModes) {
        EXPECT_EQ(made.error(), c.error);
      }
      EXPECT_NE(made.error().find(" (os error "), std::string::npos) << made.error();
      continue;
    }
    ASSERT_TRUE(made) << made.error();
    EXPECT_TRUE(fs::is_directory(dir));
    for (fs::path p = dir; p != tmp.path() && p != tmp.path() / "."; p = p.parent_path()) {
      if (test::kPosixModes) {
        EXPECT_EQ(mode_of(p), 0700u) << p;
      }
    }
  }
  EXPECT_TRUE(create_dir_all(""));
}

TEST(FileIoCreateDirAll, EnsureReturnsThePathWhateverHappened) {
  test::TempDir tmp;
  test::write_file(tmp / "f", "x");
  EXPECT_EQ(ensure_dir_all(tmp / "f" / "g"), tmp / "f" / "g");
  EXPECT_FALSE(fs::exists(tmp / "f" / "g"));
  EXPECT_EQ(ensure_dir_all(tmp / "h"), tmp / "h");
  EXPECT_TRUE(fs::is_directory(tmp / "h"));
}

TEST(FileIoWriteAll, EverythingArrivesThroughAPipeThatTakesLittleAtATime) {
  int fds[2];
  ASSERT_EQ(test::make_pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  // Several times a pipe's buffer, so write(2) returns short and blocks.
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = read_some(read_end.get(), buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(n));
  });
  EXPECT_TRUE(write_all(write_end.get(), data));
  EXPECT_EQ(write_end.close_checked(), 0);
  reader.join();
  EXPECT_EQ(received, data);
}

TEST(FileIoWriteAll, AClosedDescriptorFailsWithItsErrno) {
  int fds[2];
  ASSERT_EQ(test::make_pipe(fds), 0);
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  EXPECT_EQ(write_end.close_checked(), 0);
  EXPECT_FALSE(write_end);
  errno = 0;
  EXPECT_FALSE(write_all(fds[1], "x"));
  EXPECT_EQ(errno, EBADF);
  EXPECT_TRUE(write_all(read_end.get(), ""));  // nothing to write is no write at all
}

TEST(FileIoUniqueFd, ClosesOnceAndReportsTheCloseError) {
  test::TempDir tmp;
  const fs::path file = tmp / "f";
  int raw = -1;
  {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    raw = fd.get();
  }
  // Closed by the destructor: the number is free again.
#ifdef _WIN32
  EXPECT_EQ(::_get_osfhandle(raw), -1);
#else
  EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
#endif
  EXPECT_EQ(errno, EBADF);

  UniqueFd twice(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(twice);
  ASSERT_EQ(::close(twice.get()), 0);  // closed behind its back
  EXPECT_EQ(twice.close_checked(), EBADF);
  EXPECT_FALSE(twice);
}

}  // namespace
}  // namespace mv
