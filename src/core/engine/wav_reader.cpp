/*
 * Walks the chunks of a RIFF/WAVE image in memory and returns its format with a view of the sample
 * bytes. read_pcm_wav checks the room left before it calls the small read helpers, which test no
 * bounds themselves. The returned span points into the caller's image, so that buffer must outlive
 * the result.
 */
#include "core/engine/wav_reader.h"

#include <cstddef>
#include <cstring>

namespace mv {
namespace {

std::uint16_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool tag_at(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
  return std::memcmp(b.data() + at, tag, 4) == 0;
}

}  // namespace

std::optional<PcmWav> read_pcm_wav(std::span<const std::uint8_t> image) {
  if (image.size() < 12 || !tag_at(image, 0, "RIFF") || !tag_at(image, 8, "WAVE")) return std::nullopt;

  std::optional<PcmWav> format;
  std::size_t at = 12;
  while (image.size() - at >= 8) {
    const std::size_t body = at + 8;
    const std::size_t declared = u32_at(image, at + 4);
    const std::size_t available = image.size() - body;

    if (tag_at(image, at, "fmt ")) {
      if (declared < 16 || available < 16) return std::nullopt;
      const std::uint16_t tag = u16_at(image, body);
      PcmWav f;
      f.channels = u16_at(image, body + 2);
      f.sample_rate = u32_at(image, body + 4);
      const std::uint16_t block_align = u16_at(image, body + 12);
      f.bits_per_sample = u16_at(image, body + 14);
      if (tag != 1 || f.channels == 0 || f.sample_rate == 0) return std::nullopt;
      if (f.bits_per_sample != 8 && f.bits_per_sample != 16) return std::nullopt;
      // For 16-bit stereo this requires 2 * 2 = 4 bytes per frame.
      if (block_align != f.channels * (f.bits_per_sample / 8)) return std::nullopt;
      format = f;
    } else if (tag_at(image, at, "data")) {
      // The first data chunk ends the walk, so the format must come before it.
      if (!format) return std::nullopt;
      const std::size_t frame_bytes = format->channels * (format->bits_per_sample / 8u);
      std::size_t bytes = declared < available ? declared : available;
      // Drops an incomplete last frame: 10 bytes of 16-bit stereo become 8.
      bytes -= bytes % frame_bytes;
      if (bytes == 0) return std::nullopt;
      format->frames = image.subspan(body, bytes);
      return format;
    }

    // Chunks are padded to an even length.
    const std::size_t padded = declared + (declared & 1u);
    // Keeps at inside the image; otherwise the unsigned subtraction in the loop condition could
    // wrap round and allow reads past the end.
    if (padded >= available) break;
    at = body + padded;
  }
  return std::nullopt;
}

}  // namespace mv
