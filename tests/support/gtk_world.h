// The GTK/WebKit world of a test program: a private desktop (X server and
// session bus), and the Linux host serving the test's own pages on it.
// WebKit starts once per process and GTK binds a process to one display, so
// a program builds its world once and ends it last; the tests then drive the
// main loop from their own thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/linux/gtk_host.h"
#include "support/desktop.h"

namespace mv::test {

class GtkWorld {
 public:
  static bool available() { return PrivateDesktop::available(); }

  GtkWorld() = default;
  ~GtkWorld() { end(); }
  GtkWorld(const GtkWorld&) = delete;
  GtkWorld& operator=(const GtkWorld&) = delete;

  // The desktop of that size, then the host; empty on success, else what
  // failed.
  std::string start(int width, int height, platform::GtkHostOptions options);
  platform::GtkHost* host() const { return host_.get(); }
  const PrivateDesktop* desktop() const { return desktop_.get(); }

  // The host goes first; its web processes wind down before their display
  // and bus do.
  void end();

 private:
  std::unique_ptr<PrivateDesktop> desktop_;
  std::unique_ptr<platform::GtkHost> host_;
};

// Runs what the main loop has ready, without waiting.
void pump_once();
// Runs the main loop until `done` holds or the time is up; whether it held.
bool pump_until(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(15000));
// Runs the main loop for the span.
void pump_for(std::chrono::milliseconds span);

}  // namespace mv::test
