// Taking a command's arguments out of an invocation. Every argument is one
// camelCase key of the JSON body object, read by the same codecs as the
// stores, so a task sent by the page obeys exactly the rules of "tasks.json".
// The first argument that does not fit ends the command with one text:
// "invalid args `<key>` for command `<command>`: <reason>".
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/base/json_read.h"
#include "core/base/json_value.h"
#include "core/ports/host_types.h"
#include "core/records/module_kind.h"

namespace mv {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// Thrown by CommandArgs for the first argument that fails; the dispatcher
// answers the invocation with its text and nothing of the body runs.
struct CommandArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CommandArgs {
 public:
  CommandArgs(std::string_view command, const platform::Invocation& invocation);

  // Missing, null or of the wrong kind: an error.
  template <typename T>
  T required(std::string_view key) const {
    const json::Value* v = lookup(key);
    if (!v) fail(key, "command " + command_ + " missing required key " + std::string(key));
    return decode<T>(key, *v);
  }

  // Missing or null: nothing. Anything else must fit the kind.
  template <typename T>
  std::optional<T> optional(std::string_view key) const {
    const json::Value* v = lookup(key);
    if (!v || v->is_null()) return std::nullopt;
    return decode<T>(key, *v);
  }

  // Any JSON number.
  double f64(std::string_view key) const;

 private:
  // The value under the key (the last one, when the key is given twice), or
  // nullptr. Throws the "bytes payload" reason for a raw-body invocation.
  const json::Value* lookup(std::string_view key) const;

  template <typename T>
  T decode(std::string_view key, const json::Value& v) const {
    auto read = json::read_value<T>(v);
    if (!read) fail(key, read.error());
    return std::move(read).value();
  }

  [[noreturn]] void fail(std::string_view key, const std::string& reason) const;

  std::string command_;
  bool raw_body_ = false;
  std::optional<std::string> parse_error_;
  json::Value body_;
};

}  // namespace mv
