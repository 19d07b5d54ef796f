/*
 * Tells what kind of media some bytes are, with the MIME type and extension that go with it.
 * detect_media_kind tries fixed binary signatures first and falls back to looking for SVG text,
 * which has none. PNG and WebP get a second look for animation markers, and an ambiguous ftyp
 * brand is settled by the file name. The searches stop at windows of at most 4096 bytes, so a
 * caller passing a whole file and one passing its first 4096 bytes get the same answer.
 */
#include "core/media/media_detect.h"

#include <algorithm>
#include <string>

#include "core/base/trim.h"
#include "core/base/utf8.h"

namespace mv {

namespace {

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool at(std::string_view s, std::size_t offset, std::string_view tag) {
  return s.size() >= offset + tag.size() && s.substr(offset, tag.size()) == tag;
}

// A tag must end inside the window: with length 10, one starting at 6 can be found and one
// starting at 7 cannot.
std::size_t find_four_bytes(std::string_view bytes, std::size_t length, std::string_view tag) {
  std::string_view window = bytes.substr(0, std::min(length, bytes.size()));
  return window.find(tag);
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), ascii_lower);
  return out;
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1A\n", 8};
constexpr std::string_view kWebmSignature{"\x1A\x45\xDF\xA3", 4};
constexpr std::size_t kPngWindow = 4096;
constexpr std::size_t kWebpAnimWindow = 256;
constexpr std::size_t kSvgWindow = 2048;

// APNG keeps its animation control chunk ahead of the first image data, so an
// "acTL" only after "IDAT" (or past the window) is some other chunk's bytes.
bool png_is_animated(std::string_view head) {
  const std::size_t window = std::min(head.size(), kPngWindow);
  const std::size_t actl = find_four_bytes(head, window, "acTL");
  if (actl == std::string_view::npos) return false;
  const std::size_t idat = find_four_bytes(head, window, "IDAT");
  // When acTL directly follows the 25-byte IHDR chunk, its tag sits at 8 + 25 + 4 = 37 and IDAT
  // can come no earlier than 57, so 37 < 57 means animated.
  return idat == std::string_view::npos || actl < idat;
}

bool webp_is_animated(std::string_view head) {
  // The RIFF header takes 12 bytes and the VP8X tag and size 8 more, so byte 20 holds the flags,
  // where 0x02 marks animation.
  if (head.size() > 20 && at(head, 12, "VP8X") && (static_cast<unsigned char>(head[20]) & 0x02) != 0) return true;
  return contains_four_bytes(head, std::min(head.size(), kWebpAnimWindow), "ANIM");
}

bool name_ends_with_mov(std::optional<std::string_view> name) {
  if (!name) return false;
  const std::string lowered = ascii_lowered(*name);
  return lowered.size() >= 4 && lowered.compare(lowered.size() - 4, 4, ".mov") == 0;
}

bool is_svg_text(std::string_view head) {
  std::string_view window = head.substr(0, std::min(head.size(), kSvgWindow));
  // A character cut by the window's end makes the whole window not text.
  if (!is_valid_utf8(window)) return false;
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  while (starts_with(window, kBom)) window.remove_prefix(kBom.size());
  // The trimmed view must point into window, since the pointer difference is the count of leading
  // bytes to drop; trailing white space stays.
  std::string_view trimmed = trim_white_space(window);
  window.remove_prefix(static_cast<std::size_t>(trimmed.data() - window.data()));
  const std::string text = ascii_lowered(window);
  const std::string_view t = text;
  if (starts_with(t, "<svg")) return true;
  // An XML declaration opens many other documents too, so an svg element must also begin inside
  // the window.
  return (starts_with(t, "<?xml") || starts_with(t, "<!doctype svg")) && t.find("<svg") != std::string_view::npos;
}

}  // namespace

bool contains_four_bytes(std::string_view bytes, std::size_t length, std::string_view tag) {
  if (tag.size() != 4 || length < 4) return false;
  return find_four_bytes(bytes, length, tag) != std::string_view::npos;
}

std::optional<DetectedMedia> detect_media_kind(std::string_view head, std::optional<std::string_view> file_name) {
  const std::size_t n = head.size();
  if (n >= 8 && starts_with(head, kPngSignature)) {
    if (png_is_animated(head)) return DetectedMedia{MediaKind::animated_image, "image/apng", "png"};
    return DetectedMedia{MediaKind::image, "image/png", "png"};
  }
  if (n >= 3 && starts_with(head, "\xFF\xD8\xFF")) return DetectedMedia{MediaKind::image, "image/jpeg", "jpg"};
  // Frames are not counted: a GIF with a single picture is also reported as animated.
  if (n >= 6 && (starts_with(head, "GIF87a") || starts_with(head, "GIF89a"))) {
    return DetectedMedia{MediaKind::animated_image, "image/gif", "gif"};
  }
  if (n >= 4 && starts_with(head, kWebmSignature)) return DetectedMedia{MediaKind::video, "video/webm", "webm"};
  if (n >= 12 && at(head, 0, "RIFF") && at(head, 8, "WEBP")) {
    return DetectedMedia{webp_is_animated(head) ? MediaKind::animated_image : MediaKind::image, "image/webp", "webp"};
  }
  if (n >= 12 && at(head, 4, "ftyp")) {
    const std::string_view brand = head.substr(8, 4);
    // MSNV bytes named CLIP.MOV give mov, while the same bytes without a name give mp4, as does
    // every brand not listed here.
    const bool quicktime = brand == "qt  " || (brand == "MSNV" && name_ends_with_mov(file_name));
    if (quicktime) return DetectedMedia{MediaKind::video, "video/quicktime", "mov"};
    return DetectedMedia{MediaKind::video, "video/mp4", "mp4"};
  }
  if (is_svg_text(head)) return DetectedMedia{MediaKind::image, "image/svg+xml", "svg"};
  return std::nullopt;
}

}  // namespace mv
