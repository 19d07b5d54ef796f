// The one shared application state, behind one mutex in a shared handle.
// Created by the set-up step and registered with the host's state manager;
// every other part reaches it through that handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/records/json_store.h"
#include "core/records/module_kind.h"
#include "core/records/popup_payload.h"
#include "core/records/settings.h"
#include "core/records/stats.h"
#include "core/records/stats_json_cache.h"
#include "core/records/task.h"
#include "core/records/timer_entry.h"
#include "core/records/update_info.h"

namespace mv {

struct AppState {
  std::optional<std::int64_t> dnd_until;
  std::optional<std::uint64_t> last_unbiased_secs;
  std::optional<std::int64_t> away_since;
  TimerMap timers;
  std::int64_t last_tick_at = 0;
  bool idle_reset_active = false;
  std::optional<std::int64_t> popup_shown_at;
  std::optional<std::int64_t> update_checked_ok_at;
  std::optional<std::int64_t> update_checked_at;
  bool update_check_running = false;
  fs::path data_dir;
  AppSettings settings;
  TaskList tasks;
  std::optional<ActivePopupPayload> active_popup;
  std::optional<UpdateCheckInfo> update_info;
  StatsHistory stats_history;
  // "stats.json" as the last update wrote it.
  StatsFileStamp stats_file;
  // The history's day texts as the dashboard last read them.
  StatsJsonCache stats_json_cache;
  std::optional<ModuleKind> initial_workout_kind;
};

// The shared handle's target: the state and the one mutex that guards all of it.
class SharedAppState {
 public:
  class Locked {
   public:
    explicit Locked(SharedAppState& s) : lock_(s.mutex_), state_(&s.state_) {}
    AppState* operator->() { return state_; }
    AppState& operator*() { return *state_; }
    // Lets a holder release early, before emitting or queuing window jobs.
    void unlock() { lock_.unlock(); }

   private:
    std::unique_lock<std::mutex> lock_;
    AppState* state_;
  };

  explicit SharedAppState(AppState initial) : state_(std::move(initial)) {}

  Locked lock() { return Locked(*this); }

 private:
  std::mutex mutex_;
  AppState state_;
};

using AppStateHandle = std::shared_ptr<SharedAppState>;

}  // namespace mv
