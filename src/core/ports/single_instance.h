// One running instance per user. The first start becomes the instance; a
// later start hands its argument list and working folder to it and ends.
// Backends: platform/linux (a lock and a Unix socket in the user's runtime folder).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/base/result.h"

namespace mv::platform {

// What a start of the program brings with it.
struct StartRequest {
  std::vector<std::string> args;  // the whole argument list, program name first
  std::filesystem::path cwd;
};

enum class InstanceRole {
  Primary,    // this process is the instance; later starts reach the handler
  Secondary,  // another instance took this start's request: exit now
};

// Called in the running instance for each later start, on the guard's own
// thread: hand the work to the main thread and return promptly, since the
// later start waits for the handler to return.
using SecondStartHandler = std::function<void(StartRequest)>;

class SingleInstance {
 public:
  virtual ~SingleInstance() = default;

  // Becomes the instance, or delivers `self` to the running one. Called once.
  // An error when neither can be done (no private runtime folder, or an
  // instance that holds the lock but does not answer).
  virtual Result<InstanceRole> acquire(const StartRequest& self, SecondStartHandler on_second_start) = 0;
};

}  // namespace mv::platform
