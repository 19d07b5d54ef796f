/*
 * Builds a new day map beside the old one: an unchanged day moves across with its finished text,
 * while a new or differing day is serialized again.
 */
#include "core/records/stats_json_cache.h"

namespace mv {

StatsHistoryTexts StatsJsonCache::texts(const StatsHistory& history) {
  StatsHistoryTexts out;
  out.reserve(history.size());
  std::map<std::string, Day> next;
  for (const auto& [date, stats] : history) {
    // Extraction takes the whole map node out, so an unchanged day costs one comparison and no
    // copy of its statistics.
    auto node = days_.extract(date);
    if (node.empty() || !(node.mapped().stats == stats)) {
      Day fresh{stats, std::make_shared<const std::string>(serialize_daily_stats(stats))};
      out.emplace_back(date, fresh.json);
      next.emplace_hint(next.end(), date, std::move(fresh));
    } else {
      out.emplace_back(date, node.mapped().json);
      next.insert(next.end(), std::move(node));
    }
  }
  // Whatever is left belongs to dates the history no longer holds.
  days_ = std::move(next);
  return out;
}

void write_stats_history_texts(json::Writer& w, const StatsHistoryTexts& texts) {
  w.begin_object();
  for (const auto& [date, text] : texts) {
    w.key(date);
    w.raw(*text);
  }
  w.end_object();
}

}  // namespace mv
