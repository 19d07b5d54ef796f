// The scheduler state file and the restore of timers at start.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "core/base/json_read.h"
#include "core/engine/scheduler_state.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// The two ends of the 64-bit range stand in for times from a damaged file. Any sum or difference
// of such a time and `now` has to saturate or be avoided, because signed overflow is undefined.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Europe/Berlin instants.
constexpr std::int64_t kMon1000 = 1773046800;  // Monday 2026-03-09 10:00
// Exactly 7200 s after the time above. Berlin is one hour ahead of UTC on this date, so 10:00
// there is 09:00 UTC.
constexpr std::int64_t kMon1200 = 1773054000;  // Monday 2026-03-09 12:00

using test::make_task;

// Pins member order, two-space indentation and the lack of a newline at the end, so a change of
// layout shows up here even if the file still reads back. The `data` folder is not created by the
// test, so the save has to make it.
TEST(SchedulerStateFile, ExactBytesWithOneEntry) {
  TempDir tmp;
  PersistedSchedulerState s{1773046800, 1773048600, {{"builtin-eye", {1773047400, true, "2026-03-09 09:00"}}}};
  ASSERT_TRUE(save_scheduler_state(tmp.path() / "data", s).ok());
  EXPECT_EQ(read_file(tmp.path() / "data" / "scheduler_state.json"),
            "{\n"
            "  \"saved_at_ts\": 1773046800,\n"
            "  \"dnd_until_ts\": 1773048600,\n"
            "  \"entries\": {\n"
            "    \"builtin-eye\": {\n"
            "      \"next_fire_ts\": 1773047400,\n"
            "      \"snoozed\": true,\n"
            "      \"last_fixed_minute_key\": \"2026-03-09 09:00\"\n"
            "    }\n"
            "  }\n"
            "}");
}

// An absent optional is written as `null` rather than left out, and an empty map stays on one line
// as `{}`.
TEST(SchedulerStateFile, EmptyStateWritesEmptyEntries) {
  EXPECT_EQ(json::to_json(PersistedSchedulerState{5, std::nullopt, {}}, json::Layout::Pretty),
            "{\n"
            "  \"saved_at_ts\": 5,\n"
            "  \"dnd_until_ts\": null,\n"
            "  \"entries\": {}\n"
            "}");
}

// Covers values a reader could easily lose: a negative save time, both 64-bit limits, a key
// outside ASCII, and optionals that have to come back empty and not as zero or an empty string.
TEST(SchedulerStateFile, RoundTripThroughDisk) {
  TempDir tmp;
  PersistedSchedulerState s{-3, std::nullopt,
                            {{"b", {std::nullopt, false, std::nullopt}},
                             {"a", {kMax, true, "k"}},
                             {"中文", {kMin, false, std::nullopt}}}};
  ASSERT_TRUE(save_scheduler_state(tmp.path(), s).ok());
  // The load returns an optional, so this comparison also fails if the file was refused.
  EXPECT_EQ(load_scheduler_state(tmp.path()), s);
}

// The state can be read as an object or as a positional array, but the array needs exactly three
// elements. `saved_at_ts`, `entries` and each entry's `snoozed` are required; the other known
// members may be missing or null. Times have to be plain integers, so `1.0` and `"1"` are refused,
// and so is 9223372036854775808, one more than the 64-bit maximum. A repeated member is refused
// even when its name is unknown.
TEST(SchedulerStateFile, ReadingRules) {
  // A complete, valid entry. Placed next to the bad one below, it shows that the refusal comes
  // from the bad entry alone.
  const std::string entry = R"({"next_fire_ts": 100, "snoozed": false, "last_fixed_minute_key": null})";
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {R"({"saved_at_ts": 1, "dnd_until_ts": 2, "entries": {}})", true},
      {R"({"entries": {}, "future": [1, {"x": 2}], "saved_at_ts": 1})", true},  // any order, extra member
      {R"({"saved_at_ts": 1, "dnd_until_ts": null, "entries": {"t": )" + entry + "}}", true},
      {R"([1, null, {}])", true},
      {R"([1, 2, {"t": [null, true, null]}])", true},
      {R"({"saved_at_ts": 1, "entries": {"t": {"snoozed": true, "extra": 1}}})", true},
      {R"([1, {}])", false},
      {R"([1, null, {}, 4])", false},
      {R"([])", false},
      {R"({"entries": {}})", false},
      {R"({"saved_at_ts": 1})", false},
      {R"({"saved_at_ts": null, "entries": {}})", false},
      {R"({"saved_at_ts": 1.0, "entries": {}})", false},
      {R"({"saved_at_ts": "1", "entries": {}})", false},
      {R"({"saved_at_ts": 9223372036854775808, "entries": {}})", false},
      {R"({"saved_at_ts": 1, "entries": null})", false},
      {R"({"saved_at_ts": 1, "entries": []})", false},
      {R"({"saved_at_ts": 1, "dnd_until_ts": "soon", "entries": {}})", false},
      {R"({"saved_at_ts": 1, "saved_at_ts": 2, "entries": {}})", false},
      {R"({"saved_at_ts": 1, "entries": {}, "x": 1, "x": 2})", false},
      // One bad entry refuses the whole file.
      {R"({"saved_at_ts": 1, "entries": {"ok": )" + entry + R"(, "bad": {"next_fire_ts": 5}}})", false},
      {R"({"saved_at_ts": 1, "entries": {"t": {"snoozed": 0}}})", false},
      {R"({"saved_at_ts": 1, "entries": {"t": {"snoozed": true, "snoozed": false}}})", false},
      {R"({"saved_at_ts": 1, "entries": {"t": [null, true]}})", false},
      {R"({"saved_at_ts": 1, "entries": {"t": {"snoozed": true, "next_fire_ts": 1.5}}})", false},
      {R"({"saved_at_ts": 1, "entries": {"t": null}})", false},
      {R"({"saved_at_ts": 1, "entries": {}} x)", false},
  };
  // Only acceptance is compared here; the next test checks the values that result from missing
  // members.
  for (const auto& c : cases) {
    EXPECT_EQ(json::read_text<PersistedSchedulerState>(c.text).ok(), c.ok) << c.text;
  }
}

// A missing optional member gives the same result as an explicit `null`: no value. `snoozed` is
// present because an entry without it would be refused.
TEST(SchedulerStateFile, MissingMembersReadAsNothing) {
  auto s = json::read_text<PersistedSchedulerState>(R"({"saved_at_ts": 7, "entries": {"t": {"snoozed": true}}})");
  ASSERT_TRUE(s.ok()) << s.error();
  EXPECT_EQ(*s, (PersistedSchedulerState{7, std::nullopt, {{"t", {std::nullopt, true, std::nullopt}}}}));
}

// The caller gets the same empty result for no file and for a refused one, so it needs no separate
// error path at start.
TEST(SchedulerStateFile, MissingOrRefusedFileIsNoState) {
  TempDir tmp;
  EXPECT_EQ(load_scheduler_state(tmp.path()), std::nullopt);

  // The top-level members are all valid. The refusal comes from the empty entry, which lacks
  // `snoozed`.
  const std::string bad = R"({"saved_at_ts": 1, "dnd_until_ts": 99999999999, "entries": {"t": {}}})";
  write_file(tmp / "scheduler_state.json", bad);
  EXPECT_EQ(load_scheduler_state(tmp.path()), std::nullopt);
  // Kept aside before the next save replaces it.
  EXPECT_EQ(read_file(tmp / "scheduler_state.json.invalid"), bad);
  // The file is copied aside, not moved, so the original is still in place after the load.
  EXPECT_EQ(read_file(tmp / "scheduler_state.json"), bad);
}

// The second argument becomes the save time, and the do-not-disturb end is carried over unchanged.
TEST(SchedulerStateFile, SnapshotCopiesTimersAndDoNotDisturb) {
  AppState state;
  state.dnd_until = 900;
  state.timers = {{"a", {100, true, "k"}}};
  PersistedSchedulerState snap = snapshot_scheduler_state(state, 42);
  EXPECT_EQ(snap, (PersistedSchedulerState{42, 900, {{"a", {100, true, "k"}}}}));
  // Changing the live timer afterwards must not reach the snapshot, so the entries have to be
  // copies. A snapshot can then be used while the state moves on.
  state.timers.at("a").snoozed = false;
  EXPECT_TRUE(snap.entries.at("a").snoozed);
  EXPECT_EQ(scheduler_state_path("/d"), fs::path("/d/scheduler_state.json"));
}

// A time still ahead is kept however old the save is. A passed interval fires 8 s from now if the
// save is at most 180 s old and otherwise restarts in full. A passed fixed time also has to be at
// most 180 s late, or it moves to its next clock time. A passed countdown fires 5 s from now
// whatever the gap. Only fixed times keep the minute key, and they drop the snooze flag.
TEST(SchedulerStateRestore, TimerTable) {
  MV_NEEDS_TZ_DATABASE();
  // Has to be set before the first restore. The key and the clock times below are local, and under
  // UTC the same `now` would be 09:00, which shifts the fixed-time results by an hour.
  ScopedEnv tz("TZ", "Europe/Berlin");
  const std::int64_t now = kMon1000;
  // Twenty minutes, so a full restart lands at now + 1200.
  const TriggerConfig interval = IntervalTrigger{20, false};
  // 10:00 is consumed by the stored key, so the next clock time is 12:00.
  const std::string key = "2026-03-09 10:00";
  // Every weekday is listed, so only the time of day decides. At 10:00 with the key stored, 09:00
  // and 10:00 are behind and 12:00 is next. Without the key, 10:00 itself still counts and the
  // result is `now`.
  const TriggerConfig fixed = FixedTimeTrigger{{"09:00", "10:00", "12:00"}, {1, 2, 3, 4, 5, 6, 7}};
  const TriggerConfig countdown = CountdownTrigger{15};
  struct Case {
    const char* name;
    TriggerConfig trigger;
    TaskTimerEntry stored;
    // Sets the gap as now - saved_at. A save time in the future counts as a short gap, and the
    // lowest possible one as a long gap.
    std::int64_t saved_at;
    TaskTimerEntry expected;
  } cases[] = {
      {"interval unscheduled", interval, {std::nullopt, true, "x"}, now - 10, {now + 1200, false, {}}},
      {"interval still ahead", interval, {now + 100, true, "x"}, now - 9000, {now + 100, true, {}}},
      {"interval short gap fires soon", interval, {now - 30, true, {}}, now - 60, {now + 8, true, {}}},
      {"interval gap of 180 s fires soon", interval, {now - 30, false, {}}, now - 180, {now + 8, false, {}}},
      {"interval gap of 181 s restarts", interval, {now - 30, true, {}}, now - 181, {now + 1200, false, {}}},
      {"interval long gap restarts", interval, {now - 30, true, {}}, now - 200, {now + 1200, false, {}}},
      {"interval due exactly now", interval, {now, true, {}}, now - 10, {now + 8, true, {}}},
      {"fixed unscheduled", fixed, {std::nullopt, true, key}, now - 10, {kMon1200, false, key}},
      {"fixed still ahead", fixed, {now + 50, true, key}, now - 9000, {now + 50, false, key}},
      {"fixed long gap", fixed, {now - 170, false, key}, now - 200, {kMon1200, false, key}},
      {"fixed 170 s late, short gap", fixed, {now - 170, true, key}, now - 170, {now + 8, false, key}},
      {"fixed 180 s late, short gap", fixed, {now - 180, false, key}, now - 170, {now + 8, false, key}},
      {"fixed 181 s late, short gap", fixed, {now - 181, false, key}, now - 170, {kMon1200, false, key}},
      {"fixed 190 s late, short gap", fixed, {now - 190, false, key}, now - 170, {kMon1200, false, key}},
      {"fixed without key", fixed, {std::nullopt, false, std::nullopt}, now - 10, {now, false, std::nullopt}},
      {"countdown unscheduled", countdown, {std::nullopt, true, {}}, now - 10, {now + 900, false, {}}},
      {"countdown still ahead", countdown, {now + 100, true, "x"}, now - 9000, {now + 100, true, {}}},
      {"countdown passed long ago", countdown, {now - 3600, true, {}}, now - 3600, {now + 5, true, {}}},
      {"countdown passed, short gap", countdown, {now - 3600, false, {}}, now - 10, {now + 5, false, {}}},
      // Values from a damaged file shift without overflowing.
      {"interval ancient save", interval, {kMin, true, {}}, kMin, {now + 1200, false, {}}},
      {"interval save from the future", interval, {now - 30, true, {}}, kMax, {now + 8, true, {}}},
      {"fixed ancient time", fixed, {kMin, false, key}, now - 10, {kMon1200, false, key}},
      {"interval far ahead", interval, {kMax, false, {}}, now - 10, {kMax, false, {}}},
  };
  for (const auto& c : cases) {
    PersistedSchedulerState stored{c.saved_at, std::nullopt, {{"t", c.stored}}};
    RestoredTimers r = restore_timers(stored, {make_task("t", c.trigger)}, now);
    // Stops here if the timer is absent, since `at` below would throw and hide the name of the
    // row.
    ASSERT_EQ(r.timers.size(), 1u) << c.name;
    EXPECT_EQ(r.timers.at("t"), c.expected) << c.name;
  }
}

// The end is kept only if it lies strictly after now: with now at 10000, a stored 10000 is dropped
// and 10001 is kept. There is no upper limit, so even the largest value survives.
TEST(SchedulerStateRestore, DoNotDisturbEnd) {
  const std::int64_t now = 10'000;
  struct Case {
    std::optional<std::int64_t> stored;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {std::nullopt, std::nullopt}, {now - 1, std::nullopt}, {now, std::nullopt},
      {now + 1, now + 1},           {kMax, kMax},            {kMin, std::nullopt},
  };
  for (const auto& c : cases) {
    PersistedSchedulerState stored{now - 5, c.stored, {}};
    // An empty stored value is printed as -1 in the failure message, which no row uses as a real
    // time.
    EXPECT_EQ(restore_timers(stored, {}, now).dnd_until, c.expected) << c.stored.value_or(-1);
  }
}

// The result is built from the task list, not from the stored entries. Entries of disabled or
// deleted tasks vanish, and an enabled task with no entry starts a full interval.
TEST(SchedulerStateRestore, OnlyEnabledTasksAndFreshTimersForTheRest) {
  const std::int64_t now = 10'000;
  const TriggerConfig interval = IntervalTrigger{20, false};
  PersistedSchedulerState stored{now - 10, std::nullopt,
                                 {{"kept", {now + 100, true, {}}},
                                  {"disabled", {now + 100, true, {}}},
                                  {"deleted", {now + 100, true, {}}}}};
  TaskList tasks = {make_task("kept", interval), make_task("disabled", interval, false), make_task("fresh", interval)};
  RestoredTimers r = restore_timers(stored, tasks, now);
  // Comparing the whole map also proves that no extra timer was left in it.
  EXPECT_EQ(r.timers, (TimerMap{{"kept", {now + 100, true, {}}}, {"fresh", {now + 1200, false, {}}}}));
}

// With no state each enabled task starts its full time from now: 60 s for the one-minute interval
// and 120 s for the two-minute countdown. The disabled task gets no entry at all.
TEST(SchedulerStateRestore, NoStoredStateArmsFreshTimers) {
  const std::int64_t now = 10'000;
  TaskList tasks = {make_task("a", IntervalTrigger{1, false}), make_task("b", CountdownTrigger{2}),
                    make_task("c", IntervalTrigger{3, false}, false)};
  RestoredTimers r = restore_timers(std::nullopt, tasks, now);
  EXPECT_EQ(r.dnd_until, std::nullopt);
  EXPECT_EQ(r.timers, (TimerMap{{"a", {now + 60, false, {}}}, {"b", {now + 120, false, {}}}}));
}

TEST(SchedulerStateRestore, RefusedFileRestoresNothing) {
  TempDir tmp;
  const std::int64_t now = 10'000;
  // A future do-not-disturb end beside an entry without "snoozed".
  write_file(tmp / "scheduler_state.json",
             R"({"saved_at_ts": 9990, "dnd_until_ts": 20000, "entries": {"a": {"next_fire_ts": 10100}}})");
  // Feeds the load straight into the restore. If anything were salvaged, the timer would be 10100
  // and do-not-disturb would end at 20000; the expected 10060 is a fresh one-minute interval.
  RestoredTimers r = restore_timers(load_scheduler_state(tmp.path()), {make_task("a", IntervalTrigger{1, false})}, now);
  EXPECT_EQ(r.dnd_until, std::nullopt);
  EXPECT_EQ(r.timers, (TimerMap{{"a", {now + 60, false, {}}}}));
}

}  // namespace
}  // namespace mv
