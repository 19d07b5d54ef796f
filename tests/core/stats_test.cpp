// Daily statistics: the file form, the day operations, the one update
// procedure (with its fallback to memory for a broken file) and the restart
// of interval timers after a log.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>

#include "core/records/goals.h"
#include "core/records/stats.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// The largest 32-bit value. The ledger cases stop at it, while the day counters wrap past it to 0.
constexpr std::uint32_t kMax = 4294967295u;

// Instants read in the fixed zone UTC+8 (TZ "CST-8").
constexpr std::int64_t k0905 = 1773450359;  // 2026-03-14 09:05:59 local
constexpr std::int64_t k0130 = 1773423000;  // 2026-03-14 01:30:00 local, still the 13th in UTC
// The local date of both instants above, and so the key under which updates made at them must be
// filed.
const std::string kToday = "2026-03-14";

// The time is left empty because the update fills it in from its own clock reading; the tests
// below expect "09:05" and "01:30" there.
WorkoutLogItem log_item(std::string title, ModuleKind kind = ModuleKind::hydration, std::uint32_t water = 0) {
  return WorkoutLogItem{"", kind, std::move(title), std::nullopt, 0, water};
}

// Fields not given here keep their defaults, including an empty hourly list. An empty date stands
// for a stored day that names none.
DailyStats day_of(std::string date, std::uint32_t water = 0) {
  DailyStats d;
  d.date = std::move(date);
  d.water_ml = water;
  return d;
}

// The history the golden file holds.
StatsHistory small_history() {
  // The figures agree with each other: three logs give completed_total 3, the two drinks of 250
  // and 200 ml give 450, and the hours 9, 9 and 14 give the hourly counts 2 and 1. Keep them in
  // step with the golden file when changing one.
  DailyStats d13 = day_of("2026-03-13", 450);
  d13.completed_total = 3;
  d13.eye_rest_count = 1;
  d13.active_seconds_trained = 20;
  d13.hourly_counts.assign(24, 0);
  d13.hourly_counts[9] = 2;
  d13.hourly_counts[14] = 1;
  d13.logs = {
      {"09:05", ModuleKind::hydration, "饮水记录", std::nullopt, 0, 250},
      {"09:40", ModuleKind::eye_rest, "Eye \"20-20-20\"\tbreak", "远眺", 20, 0},
      {"14:10", ModuleKind::hydration, "Hydration", std::nullopt, 0, 200},
  };
  // The first entry has no last time, so the golden file also fixes how a missing time is written.
  d13.progress_ledger = {
      {"custom-1#unit:default", {0, 0, std::nullopt}},
      {"hydration", {450, 2, "14:10"}},
      {"kind:eye_rest", {1, 1, "09:40"}},
  };
  return {{"2026-03-13", d13}, {"2026-03-14", day_of("2026-03-14")}};
}

TEST(StatsFile, WrittenExactlyAndReadBack) {
  TempDir tmp;
  ASSERT_TRUE(save_stats(tmp.path(), small_history()).ok());
  // Compared as raw text, so a change in member order, indentation or escaping fails here even if
  // the file would still read back equal.
  EXPECT_EQ(read_file(tmp / "stats.json"), test::test_data("stats_small.json"));
  // The save goes through this temporary sibling, which must be gone once it has succeeded.
  EXPECT_FALSE(fs::exists(tmp / "stats.json.tmp"));
  EXPECT_EQ(load_stats(tmp.path()), small_history());
}

TEST(StatsFile, CompactFormForThePage) {
  DailyStats d = day_of("d", 5);
  d.custom_count = 2;
  d.logs = {{"07:00", ModuleKind::wrist, "t", "m", 3, 0}};
  d.progress_ledger = {{"k", {1, 1, std::nullopt}}};
  // Counters at zero and empty lists are still written out, while a ledger entry without a time
  // leaves the member out instead of writing null.
  EXPECT_EQ(serialize_daily_stats(d),
            R"({"date":"d","water_ml":5,"completed_total":0,"eye_rest_count":0,"cervical_count":0,)"
            R"("wrist_count":0,"upper_back_count":0,"standing_count":0,"kegel_count":0,"calf_raise_count":0,)"
            R"("breathing_count":0,"micro_check_count":0,"chair_squat_count":0,"hip_flexor_count":0,)"
            R"("thoracic_rotation_count":0,"ankle_pump_count":0,"custom_count":2,"active_seconds_trained":0,)"
            R"("hourly_counts":[],"logs":[{"time":"07:00","kind":"wrist","title":"t","mode_name":"m",)"
            R"("duration_secs":3,"water_ml":0}],"progress_ledger":{"k":{"value":1,"checkins":1}}})");
}

// Failures count at two levels. Text that is not a JSON object gives an empty history, whereas a
// day that cannot be read is left out by itself, so a file with a single bad day also ends up
// empty.
TEST(StatsFile, ReadingRules) {
  TempDir tmp;
  // Members without the enclosing braces, so that the last case can put "mode_name" in front of
  // them in one of its two logs.
  const std::string item = R"("time": "08:00", "kind": "wrist", "title": "t", "duration_secs": 1, "water_ml": 0)";
  struct Case {
    const char* name;
    std::string content;
    StatsHistory expected;  // empty also for every file that falls back
  } cases[] = {
      {"water_ml -1", R"({"2026-03-13": {"water_ml": -1}})", {}},
      {"a member written twice", R"({"2026-03-13": {"water_ml": 1, "water_ml": 2}})", {}},
      {"counter above 32 bits", R"({"d": {"kegel_count": 4294967296}})", {}},
      {"counter with a fraction", R"({"d": {"kegel_count": 1.0}})", {}},
      {"null list", R"({"d": {"hourly_counts": null}})", {}},
      {"log item without time", R"({"d": {"logs": [{"kind": "wrist", "title": "t", "duration_secs": 1, "water_ml": 0}]}})", {}},
      {"log item of an unknown kind", R"({"d": {"logs": [{"time": "1", "kind": "yoga", "title": "t", "duration_secs": 1, "water_ml": 0}]}})", {}},
      // A day that fails to read is dropped; the others stay.
      {"one bad day among good ones", R"({"a": {}, "b": {"water_ml": "x"}, "c": {"water_ml": 3}})",
       {{"a", DailyStats{}}, {"c", day_of("", 3)}}},
      {"a good day given again, badly: the good one stays", R"({"a": {"water_ml": 1}, "a": {"water_ml": -1}})",
       {{"a", day_of("", 1)}}},
      {"not an object", "[]", {}},
      {"empty file", "", {}},
      {"trailing text", "{} x", {}},
      {"empty history", "{}", {}},
      {"every day member defaults; date is not taken from the key", R"({"2026-03-13": {}})",
       {{"2026-03-13", DailyStats{}}}},
      {"the date inside is kept as written", R"({"2026-03-13": {"date": "elsewhere"}})",
       {{"2026-03-13", day_of("elsewhere")}}},
      {"a date key given twice: the later wins", R"({"d": {"water_ml": 1}, "d": {"water_ml": 2}})",
       {{"d", day_of("", 2)}}},
      {"unknown members are skipped", R"({"d": {"water_ml": 1, "steps": 9000}})", {{"d", day_of("", 1)}}},
      {"a day given as an array", R"({"d": ["d", 7]})", {{"d", day_of("d", 7)}}},
      {"mode name missing or null, ledger time missing or null",
       R"({"d": {"logs": [{)" + item + R"(}, {"mode_name": null, )" + item +
           R"(}], "progress_ledger": {"a": {}, "b": {"last_logged_at": null, "value": 3}}}})",
       [] {
         // Both logs are expected to be equal, because a missing mode name and a null one read as
         // the same thing. The ledger entry written as {} likewise gets zeros and no time.
         DailyStats d;
         d.logs = {{"08:00", ModuleKind::wrist, "t", std::nullopt, 1, 0}, {"08:00", ModuleKind::wrist, "t", std::nullopt, 1, 0}};
         d.progress_ledger = {{"a", {}}, {"b", {3, 0, std::nullopt}}};
         return StatsHistory{{"d", d}};
       }()},
  };
  for (const auto& c : cases) {
    write_file(tmp / "stats.json", c.content);
    // load_stats reports no error, so a broken file and an empty history look alike here. Telling
    // them apart is left to the update, which the StatsUpdate cases cover.
    EXPECT_EQ(load_stats(tmp.path()), c.expected) << c.name;
  }
}

TEST(StatsDay, NewEntryIsAllZeroWithItsDate) {
  // The date inside differs from the key on purpose: an entry that exists must come back
  // untouched, without its date being corrected.
  StatsHistory h{{"2026-03-13", day_of("x", 9)}};
  EXPECT_EQ(stats_day_entry(h, "2026-03-14"), day_of("2026-03-14"));
  EXPECT_EQ(stats_day_entry(h, "2026-03-13"), day_of("x", 9));
  // Two and not three: the first lookup added its day, the second found one already there.
  EXPECT_EQ(h.size(), 2u);
}

TEST(StatsDay, KindCounterIsTheKindsOwnField) {
  for (std::size_t i = 0; i < kModuleKindNames.size(); ++i) {
    // Relies on the enum values following the order of kModuleKindNames; a kind inserted in only
    // one of them would pair names with the wrong counters.
    const auto kind = static_cast<ModuleKind>(i);
    DailyStats d;
    std::uint32_t* counter = kind_counter(d, kind);
    // Hydration has no counter of its own, so callers have to expect a null pointer for it.
    if (kind == ModuleKind::hydration) {
      EXPECT_EQ(counter, nullptr);
      continue;
    }
    // Fatal, because the next line writes through the pointer.
    ASSERT_NE(counter, nullptr) << kModuleKindNames[i];
    *counter = 7;
    // The value written through the pointer must appear under the kind's own name, for example
    // "kegel_count":7. The opening quote keeps a longer name with the same ending from matching.
    const std::string field = "\"" + std::string(kModuleKindNames[i]) + "_count\":7";
    EXPECT_NE(serialize_daily_stats(d).find(field), std::string::npos) << field;
  }
}

TEST(StatsDay, LedgerProgressCountsAndSaturates) {
  struct Case {
    const char* name;
    // No value means that the key is absent before the call, which is different from an entry of
    // zeros.
    std::optional<LedgerEntry> before;
    std::uint32_t amount;
    // The amount adds to the value, and the call itself adds one check-in, even for amount 0. Both
    // stop at the top: kMax - 5 plus 10 gives kMax, while the check-ins go from 7 to 8.
    LedgerEntry after;
  } cases[] = {
      {"new key", std::nullopt, 250, {250, 1, "10:00"}},
      {"amount 0 still checks in", LedgerEntry{5, 2, "08:00"}, 0, {5, 3, "10:00"}},
      {"value saturates", LedgerEntry{kMax - 5, 7, std::nullopt}, 10, {kMax, 8, "10:00"}},
      {"both at the top stay there", LedgerEntry{kMax, kMax, "x"}, 1, {kMax, kMax, "10:00"}},
  };
  for (const auto& c : cases) {
    DailyStats d;
    // A second key that must come through unchanged, so that progress cannot spill into other
    // entries.
    d.progress_ledger["other"] = LedgerEntry{1, 1, "07:00"};
    if (c.before) d.progress_ledger["k"] = *c.before;
    add_ledger_progress(d, "k", c.amount, "10:00");
    EXPECT_EQ(d.progress_ledger["k"], c.after) << c.name;
    EXPECT_EQ(d.progress_ledger["other"], (LedgerEntry{1, 1, "07:00"})) << c.name;
  }
}

TEST(StatsDay, HourlyCountsPaddedAndCounted) {
  struct Case {
    std::size_t size_before;
    std::uint32_t fill;
    std::uint32_t hour;
    std::size_t size_after;
    // The index expected to grow by one, or nothing when the hour is outside 0 to 23. With 5
    // entries of 7 and hour 3, index 3 becomes 8, the other four stay 7 and indexes 5 to 23 are
    // filled with 0.
    std::optional<std::size_t> bumped;
  } cases[] = {
      {0, 0, 9, 24, 9},   {5, 7, 3, 24, 3},     {23, 7, 23, 24, 23}, {24, 7, 24, 24, std::nullopt},
      {30, 7, 24, 30, std::nullopt},  // a longer list is kept, but only hours 0-23 count
      {30, 7, 5, 30, 5},
  };
  for (const auto& c : cases) {
    DailyStats d;
    d.hourly_counts.assign(c.size_before, c.fill);
    record_workout_log(d, c.hour, log_item("x"));
    ASSERT_EQ(d.hourly_counts.size(), c.size_after) << c.size_before << "/" << c.hour;
    for (std::size_t i = 0; i < d.hourly_counts.size(); ++i) {
      std::uint32_t expected = i < c.size_before ? c.fill : 0;
      // An empty optional never equals an index, so the cases with hour 24 expect no change
      // anywhere.
      if (c.bumped == i) expected += 1;
      EXPECT_EQ(d.hourly_counts[i], expected) << c.size_before << "/" << c.hour << " index " << i;
    }
  }
  DailyStats full;
  full.hourly_counts.assign(24, kMax);
  record_workout_log(full, 4, log_item("x"));
  // Unlike the ledger, the hourly counts do not saturate: kMax plus 1 becomes 0.
  EXPECT_EQ(full.hourly_counts[4], 0u);  // an unchecked 32-bit addition wraps
}

TEST(StatsDay, LogKeepsTheLastSixty) {
  struct Case {
    std::size_t before;
    // Adding one to 65 makes 66, so the six oldest go and item 6 comes first. A list that was
    // already too long is cut to sixty in one call, not shortened by one.
    std::size_t first_kept;  // index of the oldest surviving original item
  } cases[] = {{59, 0}, {60, 1}, {65, 6}};
  for (const auto& c : cases) {
    DailyStats d;
    // Each title is the item's index, which lets the check below name the oldest survivor.
    for (std::size_t i = 0; i < c.before; ++i) d.logs.push_back(log_item(std::to_string(i)));
    record_workout_log(d, 0, log_item("new"));
    ASSERT_EQ(d.logs.size(), std::min<std::size_t>(c.before + 1, 60)) << c.before;
    EXPECT_EQ(d.logs.front().title, std::to_string(c.first_kept)) << c.before;
    EXPECT_EQ(d.logs.back().title, "new");
  }
}

class StatsUpdate : public ::testing::Test {
 protected:
  // In the TZ notation the sign is reversed: "CST-8" is eight hours ahead of UTC. The updates
  // derive their date and hour from local time, so the expected keys depend on this member.
  ScopedEnv tz_{"TZ", "CST-8"};
  TempDir tmp_;

  // The change for one logged drink: the same amount goes to the day's total, the ledger and the
  // log. The counted kind and trained seconds stay unset, since hydration has no kind counter.
  static StatsChange water(std::uint32_t ml) {
    StatsChange c;
    c.water_ml = ml;
    c.completed = 1;
    c.ledger_key = "hydration";
    c.ledger_amount = ml;
    c.log = log_item("Hydration", ModuleKind::hydration, ml);
    return c;
  }

  const fs::path& dir() const { return tmp_.path(); }
  fs::path file() const { return tmp_ / "stats.json"; }

  // Reduces a history to its dates, which is enough to tell which basis an update was built on.
  static std::set<std::string> keys(const StatsHistory& h) {
    std::set<std::string> out;
    for (const auto& [k, v] : h) out.insert(k);
    return out;
  }
};

TEST_F(StatsUpdate, FirstUpdateOfTheDay) {
  StatsHistory memory;
  // Returns today's entry and also replaces the caller's history with the saved one, so both
  // results are checked.
  auto today = update_today_stats(dir(), memory, k0905, water(250));
  ASSERT_TRUE(today.ok()) << today.error();

  DailyStats expected = day_of(kToday, 250);
  expected.completed_total = 1;
  // The new day starts with an empty list; recording the log pads it to 24 hours before counting
  // hour 9.
  expected.hourly_counts.assign(24, 0);
  expected.hourly_counts[9] = 1;
  expected.logs = {{"09:05", ModuleKind::hydration, "Hydration", std::nullopt, 0, 250}};
  expected.progress_ledger = {{"hydration", {250, 1, "09:05"}}};
  EXPECT_EQ(*today, expected);
  EXPECT_EQ(memory, (StatsHistory{{kToday, expected}}));
  EXPECT_EQ(load_stats(dir()), memory);  // memory is what was saved
}

TEST_F(StatsUpdate, DayAndHourAreLocal) {
  StatsHistory memory;
  auto today = update_today_stats(dir(), memory, k0130, water(1));
  ASSERT_TRUE(today.ok());
  // In UTC this instant still belongs to the 13th, so a date taken without the local zone would
  // show up as a different key.
  EXPECT_EQ(keys(memory), std::set<std::string>{kToday});
  EXPECT_EQ(today->hourly_counts[1], 1u);
  EXPECT_EQ(today->logs.at(0).time, "01:30");
}

TEST_F(StatsUpdate, CounterChangesArePlainWrappingAdditions) {
  // 300 is later added to kMax - 99, which passes 2^32 by 200, hence the 200 expected below.
  DailyStats stored = day_of(kToday, kMax - 99);
  stored.completed_total = kMax;
  stored.kegel_count = 7;
  stored.active_seconds_trained = kMax;
  stored.progress_ledger = {{"kind:kegel", {kMax, 3, "08:00"}}};
  ASSERT_TRUE(save_stats(dir(), {{kToday, stored}}).ok());

  StatsChange c;
  c.water_ml = 300;
  c.completed = 1;
  c.counted_kind = ModuleKind::kegel;
  c.trained_secs = 2;
  c.ledger_key = "kind:kegel";
  c.ledger_amount = 1;
  c.log = log_item("Kegel", ModuleKind::kegel);
  // Empty on purpose: the large stored values can only come from the file that was just saved.
  StatsHistory memory;
  auto today = update_today_stats(dir(), memory, k0905, c);
  ASSERT_TRUE(today.ok());
  EXPECT_EQ(today->water_ml, 200u);
  // kMax plus 1 wraps to 0, and in the same way the trained seconds go from kMax plus 2 to 1.
  EXPECT_EQ(today->completed_total, 0u);
  EXPECT_EQ(today->kegel_count, 8u);
  EXPECT_EQ(today->active_seconds_trained, 1u);
  // The ledger value stays at kMax in the same update that wraps the day counters; only its
  // check-ins and time move on.
  EXPECT_EQ(today->progress_ledger.at("kind:kegel"), (LedgerEntry{kMax, 4, "09:05"}));
}

TEST_F(StatsUpdate, WithoutLedgerKeyTheLedgerIsUntouched) {
  // The ledger key is left unset, which must skip the ledger entirely and not create an entry
  // under an empty name. The kind counter and the log are still written.
  StatsChange c;
  c.completed = 1;
  c.counted_kind = ModuleKind::custom;
  c.log = log_item("Stretch", ModuleKind::custom);
  StatsHistory memory;
  auto today = update_today_stats(dir(), memory, k0905, c);
  ASSERT_TRUE(today.ok());
  EXPECT_TRUE(today->progress_ledger.empty());
  EXPECT_EQ(today->custom_count, 1u);
  EXPECT_EQ(today->logs.size(), 1u);
}

// Only a missing file is an empty history; a broken one must not wipe the
// days this process last saved, and its bytes are kept beside it.
TEST_F(StatsUpdate, BasisIsTheFileOrMemoryWhenTheFileIsBroken) {
  // This date is in none of the files below, so finding it after the update proves that memory was
  // the basis.
  const StatsHistory memory_before{{"2026-03-10", day_of("2026-03-10", 100)}};
  struct Case {
    const char* name;
    std::optional<std::string> file;  // none: no file
    // With no file the basis is an empty history, so even the 10th from memory is gone. With a
    // broken file the 10th stays, and nothing is taken over from the file, not even its readable
    // parts.
    std::set<std::string> keys_after;
    bool kept_aside;
  } cases[] = {
      {"missing", std::nullopt, {kToday}, false},
      {"valid", R"({"2026-03-12": {"water_ml": 5}})", {"2026-03-12", kToday}, false},
      {"water_ml -1", R"({"2026-03-12": {"water_ml": -1}})", {"2026-03-10", kToday}, true},
      {"a member written twice", R"({"2026-03-12": {"date": "a", "date": "b"}})", {"2026-03-10", kToday}, true},
      {"empty", "", {"2026-03-10", kToday}, true},
  };
  for (const auto& c : cases) {
    // A new folder for each case, since a stats.json.invalid left by one would spoil the check for
    // its absence in another.
    TempDir tmp;
    if (c.file) write_file(tmp / "stats.json", *c.file);
    StatsHistory memory = memory_before;
    auto today = update_today_stats(tmp.path(), memory, k0905, water(250));
    ASSERT_TRUE(today.ok()) << c.name << ": " << today.error();
    EXPECT_EQ(keys(memory), c.keys_after) << c.name;
    EXPECT_EQ(load_stats(tmp.path()), memory) << c.name;
    EXPECT_EQ(memory.at(kToday).water_ml, 250u) << c.name;
    if (c.kept_aside) {
      // The bytes must match exactly, including the empty file, so that nothing is lost when the
      // store is replaced.
      EXPECT_EQ(read_file(tmp / "stats.json.invalid"), *c.file) << c.name;
      EXPECT_EQ(memory.at("2026-03-10"), memory_before.at("2026-03-10")) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(tmp / "stats.json.invalid")) << c.name;
    }
  }
}

// An update that keeps the file's stamp builds the next one on memory while
// the file is as it left it; whatever another writer did in between, even
// within the same instant and at the same size, the file is read again.
TEST_F(StatsUpdate, AFileChangedSinceTheLastUpdateIsReadAgain) {
  struct Case {
    const char* name;
    // Plays the other writer between two updates of 250 ml each.
    std::function<void(const fs::path&)> between;
    std::set<std::string> keys_after;
    // Shows what the second update built on: 250 + 250 = 500 from memory, 900 + 250 = 1150 from
    // the edited file, and a plain 250 where the file on disk has no entry for today.
    std::uint32_t water_after;
  } cases[] = {
      {"untouched", [](const fs::path&) {}, {kToday}, 500},
      {"rewritten in place at the same size",
       [](const fs::path& f) {
         const std::string was = R"("water_ml": 250)";
         std::string text = read_file(f);
         const auto at = text.find(was);  // today's own field comes before its log's
         // Stops before replace(), which throws when given npos as a position.
         ASSERT_NE(at, std::string::npos);
         text.replace(at, was.size(), R"("water_ml": 900)");
         // Opening for both reading and writing keeps the file and overwrites it from the start.
         // Without the in flag it would be truncated first. As 900 is as long as 250, the size
         // ends up the same.
         std::ofstream(f, std::ios::binary | std::ios::in | std::ios::out) << text;
       },
       {kToday},
       1150},
      {"replaced by another file",
       [](const fs::path& f) {
         // Written beside the store and then renamed over it, so the path ends up naming a
         // different file instead of the old one with new content.
         write_file(f.string() + ".other", R"({"2026-03-12": {"water_ml": 5}})");
         fs::rename(f.string() + ".other", f);
       },
       {"2026-03-12", kToday},
       250},
      {"deleted", [](const fs::path& f) { fs::remove(f); }, {kToday}, 250},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    StatsHistory memory;
    // Carried from the first update to the second; it is how the second can tell whether the file
    // is still as the first one left it.
    StatsFileStamp stamp;
    ASSERT_TRUE(update_today_stats(tmp.path(), memory, k0905, water(250), &stamp).ok()) << c.name;
    ASSERT_TRUE(stamp.saved.has_value()) << c.name;
    c.between(tmp / "stats.json");
    auto today = update_today_stats(tmp.path(), memory, k0905, water(250), &stamp);
    ASSERT_TRUE(today.ok()) << c.name << ": " << today.error();
    EXPECT_EQ(keys(memory), c.keys_after) << c.name;
    EXPECT_EQ(today->water_ml, c.water_after) << c.name;
    // Whichever basis was used, memory and file must agree again afterwards.
    EXPECT_EQ(load_stats(tmp.path()), memory) << c.name;
  }
}

// A day that fails to read costs that day only: the start keeps the others,
// the first log builds on them, and the file as it was is kept aside.
TEST_F(StatsUpdate, ADayThatFailsToReadCostsOnlyThatDay) {
  const std::string on_disk = R"({"2026-03-12": {"water_ml": 5}, "2026-03-13": {"water_ml": -1}})";
  write_file(file(), on_disk);
  // Loading already leaves out the bad day but does not touch the file, so the original text is
  // still there for the update to keep aside.
  StatsHistory memory = load_stats(dir());
  EXPECT_EQ(keys(memory), std::set<std::string>{"2026-03-12"});
  ASSERT_TRUE(update_today_stats(dir(), memory, k0905, water(250)).ok());
  // The file still contains a bad day, so the update treats it as broken and builds on memory,
  // which holds the readable 12th.
  EXPECT_EQ(keys(memory), (std::set<std::string>{"2026-03-12", kToday}));
  EXPECT_EQ(memory.at("2026-03-12").water_ml, 5u);
  EXPECT_EQ(load_stats(dir()), memory);
  EXPECT_EQ(read_file(dir() / "stats.json.invalid"), on_disk);
}

TEST_F(StatsUpdate, HistoryIsCappedAtFourHundredDates) {
  // The number is padded to three digits so that the order of the strings is also the order of the
  // numbers; without it "2025-10" would sort before "2025-2".
  const auto numbered = [](int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "2025-%03d", i);
    return std::string(buf);
  };
  struct Case {
    const char* name;
    std::vector<std::string> extra;  // besides 2025-001 .. 2025-<n>
    // Together with the extra keys this always makes 400, so one more date is enough to go over
    // the limit.
    int numbered_count;
    // The smallest key goes by plain string order, whether or not it is a date: "0000" sorts
    // before "2025-001", and "zzz" after everything else. If today is already stored the size
    // stays at 400 and nothing goes.
    std::string dropped;  // empty: nothing
  } cases[] = {
      {"a new date drops the smallest key", {}, 400, "2025-001"},
      {"an existing date drops nothing", {kToday}, 399, ""},
      {"a word sorts last and is kept", {"zzz"}, 399, "2025-001"},
      {"a non-date key that sorts first is dropped", {"0000"}, 399, "0000"},
  };
  for (const auto& c : cases) {
    StatsHistory stored;
    for (int i = 1; i <= c.numbered_count; ++i) stored[numbered(i)] = day_of(numbered(i));
    for (const auto& k : c.extra) stored[k] = day_of(k);
    // Guards the table itself: a row that does not add up to 400 would not test the limit.
    ASSERT_EQ(stored.size(), 400u);
    ASSERT_TRUE(save_stats(dir(), stored).ok());

    // Empty, so the 400 stored dates come from the file and the cap applies to what was read.
    StatsHistory memory;
    ASSERT_TRUE(update_today_stats(dir(), memory, k0905, water(1)).ok()) << c.name;
    EXPECT_EQ(memory.size(), 400u) << c.name;
    EXPECT_TRUE(memory.contains(kToday)) << c.name;
    // Collects all stored dates that are gone afterwards, so dropping one too many fails just like
    // dropping the wrong one.
    std::set<std::string> missing;
    for (const auto& [k, v] : stored) {
      if (!memory.contains(k)) missing.insert(k);
    }
    EXPECT_EQ(missing, c.dropped.empty() ? std::set<std::string>{} : std::set<std::string>{c.dropped}) << c.name;
  }
}

TEST_F(StatsUpdate, SaveFailureLeavesMemoryAndFileAsTheyWere) {
  const StatsHistory memory_before{{"2026-03-10", day_of("2026-03-10", 100)}};
  struct Case {
    const char* name;
    std::string blocked;  // made a non-empty folder, which no rename or open can replace
    // Where the file is present it can be read without trouble and only the save fails, so the
    // update has a finished new history in hand that it must not put into memory.
    bool file_present;
  } cases[] = {
      {"the store itself is a folder", "stats.json", false},
      {"the temporary sibling is a folder", "stats.json.tmp", true},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    // Writing a file below the blocked path is what turns that path into a folder that is not
    // empty.
    write_file(tmp / c.blocked / "keep", "x");
    const std::string on_disk = R"({"2026-03-12": {"water_ml": 5}})";
    if (c.file_present) write_file(tmp / "stats.json", on_disk);
    StatsHistory memory = memory_before;
    auto today = update_today_stats(tmp.path(), memory, k0905, water(250));
    ASSERT_FALSE(today.ok()) << c.name;
    // The error text has to carry the system's error number, not only say that the save failed.
    EXPECT_NE(today.error().find(" (os error "), std::string::npos) << today.error();
    // Memory may change only after the save has succeeded; otherwise it would show progress that
    // is not on disk.
    EXPECT_EQ(memory, memory_before) << c.name;
    EXPECT_EQ(read_file(tmp / c.blocked / "keep"), "x") << c.name;
    if (c.file_present) {
      EXPECT_EQ(read_file(tmp / "stats.json"), on_disk) << c.name;
    }
  }
}

ReminderTask interval_task(std::string id, ModuleKind kind, std::uint32_t minutes,
                           std::optional<DailyGoalSpec> goal = std::nullopt) {
  return test::TaskBuilder(std::move(id)).kind(kind).every(minutes, false).goal(std::move(goal));
}

TEST(StatsTimers, LoggedProgressRestartsMatchingIntervalTimers) {
  QuotaGoal ml;
  ml.target = 2000;
  ml.unit = "ml";
  QuotaGoal ml_no_reset = ml;
  // Same goal and unit as the others, so this flag alone keeps the task's timer from restarting.
  ml_no_reset.reset_timer_on_log = false;

  PacedGoal paced;
  // The spaces around the task's own key are ignored, so it matches "hydration". The key passed by
  // the caller gets no such treatment, as the case " hydration" shows.
  paced.ledger_key = " hydration ";

  TaskList tasks = {
      interval_task("builtin-hydration", ModuleKind::hydration, 45, ml),
      interval_task("hyd-off", ModuleKind::hydration, 45, ml),
      interval_task("hyd-fixed", ModuleKind::hydration, 45, ml),
      interval_task("hyd-countdown", ModuleKind::hydration, 45, ml),
      interval_task("hyd-no-reset", ModuleKind::hydration, 30, ml_no_reset),
      interval_task("hyd-paced", ModuleKind::hydration, 20, paced),
      interval_task("eye", ModuleKind::eye_rest, 0),
  };
  // These three lines address tasks by position, so a task inserted further up in the list would
  // shift what they change. Each of them gives one hydration task a reason not to restart:
  // disabled, fixed times, or a countdown.
  tasks[1].enabled = false;
  tasks[2].trigger = FixedTimeTrigger{{"09:00"}, {1, 2, 3, 4, 5}};
  tasks[3].trigger = CountdownTrigger{10};

  // Every field differs from that of a restarted timer, so a restart that forgets to clear one of
  // them is noticed.
  const TaskTimerEntry old{5, true, "2026-03-14 08:00"};
  TimerMap before;
  for (const auto& t : tasks) {
    // Leaving this one out shows that a restart also creates a timer that did not exist.
    if (t.id != "eye") before[t.id] = old;  // "eye" has no timer yet
  }
  constexpr std::int64_t now = 1000;
  struct Case {
    const char* key;
    // Lists only the timers that restart, due one full interval from now: 45 minutes give 1000 +
    // 2700 = 3700 and 20 minutes give 1000 + 1200 = 2200. The eye task has no goal and is matched
    // through its kind.
    std::map<std::string, TaskTimerEntry> changed;
  } cases[] = {
      {"hydration", {{"builtin-hydration", {now + 2700, false, std::nullopt}}, {"hyd-paced", {now + 1200, false, std::nullopt}}}},
      {"kind:eye_rest", {{"eye", {now + 60, false, std::nullopt}}}},  // 0 minutes count as 1
      {"  ", {}},
      {"", {}},
      {" hydration", {}},  // compared exactly
  };
  for (const auto& c : cases) {
    TimerMap timers = before;
    reset_interval_timers_for_ledger(timers, now, tasks, c.key);
    // Starts from the old timers and replaces only the listed ones, so the comparison also fails
    // if any other timer was touched.
    TimerMap expected = before;
    for (const auto& [id, e] : c.changed) expected[id] = e;
    EXPECT_EQ(timers, expected) << "key \"" << c.key << "\"";
  }
}

}  // namespace
}  // namespace mv
