/*
 * Opens the dashboard window or brings the existing one to the front, with window work posted to
 * the host's main loop and waited for. Both an opening and a returning focus end in a delayed
 * update check, which is skipped when shell is null.
 */
#include "app/dashboard.h"

#include <cstdio>

namespace mv {

platform::WindowOptions main_window_options() {
  platform::WindowOptions o;
  o.label = kMainLabel;
  o.route = "index.html#/dashboard";
  o.title = "澜禾 Morvanith";
  o.width = 1000;
  o.height = 700;
  o.min_width = 880;
  o.min_height = 620;
  o.resizable = true;
  o.center = true;
  o.background = platform::Rgba{245, 245, 242, 255};
  return o;
}

platform::WindowEventHandler main_window_event_handler(ShellActions* shell) {
  auto focus_lost = std::make_shared<std::atomic<bool>>(false);
  // Copies of the handler share one flag, while each new window starts with its own. The raw shell
  // pointer must outlive the handler.
  return [shell, focus_lost](platform::WindowEvent e) {
    if (e == platform::WindowEvent::FocusLost) {
      focus_lost->store(true);
    } else if (e == platform::WindowEvent::FocusGained) {
      // Reading and clearing in one step allows one check per loss of focus.
      if (focus_lost->exchange(false) && shell) shell->schedule_update_check(250);
    }
  };
}

void show_dashboard_window(platform::Host& host, ShellActions* shell) {
  if (!host.window_exists(kMainLabel)) {
    Status built = make_error("the main loop has ended");
    bool ran = host.post_and_wait([&] {
      built = host.build_window(main_window_options(), main_window_event_handler(shell));
      if (built) host.show_and_focus(kMainLabel);
    });
    // A build that ran and failed returns here, before the update check.
    if (ran && !built) {
      std::fprintf(stderr, "[Morvanith] failed to build main dashboard window: %s\n", built.error().c_str());
      return;
    }
  } else {
    host.post_and_wait([&host] { host.show_and_focus(kMainLabel); });
  }
  if (shell) shell->schedule_update_check(350);
}

}  // namespace mv
