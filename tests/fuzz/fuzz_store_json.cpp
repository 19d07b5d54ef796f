// The strict reader of one store (chosen at build time by MV_FUZZ_STORE):
// no input may crash it, and whatever it accepts must be written and read
// back as the same record, in both layouts, so a value the program loads can
// always be saved and loaded again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/base/json_read.h"
#include "core/engine/scheduler_state.h"
#include "core/records/settings.h"
#include "core/records/stats.h"
#include "core/records/task.h"
#include "fuzz_check.h"

#if MV_FUZZ_STORE == 1
using Record = mv::AppSettings;
#elif MV_FUZZ_STORE == 2
using Record = mv::TaskList;
#elif MV_FUZZ_STORE == 3
using Record = mv::StatsHistory;
#elif MV_FUZZ_STORE == 4
using Record = mv::PersistedSchedulerState;
#else
#error "MV_FUZZ_STORE names the store: 1 settings, 2 tasks, 3 statistics, 4 scheduler state"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = mv::json::read_text<Record>(text);
  if (!read) return 0;
  for (auto layout : {mv::json::Layout::Pretty, mv::json::Layout::Compact}) {
    const std::string written = mv::json::to_json(*read, layout);
    auto again = mv::json::read_text<Record>(written);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(*again == *read);
    FUZZ_CHECK(mv::json::to_json(*again, layout) == written);
  }
  return 0;
}
