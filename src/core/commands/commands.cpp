/*
 * Routes each page invocation by name to a command body and turns the outcome into JSON text or an
 * error. The two update commands are tried first and go to the runtime; the others come from a
 * static table and run on the calling thread. For those, the handler looks up the state if the
 * entry asks for it, reads the arguments, runs the body and passes its answer to the responder. An
 * empty answer means that the program is restarting and the responder is not called.
 */
#include "core/commands/commands.h"

#include <optional>
#include <utility>

#include "core/base/clock.h"
#include "core/base/json_writer.h"
#include "core/commands/backup.h"
#include "core/commands/bootstrap.h"
#include "core/commands/commands_args.h"
#include "core/commands/commands_logging.h"
#include "core/commands/commands_popup.h"
#include "core/commands/commands_settings.h"
#include "core/commands/commands_tasks.h"
#include "core/commands/commands_update.h"
#include "core/engine/popup.h"
#include "core/engine/quit.h"
#include "core/media/media_import.h"

namespace mv {

namespace {

// What a body hands back: an answer, or nothing at all when the program is
// going away.
using Answer = std::optional<Result<std::string>>;

// Borrowed views for the length of one synchronous run: the references and the state pointer
// belong to invoke_handler's frame or its caller, so a body must not keep them for later work.
struct Call {
  const CommandServices& services;
  const platform::Invocation& invocation;
  const CommandArgs& args;
  SharedAppState* state;  // set for the commands that need it
};

const char* const kNull = "null";

template <typename T>
Answer encode(const T& value) {
  return Result<std::string>(json::to_json(value));
}

// Overload resolution prefers this form for a Result, so an error becomes the command's error and
// only a success reaches the plain overload to be written as JSON.
template <typename T>
Answer encode(const Result<T>& result) {
  if (!result) return Result<std::string>(make_error(result.error()));
  return encode(result.value());
}

Answer encode_status(const Status& status) {
  if (!status) return Result<std::string>(make_error(status.error()));
  return Result<std::string>(std::string(kNull));
}

// For a body whose result is itself a text: the backup document travels as one escaped JSON
// string, not as a nested object.
Answer encode_text(std::string_view text) {
  std::string out;
  json::append_escaped(out, text);
  return Result<std::string>(std::move(out));
}

// The data folder and the language, copied under a short lock: the media
// imports do all their file work without it.
std::pair<fs::path, std::string> media_context(SharedAppState& state) {
  // The returned pair is filled before the lock is released at the end of the scope, so both
  // copies come from the same moment.
  auto st = state.lock();
  return {st->data_dir, st->settings.language};
}

// The view points into the invocation's own header map, so it is valid only as long as the
// invocation is. A header that is absent gives nullopt, which differs from one that is present but
// empty.
std::optional<std::string_view> header(const platform::Invocation& inv, const std::string& name) {
  auto it = inv.headers.find(name);
  if (it == inv.headers.end()) return std::nullopt;
  return std::string_view(it->second);
}

// `run` is a plain function pointer, so the table's lambdas capture nothing and get everything
// through Call. An entry whose body dereferences `state` must set `needs_state`; otherwise
// invoke_handler leaves the pointer null.
struct Command {
  std::string_view name;
  bool needs_state;
  Answer (*run)(Call&);
};

// The table: the arguments of each command in the order they are taken.
const Command kSyncCommands[] = {
    {"get_bootstrap_data", true,
     [](Call& c) -> Answer {
       // The bootstrap data is already serialised JSON, so it is wrapped as it stands; passing it
       // through encode would turn it into a JSON string.
       return Result<std::string>(
           serialize_bootstrap_data(get_bootstrap_data(c.services.app, *c.state)));
     }},
    {"update_settings", true,
     [](Call& c) -> Answer {
       auto settings = c.args.required<AppSettings>("newSettings");
       return encode(update_settings(c.services.app, *c.state, std::move(settings)));
     }},
    {"save_task", true,
     [](Call& c) -> Answer {
       auto task = c.args.required<ReminderTask>("task");
       return encode(save_task(c.services.app, *c.state, std::move(task)));
     }},
    {"delete_task", true,
     [](Call& c) -> Answer {
       auto task_id = c.args.required<std::string>("taskId");
       return encode(delete_task(c.services.app, *c.state, task_id));
     }},
    {"set_dnd_minutes", true,
     [](Call& c) -> Answer {
       auto minutes = c.args.optional<std::uint32_t>("minutes");
       return encode(set_dnd_minutes(c.services.app, *c.state, minutes));
     }},
    {"trigger_task_now", true,
     [](Call& c) -> Answer {
       auto task_id = c.args.required<std::string>("taskId");
       auto mode = c.args.optional<std::string>("modeOverride");
       return encode_status(trigger_task_now(c.services.app, *c.state, task_id, mode));
     }},
    {"play_synth_audio", false,
     [](Call& c) -> Answer {
       // This entry asks for no state, so it can run even when the host has none to give.
       auto kind = c.args.required<std::string>("kind");
       auto id = c.args.required<std::string>("id");
       auto volume = c.args.required<float>("volume");
       play_synth_audio(c.services.app, kind, id, volume);
       return Result<std::string>(std::string(kNull));
     }},
    {"get_active_popup", true,
     [](Call& c) -> Answer {
       auto popup = get_active_popup(*c.state);
       // No active popup is a normal answer, null, and not an error.
       if (!popup) return Result<std::string>(std::string(kNull));
       return encode(*popup);
     }},
    {"complete_popup_action", true,
     [](Call& c) -> Answer {
       PopupAnswer a;
       a.session_id = c.args.optional<std::string>("sessionId");
       a.task_id = c.args.required<std::string>("taskId");
       a.action = c.args.required<std::string>("action");
       a.snooze_minutes = c.args.optional<std::uint32_t>("snoozeMinutes");
       a.water_ml_added = c.args.optional<std::uint32_t>("waterMlAdded");
       a.progress_delta = c.args.optional<std::uint32_t>("progressDelta");
       a.trained_seconds = c.args.optional<std::uint32_t>("trainedSeconds");
       a.mode_name = c.args.optional<std::string>("modeName");
       return encode_status(complete_popup_action(c.services.app, *c.state, a));
     }},
    {"quick_log_water", true,
     [](Call& c) -> Answer {
       auto ml = c.args.required<std::uint32_t>("ml");
       return encode(quick_log_water(c.services.app, *c.state, ml));
     }},
    {"quick_log_task_progress", true,
     [](Call& c) -> Answer {
       auto task_id = c.args.required<std::string>("taskId");
       auto delta = c.args.optional<std::uint32_t>("delta");
       return encode(quick_log_task_progress(c.services.app, *c.state, task_id, delta));
     }},
    {"log_manual_workout", true,
     [](Call& c) -> Answer {
       // Arguments are read in separate statements because C++ leaves the evaluation order of
       // function arguments open. This way the first bad one in the listed order decides the error
       // text, and the body starts only after all of them were read.
       auto kind = c.args.required<ModuleKind>("kind");
       auto title = c.args.required<std::string>("title");
       auto mode_name = c.args.optional<std::string>("modeName");
       auto duration = c.args.required<std::uint32_t>("durationSecs");
       return encode(log_manual_workout(c.services.app, *c.state, kind, title, mode_name, duration));
     }},
    {"import_user_media_path", true,
     [](Call& c) -> Answer {
       auto source = c.args.required<std::string>("sourcePath");
       auto [data_dir, language] = media_context(*c.state);
       return encode(import_user_media_path(data_dir, source, language));
     }},
    {"import_user_media_raw", true,
     [](Call& c) -> Answer {
       auto [data_dir, language] = media_context(*c.state);
       const platform::Invocation& inv = c.invocation;
       RawUpload upload;
       // Without a raw body the JSON arguments take its place and the flag tells the import so.
       // The body and header views point into the invocation, which outlives this call.
       upload.body_is_json = !inv.raw_body.has_value();
       upload.body = inv.raw_body ? std::string_view(*inv.raw_body) : std::string_view(inv.args_json);
       upload.file_name_header = header(inv, "x-file-name");
       upload.file_size_header = header(inv, "x-file-size");
       return encode(import_user_media_raw(data_dir, upload, language));
     }},
    {"set_hud_size", false,
     [](Call& c) -> Answer {
       auto width = c.args.f64("width");
       auto height = c.args.f64("height");
       set_hud_size(c.services.app, width, height);
       return Result<std::string>(std::string(kNull));
     }},
    {"open_dashboard_from_hud", true,
     [](Call& c) -> Answer {
       auto kind = c.args.optional<ModuleKind>("kind");
       // The runtime is dereferenced here and in dispatch_update_command, so the services must
       // carry one although its default is null.
       open_dashboard_from_hud(c.services.app, *c.services.runtime, *c.state, kind);
       return Result<std::string>(std::string(kNull));
     }},
    {"export_backup_json", true, [](Call& c) -> Answer { return encode_text(export_backup_json(*c.state)); }},
    {"quit_and_restart_app", true,
     [](Call& c) -> Answer {
       quit_and_restart_app(c.services.app, *c.state);
       return std::nullopt;
     }},
};

std::string state_missing_text(std::string_view command) {
  return "state not managed for command `" + std::string(command) + "`";
}

// The two update commands wait for the network, so they run on the runtime
// and answer from there.
bool dispatch_update_command(const CommandServices& services, const std::string& name,
                             platform::CommandResponder respond) {
  // Any other name returns false without touching the responder, which leaves the answer to the
  // caller.
  const bool check = name == "check_app_update";
  if (!check && name != "install_app_update") return false;
  // The task may outlive this call, so it takes copies of the app, the environment and the name.
  // The installer is copied only as a pointer; its owner must keep it alive until the task ends.
  App app = services.app;
  platform::Installer* installer = services.installer;
  UpdaterEnv env = services.updater;
  services.runtime->spawn([check, app, installer, env = std::move(env), name, respond = std::move(respond)] {
    // The state is looked up when the task runs, not when it is spawned, and a missing one is
    // answered as an error from there.
    AppStateHandle state = try_app_state(*app.host);
    if (!state) {
      respond(make_error(state_missing_text(name)));
      return;
    }
    if (check) {
      respond(json::to_json(check_app_update(app, *state, env)));
      return;
    }
    if (!installer) {
      respond(make_error("not available: this build cannot install updates"));
      return;
    }
    Status installed = install_app_update(app, *state, *installer, env);
    // A successful install has already asked for the restart; the page gets
    // no answer from a process that is going away.
    if (!installed) respond(make_error(installed.error()));
  });
  return true;
}

}  // namespace

void quit_and_restart_app(const App& app, SharedAppState& shared) {
  {
    // The inner scope releases the lock before the host is called. The timers are saved first and
    // the quit flag is set before the restart is requested, so code that runs during the restart
    // already sees the flag.
    auto st = shared.lock();
    save_scheduler_state_quietly(*st, app.now());
  }
  QUIT_REQUESTED.store(true);
  app.host->request_restart();
}

bool invoke_handler(const CommandServices& services, platform::Invocation invocation,
                      platform::CommandResponder respond) {
  // The responder is passed as a copy, because it is still needed below when the name is not an
  // update command.
  if (dispatch_update_command(services, invocation.command, respond)) return true;

  const Command* command = nullptr;
  for (const Command& c : kSyncCommands) {
    if (c.name == invocation.command) {
      command = &c;
      break;
    }
  }
  if (!command) {
    respond(make_error("Command " + invocation.command + " not found"));
    return false;
  }

  // Declared outside the block so that the handle stays in scope while the body uses the raw
  // pointer taken from it.
  AppStateHandle state;
  if (command->needs_state) {
    state = try_app_state(*services.app.host);
    // The name is a known command, so the result is true even though the answer is an error; false
    // is kept for unknown names.
    if (!state) {
      respond(make_error(state_missing_text(command->name)));
      return true;
    }
  }

  Answer answer;
  // Only argument errors become answers here. Other exceptions, such as the logic_error as_value
  // throws in the backup, pass on to the caller.
  try {
    CommandArgs args(command->name, invocation);
    Call call{services, invocation, args, state.get()};
    answer = command->run(call);
  } catch (const CommandArgumentError& e) {
    answer = Result<std::string>(make_error(e.what()));
  }
  // Quitting leaves the answer empty, and then the responder is dropped without a call.
  if (answer) respond(std::move(*answer));
  return true;
}

platform::CommandHandler make_command_handler(std::shared_ptr<const CommandServices> services) {
  // The closure shares ownership of the services, so the reference given to invoke_handler holds
  // for as long as the handler exists. The result can be ignored because unknown names have been
  // answered by then.
  return [services = std::move(services)](platform::Invocation invocation, platform::CommandResponder respond) {
    (void)invoke_handler(*services, std::move(invocation), std::move(respond));
  };
}

}  // namespace mv
