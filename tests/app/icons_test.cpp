// The program's pictures: the tray icon compiled into the executable is the
// committed 32 x 32 file, and every icon file is well formed with the sizes
// the desktops and installers look for.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "icons/app_icon.h"
#include "support/test_util.h"

namespace mv {
namespace {

namespace fs = std::filesystem;

// Two levels above the test data folder, then "icons". A trailing slash in the macro would use up
// one of the two steps.
fs::path icons_dir() { return fs::path(MV_TEST_DATA_DIR).parent_path().parent_path() / "icons"; }

// The caller must have checked that four bytes follow `at`. Each goes through unsigned char
// because a signed char holding 0xFF would otherwise widen to 0xFFFFFFFF and overwrite the other
// bytes.
std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(const std::string& b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}
// The icns container stores its numbers big-endian, the ico container little-endian, hence the two
// families of readers.
std::uint32_t be32(const std::string& b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The alpha defaults are the opposite of what expect_icon() wants, so an image without four
// channels fails there instead of passing unread.
struct Decoded {
  int width = 0, height = 0;
  bool alpha = false;
  std::uint8_t corner_alpha = 255, centre_alpha = 0;
};

// Decodes with a real image library, as a desktop would.
std::optional<Decoded> decode(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), nullptr);
  // The loader must be closed even after a failed write, so the call stands before "&& ok" and is
  // not short-circuited.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pix = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<Decoded> d;
  if (pix) {
    d.emplace();
    d->width = gdk_pixbuf_get_width(pix);
    d->height = gdk_pixbuf_get_height(pix);
    d->alpha = gdk_pixbuf_get_has_alpha(pix);
    if (d->alpha && gdk_pixbuf_get_n_channels(pix) == 4) {
      const guchar* px = gdk_pixbuf_read_pixels(pix);
      const int stride = gdk_pixbuf_get_rowstride(pix);
      d->corner_alpha = px[3];
      // Rows can be padded, so the offset uses the stride. For 32 x 32 with a stride of 128 it is
      // 16 * 128 + 16 * 4 + 3 = 2115.
      d->centre_alpha = px[(d->height / 2) * stride + (d->width / 2) * 4 + 3];
    }
  }
  // The pixbuf belongs to the loader, so everything needed has been copied into d by now.
  g_object_unref(loader);
  return d;
}

// ASSERT_TRUE leaves just this function when decoding fails; the calling test carries on with its
// next image.
void expect_icon(const std::string& bytes, int size) {
  auto d = decode(bytes);
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->width, size);
  EXPECT_EQ(d->height, size);
  EXPECT_TRUE(d->alpha);
  // A rounded mark: clear corners, a solid middle.
  EXPECT_EQ(d->corner_alpha, 0);
  EXPECT_EQ(d->centre_alpha, 255);
}

TEST(Icons, TrayIconIsTheCommittedFile) {
  const std::string file = test::read_file(icons_dir() / "32x32.png");
  std::span<const std::uint8_t> embedded = tray_icon_png();
  // Must stop the test on a mismatch, since memcmp below reads file.size() bytes from both.
  ASSERT_EQ(embedded.size(), file.size());
  EXPECT_EQ(std::memcmp(embedded.data(), file.data(), file.size()), 0);
  // Small enough to carry in the executable without a thought.
  EXPECT_LT(file.size(), 4096u);
}

TEST(Icons, PngFilesHaveTheirSizes) {
  const std::map<std::string, int> files = {{"32x32.png", 32}, {"128x128.png", 128}, {"128x128@2x.png", 256}};
  for (const auto& [name, size] : files) {
    SCOPED_TRACE(name);
    expect_icon(test::read_file(icons_dir() / name), size);
  }
}

TEST(Icons, IcoHoldsSixThirtyTwoBitImages) {
  const std::string ico = test::read_file(icons_dir() / "icon.ico");
  ASSERT_GE(ico.size(), 6u);
  ASSERT_EQ(le16(ico, 0), 0);
  ASSERT_EQ(le16(ico, 2), 1);  // an icon, not a cursor
  const unsigned count = le16(ico, 4);
  ASSERT_EQ(count, 6u);
  // A 6-byte header and 16 bytes per directory entry: 102 bytes for six images.
  ASSERT_GE(ico.size(), 6 + 16 * count);
  std::set<int> sizes;
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t e = 6 + 16 * i;
    // The width is a single byte, in which 0 stands for 256.
    const int size = static_cast<unsigned char>(ico[e]) == 0 ? 256 : static_cast<unsigned char>(ico[e]);
    SCOPED_TRACE(size);
    sizes.insert(size);
    EXPECT_EQ(static_cast<unsigned char>(ico[e + 1]), static_cast<unsigned char>(ico[e]));
    EXPECT_EQ(le16(ico, e + 6), 32);  // bits per pixel
    const std::uint32_t length = le32(ico, e + 8), offset = le32(ico, e + 12);
    // Added in 64 bits, so a huge offset cannot wrap around and pass the check.
    ASSERT_LE(std::uint64_t{offset} + length, ico.size());
    const std::string image = ico.substr(offset, length);
    if (image.compare(0, 4, "\x89PNG") == 0) {
      expect_icon(image, size);
    } else {
      // A DIB: its header, then BGRA rows and a 1-bit mask (height doubled).
      ASSERT_GE(image.size(), 40u);
      EXPECT_EQ(le32(image, 0), 40u);
      EXPECT_EQ(static_cast<int>(le32(image, 4)), size);
      EXPECT_EQ(static_cast<int>(le32(image, 8)), 2 * size);
      EXPECT_EQ(le16(image, 14), 32);
      // Mask rows are padded to 32 bits: 48 pixels give (79 / 32) * 4 = 8 bytes. A whole 16-pixel
      // image is 40 + 1024 + 64 = 1128 bytes.
      const std::size_t mask_row = ((size + 31) / 32) * 4;
      EXPECT_EQ(image.size(), 40u + 4u * size * size + mask_row * size);
    }
  }
  // Six entries against six distinct sizes, so a duplicate fails as well.
  EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
  // And a real decoder takes the whole file.
  auto whole = decode(ico);
  ASSERT_TRUE(whole.has_value());
  EXPECT_GE(whole->width, 16);
}

TEST(Icons, IcnsChunksArePngsOfTheirTypesSize) {
  const std::string icns = test::read_file(icons_dir() / "icon.icns");
  ASSERT_GE(icns.size(), 8u);
  ASSERT_EQ(icns.substr(0, 4), "icns");
  ASSERT_EQ(be32(icns, 4), icns.size());
  const std::map<std::string, int> type_size = {{"icp4", 16}, {"icp5", 32}, {"icp6", 64}, {"ic07", 128},
                                                {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}};
  std::size_t at = 8;
  int chunks = 0;
  while (at < icns.size()) {
    ASSERT_LE(at + 8, icns.size());
    const std::string type = icns.substr(at, 4);
    const std::uint32_t length = be32(icns, at + 4);
    SCOPED_TRACE(type);
    // A chunk's length includes its own 8-byte header. A smaller value would underflow the substr
    // length below, and zero would keep the loop in place for ever.
    ASSERT_GE(length, 8u);
    ASSERT_LE(at + length, icns.size());
    // An unlisted chunk type fails the test rather than being skipped.
    ASSERT_TRUE(type_size.count(type));
    expect_icon(icns.substr(at + 8, length - 8), type_size.at(type));
    at += length;
    ++chunks;
  }
  EXPECT_EQ(at, icns.size());
  EXPECT_GE(chunks, 3);
}

}  // namespace
}  // namespace mv
