// A sound player for tests: keeps every image it was asked to play.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/ports/sound.h"

namespace mv::platform {

class FakeSound final : public Sound {
 public:
  // Images in the order they were started; the last one is "playing".
  std::vector<std::vector<std::uint8_t>> played() const;
  void clear();

 protected:
  void play(std::vector<std::uint8_t> image) override;

 private:
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> played_;
};

}  // namespace mv::platform
