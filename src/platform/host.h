// What the program asks of "the host": the desktop web-view runtime that owns
// the windows, carries events to the pages and keeps the managed state.
// Backends: platform/gtk (Linux), platform/fake (tests).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

#include "core/result.h"

namespace mv::platform {

// Managed state: values registered once by type and found by type from any thread.
class StateManager {
 public:
  template <typename T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }
  template <typename T>
  std::shared_ptr<T> find() const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    if (it == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual StateManager& state() = 0;

  // Sends an event with a JSON payload (its serialised text) to every window,
  // or to the window with the given label. An illegal name is an error and
  // nothing is sent.
  virtual Status emit(std::string_view event, std::string_view payload_json) = 0;
  virtual Status emit_to(std::string_view label, std::string_view event, std::string_view payload_json) = 0;
};

}  // namespace mv::platform
