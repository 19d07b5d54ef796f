// The one active popup: building its payload, presenting it (window job and
// sound cue), withdrawing it, finishing it when its window is destroyed, and
// the registry of which popup was last shown in which popup window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/app_context.h"
#include "core/app_state.h"
#include "core/ports/host_types.h"
#include "core/records/popup_payload.h"

namespace mv {

inline constexpr const char* kHudLabel = "reminder-hud";
inline constexpr const char* kOverlayLabel = "break-overlay";

// A random version-4 UUID, lower-case and hyphenated.
std::string new_session_id();

// The caller holds the lock; the payload is not stored.
ActivePopupPayload build_active_popup_payload(const AppState& state, ReminderTask task, bool preview_only,
                                              std::int64_t now);

// Logical height of the reminder HUD for a task.
double hud_height_for(const ReminderTask& task);

// Queues the popup's window and plays its cue. Call without the lock held.
void present_popup(const App& app, const ActivePopupPayload& payload);

// Withdraws the active popup; a scheduled one is re-armed 60 s later.
void cancel_and_rearm_popup(AppState& state, std::int64_t now);

// Withdraws the active popup when it is the given one (or any, for an empty id).
void defer_active_popup(const App& app, const std::string& session_id);

// Ends the active popup without statistics (its window was destroyed).
void complete_popup_on_window_close(AppState& state, std::int64_t now);

// The session id of the popup last shown in one popup window.
class PopupWindowSlot {
 public:
  std::string get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return session_id_;
  }
  void set(std::string id) {
    std::lock_guard<std::mutex> lock(mutex_);
    session_id_ = std::move(id);
  }

 private:
  mutable std::mutex mutex_;
  std::string session_id_;
};

// Records the session id as the popup shown under the label and returns the
// label's slot, which lives for the rest of the process.
std::shared_ptr<PopupWindowSlot> window_registry_entry(const std::string& label, const std::string& session_id);

// The event hook of one popup window instance: when that window is destroyed
// while the popup last shown in it is still the active one, the popup ends
// without statistics. A window replaced by a newer popup, or destroyed while
// the program quits, changes nothing.
void on_popup_window_event(const App& app, const std::shared_ptr<PopupWindowSlot>& slot,
                           platform::WindowEvent event);

// Saves the scheduler state, ignoring failure: the next save tries again.
void save_scheduler_state_quietly(const AppState& state, std::int64_t now);

}  // namespace mv
