// Importing media by path and by upload: what is stored, under which name,
// and what is refused with which message.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/base/sha256.h"
#include "core/media/media_import.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Sixteen bytes of signature and IHDR start plus six of text make 22, the size_bytes value written
// out in the serialized form below. The explicit length keeps the NUL bytes.
const std::string kPngBytes = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) + "pixels";
const std::string kUnsupportedEn = "Unsupported file format. Please upload PNG, JPG, WebP, SVG, GIF, MP4, WebM, or MOV.";
const std::string kUnsupportedZh = "不支持的文件格式，请上传 PNG/JPG/WebP/SVG 图片、GIF 动图或 MP4/WebM/MOV 视频。";

// A file of `size` bytes that starts with `head`; the rest is a hole, so
// limit-sized files cost no disk.
void make_sparse(const fs::path& p, const std::string& head, std::uint64_t size) {
  // The file must exist before it can be resized. Growing it keeps the head and makes the added
  // bytes read as zeros.
  write_file(p, head);
  fs::resize_file(p, size);
}

std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  // A missing folder counts as empty, so a refusal passes whether it never made the folder or made
  // it and left nothing inside.
  if (!fs::exists(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

void set_age(const fs::path& p, std::chrono::seconds age) {
  // Uses the clock that file times are kept in, so the age needs no conversion between clocks.
  fs::last_write_time(p, fs::file_time_type::clock::now() - age);
}

std::chrono::seconds age_of(const fs::path& p) {
  return std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - fs::last_write_time(p));
}

TEST(MediaImport, PathImportStoresByContentHash) {
  TempDir tmp;
  write_file(tmp / "drop/My Picture.png", kPngBytes);
  auto asset = import_user_media_path(tmp / "data", (tmp / "drop/My Picture.png").string(), "en");
  ASSERT_TRUE(asset.ok()) << asset.error();
  // The id takes the first 12 hex digits of this hash and the stored name the first 20, so both
  // follow from the content and neither from "My Picture".
  const std::string hex = sha256_hex(kPngBytes);
  EXPECT_EQ(asset->id, "usr_" + hex.substr(0, 12));
  EXPECT_EQ(asset->kind, MediaKind::image);
  EXPECT_EQ(asset->source, MediaSource::user_upload);
  EXPECT_EQ(asset->mime, "image/png");
  EXPECT_EQ(asset->local_rel_path, "user/" + hex.substr(0, 20) + ".png");
  EXPECT_EQ(asset->sha256, hex);
  EXPECT_EQ(asset->size_bytes, kPngBytes.size());
  EXPECT_TRUE(asset->loop_playback);
  EXPECT_TRUE(asset->muted);
  EXPECT_FALSE(asset->poster_rel_path || asset->builtin_ref || asset->width || asset->height);
  // Pins the exact text, key order included. The unset poster, built-in reference, width and
  // height must leave no key behind, not a null.
  EXPECT_EQ(serialize_media_asset(*asset),
            "{\"id\":\"usr_" + hex.substr(0, 12) + "\",\"kind\":\"image\",\"source\":\"user_upload\",\"mime\":\"image/png\","
            "\"local_rel_path\":\"user/" + hex.substr(0, 20) + ".png\",\"sha256\":\"" + hex +
            "\",\"size_bytes\":22,\"loop_playback\":true,\"muted\":true}");
  EXPECT_EQ(read_file(tmp / "data/media" / *asset->local_rel_path), kPngBytes);
}

TEST(MediaImport, BothRoadsGiveEqualAssetsAndOneFileWithItsTimeRefreshed) {
  TempDir tmp;
  write_file(tmp / "a.png", kPngBytes);
  auto first = import_user_media_path(tmp / "data", (tmp / "a.png").string(), "en");
  ASSERT_TRUE(first.ok()) << first.error();
  const fs::path stored = tmp / "data/media" / *first->local_rel_path;
  using Import = std::function<Result<MediaAsset>()>;
  // The first import above created the file; these two find it already stored. Both must return
  // the same asset, so nothing in it may depend on the road taken.
  const std::vector<std::pair<const char*, Import>> again = {
      {"path", [&] { return import_user_media_path(tmp / "data", (tmp / "a.png").string(), "en"); }},
      {"raw", [&] { return import_user_media_raw(tmp / "data", RawUpload{kPngBytes, false, "a.png"}, "en"); }},
  };
  for (const auto& [road, import] : again) {
    // An old stored file that an import reuses must not be pruned before the
    // task that now uses it is saved.
    set_age(stored, std::chrono::hours(2));
    auto second = import();
    ASSERT_TRUE(second.ok()) << road << ": " << second.error();
    EXPECT_EQ(*second, *first) << road;
    // The age is put back to two hours before each road, so the raw import cannot pass on the
    // refresh made by the path import.
    EXPECT_LT(age_of(stored), std::chrono::minutes(1)) << road;
    EXPECT_EQ(entries(tmp / "data/media/user").size(), 1u) << road << ": no temporary file is left";
  }
}

TEST(MediaImport, PathRefusals) {
  TempDir tmp;
  // A folder with a picture's name: the extension alone must not get it as far as being read.
  fs::create_directories(tmp / "folder.png");
  write_file(tmp / "empty.png", "");
  write_file(tmp / "notes.txt", "just text");
  // An empty head leaves only zeros, which match no known type. Its 60,000,000 bytes are above 50
  // * 1024 * 1024 = 52,428,800, so getting the size message and not the format one shows which
  // check comes first.
  make_sparse(tmp / "huge.bin", "", 60'000'000);
  // One byte over the limit for pictures yet under the one for videos. It passes the first size
  // check and can be refused only once its type is known, hence the 15 MB message.
  make_sparse(tmp / "big.png", kPngBytes, kMaxOtherMediaBytes + 1);
  make_sparse(tmp / "big.webm", "\x1A\x45\xDF\xA3", kMaxVideoBytes + 1);
  // Past 4 GiB by a few bytes: a size read in 32 bits would pass for tiny.
  make_sparse(tmp / "past4g.png", kPngBytes, (std::uint64_t{1} << 32) + 64);
  struct Case {
    const char* path;
    const char* language;
    std::string expected;
  } cases[] = {
      {"missing.png", "en", "Cannot read selected file."},
      {"missing.png", "zh-CN", "无法读取所选文件。"},
      {"folder.png", "en", kUnsupportedEn},
      {"empty.png", "en", kUnsupportedEn},
      {"notes.txt", "zh-CN", kUnsupportedZh},
#ifndef _WIN32
      {"/dev/null", "en", kUnsupportedEn},
#endif
      // Refused by its size before its type is looked at.
      {"huge.bin", "en", "File exceeds the 50 MB size limit."},
      {"big.png", "en", "File exceeds the 15 MB size limit."},
      {"big.png", "zh-CN", "文件体积超出 15 MB 上限，请压缩后上传。"},
      {"big.webm", "en", "File exceeds the 50 MB size limit."},
      {"past4g.png", "en", "File exceeds the 50 MB size limit."},
  };
  for (const Case& c : cases) {
    // Joining an absolute path replaces the left side, so "/dev/null" reaches the real device and
    // not a file under the temporary folder.
    auto r = import_user_media_path(tmp / "data", (tmp / c.path).string(), c.language);
    // Stops the test on an unexpected success, because the next line reads an error that would not
    // be there.
    ASSERT_FALSE(r.ok()) << c.path;
    EXPECT_EQ(r.error(), c.expected) << c.path << " " << c.language;
  }
  // Checked after all the refusals together: none may leave a stored or temporary file.
  EXPECT_TRUE(entries(tmp / "data/media/user").empty());
}

// Both limits are inclusive: a file of exactly the limit is stored, and one more byte is refused.
TEST(MediaImport, SizesAtTheLimitsAreAcceptedOnBothRoads) {
  TempDir tmp;
  make_sparse(tmp / "limit.png", kPngBytes, kMaxOtherMediaBytes);
  make_sparse(tmp / "limit.webm", "\x1A\x45\xDF\xA3", kMaxVideoBytes);
  for (const char* name : {"limit.png", "limit.webm"}) {
    auto r = import_user_media_path(tmp / "data", (tmp / name).string(), "en");
    ASSERT_TRUE(r.ok()) << name << ": " << r.error();
    // Compares the stored size with the source's, so a copy that stops early at the limit would
    // show.
    EXPECT_EQ(fs::file_size(tmp / "data/media" / *r->local_rel_path), fs::file_size(tmp / name));
  }

  std::string picture = kPngBytes;
  // Fills up with NUL bytes to exactly the limit. The signature at the front is untouched, so the
  // type is still recognised and only the size decides.
  picture.resize(kMaxOtherMediaBytes);
  auto at_limit = import_user_media_raw(tmp / "raw", RawUpload{picture, false, std::nullopt}, "en");
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ(at_limit->size_bytes, kMaxOtherMediaBytes);
  // The same picture one byte longer; the raw road must give the same message as the path road.
  picture.push_back('\0');
  auto over = import_user_media_raw(tmp / "raw", RawUpload{picture, false, std::nullopt}, "en");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "File exceeds the 15 MB size limit.");
}

#ifndef _WIN32
// FIFOs are POSIX only.
TEST(MediaImport, FifoIsRefusedWithoutHanging) {
  TempDir tmp;
  const fs::path fifo = tmp / "pipe.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading waits until something opens it for writing, and here nothing does.
  // The import runs on its own thread so that a hang can be noticed.
  auto pending = std::async(std::launch::async, [&] { return import_user_media_path(tmp / "data", fifo.string(), "en"); });
  // A future from std::async waits for its task when destroyed, so leaving the test with the
  // import still blocked would hang there. The import has to be released before the failure is
  // reported.
  if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Release the blocked open so the test can end, then fail.
    int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    // A non-blocking open for writing fails at once when no reader is waiting, so the descriptor
    // may be negative. Closing it gives the reader an end of file.
    if (fd >= 0) ::close(fd);
    FAIL() << "importing a FIFO blocked";
  }
  auto r = pending.get();
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), kUnsupportedEn);
}

#endif

TEST(MediaImport, PathUsesTheFileNameToTellQuickTime) {
  TempDir tmp;
  // A 24-byte ftyp box whose MSNV brand fits both containers, which leaves the file name to decide
  // between them.
  const std::string msnv = std::string("\0\0\0\x18", 4) + "ftypMSNV" + std::string(12, '\0');
  write_file(tmp / "clip.MOV", msnv);
  write_file(tmp / "clip.mp4", msnv);
  auto mov = import_user_media_path(tmp / "data", (tmp / "clip.MOV").string(), "en");
  auto mp4 = import_user_media_path(tmp / "data", (tmp / "clip.mp4").string(), "en");
  ASSERT_TRUE(mov.ok() && mp4.ok());
  EXPECT_EQ(mov->mime, "video/quicktime");
  EXPECT_EQ(mp4->mime, "video/mp4");
  // Same content, two stored names: the extension is part of the name.
  EXPECT_NE(mov->local_rel_path, mp4->local_rel_path);
  // The id comes from the content hash alone, so it is equal for both although the files are
  // stored apart.
  EXPECT_EQ(mov->id, mp4->id);
}

// A dropped path reaches the command as the page carries it: percent-encoded
// where its bytes are not UTF-8, and "%" itself. Any name the file system
// allows imports; a name that is not text counts as no name.
TEST(MediaImport, DroppedPathsArriveWithTheirBytesIntact) {
  TempDir tmp;
  const std::string msnv = std::string("\0\0\0\x18", 4) + "ftypMSNV" + std::string(12, '\0');
  struct Case {
    std::string file_on_disk;  // bytes
    std::string source_path;   // relative to the folder, as the page sends it
    std::string content;
    std::string want_mime;     // "" for the error below
  } cases[] = {
#ifndef _WIN32
      // Names that are bytes, not text: POSIX only (Windows names are UTF-16).
      {"raw-\xFF.png", "raw-%FF.png", kPngBytes, "image/png"},
      {"latin1-\xE9t\xE9.png", "latin1-%E9t%E9.png", kPngBytes, "image/png"},
#endif
      {"100%.png", "100%25.png", kPngBytes, "image/png"},
      {"caf\xC3\xA9 \xE4\xBD\xA0.png", "caf\xC3\xA9 \xE4\xBD\xA0.png", kPngBytes, "image/png"},
      {"clip.MOV", "clip.MOV", msnv, "video/quicktime"},
#ifndef _WIN32
      {"clip-\xFF.MOV", "clip-%FF.MOV", msnv, "video/mp4"},
#endif
      {"bad.png", "bad%zz.png", kPngBytes, ""},
      {"nul.png", "nul%00.png", kPngBytes, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source_path);
    write_file(tmp / c.file_on_disk, c.content);
    // One string carries the folder and the name, so percent decoding runs over the whole path and
    // not just its last part.
    auto asset = import_user_media_path(tmp / "data", (tmp / c.source_path).string(), "en");
    if (c.want_mime.empty()) {
      ASSERT_FALSE(asset.ok());
      // A malformed escape such as %zz and an encoded NUL get the same message as a missing file.
      // This is stricter than the file name header, where %zz is kept as it stands.
      EXPECT_EQ(asset.error(), "Cannot read selected file.");
      continue;
    }
    ASSERT_TRUE(asset.ok()) << asset.error();
    // For "clip-%FF.MOV" the decoded name is not valid UTF-8, so its .MOV is ignored and the MSNV
    // content falls back to MP4.
    EXPECT_EQ(asset->mime, c.want_mime);
    EXPECT_EQ(read_file(tmp / "data" / "media" / asset->local_rel_path.value()), c.content);
  }
}

TEST(MediaImport, WriteFailureGivesTheOsText) {
  TempDir tmp;
  write_file(tmp / "a.png", kPngBytes);
  // "user" is a file, so no temporary file can be made inside it.
  write_file(tmp / "data/media/user", "not a folder");
  // Both roads end in the same folder and must report its failure alike. Unlike the refusals
  // above, this message is not a fixed translated text but carries the system's error number.
  for (bool raw : {false, true}) {
    auto r = raw ? import_user_media_raw(tmp / "data", RawUpload{kPngBytes, false, std::nullopt}, "en")
                 : import_user_media_path(tmp / "data", (tmp / "a.png").string(), "en");
    ASSERT_FALSE(r.ok());
    // ENOTDIR; Windows calls a path through a file a path not found (3).
    EXPECT_NE(r.error().find(test::kPosixModes ? "(os error 20)" : "(os error "), std::string::npos) << r.error();
  }
}

// The header is decoded like a form value: "+" becomes a space and a bare "&" ends the name, while
// %26 puts a real "&" in it. Incomplete escapes stay as written, and decoded bytes that are not
// UTF-8 become the replacement character. Raw bytes outside printable ASCII, tab excepted, void
// the whole name, which differs from an empty name.
TEST(MediaImport, FileNameHeaderDecoding) {
  struct Case {
    std::string value;
    std::optional<std::string> expected;
  } cases[] = {
      {"a%26b.mov", "a&b.mov"},
      {"a&b.mov", "a"},
      {"a+b.mov", "a b.mov"},
      {"upload", "upload"},
      {"%E4%BD%A0.mov", "你.mov"},
      {"%FF.mov", "\xEF\xBF\xBD.mov"},
      {"100%", "100%"},
      {"%zz%4", "%zz%4"},
      {"a=b\t.mov", "a=b\t.mov"},
      {"", ""},
      {"caf\xC3\xA9.mov", std::nullopt},
      {"line\nbreak", std::nullopt},
      {"del\x7F", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_file_name_header(c.value), c.expected) << c.value;
}

TEST(MediaImport, RawRoadReadsTheNameFromTheHeader) {
  TempDir tmp;
  const std::string msnv = std::string("\0\0\0\x18", 4) + "ftypMSNV" + std::string(12, '\0');
  // "%2E" decodes to a dot, so the name ends in .MOV and decides for QuickTime.
  auto mov = import_user_media_raw(tmp / "data", RawUpload{msnv, false, "clip%2EMOV"}, "en");
  auto unnamed = import_user_media_raw(tmp / "data", RawUpload{msnv, false, std::nullopt}, "en");
  // The bare "&" cuts this to "clip". With no extension left, it gives the same answer as an
  // upload without a name.
  auto cut = import_user_media_raw(tmp / "data", RawUpload{msnv, false, "clip&.mov"}, "en");
  ASSERT_TRUE(mov.ok() && unnamed.ok() && cut.ok());
  EXPECT_EQ(mov->mime, "video/quicktime");
  EXPECT_EQ(unnamed->mime, "video/mp4");
  EXPECT_EQ(cut->mime, "video/mp4");
}

TEST(MediaImport, JsonUploads) {
  TempDir tmp;
  // The numbers are the character codes of "GIF89a", six bytes in all; the true flag says the body
  // is JSON and not the file itself.
  auto gif = import_user_media_raw(tmp / "data", RawUpload{R"({"bytes": [71, 73, 70, 56, 57, 97]})", true, std::nullopt}, "en");
  ASSERT_TRUE(gif.ok()) << gif.error();
  EXPECT_EQ(gif->kind, MediaKind::animated_image);
  EXPECT_EQ(gif->size_bytes, 6u);
  EXPECT_EQ(read_file(tmp / "data/media" / *gif->local_rel_path), "GIF89a");

  // Each element gives exactly one byte, so the length stays seven. Whole numbers keep their low
  // eight bits: 256 gives 0 and 300 gives 300 - 256 = 44, or 0x2C. The negative, fractional and
  // non-numeric elements give 0.
  auto bytes = upload_bytes_from_json(R"({"other": 1, "bytes": [256, 300, -1, 1.5, "x", null, 255]})", "en");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, std::string("\0\x2C\0\0\0\0\xFF", 7));

  // The body must be an object with an array under "bytes". The last one would be a valid GIF as
  // raw bytes, but the flag alone decides how a body is read and there is no falling back.
  for (const char* body : {"[71, 73]", R"({"bytes": "GIF89a"})", R"({"data": []})", "{\"bytes\": [1,", "GIF89a"}) {
    auto r = import_user_media_raw(tmp / "data", RawUpload{body, true, std::nullopt}, "en");
    ASSERT_FALSE(r.ok()) << body;
    EXPECT_EQ(r.error(), "Invalid binary upload payload.") << body;
  }
  EXPECT_EQ(upload_bytes_from_json("[]", "zh-CN").error(), "无效的媒体上传数据。");
}

// An empty "bytes" array is a well-formed payload, so it gets the format message of an empty file
// and not the payload one.
TEST(MediaImport, RawRefusals) {
  TempDir tmp;
  struct Case {
    std::string body;
    bool json;
    std::string expected;
  } cases[] = {
      {"", false, kUnsupportedEn},
      {R"({"bytes": []})", true, kUnsupportedEn},
      {"<html></html>", false, kUnsupportedEn},
  };
  for (const Case& c : cases) {
    auto r = import_user_media_raw(tmp / "data", RawUpload{c.body, c.json, std::nullopt}, "en");
    ASSERT_FALSE(r.ok()) << c.body;
    EXPECT_EQ(r.error(), c.expected) << c.body;
  }
  EXPECT_TRUE(entries(tmp / "data/media/user").empty());
}

// A chosen file's size comes before its bytes: one above the path road's limit
// is refused on the size alone (the page then never reads it); a size the
// header does not give plainly leaves the bytes to decide.
TEST(MediaImport, RawRoadRefusesADeclaredSizeAboveTheLimit) {
  TempDir tmp;
  const std::string too_large_en = "File exceeds the 50 MB size limit.";
  // The refused rows have an empty body, which by itself would give the format message, so the
  // size message proves that the header was judged first. A number too big for 64 bits counts as
  // too large, not as unreadable. The row at 52,428,800 carries only 22 bytes and is still
  // imported: the declared size is not compared with the real one.
  struct Case {
    const char* size;
    std::string body;
    const char* language;
    std::optional<std::string> error;  // nothing: imported
  } cases[] = {
      {"2147483648", "", "en", too_large_en},
      {"52428801", "", "zh-CN", "文件体积超出 50 MB 上限，请压缩后上传。"},
      {"99999999999999999999999", "", "en", too_large_en},
      {"52428800", kPngBytes, "en", std::nullopt},
      {"", kPngBytes, "en", std::nullopt},
      {"-1", kPngBytes, "en", std::nullopt},
      {"1e12", kPngBytes, "en", std::nullopt},
  };
  for (const Case& c : cases) {
    RawUpload upload{c.body, false, std::nullopt};
    upload.file_size_header = c.size;
    auto r = import_user_media_raw(tmp / "data", upload, c.language);
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.size;
      EXPECT_EQ(r.error(), *c.error) << c.size;
    } else {
      EXPECT_TRUE(r.ok()) << c.size << ": " << r.error();
    }
  }
}

}  // namespace
}  // namespace mv
