// Terminal entry: loads the stores from the data folder, brings the timers up
// to date and prints the reminders that come next.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/clock.h"
#include "core/snapshot.h"
#include "core/startup.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kAppId = "io.morvanith.app";

// The XDG data home joined with the program's identifier.
std::optional<fs::path> data_dir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / kAppId;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local/share" / kAppId;
  return std::nullopt;
}

}  // namespace

int main() {
  auto dir = data_dir();
  if (!dir) {
    std::fprintf(stderr, "[Morvanith] failed to find a data folder: neither XDG_DATA_HOME nor HOME is set\n");
    return 1;
  }
  mv::AppState state = mv::load_initial_state(*dir, mv::unix_now);
  const std::string& lang = state.settings.language;
  std::printf("%s\n", dir->c_str());
  for (const auto& task : state.tasks) {
    if (!task.enabled) continue;
    const mv::TaskTimerEntry* entry = mv::find_timer_entry(state.timers, task.id);
    std::string when = entry && entry->next_fire_ts ? mv::format_local(*entry->next_fire_ts, "%Y-%m-%d %H:%M")
                                                    : (mv::is_english(lang) ? "pending" : "待定");
    std::printf("  %s  %s\n", when.c_str(), mv::short_task_title(task, lang).c_str());
  }
  return 0;
}
