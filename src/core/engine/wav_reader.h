// Reads the sample format and the sample bytes out of a PCM WAV image, so a
// player can hand them to a device that takes raw frames. Any image a player
// is given is checked here first: nothing outside the image is ever read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace mv {

struct PcmWav {
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;  // 8 (unsigned) or 16 (signed, little-endian)
  std::span<const std::uint8_t> frames;  // whole frames only, never empty
};

// The PCM content of a RIFF/WAVE image, or nothing when the image is not one
// we can play: not RIFF/WAVE, no or a short "fmt " chunk, not integer PCM of
// 8 or 16 bits, an inconsistent block alignment, or no whole frame of data.
// A data chunk that claims more bytes than the image holds is cut to what is there.
std::optional<PcmWav> read_pcm_wav(std::span<const std::uint8_t> image);

}  // namespace mv
