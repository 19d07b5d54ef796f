// The command argument reader: any body, read as every kind of argument the
// commands take. It either yields the value or throws the one argument error
// whose text names the key and the command; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/commands/commands_args.h"
#include "core/records/settings.h"
#include "core/records/task.h"
#include "fuzz_check.h"

namespace {

template <typename Read>
void expect_value_or_argument_error(std::string_view key, Read read) {
  try {
    read();
  } catch (const mv::CommandArgumentError& e) {
    const std::string text = e.what();
    FUZZ_CHECK(text.rfind("invalid args `" + std::string(key) + "` for command `fuzz`: ", 0) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mv::platform::Invocation invocation;
  invocation.command = "fuzz";
  invocation.args_json.assign(reinterpret_cast<const char*>(data), size);
  const mv::CommandArgs args("fuzz", invocation);
  expect_value_or_argument_error("newSettings", [&] { (void)args.required<mv::AppSettings>("newSettings"); });
  expect_value_or_argument_error("task", [&] { (void)args.required<mv::ReminderTask>("task"); });
  expect_value_or_argument_error("taskId", [&] { (void)args.required<std::string>("taskId"); });
  expect_value_or_argument_error("minutes", [&] { (void)args.optional<std::uint32_t>("minutes"); });
  expect_value_or_argument_error("kind", [&] { (void)args.optional<mv::ModuleKind>("kind"); });
  expect_value_or_argument_error("volume", [&] { (void)args.required<float>("volume"); });
  expect_value_or_argument_error("width", [&] { (void)args.f64("width"); });
  return 0;
}
