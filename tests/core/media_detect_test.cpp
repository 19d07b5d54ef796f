// Telling pictures, animations and videos apart by their leading bytes.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/media/media_detect.h"

namespace mv {
namespace {

// The eight signature bytes. The table cuts this to seven for an unrecognised head and subtracts
// its size when it places a tag at an exact offset near 4096.
const std::string kPng("\x89PNG\r\n\x1A\n", 8);

// The length 8 is spelled out because the text starts with NUL bytes, which would end a plain
// literal at once. The chunks begin at byte 16, right after the IHDR tag, with no header data
// between. The cases therefore hold only if tags are searched for as bytes, not reached by walking
// chunk lengths.
std::string png_with(const std::string& chunks) { return kPng + std::string("\0\0\0\rIHDR", 8) + chunks; }

// Gives a 12-byte header, so the argument starts at byte 12. The size field stays 16 whatever is
// appended, so detection must not depend on it matching the data.
std::string webp(const std::string& after_webp) { return std::string("RIFF\x10\0\0\0WEBP", 12) + after_webp; }

// With a four-byte brand the box is 4 + 4 + 4 + 12 = 24 bytes, which is the 0x18 in its size
// field. The brand fills bytes 8 to 11, so cutting the result to 11 bytes loses its last letter.
std::string iso(const std::string& brand) { return std::string("\0\0\0\x18", 4) + "ftyp" + brand + std::string(12, '\0'); }

std::string pad(std::size_t n) { return std::string(n, 'x'); }

struct DetectCase {
  const char* label;
  std::string head;
  // Matters only for the MSNV rows: the same bytes give QuickTime under clip.MOV and MP4 under
  // clip.mp4 or no name. A qt brand stays QuickTime even when the name says .mp4.
  std::optional<std::string> name;
  std::optional<DetectedMedia> expected;
};

constexpr DetectedMedia kStillPng{MediaKind::image, "image/png", "png"};
// Differs from a still PNG in kind and MIME type, but keeps the png extension.
constexpr DetectedMedia kApng{MediaKind::animated_image, "image/apng", "png"};
constexpr DetectedMedia kJpeg{MediaKind::image, "image/jpeg", "jpg"};
// A GIF counts as animated even with a single frame; frames are not counted.
constexpr DetectedMedia kGif{MediaKind::animated_image, "image/gif", "gif"};
constexpr DetectedMedia kWebm{MediaKind::video, "video/webm", "webm"};
constexpr DetectedMedia kStillWebp{MediaKind::image, "image/webp", "webp"};
// Same MIME type and extension as the still form, so the kind alone tells the two apart.
constexpr DetectedMedia kAnimWebp{MediaKind::animated_image, "image/webp", "webp"};
constexpr DetectedMedia kMp4{MediaKind::video, "video/mp4", "mp4"};
constexpr DetectedMedia kMov{MediaKind::video, "video/quicktime", "mov"};
constexpr DetectedMedia kSvg{MediaKind::image, "image/svg+xml", "svg"};

std::string svg_with_char_at_window_end(bool cut) {
  // A three-byte character either ending exactly at byte 2048 or cut by it.
  const std::string start = "<svg>";
  // With 2045 the character fills bytes 2045 to 2047 and is whole within the first 2048. With 2046
  // its third byte lands at 2048, outside the window, and the text must count as invalid UTF-8.
  const std::size_t char_start = cut ? 2046 : 2045;
  return start + pad(char_start - start.size()) + "\xE4\xBD\xA0" + "</svg>";
}

std::vector<DetectCase> detect_cases() {
  // Tags near a window edge are placed by arithmetic. An acTL at 4094 has two bytes inside the
  // first 4096, one at 4092 ends on byte 4095 and is found. In the 20-byte WebP the flags byte, at
  // offset 20, is just missing, and its filler of 0x02 would look like the animation flag if a
  // wrong byte were read.
  return {
      {"nine-byte PNG", kPng + "x", std::nullopt, kStillPng},
      {"PNG with acTL before IDAT", png_with("acTL....IDAT"), std::nullopt, kApng},
      {"PNG with acTL after IDAT", png_with("IDAT....acTL"), std::nullopt, kStillPng},
      {"PNG with acTL and no IDAT", png_with("acTL"), std::nullopt, kApng},
      {"PNG with acTL only past 4096", png_with(pad(5000) + "acTL"), std::nullopt, kStillPng},
      {"PNG with acTL cut by the window", kPng + pad(4094 - kPng.size()) + "acTL", std::nullopt, kStillPng},
      {"PNG with acTL ending at the window", kPng + pad(4092 - kPng.size()) + "acTL", std::nullopt, kApng},
      {"seven bytes of PNG signature", kPng.substr(0, 7), std::nullopt, std::nullopt},
      {"JPEG", "\xFF\xD8\xFF\xE0", std::nullopt, kJpeg},
      {"two bytes of JPEG", "\xFF\xD8", std::nullopt, std::nullopt},
      {"GIF87a", "GIF87a", std::nullopt, kGif},
      {"GIF89a single frame", "GIF89a\x01\0\x01\0", std::nullopt, kGif},
      {"GIF88a", "GIF88a", std::nullopt, std::nullopt},
      {"WebM", "\x1A\x45\xDF\xA3", std::nullopt, kWebm},
      {"still WebP", webp("VP8 ") + pad(20), std::nullopt, kStillWebp},
      {"WebP with VP8X animation flag", webp("VP8X") + std::string("\x0A\0\0\0\x02", 5) + pad(9), std::nullopt,
       kAnimWebp},
      {"WebP with VP8X without animation flag", webp("VP8X") + std::string("\x0A\0\0\0\x10", 5) + pad(9),
       std::nullopt, kStillWebp},
      {"WebP of exactly 20 bytes", webp("VP8X") + std::string(4, '\x02'), std::nullopt, kStillWebp},
      {"WebP with ANIM in its first 256 bytes", webp("VP8 ") + pad(100) + "ANIM", std::nullopt, kAnimWebp},
      {"WebP with ANIM past 256 bytes", webp("VP8 ") + pad(300) + "ANIM", std::nullopt, kStillWebp},
      {"RIFF that is not WebP", std::string("RIFF\0\0\0\0WAVE", 12), std::nullopt, std::nullopt},
      {"MP4 brand isom", iso("isom"), std::nullopt, kMp4},
      {"QuickTime brand under any name", iso("qt  "), std::string("clip.mp4"), kMov},
      {"MSNV named clip.MOV", iso("MSNV"), std::string("clip.MOV"), kMov},
      {"MSNV named clip.mp4", iso("MSNV"), std::string("clip.mp4"), kMp4},
      {"MSNV without a name", iso("MSNV"), std::nullopt, kMp4},
      {"ftyp too short for its brand", iso("isom").substr(0, 11), std::nullopt, std::nullopt},
      {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt, kSvg},
      {"SVG with XML prologue", "<?xml version=\"1.0\"?>\n<svg/>", std::nullopt, kSvg},
      {"SVG with doctype", "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">\n<svg/>", std::nullopt, kSvg},
      {"BOM, blank lines and capital tag", "\xEF\xBB\xBF\n\n  <SVG width=\"1\"/>", std::nullopt, kSvg},
      {"two BOMs then an ideographic space", "\xEF\xBB\xBF\xEF\xBB\xBF\xE3\x80\x80<svg/>", std::nullopt, kSvg},
      {"XML without svg in the window", "<?xml version=\"1.0\"?>\n<html/>", std::nullopt, std::nullopt},
      {"XML with svg only past 2048", "<?xml version=\"1.0\"?>" + pad(2100) + "<svg/>", std::nullopt, std::nullopt},
      {"HTML", "<!DOCTYPE html><html><svg/></html>", std::nullopt, std::nullopt},
      {"invalid UTF-8 after the tag", "<svg>\xFF</svg>", std::nullopt, std::nullopt},
      {"character ending at byte 2048", svg_with_char_at_window_end(false), std::nullopt, kSvg},
      {"character cut at byte 2048", svg_with_char_at_window_end(true), std::nullopt, std::nullopt},
      {"plain text", "hello", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
}

TEST(MediaDetect, Table) {
  for (const DetectCase& c : detect_cases()) {
    std::optional<std::string_view> name;
    // The view points into the row's own string, which outlives the call because the table is kept
    // for the whole loop.
    if (c.name) name = *c.name;
    EXPECT_EQ(detect_media_kind(c.head, name), c.expected) << c.label;
  }
}

// The length limits where the tag may end, not where it may start: in "xxacTL" the tag fills bytes
// 2 to 5, so 5 is too short and 6 is enough. A length of 99 on six bytes must be held to the real
// size instead of reading past the end.
TEST(MediaDetect, ContainsFourBytesNeedsTheWholeTagInsideTheLength) {
  struct Case {
    std::string bytes;
    std::size_t length;
    bool expected;
  } cases[] = {
      {"acTL", 4, true},   {"acTL", 3, false},   {"xxacTL", 5, false}, {"xxacTL", 6, true},
      {"xxacTL", 99, true}, {"acT", 3, false},   {"", 4, false},       {"xacTLx", 5, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(contains_four_bytes(c.bytes, c.length, "acTL"), c.expected) << c.bytes << " within " << c.length;
  }
}

}  // namespace
}  // namespace mv
