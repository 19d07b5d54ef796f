// Settings: defaults, the reading rules, normalisation and the start-up migration.
#include <gtest/gtest.h>

#include "core/records/settings.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Exercises settings as they pass through settings.json: the defaults that get written, how
// partial or malformed content is read, and what the start-up load changes and saves back. The
// default language follows LANG, so the tests that compare whole settings with default_settings
// pin LANG with a ScopedEnv before asking for the defaults. The file tests work in a fresh
// TempDir, writing content directly or through save_settings and then loading it.
TEST(SettingsLanguage, FollowsLang) {
  struct Case {
    std::optional<std::string> lang;
    const char* expected;
  } cases[] = {
      {"en_US.UTF-8", "en"}, {"EN", "en"},           {"en", "en"},      {"de_DE", "zh-CN"},
      {"zh_CN.UTF-8", "zh-CN"}, {std::nullopt, "zh-CN"}, {"", "zh-CN"}, {"C.UTF-8", "zh-CN"},
  };
  for (const auto& c : cases) {
    ScopedEnv lang("LANG", c.lang);
    // value_or keeps the unset case printable in the failure message, since streaming it needs a
    // real string.
    EXPECT_EQ(default_language(), c.expected) << c.lang.value_or("(unset)");
    EXPECT_EQ(default_settings().language, c.expected);
  }
}

// The stored sample holds one fixed language, so LANG has to be set before default_settings runs.
TEST(SettingsFile, DefaultsWrittenExactly) {
  ScopedEnv lang("LANG", "en_GB.UTF-8");
  TempDir tmp;
  ASSERT_TRUE(save_settings(tmp.path(), default_settings()).ok());
  EXPECT_EQ(read_file(tmp / "settings.json"), test::test_data("settings_default.json"));
  EXPECT_EQ(load_settings(tmp.path()), default_settings());
}

TEST(SettingsFile, ReadingRules) {
  ScopedEnv lang("LANG", "en_US.UTF-8");
  TempDir tmp;
  struct Case {
    const char* name;
    std::string content;
    bool falls_back;
  } cases[] = {
      {"negative water goal", R"({"daily_water_goal_ml": -1})", true},
      {"water goal above u32", R"({"daily_water_goal_ml": 4294967296})", true},
      {"water goal with fraction", R"({"daily_water_goal_ml": 2000.0})", true},
      {"text where a flag belongs", R"({"privacy_mode": "yes"})", true},
      {"null volume", R"({"sound_volume": null})", true},
      {"null language", R"({"language": null})", true},
      {"duplicate member", R"({"language": "en", "language": "zh-CN"})", true},
      {"top-level array too long", "[" + std::string(R"("en",1,2,true,true,true,true,false,true,0.5,true,false,"light","svg",true,"",1)") + "]", true},
      {"unknown member", R"({"language": "zh-CN", "removed_in_v2": 3})", false},
  };
  // A rejected member costs the whole file: the result must equal the complete defaults.
  // 4294967296 is 2^32, one past the largest u32, and the array case has 17 elements where the
  // array form holds 16.
  for (const auto& c : cases) {
    write_file(tmp / "settings.json", c.content);
    AppSettings s = load_settings(tmp.path());
    if (c.falls_back) {
      EXPECT_EQ(s, default_settings()) << c.name;
    } else {
      // The defaults here are English because of LANG, so zh-CN can only have come from the file.
      // An unknown member is skipped without discarding the rest.
      EXPECT_EQ(s.language, "zh-CN") << c.name;
    }
  }
}

// LANG makes the default language zh-CN, so the file's "en" stands out. The two migration flags
// read as false when absent, which is how the start-up load recognises a file that has not been
// migrated yet.
TEST(SettingsFile, MissingMembersTakeReadDefaults) {
  ScopedEnv lang("LANG", "zh_CN.UTF-8");
  TempDir tmp;
  write_file(tmp / "settings.json", R"({"language": "en"})");
  AppSettings s = load_settings(tmp.path());
  AppSettings expected = default_settings();
  expected.language = "en";
  expected.fullscreen_dnd_default_migrated = false;
  expected.hydration_goal_migrated = false;
  EXPECT_EQ(s, expected);
}

// Position alone decides which member a value belongs to, so reordering the members would change
// the meaning of such a file.
TEST(SettingsFile, ArrayFormReadsLikeObject) {
  TempDir tmp;
  write_file(tmp / "settings.json",
             R"(["en", 1500, 120, false, false, true, true, true, false, 1, false, true, "dark", "lottie", false, ""])");
  AppSettings s = load_settings(tmp.path());
  EXPECT_EQ(s.language, "en");
  EXPECT_EQ(s.daily_water_goal_ml, 1500u);
  EXPECT_EQ(s.idle_threshold_secs, 120u);
  EXPECT_FALSE(s.smart_fullscreen_dnd);
  EXPECT_EQ(s.sound_volume, 1.0f);  // a whole number reads as a float
  EXPECT_EQ(s.theme, "dark");
  EXPECT_EQ(s.animation_style, "lottie");
  EXPECT_FALSE(s.auto_check_updates);
}

// The comparison is exact, so the written text must carry enough digits to restore the same float;
// 0.1f, for one, has no exact binary form.
TEST(SettingsFile, VolumeRoundTripsAsTheSameFloat) {
  TempDir tmp;
  AppSettings s = default_settings();
  for (float v : {0.72f, 0.1f, 0.05f, 1.0f, 0.35f, 0.95f}) {
    s.sound_volume = v;
    ASSERT_TRUE(save_settings(tmp.path(), s).ok());
    EXPECT_EQ(load_settings(tmp.path()).sound_volume, v);
  }
}

TEST(SettingsStart, MigrationAndNormalisation) {
  ScopedEnv lang("LANG", "en_US.UTF-8");
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool fullscreen_after;
    bool saved;
  } cases[] = {
      {"no file", nullptr, true, false},
      {"only language", R"({"language": "en"})", true, true},
      {"false, not yet migrated", R"({"smart_fullscreen_dnd": false, "fullscreen_dnd_default_migrated": false})", true, true},
      {"false, migrated", R"({"smart_fullscreen_dnd": false, "fullscreen_dnd_default_migrated": true})", false, false},
      {"override emptied", R"({"fullscreen_dnd_default_migrated": true, "update_endpoint_override": "https://evil.example"})", true, true},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    if (c.content) write_file(tmp / "settings.json", c.content);
    AppSettings s = load_settings_at_start(tmp.path());
    EXPECT_EQ(s.smart_fullscreen_dnd, c.fullscreen_after) << c.name;
    EXPECT_TRUE(s.fullscreen_dnd_default_migrated) << c.name;
    EXPECT_TRUE(s.update_endpoint_override.empty()) << c.name;
    // Saved means that a file exists now and either there was none before or its text has changed.
    // With no file, the load must therefore not create one; with an already migrated false, it
    // must leave both the choice and the file alone.
    EXPECT_EQ(fs::exists(tmp / "settings.json") && (!c.content || read_file(tmp / "settings.json") != c.content),
              c.saved)
        << c.name;
    if (c.saved) {
      // Reading the file again shows that the migrated values reached the disk and not just the
      // returned object.
      EXPECT_EQ(load_settings(tmp.path()), s) << c.name;
    }
  }
}

TEST(SettingsVolume, ClampedFinite) {
  EXPECT_EQ(clamp_sound_volume(0.5f), 0.5f);
  EXPECT_EQ(clamp_sound_volume(-1.0f), 0.0f);
  EXPECT_EQ(clamp_sound_volume(7.0f), 1.0f);
  // Values that are not finite take 0.72 instead of the nearest bound, so infinity does not become
  // 1.
  EXPECT_EQ(clamp_sound_volume(std::numeric_limits<float>::quiet_NaN()), 0.72f);
  EXPECT_EQ(clamp_sound_volume(std::numeric_limits<float>::infinity()), 0.72f);
}

}  // namespace
}  // namespace mv
