// The popup windows' jobs on the window worker: the full-screen break overlay
// and the reminder HUD in the bottom-right corner (build or reuse, place,
// show without taking the focus, dismiss, resize), and the hook that ends a
// popup whose window is destroyed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "app/window_worker.h"
#include "core/app_context.h"
#include "core/engine/popup.h"

namespace mv {

class HostPopupWindows final : public PopupWindowJobs {
 public:
  explicit HostPopupWindows(WindowWorker& worker) : worker_(worker) {}

  // The application handle the jobs use (it points back at this object).
  void bind(const App& app) { app_ = app; }

  void show_break_overlay(const std::string& session_id) override;
  void show_reminder_hud(const std::string& session_id, double height) override;
  void post_dismiss_popup_windows() override;
  void resize_hud(double width, double height) override;
  bool popup_window_visible() const override;
  void prepare_reminder_hud(double height) override;
  void release_prepared_hud() override;

  // The job bodies, run on the worker thread.
  void run_show_break_overlay(const std::string& session_id);
  void run_show_reminder_hud(const std::string& session_id, double height);
  void run_dismiss_popup_windows();
  void run_resize_hud(double width, double height);
  void run_prepare_reminder_hud(double height);
  void run_release_prepared_hud();

 private:
  // Builds a popup window whose slot holds the session id (empty for a
  // window built ahead of its popup) and records the slot (main thread).
  Status build_popup_window(const platform::WindowOptions& options, const std::string& session_id);
  // Sizes and places the HUD on the monitor under the pointer (main thread).
  void place_hud(double width, double height);

  WindowWorker& worker_;
  App app_;
  // The session id shown in the live window of each label (the slot its
  // hook reads). Main thread only.
  std::map<std::string, std::shared_ptr<PopupWindowSlot>, std::less<>> shown_in_;
};

inline constexpr double kHudWidth = 392;

// The reminder HUD's window options for a HUD of that height.
platform::WindowOptions reminder_hud_window_options(double height);
// The break overlay's, for a monitor of that logical size.
platform::WindowOptions break_overlay_window_options(double width, double height);

}  // namespace mv
