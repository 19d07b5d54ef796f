// Opening files to read them without trusting their path: links refused
// where asked, FIFOs never waited for, ranges checked against what was opened.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "core/base/open_file.h"
#include "support/test_util.h"

namespace mv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs the open on another thread, so an open that blocks fails the test
// instead of hanging it (a writer then frees it).
int open_without_hanging(const fs::path& fifo_to_free, const std::function<int()>& open) {
  // The launch::async policy starts the open on its own thread at once. Under a deferred policy
  // the open would run inside get() on this thread, and the wait below could never report a
  // timeout.
  auto pending = std::async(std::launch::async, open);
  if (pending.wait_for(3s) == std::future_status::timeout) {
    ADD_FAILURE() << "the open blocked";
    // Opening the write end releases a reader that is blocked in open() on the FIFO. O_NONBLOCK
    // keeps this thread from blocking in turn: with no reader waiting, the open fails at once with
    // ENXIO, and so the result is checked before the close.
    int writer = ::open(fifo_to_free.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  // Reached after a timeout too, so the stuck open must have been freed by then, or get() would
  // wait for it forever.
  return pending.get();
}

// A range opens when it lies inside a regular file. The end is inclusive for empty ranges: 10+0
// fits in ten bytes, 11+0 does not, and 5+6 needs byte 10, which is not there.
TEST(OpenFile, RangesOnlyFromPlainFilesThatHoldThem) {
  test::TempDir dir;
  test::write_file(dir / "ten.bin", "0123456789");
  test::write_file(dir / "empty.bin", "");
  fs::create_directory(dir / "folder");
#ifndef _WIN32
  fs::create_symlink(dir / "ten.bin", dir / "link.bin");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
#endif

  struct Case {
    const char* name;
    std::uint64_t offset, length;
    // Whether a descriptor is expected. The row 1+UINT64_MAX guards the overflow: the 64-bit sum
    // wraps to 0, so a plain test of offset + length against the size would let it through.
    bool opens;
  } cases[] = {
      {"ten.bin", 0, 10, true},   {"ten.bin", 9, 1, true},    {"ten.bin", 10, 0, true},
      {"ten.bin", 5, 6, false},   {"ten.bin", 11, 0, false},  {"ten.bin", 1, UINT64_MAX, false},
      {"empty.bin", 0, 0, true},  {"empty.bin", 0, 1, false}, {"folder", 0, 0, false},
      {"missing.bin", 0, 0, false},
#ifndef _WIN32
      // Links and FIFOs: POSIX only (see posix_compat.h).
      {"link.bin", 0, 10, false}, {"fifo", 0, 0, false},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.offset) + "+" + std::to_string(c.length));
    const int fd = open_without_hanging(dir / "fifo", [&] { return open_file_range(dir / c.name, c.offset, c.length); });
    EXPECT_EQ(fd >= 0, c.opens);
    if (fd >= 0) {
      char first = 0;
      // An empty range has no byte to read back, so only the open itself is judged.
      if (c.length > 0) {
        EXPECT_EQ(::pread(fd, &first, 1, static_cast<off_t>(c.offset)), 1);
        // ten.bin holds the digit n at offset n, so offset 9 must read '9'.
        EXPECT_EQ(first, static_cast<char>('0' + c.offset));
      }
      ::close(fd);
    }
  }
}

#ifndef _WIN32
TEST(OpenFile, LinksFollowedOnlyWhenAskedAndFifosNeverWaitedFor) {
  test::TempDir dir;
  test::write_file(dir / "a.png", "png");
  fs::create_symlink(dir / "a.png", dir / "link.png");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  struct stat info {};
  int fd = open_for_reading(dir / "link.png", Links::follow, info);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_size, 3);
  // One byte larger than the file, so a result of 3 also shows that the read stopped at the end of
  // the file.
  char buf[4] = {0};
  EXPECT_EQ(::read(fd, buf, sizeof buf), 3) << "reads are plain again on a regular file";
  ::close(fd);

  // Cleared first, so the ELOOP checked below cannot be left over from an earlier call.
  errno = 0;
  EXPECT_LT(open_for_reading(dir / "link.png", Links::refuse, info), 0);
  EXPECT_EQ(errno, ELOOP);

  // The FIFO opens under both link rules, as it is not a link. The caller learns what it got from
  // the mode in info.
  for (Links links : {Links::follow, Links::refuse}) {
    fd = open_without_hanging(dir / "fifo", [&] { return open_for_reading(dir / "fifo", links, info); });
    ASSERT_GE(fd, 0) << "a FIFO opens (without a writer) and is judged by what it is";
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ::close(fd);
  }
}

#endif

}  // namespace
}  // namespace mv
