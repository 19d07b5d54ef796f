#include "core/commands/bootstrap.h"

#include "core/base/clock.h"
#include "core/updater/update_config.h"

namespace mv {

std::string app_version_text() { return version_to_string(kAppVersion); }

DailyStats fresh_daily_stats(const std::string& date) {
  DailyStats day;
  day.date = date;
  return day;
}

BootstrapData collect_bootstrap_data(AppState& state, std::int64_t now, const PresenceReadings& readings) {
  BootstrapData out;
  const std::string today = date_key_at(now);
  auto found = state.stats_history.find(today);
  out.today_stats = found == state.stats_history.end() ? fresh_daily_stats(today) : found->second;

  out.scheduler = build_scheduler_snapshot(state, now, state.tasks, readings.idle_seconds, state.settings.language,
                                           &out.today_stats);
  // While nobody is at the screen a full-screen program is nobody's business;
  // with the setting off the foreground is not even looked at.
  out.scheduler.fullscreen_busy = !out.scheduler.screen_locked && state.settings.smart_fullscreen_dnd &&
                                  is_fullscreen_foreground(readings.foreground);

  out.initial_workout_kind = state.initial_workout_kind;
  state.initial_workout_kind.reset();

  out.app_version = app_version_text();
  out.settings = state.settings;
  out.tasks = clone_task_list(state.tasks);
  out.stats_history = state.stats_json_cache.texts(state.stats_history);
  out.update_info = state.update_info;
  return out;
}

BootstrapData get_bootstrap_data(const App& app, SharedAppState& shared) {
  // The foreground query costs a round trip to the window system, so it is
  // made before the lock, and only when the setting asks for it.
  bool fullscreen_setting = false;
  {
    auto st = shared.lock();
    fullscreen_setting = st->settings.smart_fullscreen_dnd;
  }
  const PresenceReadings readings = app.presence->read(fullscreen_setting);
  auto st = shared.lock();
  return collect_bootstrap_data(*st, app.now(), readings);
}

std::string serialize_bootstrap_data(const BootstrapData& data) {
  std::string out;
  // The history dominates: up to about 12 KB a day.
  std::size_t history_bytes = 0;
  for (const auto& [date, text] : data.stats_history) history_bytes += date.size() + text->size() + 4;
  out.reserve(16384 + history_bytes);
  json::Writer w(out);
  json::Codec<BootstrapData>::write(w, data);
  return out;
}

namespace json {

void Codec<BootstrapData>::write(Writer& w, const BootstrapData& b) {
  w.begin_object();
  w.key("app_version");
  w.string(b.app_version);
  w.key("settings");
  Codec<AppSettings>::write(w, b.settings);
  w.key("tasks");
  Codec<TaskList>::write(w, b.tasks);
  w.key("today_stats");
  Codec<DailyStats>::write(w, b.today_stats);
  w.key("stats_history");
  write_stats_history_texts(w, b.stats_history);
  w.key("scheduler");
  Codec<SchedulerSnapshot>::write(w, b.scheduler);
  w.key("update_info");
  if (b.update_info) {
    Codec<UpdateCheckInfo>::write(w, *b.update_info);
  } else {
    w.null();
  }
  w.key("initial_workout_kind");
  if (b.initial_workout_kind) {
    Codec<ModuleKind>::write(w, *b.initial_workout_kind);
  } else {
    w.null();
  }
  w.end_object();
}

}  // namespace json

}  // namespace mv
