/*
 * Builds the built-in reminder tasks in code and reconciles the stored task list with them at
 * start. Loading reads the store, falls back to the built-in list when there is nothing usable,
 * and otherwise patches the stored list in memory before writing it back. Entries are matched by
 * id alone, so the ids act as permanent keys. The hydration migration works on the loaded list
 * afterwards and shares its goal builder with the catalogue, so new and migrated users count water
 * in the same way.
 */
#include "core/records/catalogue.h"

#include <algorithm>
#include <utility>

namespace mv {

namespace {

const std::vector<std::uint8_t> kWorkdays = {1, 2, 3, 4, 5};

// Hydration is the one interval module that passes false for reset_on_idle; the other interval
// modules pass true.
TriggerConfig every(std::uint32_t minutes, bool reset_on_idle) {
  return IntervalTrigger{minutes, reset_on_idle};
}

TriggerConfig at(std::vector<std::string> times) { return FixedTimeTrigger{std::move(times), kWorkdays}; }

// Fills the fields the modules have in common. Water step, daily goal and custom workout keep
// their defaults, so a module that needs them is changed after this call and before it joins the
// list. The builtin flag set here is what merge_missing_builtins relies on to tell these tasks
// from custom ones.
ReminderTask module(std::string id, ModuleKind kind, std::string title, std::string subtitle, std::string icon,
                    std::string sound, std::optional<std::string> mode, TriggerConfig trigger, bool enabled) {
  ReminderTask t;
  t.id = std::move(id);
  t.builtin = true;
  t.kind = kind;
  t.title = std::move(title);
  t.subtitle = std::move(subtitle);
  t.icon = std::move(icon);
  t.enabled = enabled;
  t.trigger = std::move(trigger);
  t.popup_intensity = "hud";
  t.sound = std::move(sound);
  t.selected_mode_id = std::move(mode);
  return t;
}

// The pair of unit "ml" and key "hydration" must stay together: goal_ledger_key keeps the plain
// key for exactly this pair, and compute_goal_progress adds the day's water total only under that
// plain key. Another unit here would move the progress to a different ledger entry.
QuotaGoal hydration_goal(std::uint32_t target, std::uint32_t default_step) {
  QuotaGoal g;
  g.target = target;
  g.unit = "ml";
  g.default_step = default_step;
  g.quick_steps = {150, 200, 300};
  g.stop_when_met = true;
  g.reset_timer_on_log = true;
  g.ledger_key = "hydration";
  return g;
}

// Older releases shipped the standing module as a neck routine; its stored
// copy is turned into the lumbar routine the module became.
bool apply_standing_rename(TaskList& tasks) {
  bool changed = false;
  for (auto& t : tasks) {
    // Both conditions are needed: a standing task set to some other mode is left alone. Once
    // rewritten, the task no longer matches, so later loads change nothing here.
    if (t.id == "builtin-standing" && t.selected_mode_id == "neck-reset") {
      t.title = "起身腰椎减压 & 臀肌唤醒";
      t.subtitle = "离开座椅做托腰温和后伸与臀肌激活，释放腰椎间盘 1.5 倍坐姿压力";
      t.selected_mode_id = "lumbar-standing";
      changed = true;
    }
  }
  return changed;
}

// Inserts every catalogue entry whose id the list lacks, before the first
// custom task. Stored tasks, built-in or not, are never touched.
bool merge_missing_builtins(TaskList& tasks, const TaskList& catalogue) {
  bool changed = false;
  for (const auto& entry : catalogue) {
    // Only the id counts, so a built-in that was disabled or edited is still present, while one
    // absent from the stored list comes back at the next load.
    const bool present =
        std::any_of(tasks.begin(), tasks.end(), [&](const ReminderTask& t) { return t.id == entry.id; });
    if (present) continue;
    // Searched anew for each entry, because an insert invalidates iterators. Each inserted entry
    // is itself built-in, so the next one lands behind it and catalogue order is kept: stored A, X
    // (custom) with B and C missing becomes A, B, C, X. Without a custom task the search yields
    // end() and the entry is appended.
    auto first_custom =
        std::find_if(tasks.begin(), tasks.end(), [](const ReminderTask& t) { return !t.builtin; });
    tasks.insert(first_custom, entry);
    changed = true;
  }
  return changed;
}

}  // namespace

// The first five modules start enabled and the other nine disabled. Changing an id here would make
// the merge add a second copy beside the stored task with the old id.
TaskList builtin_catalogue() {
  TaskList c;
  c.reserve(14);
  c.push_back(module("builtin-eye-rest", ModuleKind::eye_rest, "20-20-20 远眺护眼", "视线移向 6 米外，自然眨眼 20 秒",
                     "eye", "drop", "eye-standard", every(20, true), true));

  ReminderTask hydration = module("builtin-hydration", ModuleKind::hydration, "饮水补给",
                                  "小口慢饮温水，保持身体水分平衡", "droplet", "drop", std::nullopt,
                                  every(45, false), true);
  hydration.water_ml_step = 200;
  hydration.daily_goal = hydration_goal(2000, 200);
  c.push_back(std::move(hydration));

  c.push_back(module("builtin-cervical", ModuleKind::cervical, "颈椎复位", "水平收下巴与静力抗阻，缓解探颈负荷",
                     "cervical", "bowl", "cervical-chintuck", every(50, true), true));

  ReminderTask kegel = module("builtin-kegel", ModuleKind::kegel, "凯格尔训练", "坐姿节律收放，激活盆底核心肌群",
                              "sparkles", "chime", "kegel-starter", at({"11:00", "16:00"}), true);
  kegel.custom_workout = CustomWorkoutParams{4, 3, 4, 10};
  c.push_back(std::move(kegel));

  c.push_back(module("builtin-calf-raise", ModuleKind::calf_raise, "比目鱼肌提踵", "规律抬放脚跟，加速下肢静脉回流",
                     "footprints", "woodblock", "calf-seated", at({"14:30", "17:15"}), true));
  c.push_back(module("builtin-standing", ModuleKind::standing, "腰椎减压", "起身托腰后展与收臀，释放椎间盘压力",
                     "accessibility", "bowl", "lumbar-standing", every(60, true), false));
  c.push_back(module("builtin-wrist", ModuleKind::wrist, "腕指舒缓", "伸屈腕与五指肌腱滑动，减轻腕管紧绷", "wrist",
                     "chime", "wrist-carpal", every(90, true), false));
  c.push_back(module("builtin-upper-back", ModuleKind::upper_back, "肩背展开", "外旋后夹肩胛与胸椎延展，改善圆肩内扣",
                     "upper_back", "woodblock", "upper-w-squeeze", every(75, true), false));
  c.push_back(module("builtin-breathing", ModuleKind::breathing, "生理叹息", "双吸一长呼，45 秒平复心率与盯屏屏气",
                     "wind", "bowl", "breath-sigh", at({"13:50", "16:30"}), false));
  c.push_back(module("builtin-micro-check", ModuleKind::micro_check, "润眼松颌", "完全闭眼润泽泪膜，放松后槽牙与双肩",
                     "sparkle", "drop", "micro-blink-jaw", every(40, true), false));
  c.push_back(module("builtin-chair-squat", ModuleKind::chair_squat, "餐后椅式起坐",
                     "激活臀腿大肌群代谢糖原，平抑餐后困倦", "chair_squat", "woodblock", "squat-chair",
                     at({"12:45", "15:30"}), false));
  c.push_back(module("builtin-hip-flexor", ModuleKind::hip_flexor, "髂腰肌松解", "伸展缩短髋前侧，解除骨盆前倾腰椎拉力",
                     "hip_flexor", "bowl", "hip-lunge", every(80, true), false));
  c.push_back(module("builtin-thoracic-rotation", ModuleKind::thoracic_rotation, "胸椎旋转开胸",
                     "固定骨盆向侧后旋转胸廓，减少颈腰代偿", "thoracic_rotation", "bowl", "thoracic-seated-twist",
                     every(70, true), false));
  c.push_back(module("builtin-ankle-pump", ModuleKind::ankle_pump, "桌下踝泵滑动",
                     "勾绷踝泵与坐骨神经滑动，预防下肢淤胀麻木", "ankle_pump", "chime", "ankle-dvt-pump",
                     every(55, true), false));
  return c;
}

TaskList load_tasks_with_builtins(const fs::path& data_dir) {
  TaskList catalogue = builtin_catalogue();
  const fs::path path = tasks_path(data_dir);
  auto loaded = load_store<TaskList>(path);

  // Writing is limited to this state, where there is no user file to overwrite.
  if (loaded.state == StoreState::Missing) {
    (void)save_tasks(data_dir, catalogue);
    return catalogue;
  }
  if (!loaded.value) {
    // Exists but unusable (unreadable, not even stat-able, or invalid): run on
    // the catalogue and leave the user's file for them; the first task edit
    // replaces it, and load_store has kept a copy aside.
    return catalogue;
  }

  TaskList tasks = std::move(*loaded.value);
  bool changed = apply_standing_rename(tasks);
  // The merge stands left of the || so that it runs even when the rename already changed
  // something; the other way round, short-circuiting would skip it.
  changed = merge_missing_builtins(tasks, catalogue) || changed;
  if (changed) (void)save_tasks(data_dir, tasks);
  return tasks;
}

bool migrate_hydration_goal(const fs::path& data_dir, AppSettings& settings, TaskList& tasks) {
  bool changed = false;
  for (auto& t : tasks) {
    // A task that already has a goal keeps it, so a fresh catalogue entry passes through unchanged
    // and a repeated call does no harm.
    if (t.id != "builtin-hydration" || t.daily_goal) continue;
    // Raises small targets to 200: a setting of 0 gives 200, while 2500 stays 2500. The step below
    // is at least 1, and 200 when the task has none.
    const std::uint32_t target = std::max<std::uint32_t>(settings.daily_water_goal_ml, 200);
    const std::uint32_t step = t.water_ml_step ? std::max<std::uint32_t>(*t.water_ml_step, 1) : 200;
    t.daily_goal = hydration_goal(target, step);
    changed = true;
  }
  // Set even when no task matched: a hydration task merged in later comes from the catalogue with
  // its goal already in place.
  settings.hydration_goal_migrated = true;
  (void)save_settings(data_dir, settings);
  if (changed) (void)save_tasks(data_dir, tasks);
  return changed;
}

}  // namespace mv
