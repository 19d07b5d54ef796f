// The statistics history as the page receives it, one JSON text per day,
// kept between reads. The dashboard re-reads the whole history after every
// "state-changed", yet past days almost never change: a day is written again
// only when its content differs from the copy its text was made from (the
// history is re-read from the file on every update, so any day may differ),
// and a date that left the history leaves the cache.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/records/stats.h"

namespace mv {

// Date key and that day's compact JSON, ascending by key. The texts are
// shared with the cache, so the list can be written after the lock is gone.
using StatsHistoryTexts = std::vector<std::pair<std::string, std::shared_ptr<const std::string>>>;

class StatsJsonCache {
 public:
  // Run under the AppState lock, with that state's history.
  StatsHistoryTexts texts(const StatsHistory& history);

  // Frees everything kept (no window left to read it).
  void clear() { days_.clear(); }

 private:
  struct Day {
    DailyStats stats;
    std::shared_ptr<const std::string> json;
  };
  std::map<std::string, Day> days_;
};

// Writes the texts as one JSON object, the same bytes as the history's own writer.
void write_stats_history_texts(json::Writer& w, const StatsHistoryTexts& texts);

}  // namespace mv
