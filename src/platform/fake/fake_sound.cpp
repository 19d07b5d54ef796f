/*
 * Appends each image to a list under a mutex and hands out copies of that list, so a test can
 * inspect it while sounds still arrive.
 */
#include "platform/fake/fake_sound.h"

#include <utility>

namespace mv::platform {

std::vector<std::vector<std::uint8_t>> FakeSound::played() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return played_;
}

void FakeSound::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  played_.clear();
}

void FakeSound::play(std::vector<std::uint8_t> image) {
  std::lock_guard<std::mutex> lock(mutex_);
  played_.push_back(std::move(image));
}

}  // namespace mv::platform
