/*
 * Builds the tray menu from a fixed table and carries out the item that was clicked. The item id
 * is the link between the two: the table gives it to the tray, and the event handler compares it
 * with the same string. Handlers that change the state look it up first, change it under its lock,
 * and release the lock before they refresh the menu, notify the page or present a popup. If the
 * state is not registered yet, they do nothing, except that quitting still goes ahead.
 */
#include "app/tray_menu.h"

#include <array>

#include "core/commands/commands_logging.h"
#include "core/commands/commands_popup.h"
#include "core/engine/popup.h"
#include "core/engine/quit.h"
#include "core/engine/scheduler_state.h"
#include "core/ports/events.h"

namespace mv {

namespace {

struct MenuText {
  const char* id;
  const char* zh;
  const char* en;
};

// nullptr ids are separators.
constexpr std::array<MenuText, 19> kMenu = {{
    {"open_dashboard", "打开澜禾", "Open Morvanith"},
    {nullptr, "", ""},
    {"quick_water", "记录饮水 (+200 ml)", "Log Water (+200 ml)"},
    {"quick_eye", "眼与颌 · 20-20-20 远眺", "Eyes · 20-20-20 Eye Rest"},
    {"quick_cervical", "颈肩背 · 颈椎复位", "Neck · Cervical Reset"},
    {"quick_wrist", "手腕指 · 腕指舒缓", "Wrist · Wrist & Tendon Glide"},
    {"quick_lumbar", "腰与髋 · 腰椎减压", "Lumbar · Lumbar Decompress"},
    {"quick_calf", "下肢 · 比目鱼肌提踵", "Legs · Soleus Calf Raise"},
    {"quick_squat", "餐后 · 椅式起坐", "Post-Meal · Chair Sit-to-Stand"},
    {"quick_kegel", "核心 · 凯格尔训练", "Core · Pelvic Floor Rhythm"},
    {"quick_breath", "呼吸 · 生理叹息", "Breath · Physiological Sigh"},
    {nullptr, "", ""},
    {"toggle_fullscreen_dnd", "全屏时免打扰", "Silence in Fullscreen"},
    {"dnd_30", "暂停提醒 30 分钟", "Pause for 30 min"},
    {"dnd_60", "暂停提醒 1 小时", "Pause for 1 hour"},
    {"dnd_clear", "恢复提醒", "Resume Reminders"},
    {nullptr, "", ""},
    {"check_update", "检查更新…", "Check for Updates…"},
    {"quit_app", "退出澜禾", "Quit Morvanith"},
}};

// Pairs a menu item with the built-in task it previews. Both strings must match exactly: the item
// with the menu table, the task with the id the engine knows. The names can differ, as
// "quick_lumbar" starts "builtin-standing".
struct Preview {
  const char* item;
  const char* task_id;
};

constexpr std::array<Preview, 8> kPreviews = {{
    {"quick_eye", "builtin-eye-rest"},
    {"quick_cervical", "builtin-cervical"},
    {"quick_wrist", "builtin-wrist"},
    {"quick_lumbar", "builtin-standing"},
    {"quick_calf", "builtin-calf-raise"},
    {"quick_squat", "builtin-chair-squat"},
    {"quick_kegel", "builtin-kegel"},
    {"quick_breath", "builtin-breathing"},
}};

void toggle_fullscreen_dnd(const App& app) {
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  std::string language;
  bool fullscreen = false;
  {
    // The block ends the lock before the menu refresh and the event. What they need is copied out
    // while it is held, so the menu shows the value just set.
    auto st = handle->lock();
    st->settings.smart_fullscreen_dnd = !st->settings.smart_fullscreen_dnd;
    st->settings.fullscreen_dnd_default_migrated = true;
    (void)save_settings(st->data_dir, st->settings);
    language = st->settings.language;
    fullscreen = st->settings.smart_fullscreen_dnd;
  }
  // The check mark is drawn from the flag passed here, so the menu has to be rebuilt after each
  // flip.
  if (app.shell) app.shell->refresh_tray_menu(language, fullscreen);
  (void)emit_app_event(*app.host, "state-changed");
}

}  // namespace

void quit_app(const App& app) {
  // Saving the timers needs the state, but quitting does not: without it the program still ends.
  // The lock is released before the exit is requested.
  if (AppStateHandle handle = try_app_state(*app.host)) {
    auto st = handle->lock();
    save_scheduler_state_quietly(*st, app.now());
  }
  // Set before the exit is requested, so that a request without a code, such as the last window
  // closing meanwhile, is let through too.
  QUIT_REQUESTED.exchange(true);
  app.host->request_exit(0);
}

std::vector<platform::TrayMenuItem> build_tray_menu(const std::string& language, bool fullscreen_dnd) {
  // The choice has two sides: a language that does not count as English gets the Chinese texts.
  const bool en = is_english(language);
  std::vector<platform::TrayMenuItem> items;
  items.reserve(kMenu.size());
  for (const auto& m : kMenu) {
    platform::TrayMenuItem item;
    // A separator keeps an empty id and text, so the id tests below are for real items.
    if (!m.id) {
      item.kind = platform::TrayMenuItem::Kind::Separator;
    } else {
      item.id = m.id;
      item.text = en ? m.en : m.zh;
      // The one item with a check mark; its state comes from the argument, not from the stored
      // settings.
      if (item.id == "toggle_fullscreen_dnd") {
        item.kind = platform::TrayMenuItem::Kind::Check;
        item.checked = fullscreen_dnd;
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string start_tooltip(const std::string& language) { return is_english(language) ? "Morvanith" : "澜禾 Morvanith"; }

void tray_log_water(const App& app) {
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  {
    auto st = handle->lock();
    // A failed save records nothing; the timers and the page stay as they were.
    if (!log_water(*st, app.now(), 200)) return;
  }
  (void)emit_app_event(*app.host, "state-changed");
}

void trigger_builtin_task_now(const App& app, const std::string& task_id) {
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  // The payload is carried out of the locked block, so the popup is presented with the lock
  // released. It stays empty when no preview was started.
  std::optional<ActivePopupPayload> payload;
  {
    auto st = handle->lock();
    payload = start_preview(*st, app.now(), task_id, std::nullopt);
  }
  // Unlike the command, the tray's preview sends no "state-changed", and an
  // unknown id does nothing at all.
  if (payload) present_popup(app, *payload);
}

void set_dnd_minutes_state(const App& app, bool on, std::uint32_t minutes) {
  AppStateHandle handle = try_app_state(*app.host);
  if (!handle) return;
  {
    auto st = handle->lock();
    // No value means off, and the minutes are then ignored: "dnd_clear" passes 0 merely to fill
    // the argument.
    apply_dnd_minutes(*st, app.now(), on ? std::optional<std::uint32_t>(minutes) : std::nullopt);
  }
  (void)emit_app_event(*app.host, "state-changed");
}

void handle_tray_menu_event(const App& app, const std::string& id) {
  if (id == "open_dashboard") {
    if (app.shell) app.shell->open_main_window();
  } else if (id == "quick_water") {
    tray_log_water(app);
  } else if (id == "toggle_fullscreen_dnd") {
    toggle_fullscreen_dnd(app);
  } else if (id == "dnd_30") {
    set_dnd_minutes_state(app, true, 30);
  } else if (id == "dnd_60") {
    set_dnd_minutes_state(app, true, 60);
  } else if (id == "dnd_clear") {
    set_dnd_minutes_state(app, false, 0);
  } else if (id == "check_update") {
    if (app.shell) {
      // The shell queues the window's opening and returns at once, so the check may start before
      // the dashboard is up.
      app.shell->open_main_window();
      app.shell->run_update_check_flow();
    }
  } else if (id == "quit_app") {
    quit_app(app);
  } else {
    // The module items end up here. Ids in the table are distinct, so at most one preview starts,
    // and an unknown id does nothing.
    for (const auto& p : kPreviews) {
      if (id == p.item) trigger_builtin_task_now(app, p.task_id);
    }
  }
}

}  // namespace mv
