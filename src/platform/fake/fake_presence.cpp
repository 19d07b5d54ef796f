/*
 * Keeps the queue, the latest reading and the call log under one mutex, so that each read logs its
 * argument and advances the queue as one step.
 */
#include "platform/fake/fake_presence.h"

#include <utility>

namespace mv::platform {

void FakePresence::set(PresenceReadings readings) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.clear();
  last_ = std::move(readings);
}

void FakePresence::push(PresenceReadings readings) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.push_back(std::move(readings));
}

std::vector<bool> FakePresence::calls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return calls_;
}

PresenceReadings FakePresence::read(bool with_foreground) {
  std::lock_guard<std::mutex> lock(mutex_);
  calls_.push_back(with_foreground);
  if (!script_.empty()) {
    last_ = std::move(script_.front());
    script_.pop_front();
  }
  // A copy, so that dropping the foreground below leaves last_ whole for a later read(true).
  PresenceReadings out = last_;
  // Like the real probes: no foreground window unless asked for.
  if (!with_foreground) out.foreground.reset();
  return out;
}

}  // namespace mv::platform
