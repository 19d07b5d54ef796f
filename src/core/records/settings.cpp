/*
 * Loads, repairs and saves the user's preferences through the shared JSON store. At start the file
 * is read through the codec below, or replaced by the defaults; two small fix-up steps then run on
 * the result, and it is written back only if one of them reports a change. The codec's defaults
 * matter to that path: an absent migration flag reads as false, which is what lets the migration
 * run.
 */
#include "core/records/settings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace mv {

std::string default_language() {
  const char* lang = std::getenv("LANG");
  if (lang) {
    std::string s(lang);
    // The parameter is unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char from a non-ASCII LANG could give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    // rfind with position 0 looks only at the start: "en_GB.UTF-8" gives "en", "de_DE.UTF-8" gives
    // "zh-CN".
    if (s.rfind("en", 0) == 0) return "en";
  }
  return "zh-CN";
}

// The struct's initialisers supply all but the language. Both migration flags start as true there,
// so fresh settings are never migrated.
AppSettings default_settings() {
  AppSettings s;
  s.language = default_language();
  return s;
}

fs::path settings_path(const fs::path& data_dir) { return data_dir / "settings.json"; }

// A missing file and an invalid one both end in the defaults; load_store has the invalid one
// copied aside before this returns. Nothing is saved here.
AppSettings load_settings(const fs::path& data_dir) {
  auto loaded = load_store<AppSettings>(settings_path(data_dir));
  if (loaded.value) return *loaded.value;
  return default_settings();
}

Status save_settings(const fs::path& data_dir, const AppSettings& settings) {
  return save_store(settings_path(data_dir), settings);
}

bool normalize_settings(AppSettings& s) {
  if (s.update_endpoint_override.empty()) return false;
  s.update_endpoint_override.clear();
  return true;
}

// The flag makes this happen once: the first run overrides even a stored false, and after that the
// user's own choice stands.
bool migrate_fullscreen_default(AppSettings& s) {
  if (s.fullscreen_dnd_default_migrated) return false;
  s.smart_fullscreen_dnd = true;
  s.fullscreen_dnd_default_migrated = true;
  return true;
}

AppSettings load_settings_at_start(const fs::path& data_dir) {
  AppSettings s = load_settings(data_dir);
  bool changed = normalize_settings(s);
  // The call stands left of || so that it runs even when normalize_settings has already reported a
  // change; the other way round, short-circuiting would skip the migration.
  changed = migrate_fullscreen_default(s) || changed;
  // If this save fails, the flag stays unset in the file and the migration runs again at the next
  // start.
  if (changed) (void)save_settings(data_dir, s);
  return s;
}

float clamp_sound_volume(float v) {
  // std::clamp would let NaN through, since its comparisons are all false for it. NaN and both
  // infinities become the default 0.72, while finite values such as 1.5 are cut to 1.
  if (!std::isfinite(v)) return default_settings().sound_volume;
  return std::clamp(v, 0.0f, 1.0f);
}

namespace json {

namespace {
constexpr std::array<std::string_view, 16> kFields = {
    "language",           "daily_water_goal_ml", "idle_threshold_secs",
    "smart_idle_reset",   "smart_fullscreen_dnd", "fullscreen_dnd_default_migrated",
    "hydration_goal_migrated", "privacy_mode",   "sound_enabled",
    "sound_volume",       "show_menubar_timer",  "autostart",
    "theme",              "animation_style",     "auto_check_updates",
    "update_endpoint_override"};
}  // namespace

AppSettings Codec<AppSettings>::read(const Value& v) {
  Fields f(v, kFields, "struct AppSettings");
  AppSettings d;  // read defaults; only the language and the migration flags differ from default_settings
  AppSettings s;
  // Only an absent language is taken from the environment; one that is present goes through
  // required as a string.
  s.language = f.get("language") ? f.required<std::string>("language") : default_language();
  s.daily_water_goal_ml = f.with_default("daily_water_goal_ml", d.daily_water_goal_ml);
  s.idle_threshold_secs = f.with_default("idle_threshold_secs", d.idle_threshold_secs);
  s.smart_idle_reset = f.with_default("smart_idle_reset", d.smart_idle_reset);
  s.smart_fullscreen_dnd = f.with_default("smart_fullscreen_dnd", d.smart_fullscreen_dnd);
  // The default is false here although the struct says true: a file without the flag predates it,
  // and false is what makes migrate_fullscreen_default act. Using the struct's default would
  // silently skip the migration.
  s.fullscreen_dnd_default_migrated = f.with_default("fullscreen_dnd_default_migrated", false);
  s.hydration_goal_migrated = f.with_default("hydration_goal_migrated", false);
  s.privacy_mode = f.with_default("privacy_mode", d.privacy_mode);
  s.sound_enabled = f.with_default("sound_enabled", d.sound_enabled);
  s.sound_volume = f.with_default("sound_volume", d.sound_volume);
  s.show_menubar_timer = f.with_default("show_menubar_timer", d.show_menubar_timer);
  s.autostart = f.with_default("autostart", d.autostart);
  s.theme = f.with_default<std::string>("theme", d.theme);
  s.animation_style = f.with_default<std::string>("animation_style", d.animation_style);
  s.auto_check_updates = f.with_default("auto_check_updates", d.auto_check_updates);
  s.update_endpoint_override = f.with_default<std::string>("update_endpoint_override", "");
  return s;
}

// Writes every member, defaults included, so a saved file states both migration flags explicitly
// and later reads don't fall back to false.
void Codec<AppSettings>::write(Writer& w, const AppSettings& s) {
  w.begin_object();
  w.key("language"); w.string(s.language);
  w.key("daily_water_goal_ml"); w.unsigned_integer(s.daily_water_goal_ml);
  w.key("idle_threshold_secs"); w.unsigned_integer(s.idle_threshold_secs);
  w.key("smart_idle_reset"); w.boolean(s.smart_idle_reset);
  w.key("smart_fullscreen_dnd"); w.boolean(s.smart_fullscreen_dnd);
  w.key("fullscreen_dnd_default_migrated"); w.boolean(s.fullscreen_dnd_default_migrated);
  w.key("hydration_goal_migrated"); w.boolean(s.hydration_goal_migrated);
  w.key("privacy_mode"); w.boolean(s.privacy_mode);
  w.key("sound_enabled"); w.boolean(s.sound_enabled);
  w.key("sound_volume"); w.float32(s.sound_volume);
  w.key("show_menubar_timer"); w.boolean(s.show_menubar_timer);
  w.key("autostart"); w.boolean(s.autostart);
  w.key("theme"); w.string(s.theme);
  w.key("animation_style"); w.string(s.animation_style);
  w.key("auto_check_updates"); w.boolean(s.auto_check_updates);
  w.key("update_endpoint_override"); w.string(s.update_endpoint_override);
  w.end_object();
}

}  // namespace json
}  // namespace mv
