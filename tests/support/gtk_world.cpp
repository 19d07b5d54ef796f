/*
 * Builds and tears down the desktop and host as a pair, and polls GLib's default main context from
 * the calling thread.
 */
#include "support/gtk_world.h"

#include <glib.h>

namespace mv::test {

std::string GtkWorld::start(int width, int height, platform::GtkHostOptions options) {
  end();
  desktop_ = std::make_unique<PrivateDesktop>();
  if (std::string failed = desktop_->start(width, height); !failed.empty()) return failed;
  auto created = platform::GtkHost::create(std::move(options));
  // The desktop stays up with a null host until end() or another start().
  if (!created) return created.error();
  host_ = std::move(created.value());
  return {};
}

void GtkWorld::end() {
  if (host_) {
    host_.reset();
    pump_for(std::chrono::milliseconds(300));
  }
  desktop_.reset();
}

void pump_once() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    pump_once();
    if (done()) return true;
    // Tested after done(), so even a zero timeout gets one pump and one check.
    if (std::chrono::steady_clock::now() > end) return false;
    g_usleep(1000);
  }
}

void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

}  // namespace mv::test
