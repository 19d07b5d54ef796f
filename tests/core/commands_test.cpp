// The command dispatcher: names, argument kinds and their error texts, result
// encoding, where "state-changed" falls relative to the lock, the two update
// commands on the runtime, and the restart.
#include "command_test_support.h"

#include "core/engine/quit.h"
#include "core/engine/scheduler_state.h"

namespace mv {
namespace {

using test::CommandFixture;
using test::Reply;

class CommandDispatcher : public CommandFixture {};

TEST_F(CommandDispatcher, UnknownNamesAreAnsweredNotFound) {
  // Names are matched exactly: no case folding, no trimming, and an empty name is simply unknown.
  for (const char* name : {"GET_BOOTSTRAP_DATA", "Get_bootstrap_data", " get_bootstrap_data", "get_bootstrap_data ",
                           "", "invoke_handler"}) {
    Reply r = invoke(name);
    // Not handled, yet answered: the dispatcher itself sends the error. The name is quoted as it
    // came, so the empty one gives "Command  not found" with two blanks in the middle.
    EXPECT_FALSE(r.handled) << name;
    EXPECT_TRUE(r.answered) << name;
    EXPECT_FALSE(r.ok) << name;
    EXPECT_EQ(r.text, "Command " + std::string(name) + " not found");
  }
  EXPECT_TRUE(host.emitted().empty());
}

TEST_F(CommandDispatcher, EveryKnownNameIsHandled) {
  // Each name reaches its own entry. A raw body stops every command with
  // arguments at its first one; the others only read.
  for (std::string_view name : kCommandNames) {
    // These three have tests of their own further down. The restart never answers, and the two
    // update commands answer from another thread, so the reply would not be there when the call
    // returns.
    if (name == "quit_and_restart_app" || name == "check_app_update" || name == "install_app_update") continue;
    Reply r = invoke_raw(std::string(name), "x");
    EXPECT_TRUE(r.handled) << name;
    EXPECT_TRUE(r.answered) << name;
  }
}

// The text has a fixed frame, "invalid args `key` for command `name`: ", followed by the reason.
// Callers see it word for word, so the whole string is compared.
TEST_F(CommandDispatcher, ArgumentErrorsNameKeyCommandAndReason) {
  struct Case {
    const char* command;
    // A body that is an array or a bare string counts as one without keys, and "taskid" does not
    // match "taskId". For u32 the value 5.0 is refused although it is whole, and is reported as
    // `5`; 4294967296 is one more than the type can hold. A missing sessionId is passed over, so
    // the error then names action instead.
    const char* args;
    const char* text;
  } cases[] = {
      {"delete_task", "{}",
       "invalid args `taskId` for command `delete_task`: command delete_task missing required key taskId"},
      {"delete_task", "[\"builtin-eye-rest\"]",
       "invalid args `taskId` for command `delete_task`: command delete_task missing required key taskId"},
      {"delete_task", "\"builtin-eye-rest\"",
       "invalid args `taskId` for command `delete_task`: command delete_task missing required key taskId"},
      {"delete_task", R"({"taskId":null})",
       "invalid args `taskId` for command `delete_task`: invalid type: null, expected a string"},
      {"delete_task", R"({"taskid":"x"})",
       "invalid args `taskId` for command `delete_task`: command delete_task missing required key taskId"},
      {"set_dnd_minutes", R"({"minutes":1.5})",
       "invalid args `minutes` for command `set_dnd_minutes`: invalid type: floating point `1.5`, expected u32"},
      {"set_dnd_minutes", R"({"minutes":5.0})",
       "invalid args `minutes` for command `set_dnd_minutes`: invalid type: floating point `5`, expected u32"},
      {"set_dnd_minutes", R"({"minutes":-1})",
       "invalid args `minutes` for command `set_dnd_minutes`: invalid value: integer `-1`, expected u32"},
      {"set_dnd_minutes", R"({"minutes":4294967296})",
       "invalid args `minutes` for command `set_dnd_minutes`: invalid value: integer `4294967296`, expected u32"},
      {"set_dnd_minutes", R"({"minutes":"30"})",
       "invalid args `minutes` for command `set_dnd_minutes`: invalid type: string \"30\", expected u32"},
      {"quick_log_water", R"({"ml":null})",
       "invalid args `ml` for command `quick_log_water`: invalid type: null, expected u32"},
      {"log_manual_workout", R"({"kind":"Hydration","title":"t","durationSecs":1})",
       "invalid args `kind` for command `log_manual_workout`: unknown variant `Hydration`, expected one of "
       "`hydration`, `eye_rest`, `cervical`, `wrist`, `upper_back`, `standing`, `kegel`, `calf_raise`, "
       "`breathing`, `micro_check`, `chair_squat`, `hip_flexor`, `thoracic_rotation`, `ankle_pump` or `custom`"},
      // Arguments are taken in order: the first that fails is the one reported.
      {"log_manual_workout", R"({"kind":"kegel","modeName":3})",
       "invalid args `title` for command `log_manual_workout`: command log_manual_workout missing required key title"},
      {"log_manual_workout", R"({"kind":"kegel","title":"t","modeName":3})",
       "invalid args `modeName` for command `log_manual_workout`: invalid type: integer `3`, expected a string"},
      {"log_manual_workout", R"({"kind":"kegel","title":"t"})",
       "invalid args `durationSecs` for command `log_manual_workout`: command log_manual_workout missing required "
       "key durationSecs"},
      {"complete_popup_action", R"({"sessionId":7,"taskId":"a","action":"skip"})",
       "invalid args `sessionId` for command `complete_popup_action`: invalid type: integer `7`, expected a string"},
      {"complete_popup_action", R"({"taskId":"a"})",
       "invalid args `action` for command `complete_popup_action`: command complete_popup_action missing required "
       "key action"},
      {"play_synth_audio", R"({"kind":"preset","id":"bowl","volume":"loud"})",
       "invalid args `volume` for command `play_synth_audio`: invalid type: string \"loud\", expected f32"},
      {"set_hud_size", R"({"width":300})",
       "invalid args `height` for command `set_hud_size`: command set_hud_size missing required key height"},
      {"open_dashboard_from_hud", R"({"kind":"eye-rest"})",
       "invalid args `kind` for command `open_dashboard_from_hud`: unknown variant `eye-rest`, expected one of "
       "`hydration`, `eye_rest`, `cervical`, `wrist`, `upper_back`, `standing`, `kegel`, `calf_raise`, "
       "`breathing`, `micro_check`, `chair_squat`, `hip_flexor`, `thoracic_rotation`, `ankle_pump` or `custom`"},
      // Records follow the stores' own rules.
      {"update_settings", R"({"newSettings":null})",
       "invalid args `newSettings` for command `update_settings`: invalid type: null, expected struct AppSettings"},
      {"update_settings", R"({"newSettings":{"theme":1}})",
       "invalid args `newSettings` for command `update_settings`: invalid type: integer `1`, expected a string"},
      {"update_settings", R"({"newSettings":{"theme":"dark","theme":"light"}})",
       "invalid args `newSettings` for command `update_settings`: duplicate field `theme`"},
      {"save_task", R"({"task":{"id":"x"}})",
       "invalid args `task` for command `save_task`: missing field `builtin`"},
      {"save_task", "{}", "invalid args `task` for command `save_task`: command save_task missing required key task"},
  };
  // Copies made before the first case. One comparison after the loop then covers all the commands
  // in the table.
  const TaskList tasks_before = shared->lock()->tasks;
  const AppSettings settings_before = shared->lock()->settings;
  for (const auto& c : cases) {
    Reply r = invoke(c.command, c.args);
    EXPECT_TRUE(r.handled);
    EXPECT_FALSE(r.ok) << c.command << " " << c.args;
    EXPECT_EQ(r.text, c.text) << c.args;
  }
  // Nothing ran: no event, no window, no file, no change.
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_TRUE(popups.jobs().empty());
  EXPECT_FALSE(fs::exists(dir / "tasks.json"));
  EXPECT_FALSE(fs::exists(dir / "settings.json"));
  EXPECT_FALSE(fs::exists(dir / "stats.json"));
  EXPECT_EQ(shared->lock()->tasks, tasks_before);
  EXPECT_EQ(shared->lock()->settings, settings_before);
  // None of the refused values for minutes may have started a pause.
  EXPECT_FALSE(shared->lock()->dnd_until);
}

TEST_F(CommandDispatcher, BytesPayloadIsRefusedForTheFirstArgument) {
  struct Case {
    const char* command;
    // The first argument the command reads, which is the one the error has to name. Being optional
    // does not help: minutes and sessionId may be absent from an object, but a bytes payload is
    // still an error.
    const char* key;
  } cases[] = {
      {"delete_task", "taskId"},         {"set_dnd_minutes", "minutes"},  // optional too
      {"complete_popup_action", "sessionId"}, {"update_settings", "newSettings"},
      {"play_synth_audio", "kind"},      {"open_dashboard_from_hud", "kind"},
      {"import_user_media_path", "sourcePath"},
  };
  for (const auto& c : cases) {
    // These bytes would be a valid body for delete_task if parsed. They are refused for the way
    // they were sent, whatever they contain.
    Reply r = invoke_raw(c.command, "{\"taskId\":\"x\"}");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "invalid args `" + std::string(c.key) + "` for command `" + c.command + "`: command " +
                          c.command + " expected a value for key " + c.key + " but the IPC call used a bytes payload");
  }
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_FALSE(shared->lock()->dnd_until);
}

TEST_F(CommandDispatcher, OptionalArgumentsAndLenientKinds) {
  // An empty object and a null both mean "no minutes": the pause ends.
  shared->lock()->dnd_until = unix_now() + 999;
  Reply r = invoke("set_dnd_minutes", "{}");
  EXPECT_TRUE(r.ok) << r.text;
  EXPECT_FALSE(shared->lock()->dnd_until);
  // Set again because the call above has cleared it; without this the null case would pass without
  // doing anything.
  shared->lock()->dnd_until = unix_now() + 999;
  r = invoke("set_dnd_minutes", R"({"minutes":null})");
  EXPECT_TRUE(r.ok) << r.text;
  EXPECT_FALSE(shared->lock()->dnd_until);

  // A whole number is a fine f32.
  r = invoke("play_synth_audio", R"({"kind":"preset","id":"bowl","volume":1})");
  EXPECT_TRUE(r.ok) << r.text;
  EXPECT_EQ(r.text, "null");
  EXPECT_EQ(sound.played().size(), 1u);

  // Keys a command does not read are ignored.
  r = invoke("delete_task", R"({"taskId":"custom-none","extra":[1,2],"minutes":-1})");
  EXPECT_TRUE(r.ok) << r.text;

  // A command without arguments ignores whatever body it is given.
  EXPECT_EQ(invoke("get_active_popup", "[1,2,3]").text, "null");
  // Not even a bytes payload matters here, as there is no argument whose reading could fail.
  EXPECT_EQ(invoke_raw("get_active_popup", "\x01\x02").text, "null");
  EXPECT_TRUE(invoke("get_bootstrap_data", "\"junk\"").ok);
}

TEST_F(CommandDispatcher, ResultsAreCompactJsonNullOrAString) {
  Reply r = invoke("get_active_popup");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "null");

  r = invoke("export_backup_json");
  ASSERT_TRUE(r.ok);
  json::Value v = r.json();
  // The outer value has to be a string and not an object: the receiver gets the finished file text
  // and need not format it again.
  ASSERT_TRUE(v.is_string()) << "the backup travels as one JSON string";
  // Searching backwards from position 0 is a test for a prefix. The text inside is indented by two
  // blanks and starts with exported_at, unlike the compact answers of the other commands.
  EXPECT_EQ(v.as_string().rfind("{\n  \"exported_at\": ", 0), 0u);

  r = invoke("delete_task", R"({"taskId":"nobody"})");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, json::to_json(shared->lock()->tasks));
  EXPECT_EQ(r.text.find('\n'), std::string::npos);
}

TEST_F(CommandDispatcher, WithoutStateTheBodiesDoNotRun) {
  platform::FakeHost bare;
  // A copy whose host is swapped for one without any managed state, so the fixture's own services
  // stay as they are. The arguments below are valid, which leaves the absent state as the only
  // reason to fail.
  CommandServices s = services;
  s.app.host = &bare;
  platform::Invocation inv;
  inv.command = "delete_task";
  inv.args_json = R"({"taskId":"x"})";
  std::string text;
  // Counts as handled although the body does not run. The callback writes to a local variable that
  // is checked right after, so the answer has to arrive before the call returns.
  EXPECT_TRUE(invoke_handler(s, inv, [&](Result<std::string> r) { text = r.ok() ? r.value() : r.error(); }));
  EXPECT_EQ(text, "state not managed for command `delete_task`");
}

TEST_F(CommandDispatcher, StateChangedIsSentUnderTheLockOnlyForDataChanges) {
  // Lets the fake host find out, at the moment of each event, whether the state lock is held, and
  // note it next to the event's name.
  host.probe_state = shared;
  add_task(test::custom_task("custom-aa"));
  struct Case {
    std::string command;
    std::string args;
    // True for the commands that change stored data or the pause: they announce while still
    // holding the lock. Triggering a task, finishing a popup and opening the dashboard announce
    // after letting it go.
    bool under_lock;
    // Preparation a case needs right before its call; most have none. The popup case starts one
    // and empties its session id, as its arguments carry no sessionId.
    std::function<void()> before;
  } cases[] = {
      {"update_settings", R"({"newSettings":{"theme":"dark"}})", true, {}},
      {"save_task", "{\"task\":" + json::to_json(test::custom_task("custom-bb")) + "}", true, {}},
      {"delete_task", R"({"taskId":"custom-bb"})", true, {}},
      {"set_dnd_minutes", R"({"minutes":5})", true, {}},
      {"quick_log_water", R"({"ml":100})", true, {}},
      {"quick_log_task_progress", R"({"taskId":"builtin-eye-rest"})", true, {}},
      {"log_manual_workout", R"({"kind":"wrist","title":"t","durationSecs":5})", true, {}},
      {"trigger_task_now", R"({"taskId":"custom-aa"})", false, {}},
      {"complete_popup_action", R"({"taskId":"custom-aa","action":"skip"})", false,
       [this] { start_popup("custom-aa"); shared->lock()->active_popup->session_id.clear(); }},
      {"open_dashboard_from_hud", "{}", false, {}},
  };
  for (auto& c : cases) {
    // An empty std::function throws when called, hence the test.
    if (c.before) c.before();
    // Has to follow the preparation, so that an event sent while setting up is not counted as the
    // command's own.
    host.held_at_emit.clear();
    Reply r = invoke(c.command, c.args);
    ASSERT_TRUE(r.ok) << c.command << ": " << r.text;
    // Exactly one event per command. This must stop the test on failure, because the next lines
    // read the first element.
    ASSERT_EQ(host.held_at_emit.size(), 1u) << c.command;
    EXPECT_EQ(host.held_at_emit[0].first, "state-changed") << c.command;
    EXPECT_EQ(host.held_at_emit[0].second, c.under_lock) << c.command;
  }
  // Reads send nothing.
  host.held_at_emit.clear();
  for (const char* read : {"get_bootstrap_data", "get_active_popup", "export_backup_json"}) {
    EXPECT_TRUE(invoke(read).ok);
  }
  EXPECT_TRUE(host.held_at_emit.empty());
}

TEST_F(CommandDispatcher, UpdateCommandsAnswerFromTheRuntime) {
  std::thread::id answered_on;
  Reply r = invoke_async("check_app_update", &answered_on);
  EXPECT_TRUE(r.handled);
  ASSERT_TRUE(r.ok) << r.text;
  // The answer comes from a thread of the runtime, not from the one that invoked the command, so a
  // slow check does not hold up the caller.
  EXPECT_NE(answered_on, std::this_thread::get_id());
  json::Value info = r.json();
  ASSERT_TRUE(info.is_object());
  // A check that fails is still a successful reply: the reason travels in error_hint and
  // update_available stays false.
  EXPECT_TRUE(info.find("error_hint")->is_string()) << r.text;
  EXPECT_FALSE(std::get<bool>(info.find("update_available")->v));
  // An on-demand check stores its result, a failed one too, and says so.
  EXPECT_TRUE(shared->lock()->update_info);
  EXPECT_EQ(events(), std::vector<std::string>{"state-changed"});

  // With no update found before, installing ends in an error that has a text, and the installer is
  // never started.
  r = invoke_async("install_app_update", &answered_on);
  EXPECT_TRUE(r.handled);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.text.empty());
  EXPECT_NE(answered_on, std::this_thread::get_id());
  EXPECT_EQ(installer.installs.load(), 0);

  // A build without an installer gets a fixed message of its own, again as an error and not as an
  // unknown command.
  services.installer = nullptr;
  r = invoke_async("install_app_update");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text, "not available: this build cannot install updates");
}

TEST_F(CommandDispatcher, QuitAndRestartSavesTimersAndNeverAnswers) {
  const ActivePopupPayload popup = start_popup("builtin-eye-rest");
  // Taken after the popup has started and before the restart, so it is exactly what the saved file
  // has to contain.
  const TimerMap timers = shared->lock()->timers;
  Reply r = invoke("quit_and_restart_app", "{\"anything\":1}");
  EXPECT_TRUE(r.handled);
  // Handled but left without an answer, as the process is about to be replaced. A caller must not
  // wait for a reply.
  EXPECT_FALSE(r.answered);
  EXPECT_TRUE(QUIT_REQUESTED.load());
  // The flag is shared by the whole process, so it is put back for the tests that follow. This
  // comes before the ASSERT below, which could otherwise leave the function with the flag still
  // set.
  QUIT_REQUESTED.store(false);
  EXPECT_EQ(host.restarts, 1);
  auto saved = load_scheduler_state(dir.path());
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->entries, timers);
  // The popup is left alone: the next start rebuilds its timer.
  EXPECT_EQ(shared->lock()->active_popup, popup);
  EXPECT_TRUE(host.emitted().empty());
}

}  // namespace
}  // namespace mv
