// A presence probe for tests: hands out scripted readings, one per call, and
// keeps handing out the last one once the script runs out.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <vector>

#include "core/ports/presence.h"

namespace mv::platform {

class FakePresence final : public Presence {
 public:
  FakePresence() = default;
  explicit FakePresence(PresenceReadings readings) { set(std::move(readings)); }

  // Replaces the script with one reading given from now on.
  void set(PresenceReadings readings);
  // Appends a reading to the script.
  void push(PresenceReadings readings);

  // The `with_foreground` argument of every call so far, in order.
  std::vector<bool> calls() const;

  PresenceReadings read(bool with_foreground) override;

 private:
  mutable std::mutex mutex_;
  std::deque<PresenceReadings> script_;
  PresenceReadings last_;
  std::vector<bool> calls_;
};

}  // namespace mv::platform
