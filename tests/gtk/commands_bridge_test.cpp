// The command interface through the real page bridge: a page served under
// our own origin in a real web view calls the program's dispatcher through
// window.__MORVANITH__.invoke, exactly as the dashboard does, and the test
// then reads what the commands left on disk.
//
// The page runs the dashboard's path through a custom task: read the
// bootstrap data, save a new task, show it now as a preview, read the popup
// (the HUD window's own page reads it too), complete it, answer it a second
// time (ignored), then an unknown command and the deletion of a built-in
// task. Each outcome comes back through "test_report", a command only this
// test's handler knows; everything else goes to the real handler.
//
// The pieces are the program's own: GtkHost and the real Shell (dispatcher,
// window worker, popup windows, data folder) without the scheduler loop, the
// notification area and the first window: a tick racing the preview would
// make the outcome depend on timing, and the page under test is the window.
// The updater has no network client, so its automatic check fails quietly.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/shell.h"
#include "core/base/app_id.h"
#include "core/base/clock.h"
#include "core/records/data_dir.h"
#include "core/runtime.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"
#include "platform/linux/gtk_host.h"
#include "support/test_util.h"
#include "support/gtk_world.h"

namespace mv {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr const char* kIndexHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge test</title>
<script type="module" src="app.js" crossorigin></script>
</head><body></body></html>)";

// The dashboard's side ("#/bridge") and the HUD's ("#/hud"). Every step is
// reported, failures included, so that a broken step shows what the page saw
// instead of a time-out.
constexpr const char* kAppJs = R"JS(
const bridge = window.__MORVANITH__;
const report = (step, outcome) => bridge.invoke('test_report', Object.assign({step}, outcome));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function attempt(step, call) {
  const t0 = performance.now();
  let outcome;
  try {
    outcome = {ok: await call()};
  } catch (e) {
    outcome = {err: e, type: typeof e};
  }
  outcome.ms = performance.now() - t0;
  await report(step, outcome);
  return outcome;
}

async function dashboard() {
  const changes = [];
  await bridge.listen('state-changed', (e) => changes.push(e.payload === undefined ? 'undefined' : e.payload));

  await attempt('get_bootstrap_data', () => bridge.invoke('get_bootstrap_data'));
  const task = {
    id: '', builtin: false, kind: 'custom', title: 'Wrist circles ✓ 手腕', subtitle: 'ten each way',
    icon: 'sparkle', enabled: true, trigger: {type: 'interval', every_minutes: 45, reset_on_idle: true},
    popup_intensity: 'hud', sound: 'mute',
  };
  const saved = await attempt('save_task', () => bridge.invoke('save_task', {task}));
  const list = Array.isArray(saved.ok) ? saved.ok : [];
  const taskId = list.length ? list[list.length - 1].id : '';
  await attempt('trigger_task_now', () => bridge.invoke('trigger_task_now', {taskId}));
  const popup = await attempt('get_active_popup', () => bridge.invoke('get_active_popup'));
  await attempt('hud_shown', () => bridge.invoke('test_wait_hud'));
  const sessionId = popup.ok ? popup.ok.session_id : '';
  const answer = {sessionId, taskId, action: 'complete'};
  await attempt('complete_popup_action', () => bridge.invoke('complete_popup_action', answer));
  await attempt('complete_again', () => bridge.invoke('complete_popup_action', answer));
  await attempt('get_active_popup_after', () => bridge.invoke('get_active_popup'));
  await attempt('unknown_command', () => bridge.invoke('nope', {taskId}));
  await attempt('delete_builtin', () => bridge.invoke('delete_task', {taskId: 'builtin-eye-rest'}));

  // Events travel apart from the answers: wait for the three expected, then
  // a little longer so that a surplus one would be seen too.
  const until = performance.now() + 5000;
  while (changes.length < 3 && performance.now() < until) await sleep(20);
  await sleep(300);
  await report('state_changed', {ok: changes});
  await report('done', {ok: true});
}

if (location.hash === '#/bridge') {
  dashboard().catch((e) => report('done', {err: String(e)}));
} else if (location.hash === '#/hud') {
  attempt('hud_popup', () => bridge.invoke('get_active_popup'));
}
)JS";

// ---- driving the loop ----

using test::pump_until;

// What the pages reported; the host calls command handlers on the main
// thread, which is also the thread that reads these.
struct Reports {
  struct Entry {
    std::string window;
    json outcome;
  };
  std::map<std::string, Entry> steps;
  std::vector<std::string> order;
  std::optional<platform::CommandResponder> hud_waiter;
  Clock::time_point hud_wait_started;

  bool has(const std::string& step) const { return steps.count(step) > 0; }
  const json& outcome(const std::string& step) const {
    static const json missing = json{{"missing", step}};
    auto it = steps.find(step);
    return it == steps.end() ? missing : it->second.outcome;
  }
  // The outcome without its timing, for comparisons.
  json result(const std::string& step) const {
    json o = outcome(step);
    if (o.is_object()) o.erase("ms");
    return o;
  }
};

std::string dump(const json& j) { return j.dump(); }

class CommandsBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::GtkWorld::available()) GTEST_SKIP() << "no Xvfb or dbus-daemon";
  }
};

TEST_F(CommandsBridgeTest, PageRunsTheCustomTaskPathAndTheStoresHoldIt) {
  const auto test_start = Clock::now();
  test::TempDir xdg;
  // The data folder is found the program's way: under $XDG_DATA_HOME.
  test::ScopedEnv data_home_env("XDG_DATA_HOME", xdg.path().string());

  platform::GtkHostOptions options;
  options.pages = [](std::string_view path) -> std::optional<platform::PageAsset> {
    if (path == "/index.html") return platform::PageAsset{"text/html; charset=utf-8", kIndexHtml};
    if (path == "/app.js") return platform::PageAsset{"text/javascript", kAppJs};
    return std::nullopt;
  };
  test::GtkWorld world;
  const std::string failed = world.start(1280, 800, std::move(options));
  ASSERT_TRUE(failed.empty()) << failed;
  platform::GtkHost* host = world.host();

  platform::FakePresence presence;
  platform::FakeSound sound;
  Runtime runtime(1);
  ShellPlatform shell_platform;
  shell_platform.host = host;
  shell_platform.presence = &presence;
  shell_platform.sound = &sound;
  // The program's choice of data folder; a failure leaves the host's folder,
  // which the check below refuses.
  shell_platform.choose_data_dir = [](std::optional<fs::path> app_dir) {
    auto chosen = choose_data_dir(app_dir);
    return chosen ? *chosen : app_dir.value_or(fs::path());
  };
  ShellOptions shell_options;
  shell_options.scheduler = false;
  shell_options.tray = false;
  shell_options.first_window = false;
  auto shell = std::make_unique<Shell>(std::move(shell_platform), runtime, shell_options);
  shell->install();
  platform::CommandHandler commands = shell->command_handler(nullptr, nullptr);
  ASSERT_TRUE(shell->setup({"morvanith"}));
  AppStateHandle state = try_app_state(*host);
  ASSERT_TRUE(state);
  const fs::path data_dir = state->lock()->data_dir;
  ASSERT_EQ(data_dir, xdg.path() / kAppIdentifier);

  Reports reports;
  std::map<std::string, std::vector<std::string>> forwarded;  // by window
  host->set_command_handler([&](platform::Invocation inv, platform::CommandResponder respond) {
    if (inv.command == "test_report") {
      json body = json::parse(inv.args_json, nullptr, false);
      std::string step = body.is_object() ? body.value("step", "") : "";
      if (body.is_object()) body.erase("step");
      reports.steps[step] = Reports::Entry{inv.window_label, body};
      reports.order.push_back(step);
      respond(std::string("null"));
      return;
    }
    if (inv.command == "test_wait_hud") {
      if (reports.has("hud_popup")) {
        respond(std::string("true"));
      } else {
        reports.hud_waiter = std::move(respond);
        reports.hud_wait_started = Clock::now();
      }
      return;
    }
    forwarded[inv.window_label].push_back(inv.command);
    commands(std::move(inv), std::move(respond));
  });

  // However the test ends, the window jobs finish first (they wait for this
  // thread, so the worker could not be joined once nobody runs the loop),
  // then the host goes, and its web processes before their display does.
  struct WindDown {
    test::GtkWorld& world;
    std::unique_ptr<Shell>& shell;
    Runtime& runtime;
    ~WindDown() {
      for (const char* label : {"main", "reminder-hud", "break-overlay"}) world.host()->close_window(label);
      auto drained = std::async(std::launch::async, [this] { shell->window_worker().drain(); });
      pump_until([&] { return drained.wait_for(0s) == std::future_status::ready; }, 10s);
      runtime.stop();
      shell.reset();
      world.end();
    }
  } wind_down{world, shell, runtime};

  platform::WindowOptions main_window;
  main_window.label = "main";
  main_window.route = "index.html#/bridge";
  main_window.title = "Morvanith";
  main_window.width = 640;
  main_window.height = 480;
  const auto page_start = Clock::now();
  ASSERT_TRUE(host->build_window(main_window, {}));

  const bool finished = pump_until(
      [&] {
        if (reports.hud_waiter) {
          if (reports.has("hud_popup")) {
            (*reports.hud_waiter)(std::string("true"));
            reports.hud_waiter.reset();
          } else if (Clock::now() - reports.hud_wait_started > 8s) {
            (*reports.hud_waiter)(make_error("the HUD's page never read the popup"));
            reports.hud_waiter.reset();
          }
        }
        return reports.has("done");
      },
      25s);
  const auto page_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - page_start).count();
  std::string order;
  for (const auto& s : reports.order) order += s + " ";
  ASSERT_TRUE(finished) << "the page did not finish; steps reported: " << order;
  std::printf("[ measured ] page built to last report: %lld ms\n", static_cast<long long>(page_ms));
  for (const auto& s : reports.order) {
    const json& o = reports.outcome(s);
    if (o.contains("ms")) std::printf("[ measured ]   %-24s %7.1f ms\n", s.c_str(), o["ms"].get<double>());
  }

  EXPECT_EQ(reports.result("done"), json::parse(R"({"ok": true})"));
  for (const auto& [step, entry] : reports.steps) {
    EXPECT_EQ(entry.window, step == "hud_popup" ? "reminder-hud" : "main") << step;
  }

  // The bootstrap data of a fresh data folder.
  json boot = reports.outcome("get_bootstrap_data");
  ASSERT_TRUE(boot.contains("ok")) << dump(boot);
  EXPECT_EQ(boot["ok"]["app_version"], "0.1.18");
  ASSERT_TRUE(boot["ok"]["tasks"].is_array()) << dump(boot);
  EXPECT_EQ(boot["ok"]["tasks"].size(), 14u);
  const std::string language = boot["ok"]["settings"].value("language", "");
  EXPECT_EQ(language, "zh-CN") << "LANG is C.UTF-8, so the stored language is the default one";
  EXPECT_EQ(boot["ok"]["today_stats"].value("completed_total", -1), 0);

  // The new task: an id of the program's own, the title intact.
  json saved = reports.outcome("save_task");
  ASSERT_TRUE(saved.contains("ok") && saved["ok"].is_array()) << dump(saved);
  ASSERT_EQ(saved["ok"].size(), 15u) << dump(saved);
  const json custom = saved["ok"].back();
  const std::string task_id = custom.value("id", "");
  EXPECT_TRUE(std::regex_match(task_id, std::regex("^custom-[0-9a-f]{8}$"))) << task_id;
  const std::string title = "Wrist circles ✓ 手腕";
  EXPECT_EQ(custom.value("title", ""), title);
  EXPECT_EQ(custom.value("builtin", true), false);

  EXPECT_EQ(reports.result("trigger_task_now"), json::parse(R"({"ok": null})"));

  // The preview, as the dashboard and the HUD's own page read it.
  json popup = reports.outcome("get_active_popup");
  ASSERT_TRUE(popup.contains("ok") && popup["ok"].is_object()) << dump(popup);
  EXPECT_EQ(popup["ok"].value("preview_only", false), true);
  EXPECT_EQ(popup["ok"]["task"].value("id", ""), task_id);
  EXPECT_EQ(popup["ok"]["task"].value("title", ""), title);
  const std::string session_id = popup["ok"].value("session_id", "");
  EXPECT_FALSE(session_id.empty());
  EXPECT_EQ(reports.result("hud_shown"), json::parse(R"({"ok": true})"))
      << "the trigger builds the HUD window, whose page loads and reads the popup";
  EXPECT_EQ(reports.result("hud_popup"), reports.result("get_active_popup"));

  EXPECT_EQ(reports.result("complete_popup_action"), json::parse(R"({"ok": null})"));
  EXPECT_EQ(reports.result("complete_again"), json::parse(R"({"ok": null})"))
      << "a second answer to the same popup is harmless";
  EXPECT_EQ(reports.result("get_active_popup_after"), json::parse(R"({"ok": null})"));

  EXPECT_EQ(reports.result("unknown_command"), json::parse(R"({"err": "Command nope not found", "type": "string"})"));
  const std::string builtin_text = language == "en" ? "Built-in modules cannot be deleted." : "内置模块不可删除。";
  EXPECT_EQ(reports.result("delete_builtin"), (json{{"err", builtin_text}, {"type", "string"}}));

  // save_task, trigger_task_now and the first completion change data; the
  // ignored answer, the refused deletion and the reads do not.
  EXPECT_EQ(reports.result("state_changed"), json::parse(R"({"ok": [null, null, null]})"));
  EXPECT_EQ(forwarded["main"], (std::vector<std::string>{"get_bootstrap_data", "save_task", "trigger_task_now",
                                                         "get_active_popup", "complete_popup_action",
                                                         "complete_popup_action", "get_active_popup", "nope",
                                                         "delete_task"}));
  EXPECT_EQ(forwarded["reminder-hud"], (std::vector<std::string>{"get_active_popup"}));
  EXPECT_EQ(forwarded.size(), 2u);

  // The completion dismissed the popup windows. The wait stays well under
  // ten seconds: that long after the page's last message WebKit lets go of
  // its shared script context, which the sanitizers of the test build report
  // from inside JavaScriptCore, and that would hide this test's own message.
  EXPECT_TRUE(pump_until([&] { return !host->window_exists("reminder-hud"); }, 5s))
      << "the HUD window is still open after the completion";

  // On disk: the task list holds the custom task, the built-in one survived.
  const std::string day_before = today_key();
  json tasks = json::parse(test::read_file(data_dir / "tasks.json"), nullptr, false);
  ASSERT_TRUE(tasks.is_array()) << test::read_file(data_dir / "tasks.json");
  EXPECT_EQ(tasks.size(), 15u);
  const json* stored = nullptr;
  bool eye_rest = false;
  for (const json& t : tasks) {
    if (t.value("id", "") == task_id) stored = &t;
    eye_rest = eye_rest || t.value("id", "") == "builtin-eye-rest";
  }
  ASSERT_NE(stored, nullptr) << "tasks.json lacks " << task_id;
  EXPECT_EQ(*stored, custom) << "what is stored is what the command answered";
  EXPECT_EQ(stored->value("kind", ""), "custom");
  EXPECT_TRUE(eye_rest);

  // On disk: today's statistics count the one completion.
  json stats = json::parse(test::read_file(data_dir / "stats.json"), nullptr, false);
  ASSERT_TRUE(stats.is_object()) << test::read_file(data_dir / "stats.json");
  ASSERT_EQ(stats.size(), 1u) << dump(stats);
  const std::string day = stats.begin().key();
  const std::string day_after = today_key();
  EXPECT_TRUE(day == day_before || day == day_after) << day << " is not today (" << day_after << ")";
  json today = stats.begin().value();
  EXPECT_EQ(today.value("date", ""), day);
  EXPECT_EQ(today.value("completed_total", -1), 1);
  EXPECT_EQ(today.value("custom_count", -1), 1);
  EXPECT_EQ(today.value("water_ml", -1), 0);
  EXPECT_EQ(today.value("active_seconds_trained", -1), 0);
  int hourly = 0;
  for (const json& h : today["hourly_counts"]) hourly += h.get<int>();
  EXPECT_EQ(hourly, 1);
  ASSERT_EQ(today["logs"].size(), 1u) << dump(today);
  json log = today["logs"][0];
  EXPECT_EQ(log.value("title", ""), title);
  EXPECT_EQ(log.value("kind", ""), "custom");
  EXPECT_TRUE(log["mode_name"].is_null()) << dump(log);
  EXPECT_EQ(log.value("duration_secs", -1), 0);
  EXPECT_EQ(log.value("water_ml", -1), 0);
  EXPECT_TRUE(std::regex_match(log.value("time", ""), std::regex("^[0-2][0-9]:[0-5][0-9]$"))) << dump(log);
  ASSERT_TRUE(today["progress_ledger"].contains(task_id)) << "a custom task without a goal counts under its id: "
                                                          << dump(today["progress_ledger"]);
  EXPECT_EQ(today["progress_ledger"][task_id].value("value", -1), 1);
  EXPECT_EQ(today["progress_ledger"][task_id].value("checkins", -1), 1);

  const auto total_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - test_start).count();
  std::printf("[ measured ] whole test: %lld ms\n", static_cast<long long>(total_ms));
}

}  // namespace
}  // namespace mv

int main(int argc, char** argv) {
  // The stored language follows LANG on a fresh data folder; pin it.
  ::setenv("LANG", "C.UTF-8", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
