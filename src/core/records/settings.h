// The user's preferences ("settings.json"): defaults, reading rules,
// normalisation and the one-time full-screen default migration.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/json_read.h"
#include "core/records/json_store.h"

namespace mv {

struct AppSettings {
  std::string language;
  std::uint32_t daily_water_goal_ml = 2000;
  std::uint32_t idle_threshold_secs = 300;
  bool smart_idle_reset = true;
  bool smart_fullscreen_dnd = true;
  bool fullscreen_dnd_default_migrated = true;
  bool hydration_goal_migrated = true;
  bool privacy_mode = false;
  bool sound_enabled = true;
  float sound_volume = 0.72f;
  bool show_menubar_timer = true;
  bool autostart = false;
  std::string theme = "light";
  std::string animation_style = "svg";
  bool auto_check_updates = true;
  std::string update_endpoint_override;

  bool operator==(const AppSettings&) const = default;
};

// "en" when LANG, lower-cased, starts with "en"; otherwise "zh-CN".
std::string default_language();
AppSettings default_settings();

// The native side speaks English exactly when the language is "en".
inline bool is_english(const std::string& language) { return language == "en"; }

fs::path settings_path(const fs::path& data_dir);
AppSettings load_settings(const fs::path& data_dir);
Status save_settings(const fs::path& data_dir, const AppSettings& settings);

// Empties update_endpoint_override; true when something changed.
bool normalize_settings(AppSettings& s);
// Turns full-screen quiet mode on once for files written before the flag existed.
bool migrate_fullscreen_default(AppSettings& s);

// Settings at start: load, normalise, migrate, save when changed (a failed
// save is ignored). Returns the settings to keep.
AppSettings load_settings_at_start(const fs::path& data_dir);

// Keeps a volume that came from the page finite and within 0..1, so the
// stored file never holds a null the reader would refuse.
float clamp_sound_volume(float v);

namespace json {
template <>
struct Codec<AppSettings> {
  static AppSettings read(const Value& v);
  static void write(Writer& w, const AppSettings& s);
};
}  // namespace json

}  // namespace mv
