// Start at login on Linux: the XDG autostart entry must start exactly this
// executable with "--minimized", whatever characters its path holds, as the
// desktop's own launcher reads the entry.
#include <gtest/gtest.h>

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/linux/xdg_autostart.h"
#include "support/test_util.h"

namespace mv::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A folder with the entry's config home and room for strangely named programs.
struct Config {
  test::TempDir root;
  test::ScopedEnv xdg{"XDG_CONFIG_HOME", (root.path() / "config").string()};
  fs::path entry() const { return root.path() / "config" / "autostart" / "io.morvanith.app.desktop"; }
};

// A program at `path` that writes the arguments it was started with to the
// file named by $MV_AUTOSTART_OUT.
void make_recording_program(const fs::path& path) {
  test::write_file(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$MV_AUTOSTART_OUT\"\n");
  fs::permissions(path, fs::perms::owner_all);
}

// Starts the entry the way the desktop does and returns what the program saw.
std::optional<std::string> launch_entry(const fs::path& entry, const fs::path& out) {
  GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
  if (!info) return std::nullopt;
  GError* error = nullptr;
  gboolean ok = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error);
  g_object_unref(info);
  if (!ok) {
    ADD_FAILURE() << "launch failed: " << (error ? error->message : "?");
    if (error) g_error_free(error);
    return std::nullopt;
  }
  for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(20ms);
  if (!fs::exists(out)) return std::nullopt;
  return test::read_file(out);
}

TEST(AutostartEntry, AwkwardProgramPathsSurviveTheDesktopsLauncher) {
  const char* names[] = {
      "with space",    "quote\"d",      "it's",           "back\\slash",     "dollar$HOME",
      "back`tick`",    "semi;amp&pipe|", "tab\there",       "new\nline",        "中文 路径",
      "~tilde #hash",  "(paren)<>*?",    "\\\\\\\\four",    "trailing\\",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Config config;
    const fs::path program = config.root.path() / name / "morvanith";
    const fs::path out = config.root.path() / "argv.txt";
    make_recording_program(program);
    test::ScopedEnv out_env("MV_AUTOSTART_OUT", out.string());

    XdgAutostart autostart(program);
    ASSERT_TRUE(autostart.enable().ok());
    auto enabled = autostart.is_enabled();
    ASSERT_TRUE(enabled.ok()) << enabled.error();
    EXPECT_TRUE(*enabled);

    auto seen = launch_entry(config.entry(), out);
    ASSERT_TRUE(seen.has_value()) << test::read_file(config.entry());
    EXPECT_EQ(*seen, program.string() + "\n--minimized\n") << test::read_file(config.entry());
  }
}

// The written form, character by character: inside the double quotes "\"",
// "`", "$" and "\" take a backslash, then the value's own escapes double
// every backslash and spell out tabs and line breaks; a "%" is doubled, since
// a single one starts a field code. (GLib's launcher cannot show the last:
// it looks for the program under the undoubled name and refuses the entry.)
TEST(AutostartEntry, ExecValueFollowsTheQuotingRules) {
  struct Case {
    std::string program;
    std::string exec;
  } cases[] = {
      {"/opt/a b/m", R"("/opt/a b/m" --minimized)"},
      {"/opt/say \"hi\"/m", R"("/opt/say \\"hi\\"/m" --minimized)"},
      {"/opt/$HOME/`id`/m", R"("/opt/\\$HOME/\\`id\\`/m" --minimized)"},
      {"/opt/back\\slash/m", R"("/opt/back\\\\slash/m" --minimized)"},
      {"/opt/tab\there\nand line/m", R"("/opt/tab\there\nand line/m" --minimized)"},
      {"/opt/100%/m%f%%u", R"("/opt/100%%/m%%f%%%%u" --minimized)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    Config config;
    XdgAutostart autostart(c.program);
    ASSERT_TRUE(autostart.enable().ok());
    const std::string text = test::read_file(config.entry());
    EXPECT_NE(text.find("\nExec=" + c.exec + "\n"), std::string::npos) << text;
    EXPECT_TRUE(*autostart.is_enabled());
  }
  EXPECT_FALSE(*XdgAutostart("/opt/100%%/m%%f%%%%u").is_enabled());
}

TEST(AutostartEntry, WrittenPrivatelyAndAtomically) {
  Config config;
  XdgAutostart autostart("/opt/Morvanith/morvanith");
  ASSERT_TRUE(autostart.enable().ok());
  ASSERT_TRUE(autostart.enable().ok());  // over an existing entry
  struct stat st {};
  ASSERT_EQ(::stat(config.entry().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(test::read_file(config.entry()),
            "[Desktop Entry]\nType=Application\nName=Morvanith\nExec=\"/opt/Morvanith/morvanith\" --minimized\n"
            "X-GNOME-Autostart-enabled=true\n");
  // Nothing but the entry is left in the folder.
  int files = 0;
  for (const auto& e : fs::directory_iterator(config.entry().parent_path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);

  ASSERT_TRUE(autostart.disable().ok());
  EXPECT_FALSE(fs::exists(config.entry()));
  EXPECT_TRUE(autostart.disable().ok());  // nothing to remove is fine
  auto enabled = autostart.is_enabled();
  ASSERT_TRUE(enabled.ok());
  EXPECT_FALSE(*enabled);
}

TEST(AutostartEntry, IsEnabledOnlyForAnEntryThatStartsThisProgram) {
  const std::string self = "/opt/Morvanith/morvanith";
  struct Case {
    const char* name;
    std::optional<std::string> entry;  // none: no file
    bool want;
  } cases[] = {
      {"no entry", std::nullopt, false},
      {"ours", "[Desktop Entry]\nType=Application\nExec=\"/opt/Morvanith/morvanith\" --minimized\n", true},
      {"unquoted, by hand", "[Desktop Entry]\nExec = /opt/Morvanith/morvanith --minimized\n", true},
      {"another copy of the program", "[Desktop Entry]\nExec=\"/home/u/old/morvanith\" --minimized\n", false},
      {"a path that only starts the same", "[Desktop Entry]\nExec=\"/opt/Morvanith/morvanith-old\"\n", false},
      {"hidden by the user", "[Desktop Entry]\nExec=\"/opt/Morvanith/morvanith\"\nHidden=true\n", false},
      {"switched off in the session settings",
       "[Desktop Entry]\nExec=\"/opt/Morvanith/morvanith\"\nX-GNOME-Autostart-enabled=false\n", false},
      {"Exec in another group only", "[Desktop Entry]\nName=M\n[Desktop Action x]\nExec=/opt/Morvanith/morvanith\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config config;
    if (c.entry) test::write_file(config.entry(), *c.entry);
    auto enabled = XdgAutostart(self).is_enabled();
    ASSERT_TRUE(enabled.ok()) << enabled.error();
    EXPECT_EQ(*enabled, c.want);
  }
}

TEST(AutostartEntry, WhereTheEntryLives) {
  struct Case {
    const char* name;
    std::optional<std::string> xdg_config_home;
    std::optional<std::string> home;
    std::optional<std::string> want;
  } cases[] = {
      {"XDG_CONFIG_HOME", "/cfg", "/home/u", "/cfg/autostart/io.morvanith.app.desktop"},
      {"relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", "/home/u/.config/autostart/io.morvanith.app.desktop"},
      {"HOME only", std::nullopt, "/home/u", "/home/u/.config/autostart/io.morvanith.app.desktop"},
      {"neither", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_config_home);
    test::ScopedEnv home("HOME", c.home);
    auto path = XdgAutostart::entry_path();
    if (c.want) {
      ASSERT_TRUE(path.ok()) << path.error();
      EXPECT_EQ(*path, fs::path(*c.want));
    } else {
      EXPECT_FALSE(path.ok());
      EXPECT_FALSE(XdgAutostart("/x").enable().ok());
    }
  }
}

TEST(AutostartEntry, RefusesAPathThatIsNotUtf8) {
  Config config;
  XdgAutostart autostart(std::string("/opt/caf\xe9/morvanith"));
  EXPECT_FALSE(autostart.enable().ok());
  EXPECT_FALSE(fs::exists(config.entry()));
}

TEST(AutostartEntry, DefaultsToTheRunningExecutable) {
  Config config;
  XdgAutostart autostart;
  ASSERT_TRUE(autostart.enable().ok());
  EXPECT_TRUE(*XdgAutostart(fs::read_symlink("/proc/self/exe")).is_enabled());
  EXPECT_TRUE(*autostart.is_enabled());
}

}  // namespace
}  // namespace mv::platform
