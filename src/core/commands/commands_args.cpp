/*
 * Parses the arguments of one command call once, then hands them out key by key as typed values. A
 * raw body or a parse failure is only remembered at construction; lookup, which both the typed
 * reads and f64 go through, turns it into an error at the first key asked for.
 */
#include "core/commands/commands_args.h"

namespace mv {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason) {
  std::string out = "invalid args `";
  out += key;
  out += "` for command `";
  out += command;
  out += "`: ";
  out += reason;
  return out;
}

CommandArgs::CommandArgs(std::string_view command, const platform::Invocation& invocation)
    : command_(command), raw_body_(invocation.raw_body.has_value()) {
  if (raw_body_) return;
  auto parsed = json::parse_strict(invocation.args_json);
  if (parsed) {
    body_ = std::move(parsed).value();
  } else {
    parse_error_ = parsed.error();
  }
}

const json::Value* CommandArgs::lookup(std::string_view key) const {
  if (raw_body_) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  if (parse_error_) fail(key, *parse_error_);
  // A body that is not an object has no keys.
  if (!body_.is_object()) return nullptr;
  // The scan runs to the end instead of stopping at the first match, so {"a":1,"a":2} yields 2.
  const json::Value* found = nullptr;
  for (const auto& [k, v] : body_.as_object()) {
    if (k == key) found = &v;
  }
  return found;
}

double CommandArgs::f64(std::string_view key) const {
  const json::Value* v = lookup(key);
  if (!v) fail(key, "command " + command_ + " missing required key " + std::string(key));
  try {
    return json::read_f64(*v);
  } catch (const json::ReadError& e) {
    // Rethrown through fail, so a misfit number reaches the caller as the same exception type as a
    // missing key.
    fail(key, e.what());
  }
}

void CommandArgs::fail(std::string_view key, const std::string& reason) const {
  throw CommandArgumentError(invalid_args_text(key, command_, reason));
}

}  // namespace mv
