// The command interface assembled on the fake host: built-in tasks, an
// English user, a private data folder, and helpers that invoke a command the
// way the page bridge does and read what it answered.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/clock.h"
#include "core/base/json_read.h"
#include "core/commands/commands.h"
#include "core/engine/popup.h"
#include "core/engine/triggers.h"
#include "core/records/catalogue.h"
#include "core/records/json_store.h"
#include "platform/fake/fake_host.h"
#include "platform/fake/fake_popup_windows.h"
#include "platform/fake/fake_presence.h"
#include "platform/fake/fake_sound.h"
#include "support/app_state.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv::test {

class RecordingShell : public ShellActions {
 public:
  void open_main_window() override { record("open"); }
  void refresh_tray_menu(const std::string& language, bool fullscreen) override {
    record("menu " + language + (fullscreen ? " on" : " off"));
  }
  void schedule_update_check(std::uint64_t delay_ms) override { record("check " + std::to_string(delay_ms)); }
  void run_update_check_flow() override { record("flow"); }
  std::vector<std::string> calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  void record(std::string s) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.push_back(std::move(s));
  }
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

class RecordingInstaller : public platform::Installer {
 public:
  Status install(std::string_view) override {
    ++installs;
    return {};
  }
  std::atomic<int> installs{0};
};

// A fake host that, when asked, notes for every emitted event whether the
// AppState lock was held at that moment: another thread tries to take it,
// and an event emitted under the lock sees that thread still waiting.
class LockProbingHost : public platform::FakeHost {
 public:
  ~LockProbingHost() override {
    for (auto& t : probes_) t.join();
  }

  Status emit(std::string_view event, std::string_view payload_json) override {
    if (AppStateHandle state = probe_state) {
      auto taken = std::make_shared<std::atomic<bool>>(false);
      std::thread t([state, taken] {
        auto lock = state->lock();
        taken->store(true);
      });
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
      while (!taken->load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      {
        std::lock_guard<std::mutex> lock(probe_mutex_);
        held_at_emit.emplace_back(std::string(event), !taken->load());
        probes_.push_back(std::move(t));
      }
    }
    return FakeHost::emit(event, payload_json);
  }

  AppStateHandle probe_state;
  std::vector<std::pair<std::string, bool>> held_at_emit;

 private:
  std::mutex probe_mutex_;
  std::vector<std::thread> probes_;
};

// What the dispatcher did with one invocation.
struct Reply {
  bool handled = false;
  bool answered = false;
  bool ok = false;
  std::string text;  // the JSON result, or the error text

  json::Value json() const {
    auto parsed = json::parse_strict(text);
    EXPECT_TRUE(parsed.ok()) << text;
    return parsed ? std::move(parsed).value() : json::Value{};
  }
};

inline ReminderTask custom_task(std::string id, std::string title = "stretch") {
  return TaskBuilder(std::move(id))
      .kind(ModuleKind::custom)
      .title(std::move(title))
      .icon("sparkle")
      .every(30)
      .sound("drop");
}


class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() {
    AppState st = english_app_state(dir.path());
    st.tasks = builtin_catalogue();
    sync_timers_with_tasks(st.timers, unix_now(), st.tasks);
    shared = std::make_shared<SharedAppState>(std::move(st));
    host.state().manage(shared);
    host.fake_monitors = {platform::Monitor{"m", 0, 0, 1920, 1080, 0, 0, 1920, 1040, 1.5}};
    host.fake_cursor = std::pair{100.0, 100.0};

    services.app = App{&host, &presence, &sound, &popups, nullptr, &shell};
    services.runtime = &runtime;
    services.installer = &installer;
    // No key and no endpoint: every check fails at once, without a network.
    services.updater.now = [] { return unix_now(); };
  }

  Reply invoke(const std::string& command, const std::string& args = "{}") {
    platform::Invocation inv;
    inv.window_label = "main";
    inv.command = command;
    inv.args_json = args;
    return run(std::move(inv));
  }

  Reply invoke_raw(const std::string& command, std::string body, std::map<std::string, std::string> headers = {}) {
    platform::Invocation inv;
    inv.window_label = "main";
    inv.command = command;
    inv.args_json = "{}";
    inv.raw_body = std::move(body);
    inv.headers = std::move(headers);
    return run(std::move(inv));
  }

  // The answer of a command that answers from another thread.
  Reply invoke_async(const std::string& command, std::thread::id* answered_on = nullptr) {
    platform::Invocation inv;
    inv.command = command;
    inv.args_json = "{}";
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Reply r;
    r.handled = invoke_handler(services, std::move(inv), [promise, answered_on](Result<std::string> result) {
      Reply x;
      x.answered = true;
      x.ok = result.ok();
      x.text = result.ok() ? result.value() : result.error();
      if (answered_on) *answered_on = std::this_thread::get_id();
      promise->set_value(std::move(x));
    });
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << command << " never answered";
      return r;
    }
    Reply x = future.get();
    x.handled = r.handled;
    return x;
  }

  Reply run(platform::Invocation inv) {
    Reply r;
    int answers = 0;
    r.handled = invoke_handler(services, std::move(inv), [&](Result<std::string> result) {
      ++answers;
      r.answered = true;
      r.ok = result.ok();
      r.text = result.ok() ? result.value() : result.error();
    });
    EXPECT_LE(answers, 1) << "answered twice";
    return r;
  }

  // Only the names of the events sent, in order.
  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& e : host.emitted()) out.push_back(e.event);
    return out;
  }

  // Stores a popup the way every creator does and returns it.
  ActivePopupPayload start_popup(const std::string& task_id, bool preview = false) {
    auto st = shared->lock();
    const ReminderTask* t = find_task(st->tasks, task_id);
    EXPECT_NE(t, nullptr) << task_id;
    auto p = build_active_popup_payload(*st, t ? *t : custom_task(task_id), preview, unix_now());
    st->active_popup = p;
    st->popup_shown_at = unix_now();
    return p;
  }

  void add_task(const ReminderTask& t) {
    auto st = shared->lock();
    st->tasks.push_back(t);
    sync_timers_with_tasks(st->timers, unix_now(), st->tasks);
  }

  // A folder in place of the store's temporary file: its next write fails
  // with the system's own text, whoever runs the test.
  std::string block_store(const std::string& file) {
    const fs::path tmp = temporary_sibling(dir / file);
    fs::create_directories(tmp);
    return write_store_file(dir / file, "{}").error();
  }

  std::string today() const { return today_key(); }

  test::ScopedEnv tz{"TZ", "UTC0"};
  test::TempDir dir;
  LockProbingHost host;
  platform::FakePresence presence;
  platform::FakeSound sound;
  platform::FakePopupWindows popups;
  RecordingShell shell;
  RecordingInstaller installer;
  Runtime runtime{2};
  CommandServices services;
  AppStateHandle shared;
};

}  // namespace mv::test
