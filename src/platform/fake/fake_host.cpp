#include "platform/fake/fake_host.h"

#include "core/events.h"

namespace mv::platform {

Status FakeHost::emit(std::string_view event, std::string_view payload_json) {
  return emit_to("", event, payload_json);
}

Status FakeHost::emit_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  if (!validate_event_name(event)) return make_error("illegal event name");
  std::lock_guard<std::mutex> lock(mutex_);
  emitted_.push_back({std::string(label), std::string(event), std::string(payload_json)});
  return {};
}

std::vector<EmittedEvent> FakeHost::emitted() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return emitted_;
}

void FakeHost::clear_emitted() {
  std::lock_guard<std::mutex> lock(mutex_);
  emitted_.clear();
}

}  // namespace mv::platform
