// The application on the fake platform: host, presence, sound and popup
// windows, with the tooltips the notification area was handed.
#pragma once

#include <string>
#include <vector>

#include "core/app_context.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_popup_windows.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"

namespace mv::test {

struct FakeApp {
  FakeApp() = default;
  FakeApp(const FakeApp&) = delete;  // the app points into it
  FakeApp& operator=(const FakeApp&) = delete;

  platform::FakeHost host;
  platform::FakePresence presence;
  platform::FakeSound sound;
  platform::FakePopupWindows popups;
  std::vector<std::string> tooltips;
  App app{&host, &presence, &sound, &popups, [this](const std::string& t) { tooltips.push_back(t); }};
};

}  // namespace mv::test
