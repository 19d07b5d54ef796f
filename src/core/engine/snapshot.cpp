/*
 * Turns the scheduler's timers, goals and do-not-disturb end into one plain snapshot value, then
 * words that value as a tooltip or as JSON. build_scheduler_snapshot is the step that reads
 * AppState, so it needs the lock; the tooltip and JSON steps work from the finished snapshot
 * alone. In a tick, fullscreen_busy is filled in after the build and before the JSON is made.
 * Nothing here changes a timer or keeps anything between calls.
 */
#include "core/engine/snapshot.h"

#include <array>

namespace mv {

namespace {

// The views point at string literals, which live as long as the program, so the table needs no
// allocation.
struct ShortTitle {
  std::string_view id;
  std::string_view en;
  std::string_view zh;
};

// Looked up by task id from the top. A row too many fails to compile, but a missing row leaves an
// entry of empty views, which would match a task with an empty id; keep the size in step with the
// rows.
constexpr std::array<ShortTitle, 18> kShortTitles = {{
    {"builtin-eye-rest", "20-20-20 Eye Rest", "20-20-20 远眺护眼"},
    {"builtin-hydration", "Hydration", "饮水补给"},
    {"builtin-cervical", "Cervical Reset", "颈椎复位"},
    {"builtin-kegel", "Pelvic Floor Rhythm", "凯格尔训练"},
    {"builtin-calf-raise", "Soleus Calf Raise", "比目鱼肌提踵"},
    {"builtin-standing", "Lumbar Decompress", "腰椎减压"},
    {"builtin-wrist", "Wrist & Tendon Glide", "腕指舒缓"},
    {"builtin-upper-back", "Thoracic W-Open", "肩背展开"},
    {"builtin-breathing", "Physiological Sigh", "生理叹息"},
    {"builtin-micro-check", "Blink & Jaw Release", "润眼松颌"},
    {"builtin-chair-squat", "Chair Sit-to-Stand", "餐后椅式起坐"},
    {"builtin-hip-flexor", "Hip Flexor Release", "髂腰肌松解"},
    {"builtin-thoracic-rotation", "Thoracic Rotation", "胸椎旋转开胸"},
    {"builtin-ankle-pump", "Ankle Pump & Glide", "桌下踝泵滑动"},
    {"preset-sit-stand-desk", "Sit-Stand Alternation", "升降桌交替"},
    {"preset-post-lunch-glucose", "Post-Meal Sit-to-Stand", "餐后控糖起坐"},
    {"preset-posture-legs", "Posture Alignment", "坐姿归正"},
    {"preset-walk-restroom", "Step Away Break", "离座走动"},
}};

// Pads only; a number of 100 or more keeps its full width. The callers here pass minutes and
// seconds below 60.
std::string two_digits(std::uint64_t n) {
  std::string s = std::to_string(n);
  return n < 10 ? "0" + s : s;
}

// Without a goal the status keeps its defaults, active and no progress, and the JSON writer then
// leaves the progress keys out.
RuntimeTaskStatus status_with_goal(const std::string& id, const std::optional<GoalProgress>& goal) {
  RuntimeTaskStatus st;
  st.task_id = id;
  if (goal) {
    st.daily_state = goal->daily_state;
    st.progress_current = goal->current;
    st.progress_target = goal->target;
    st.progress_unit = goal->unit;
  }
  return st;
}

}  // namespace

// Seconds are dropped from one hour on and hours are never turned into days: 3599 gives "59:59",
// 3600 gives "1h 00m".
std::string format_duration_label(std::uint64_t s, const std::string& language) {
  const bool en = is_english(language);
  if (s < 60) return std::to_string(s) + (en ? "s" : "秒");
  if (s < 3600) return two_digits(s / 60) + ":" + two_digits(s % 60);
  const std::string hours = std::to_string(s / 3600);
  const std::string minutes = two_digits((s % 3600) / 60);
  return en ? hours + "h " + minutes + "m" : hours + "小时" + minutes + "分";
}

std::string format_remaining_short(std::int64_t s, const std::string& language) {
  const bool en = is_english(language);
  if (s <= 0) return en ? "due now" : "即将提醒";
  if (s < 60) return en ? "< 1 min" : "< 1 分钟";
  // Minutes round up, so the text never promises less time than is left: 60 gives (60 + 59) / 60 =
  // 1, 61 gives 2, and 3541 to 3599 give "60 min".
  if (s < 3600) return std::to_string((s + 59) / 60) + (en ? " min" : " 分钟");
  return format_duration_label(static_cast<std::uint64_t>(s), language);
}

// A known id wins over the task's own title, even where that title differs; other tasks show their
// title in whatever language it was written.
std::string short_task_title(const ReminderTask& task, const std::string& language) {
  for (const auto& t : kShortTitles) {
    if (t.id == task.id) return std::string(is_english(language) ? t.en : t.zh);
  }
  return task.title;
}

// Gives one status per task in list order, disabled ones included. A null `today` is passed on to
// the goal computation as it is.
SchedulerSnapshot build_scheduler_snapshot(const AppState& state, std::int64_t now, const TaskList& tasks,
                                           std::uint64_t idle_secs, const std::string& language,
                                           const DailyStats* today) {
  const bool en = is_english(language);
  SchedulerSnapshot snap;
  snap.statuses.reserve(tasks.size());
  const ReminderTask* nearest = nullptr;
  for (const ReminderTask& task : tasks) {
    std::optional<GoalProgress> goal = compute_goal_progress(task, today, language);
    RuntimeTaskStatus st = status_with_goal(task.id, goal);
    const TaskTimerEntry* entry = find_timer_entry(state.timers, task.id);
    // Disabled and goal-met tasks are sorted out before the timer is looked at. Their entries may
    // still hold a next time, yet they must show no seconds and must not become the nearest task.
    if (!task.enabled) {
      st.next_fire_label = en ? "Paused" : "已暂停";
    } else if (goal && goal->daily_state == DailyState::goal_met_paused) {
      st.next_fire_label = en ? "Done today" : "今日已达标";
    } else if (entry && entry->next_fire_ts) {
      // An overdue timer counts as 0, which also keeps a negative number out of the unsigned cast
      // below.
      std::int64_t remaining = *entry->next_fire_ts > now ? *entry->next_fire_ts - now : 0;
      st.seconds_remaining = remaining;
      st.next_fire_label = format_duration_label(static_cast<std::uint64_t>(remaining), language);
      st.snoozed = entry->snoozed;
      // The strict comparison lets the earlier task win a tie. With two overdue timers both at 0,
      // the first in the list is named, the same order in which the due scan looks for one to
      // fire.
      if (!snap.nearest_seconds || remaining < *snap.nearest_seconds) {
        snap.nearest_seconds = remaining;
        nearest = &task;
      }
    } else {
      // Reached by an enabled task with no entry or no next time, such as a countdown whose timer
      // was cleared when it fired.
      st.next_fire_label = en ? "Pending" : "待定";
    }
    snap.statuses.push_back(std::move(st));
  }
  if (nearest) snap.nearest_task_title = short_task_title(*nearest, language);
  // An end at or before now leaves the field empty, so a value present here is at least 1 and the
  // tooltip can test for presence alone.
  if (state.dnd_until && *state.dnd_until > now) snap.dnd_remaining_secs = *state.dnd_until - now;
  snap.system_idle_secs = idle_secs;
  snap.screen_locked = state.away_since.has_value();
  // The builder has no presence readings; scheduler_tick_locked overwrites this with its own
  // finding.
  snap.fullscreen_busy = false;
  return snap;
}

// Do-not-disturb hides the next reminder. Otherwise 90 seconds to the hydration task reads
// "Hydration (2 min)", and with neither value only the name remains.
std::string tooltip_text(const SchedulerSnapshot& snap, const std::string& language) {
  const bool en = is_english(language);
  if (snap.dnd_remaining_secs) {
    const std::string left = format_remaining_short(*snap.dnd_remaining_secs, language);
    return en ? "Morvanith · Paused (" + left + ")" : "澜禾 Morvanith · 已暂停（" + left + "）";
  }
  if (snap.nearest_task_title && snap.nearest_seconds) {
    const std::string left = format_remaining_short(*snap.nearest_seconds, language);
    return en ? "Morvanith · Next: " + *snap.nearest_task_title + " (" + left + ")"
              : "澜禾 Morvanith · 下次：" + *snap.nearest_task_title + "（" + left + "）";
  }
  return en ? "Morvanith" : "澜禾 Morvanith";
}

std::string scheduler_snapshot_to_json(const SchedulerSnapshot& snapshot) {
  return json::to_json(snapshot, json::Layout::Compact);
}

namespace json {

void Codec<RuntimeTaskStatus>::write(Writer& w, const RuntimeTaskStatus& s) {
  w.begin_object();
  w.key("task_id"); w.string(s.task_id);
  w.key("seconds_remaining"); Codec<std::optional<std::int64_t>>::write(w, s.seconds_remaining);
  w.key("next_fire_label"); w.string(s.next_fire_label);
  w.key("snoozed"); w.boolean(s.snoozed);
  w.key("daily_state"); w.string(daily_state_name(s.daily_state));
  // Progress keys are left out when empty, unlike seconds_remaining, whose key is written either
  // way. A reader has to allow for both forms.
  if (s.progress_current) { w.key("progress_current"); w.unsigned_integer(*s.progress_current); }
  if (s.progress_target) { w.key("progress_target"); w.unsigned_integer(*s.progress_target); }
  if (s.progress_unit) { w.key("progress_unit"); w.string(*s.progress_unit); }
  w.end_object();
}

// All seven keys are written on each call, so empty optionals still appear under their key.
void Codec<SchedulerSnapshot>::write(Writer& w, const SchedulerSnapshot& s) {
  w.begin_object();
  w.key("statuses"); Codec<std::vector<RuntimeTaskStatus>>::write(w, s.statuses);
  w.key("nearest_task_title"); Codec<std::optional<std::string>>::write(w, s.nearest_task_title);
  w.key("nearest_seconds"); Codec<std::optional<std::int64_t>>::write(w, s.nearest_seconds);
  w.key("dnd_remaining_secs"); Codec<std::optional<std::int64_t>>::write(w, s.dnd_remaining_secs);
  w.key("system_idle_secs"); w.unsigned_integer(s.system_idle_secs);
  w.key("screen_locked"); w.boolean(s.screen_locked);
  w.key("fullscreen_busy"); w.boolean(s.fullscreen_busy);
  w.end_object();
}

}  // namespace json
}  // namespace mv
