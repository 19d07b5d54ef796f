// Popup-window jobs that only record what was asked, with a visibility the
// test sets.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_context.h"

namespace mv::platform {

// Turns each job into one line of text in a single list guarded by mutex_, so a test can check
// both which jobs were asked for and in what order, whichever threads asked.
class FakePopupWindows final : public PopupWindowJobs {
 public:
  void show_break_overlay(const std::string& session_id) override { record("overlay " + session_id); }
  void show_reminder_hud(const std::string& session_id, double height) override {
    // The cast cuts the fraction off toward zero, so a height of 120.9 for session "a" is recorded
    // as "hud a 120".
    record("hud " + session_id + " " + std::to_string(static_cast<int>(height)));
  }
  void post_dismiss_popup_windows() override { record("dismiss"); }
  void resize_hud(double width, double height) override {
    record("resize " + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height)));
  }
  bool popup_window_visible() const override { return visible.load(); }
  void prepare_reminder_hud(double height) override {
    record("prepare-hud " + std::to_string(static_cast<int>(height)));
  }
  void release_prepared_hud() override { record("release-hud"); }

  // Returns a copy made under the lock, so a test can walk it while other threads go on recording.
  std::vector<std::string> jobs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_;
  }

  std::atomic<bool> visible{true};

 private:
  void record(std::string job) {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> jobs_;
};

}  // namespace mv::platform
