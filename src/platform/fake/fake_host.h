// An in-memory host for tests: records every event it is asked to send.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/host.h"

namespace mv::platform {

struct EmittedEvent {
  std::string target;  // empty: every window
  std::string event;
  std::string payload_json;
  bool operator==(const EmittedEvent&) const = default;
};

class FakeHost : public Host {
 public:
  StateManager& state() override { return state_; }
  Status emit(std::string_view event, std::string_view payload_json) override;
  Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) override;

  std::vector<EmittedEvent> emitted() const;
  void clear_emitted();

 private:
  StateManager state_;
  mutable std::mutex mutex_;
  std::vector<EmittedEvent> emitted_;
};

}  // namespace mv::platform
