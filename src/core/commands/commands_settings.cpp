#include "core/commands/commands_settings.h"

#include <algorithm>
#include <variant>

#include "core/commands/commands_tasks.h"
#include "core/ports/events.h"
#include "core/records/goals.h"

namespace mv {

namespace {

// The built-in hydration quota follows a changed water goal. True when a
// target actually moved.
bool follow_water_goal(TaskList& tasks, std::uint32_t goal_ml) {
  const std::uint32_t target = std::max(goal_ml, kMinHydrationTarget);
  bool changed = false;
  for (ReminderTask& task : tasks) {
    if (task.id != kHydrationTaskId || !task.daily_goal) continue;
    auto* quota = std::get_if<QuotaGoal>(&*task.daily_goal);
    if (!quota || normalize_unit_label(quota->unit) != "ml") continue;
    if (quota->target == target) continue;
    quota->target = target;
    changed = true;
  }
  return changed;
}

}  // namespace

Result<AppSettings> update_settings(const App& app, SharedAppState& shared, AppSettings incoming) {
  incoming.fullscreen_dnd_default_migrated = true;
  auto st = shared.lock();
  normalize_settings(incoming);
  // The page's number goes straight into the file; a value the reader would
  // refuse there must never be stored.
  incoming.sound_volume = clamp_sound_volume(incoming.sound_volume);

  const bool rebuild_menu = incoming.language != st->settings.language ||
                            incoming.smart_fullscreen_dnd != st->settings.smart_fullscreen_dnd;
  const std::uint32_t previous_goal = st->settings.daily_water_goal_ml;

  if (Status saved = save_settings(st->data_dir, incoming); !saved) return make_error(saved.error());
  st->settings = incoming;

  if (incoming.daily_water_goal_ml != previous_goal && follow_water_goal(st->tasks, incoming.daily_water_goal_ml)) {
    (void)save_tasks(st->data_dir, st->tasks);
  }

  // Called on the main thread, so the rebuild cannot wait on anyone who
  // wants the lock.
  if (rebuild_menu && app.shell) app.shell->refresh_tray_menu(incoming.language, incoming.smart_fullscreen_dnd);

  // show_menubar_timer off would clear the icon's title beside the tray icon.
  // The Linux indicator has no title of its own (its title carries the
  // tooltip text), so there is nothing to clear here.

  (void)emit_app_event(*app.host, "state-changed");
  return AppSettings(st->settings);
}

}  // namespace mv
