// The system's sound player: plays a WAV image from memory without making
// the caller wait. One player serves the whole process, so a new sound always
// cuts off the one still playing.
// Backends: platform/linux/pulse_sound (Linux), platform/fake (tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace mv::platform {

// A WAV image of this size or less carries no samples.
inline constexpr std::size_t kWavHeaderBytes = 44;

class Sound {
 public:
  virtual ~Sound() = default;

  // Takes the image over and returns at once. The image replaces the one
  // playing and is kept alive until the next sound replaces it. An image
  // without samples is dropped; a missing device or sound server means
  // nothing plays and nobody is told.
  void play_wav_async(std::vector<std::uint8_t> image) {
    if (image.size() <= kWavHeaderBytes) return;
    play(std::move(image));
  }

 protected:
  virtual void play(std::vector<std::uint8_t> image) = 0;
};

}  // namespace mv::platform
