// The history's day texts kept between dashboard reads: after any change to
// the history, the cached texts must write exactly what the history's own
// writer writes, and a day that did not change keeps its text.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/base/json_writer.h"
#include "core/records/stats_json_cache.h"

namespace mv {
namespace {

// Gives a day something in each nested part: 24 hours, one log and one ledger entry. The steps
// below change these parts, and copying logs[0] needs that first log.
DailyStats day(const std::string& date, std::uint32_t water) {
  DailyStats d;
  d.date = date;
  d.water_ml = water;
  d.hourly_counts.assign(24, 0);
  d.logs.push_back(WorkoutLogItem{"09:00", ModuleKind::eye_rest, "Eyes", std::nullopt, 20, 0});
  d.progress_ledger["water"] = LedgerEntry{water, 1, "09:00"};
  return d;
}

// The reference text: the history's own writer with no cache involved.
std::string plain(const StatsHistory& h) {
  std::string out;
  json::Writer w(out);
  json::Codec<StatsHistory>::write(w, h);
  return out;
}

// Joins the cached day texts into a whole history, so that the result can be compared byte for
// byte with plain().
std::string cached(const StatsHistoryTexts& texts) {
  std::string out;
  json::Writer w(out);
  write_stats_history_texts(w, texts);
  return out;
}

struct Step {
  const char* what;
  // Edits the history in place. The steps build on each other, so their order matters: the title
  // change needs the second log added just before it, and the returning date must first have been
  // dropped.
  std::function<void(StatsHistory&)> change;
};

TEST(StatsJsonCache, WritesWhatTheHistoryHoldsAfterEveryChange) {
  StatsHistory history{{"2026-03-01", day("2026-03-01", 250)},
                       {"2026-03-02", day("2026-03-02", 500)},
                       {"2026-03-03", day("2026-03-03", 750)}};
  const Step steps[] = {
      {"nothing changed", [](StatsHistory&) {}},
      {"a past day's counter edited in the file", [](StatsHistory& h) { h["2026-03-01"].water_ml = 9; }},
      {"a log added to a past day", [](StatsHistory& h) { h["2026-03-02"].logs.push_back(h["2026-03-02"].logs[0]); }},
      {"a log's title changed", [](StatsHistory& h) { h["2026-03-02"].logs[1].title = "Augen \"ruhen\""; }},
      {"a ledger entry changed", [](StatsHistory& h) { h["2026-03-03"].progress_ledger["water"].checkins = 2; }},
      {"a ledger key added", [](StatsHistory& h) { h["2026-03-03"].progress_ledger["kegel"] = LedgerEntry{}; }},
      {"an hour counted", [](StatsHistory& h) { h["2026-03-03"].hourly_counts[10] = 1; }},
      {"the oldest day dropped", [](StatsHistory& h) { h.erase("2026-03-01"); }},
      {"a new day at the end", [](StatsHistory& h) { h["2026-03-04"] = day("2026-03-04", 0); }},
      {"a day between the others", [](StatsHistory& h) { h["2026-03-02T"] = day("2026-03-02T", 1); }},
      {"a dropped date back with other content", [](StatsHistory& h) { h["2026-03-01"] = day("2026-03-01", 1); }},
      {"the history emptied", [](StatsHistory& h) { h.clear(); }},
      {"a day after the empty history", [](StatsHistory& h) { h["2026-03-05"] = day("2026-03-05", 5); }},
  };
  StatsJsonCache cache;
  // The first read starts from an empty cache, so each day's text has to be produced here.
  EXPECT_EQ(cached(cache.texts(history)), plain(history));
  for (const Step& step : steps) {
    step.change(history);
    // The cache is not told about the change; it has to notice it from the history it is handed.
    EXPECT_EQ(cached(cache.texts(history)), plain(history)) << step.what;
    // Nothing changed since the line above, so this read covers the path where kept texts are
    // reused.
    EXPECT_EQ(cached(cache.texts(history)), plain(history)) << step.what << ", read twice";
  }
  // Clearing must cost only the work of writing the texts again, never a wrong or empty result.
  cache.clear();
  EXPECT_EQ(cached(cache.texts(history)), plain(history)) << "after the cache was freed";
}

TEST(StatsJsonCache, KeepsTheTextsOfDaysThatDidNotChange) {
  StatsHistory history{{"2026-03-01", day("2026-03-01", 250)}, {"2026-03-02", day("2026-03-02", 500)}};
  StatsJsonCache cache;
  // Held as a copy across the second read, so the old texts remain available for the comparison.
  const StatsHistoryTexts first = cache.texts(history);
  // The file is re-read on every update: equal content in a new object.
  StatsHistory reread = history;
  // Raises the second day from 500 to 750 ml and leaves the first day equal in content, though it
  // is now a different object.
  reread["2026-03-02"].water_ml += 250;
  const StatsHistoryTexts second = cache.texts(reread);
  ASSERT_EQ(second.size(), 2u);
  // Compares the pointers, not the characters: equality means that the very same text object was
  // handed out again.
  EXPECT_EQ(second[0].second, first[0].second) << "an unchanged past day is not written again";
  // Dereferenced on purpose, since different pointers alone would not show that the text was
  // brought up to date.
  EXPECT_NE(*second[1].second, *first[1].second);
}

}  // namespace
}  // namespace mv
