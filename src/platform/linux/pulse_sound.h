// The Linux sound player: one thread that plays WAV images through the
// PulseAudio simple API, or straight through ALSA when no Pulse server takes
// the stream. A new image cuts off the one playing within a few milliseconds.
// The program makes one of these and shares it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/engine/wav_reader.h"
#include "core/ports/sound.h"

namespace mv::platform {

// Plays one image on the system's output: Pulse, else ALSA.
void play_on_system_device(const PcmWav& wav, const std::function<bool()>& superseded);

class PulseSound final : public Sound {
 public:
  // Plays one image's frames to the end, on the player thread, in short
  // slices; between slices it asks `superseded` and stops at once on true.
  using Device = std::function<void(const PcmWav& wav, const std::function<bool()>& superseded)>;

  // Pulse, else ALSA.
  PulseSound();
  // Another output in place of the system's (tests).
  explicit PulseSound(Device device);
  ~PulseSound() override;
  PulseSound(const PulseSound&) = delete;
  PulseSound& operator=(const PulseSound&) = delete;

 protected:
  void play(std::vector<std::uint8_t> image) override;

 private:
  using Image = std::shared_ptr<const std::vector<std::uint8_t>>;

  void run();
  // True once a newer image arrived or the player is shutting down.
  bool superseded(std::uint64_t generation);

  Device device_;
  std::mutex mutex_;
  std::condition_variable wake_;
  Image kept_;  // the image handed to the player, alive until the next one replaces it
  std::uint64_t generation_ = 0;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace mv::platform
