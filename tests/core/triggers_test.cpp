// Fixed-time search, timer arming and the timer-map operations.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/triggers.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::ScopedEnv;

// The two ends of the range serve to show that time arithmetic clamps and that instants outside
// the calendar give no result.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Instants in Europe/Berlin (CET, UTC+1, in March before the 29th).
constexpr std::int64_t kMon0900 = 1773043200;  // Monday 2026-03-09 09:00
constexpr std::int64_t kMon1000 = 1773046800;  // Monday 2026-03-09 10:00
constexpr std::int64_t kMon1200 = 1773054000;  // Monday 2026-03-09 12:00
// The clock does not change during these weeks, so a day is exactly 86400 s and the step to the
// next Monday 604800 s.
constexpr std::int64_t kTue0900 = 1773129600;  // Tuesday 2026-03-10 09:00
constexpr std::int64_t kWed0900 = 1773216000;  // Wednesday 2026-03-11 09:00
constexpr std::int64_t kNextMon0900 = 1773648000;  // Monday 2026-03-16 09:00

// Weekdays count from 1 for Monday; the cases below use 3 for Wednesday.
const std::vector<std::uint8_t> kEveryDay = {1, 2, 3, 4, 5, 6, 7};

using test::make_task;

TEST(TriggerMinuteKey, LocalMinuteOfAnInstant) {
  MV_NEEDS_TZ_DATABASE();
  // Keys are in local time, so the zone is fixed first. Otherwise the expected texts would depend
  // on the machine running the test.
  ScopedEnv tz("TZ", "Europe/Berlin");
  EXPECT_EQ(minute_key(kMon0900), "2026-03-09 09:00");
  // The key names the minute that contains the instant: 59 s later is still 09:00, and one second
  // earlier is already 08:59.
  EXPECT_EQ(minute_key(kMon0900 + 59), "2026-03-09 09:00");
  EXPECT_EQ(minute_key(kMon0900 + 60), "2026-03-09 09:01");
  EXPECT_EQ(minute_key(kMon0900 - 1), "2026-03-09 08:59");
  // Both passes through the repeated hour carry the same key.
  EXPECT_EQ(minute_key(1792888200), "2026-10-25 02:30");
  // This instant is 3600 s after the one above, yet both have the same key. The search relies on
  // that to treat a repeated local time as one occurrence.
  EXPECT_EQ(minute_key(1792891800), "2026-10-25 02:30");
  // Four-digit year, zero padded (Berlin kept local mean time, +0:53:28, then).
  EXPECT_EQ(minute_key(-61000000000), "0036-12-26 12:26");
  // An instant that has no calendar date gives no key, not a wrong one.
  EXPECT_EQ(minute_key(kMax), std::nullopt);
  EXPECT_EQ(minute_key(kMin), std::nullopt);
}

// Hour and minute may have one or two digits, and white space is allowed at the ends but not
// around the colon. Entries that don't parse are dropped without an error. Equal times stay in the
// result and the order is kept, so the three spellings of nine o'clock give three entries. The
// no-break space literal is split before "10:30" because its hex escape would otherwise run on
// into the digits.
TEST(TriggerParseFixedTimes, TrimsParsesAndDrops) {
  struct Case {
    std::vector<std::string> in;
    std::vector<ClockTime> out;
  } cases[] = {
      {{" 09:00", "9:00", "09:00 "}, {{9, 0}, {9, 0}, {9, 0}}},
      {{"24:00", "9.30", ""}, {}},
      {{"18:00", "bad", "7:5", "0:0", "23:59"}, {{18, 0}, {7, 5}, {0, 0}, {23, 59}}},  // order kept
      {{"\t08:15\n", "\xC2\xA0" "10:30\xE3\x80\x80"}, {{8, 15}, {10, 30}}},  // Unicode white space
      {{"009:00", "09:000", "09:00:00", "09:00x", "09 :00", "09: 00"}, {}},
      {{"+9:00", "-1:00", "09:60", "12:-1", ":30", "12:", "1230", "   "}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_fixed_times(c.in), c.out) << ::testing::PrintToString(c.in);
  }
}

// The search returns the earliest listed time on an allowed weekday that is not before now and
// whose minute is not the consumed one. The order of the times does not matter: from 10:00, the
// list 18:00, 07:30, 12:00 gives 12:00. Weekdays outside 1 to 7 are ignored, and if no day or time
// is left there is no result.
TEST(TriggerNextFire, FixedTimeSearch) {
  MV_NEEDS_TZ_DATABASE();
  ScopedEnv tz("TZ", "Europe/Berlin");
  struct Case {
    const char* name;
    std::int64_t now;
    std::vector<std::string> times;
    std::vector<std::uint8_t> weekdays;
    // The minute that was already used, in the form minute_key gives; empty when there is none.
    std::optional<std::string> key;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {"no weekdays", kMon0900, {"09:00"}, {}, {}, std::nullopt},
      {"no times", kMon0900, {}, kEveryDay, {}, std::nullopt},
      {"weekdays out of range", kMon0900, {"09:00"}, {0, 8}, {}, std::nullopt},
      {"no valid time", kMon0900, {"24:00", "9.30", ""}, kEveryDay, {}, std::nullopt},
      {"now itself qualifies", kMon0900, {"09:00"}, {1}, {}, kMon0900},
      {"consumed minute is skipped", kMon0900, {"09:00"}, {1}, "2026-03-09 09:00", kNextMon0900},
      {"earlier in the same minute", kMon0900 + 30, {"09:00"}, {1}, {}, kNextMon0900},
      {"other key does not matter", kMon0900, {"09:00"}, {1}, "2026-03-02 09:00", kMon0900},
      // Spellings of one time are one candidate: the key consumes all of them.
      {"duplicates share a key", kMon0900, {" 09:00", "9:00", "09:00 "}, kEveryDay, "2026-03-09 09:00", kTue0900},
      {"times are sorted", kMon1000, {"18:00", "07:30", "12:00"}, kEveryDay, {}, kMon1200},
      {"invalid times ignored", kMon1000, {"x", "12:00", "25:00"}, kEveryDay, {}, kMon1200},
      {"weekday filter", kMon1000, {"09:00"}, {3}, {}, kWed0900},
      {"weekday filter ignores junk", kMon1000, {"09:00"}, {0, 9, 3}, {}, kWed0900},
      {"next day when today passed", kMon1000, {"09:00"}, kEveryDay, {}, kTue0900},
      {"outside the calendar", kMax, {"09:00"}, kEveryDay, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Candidates are compared to the second: at 09:00:30 the 09:00 of that day has passed, and
    // with Monday as the only weekday the answer is a week later.
    EXPECT_EQ(compute_next_fire(c.now, c.times, c.weekdays, c.key), c.expected) << c.name;
  }
}

// A local time that the clock skips is passed over for that day, not moved to a nearby time. From
// midnight on 29 March, 02:30 first exists on the 30th. A time that occurs twice counts once, at
// its first pass. One second after it the next 02:30 is on the following day, 90000 s or 25 hours
// after the first pass, because that day is an hour longer.
TEST(TriggerNextFire, DaylightSavingChanges) {
  MV_NEEDS_TZ_DATABASE();
  struct Case {
    const char* tz;
    const char* name;
    std::int64_t now;
    std::vector<std::string> times;
    std::optional<std::string> key;
    std::optional<std::int64_t> expected;
  } cases[] = {
      // Berlin: 2026-03-29 02:00 -> 03:00; 2026-10-25 03:00 -> 02:00.
      {"Europe/Berlin", "skipped time passed over", 1774738800, {"02:30"}, {}, 1774830600},
      {"Europe/Berlin", "time after the gap kept", 1774738800, {"02:30", "03:30"}, {}, 1774747800},
      {"Europe/Berlin", "repeated time takes the first", 1792879200, {"02:30"}, {}, 1792888200},
      {"Europe/Berlin", "repeated time fires once", 1792888200 + 1, {"02:30"}, {}, 1792978200},
      {"Europe/Berlin", "second pass is not re-offered", 1792891800 - 10, {"02:30"}, "2026-10-25 02:30",
       1792978200},
      // New York: 2026-03-08 02:00 -> 03:00; 2026-11-01 02:00 -> 01:00.
      {"America/New_York", "skipped time passed over", 1772946000, {"02:30"}, {}, 1773037800},
      {"America/New_York", "time after the gap kept", 1772946000, {"02:30", "03:30"}, {}, 1772955000},
      {"America/New_York", "repeated time takes the first", 1793505600, {"01:30"}, {}, 1793511000},
      {"America/New_York", "repeated time fires once", 1793511000 + 60, {"01:30"}, {}, 1793601000},
  };
  for (const auto& c : cases) {
    // The zone changes from row to row, so it is set inside the loop, before the search runs.
    ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(compute_next_fire(c.now, c.times, kEveryDay, c.key), c.expected) << c.tz << ": " << c.name;
  }
}

// Intervals and countdowns are armed at now plus their minutes times 60: 25 minutes from 1000
// gives 2500. Zero minutes counts as one and gives 1060, so a task can't become due again at the
// very moment it is armed. A fixed-time trigger uses the calendar search and may get no time at
// all.
TEST(TriggerInitialFire, ZeroMinutesCountAsOne) {
  MV_NEEDS_TZ_DATABASE();
  ScopedEnv tz("TZ", "Europe/Berlin");
  struct Case {
    TriggerConfig trigger;
    std::int64_t now;
    std::optional<std::int64_t> expected;
  } cases[] = {
      {IntervalTrigger{0, false}, 1000, 1060},
      {IntervalTrigger{25, true}, 1000, 2500},
      {CountdownTrigger{0}, 1000, 1060},
      {CountdownTrigger{10}, 1000, 1600},
      {IntervalTrigger{0xFFFFFFFFu, false}, kMax - 10, kMax},  // clamps, never wraps
      {FixedTimeTrigger{{"12:00"}, kEveryDay}, kMon1000, kMon1200},
      {FixedTimeTrigger{{"12:00"}, {}}, kMon1000, std::nullopt},
  };
  for (const auto& c : cases) {
    // On failure the message shows the number of the trigger alternative, since the rows have no
    // name.
    EXPECT_EQ(initial_next_fire(c.now, c.trigger), c.expected) << c.trigger.index();
  }
}

// For an interval, away decides between keeping and restarting, and shift is what gets added to a
// kept time. From 300 s on, or 1800 s when snoozed, it restarts at now plus 1200 s and loses its
// snooze, but keeps its key. Fixed times ignore both numbers and look only at how late they are.
// Countdowns are left as they are.
TEST(TimerAwayTime, ShiftsRestartsOrSkips) {
  MV_NEEDS_TZ_DATABASE();
  ScopedEnv tz("TZ", "Europe/Berlin");
  const TriggerConfig interval = IntervalTrigger{20, false};
  const TriggerConfig fixed = FixedTimeTrigger{{"09:00"}, kEveryDay};
  const TriggerConfig countdown = CountdownTrigger{15};
  // Now is 10:00, so an entry 181 s back was due at 09:56:59. It moves to the next day, and 09:56
  // is recorded as the consumed minute.
  const std::int64_t now = kMon1000;
  struct Case {
    const char* name;
    TriggerConfig trigger;
    TaskTimerEntry entry;
    std::int64_t now;
    std::int64_t shift;
    std::uint64_t away;
    TaskTimerEntry expected;
  } cases[] = {
      {"interval 299 s keeps its time", interval, {now + 50, false, "k"}, now, 299, 299, {now + 349, false, "k"}},
      {"interval 300 s restarts", interval, {now + 50, false, "k"}, now, 300, 300, {now + 1200, false, "k"}},
      {"snoozed 1799 s keeps its time", interval, {now + 50, true, {}}, now, 1799, 1799, {now + 1849, true, {}}},
      {"snoozed 1800 s restarts", interval, {now + 50, true, {}}, now, 1800, 1800, {now + 1200, false, {}}},
      {"short absence without shift", interval, {now + 50, false, {}}, now, 0, 10, {now + 50, false, {}}},
      {"nothing scheduled stays so", interval, {{}, false, {}}, now, 100, 100, {{}, false, {}}},
      {"shift clamps", interval, {kMax - 5, false, {}}, now, 100, 100, {kMax, false, {}}},
      {"fixed 181 s late moves on", fixed, {now - 181, true, {}}, now, 0, 5000,
       {kTue0900, false, "2026-03-09 09:56"}},
      {"fixed 180 s late fires late", fixed, {now - 180, true, "old"}, now, 0, 5000, {now - 180, true, "old"}},
      {"fixed in the future untouched", fixed, {kTue0900, false, {}}, now, 0, 90000, {kTue0900, false, {}}},
      {"fixed nothing scheduled", fixed, {{}, false, "old"}, now, 0, 90000, {{}, false, "old"}},
      {"fixed far past without overflow", fixed, {kMin, false, {}}, now, 0, 90000, {kTue0900, false, {}}},
      {"fixed near the end without overflow", fixed, {kMax, false, {}}, now, 0, 90000, {kMax, false, {}}},
      {"countdown runs on", countdown, {now + 50, true, {}}, now, 5000, 5000, {now + 50, true, {}}},
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh map, because the call changes the entries in place.
    TimerMap timers{{"t", c.entry}};
    apply_away_time(timers, {make_task("t", c.trigger)}, c.now, c.shift, c.away, 300);
    EXPECT_EQ(timers.at("t"), c.expected) << c.name;
  }
}

// Read as signed, the largest 64-bit value would be -1 and fall below the threshold of 300.
// Compared unsigned it is a long absence, so the entry restarts at 1000 + 1200 = 2200.
TEST(TimerAwayTime, ThresholdComparisonsAreUnsigned) {
  const TriggerConfig interval = IntervalTrigger{20, false};
  TimerMap timers{{"t", {5000, false, {}}}};
  // A huge absence is not "negative": it restarts.
  apply_away_time(timers, {make_task("t", interval)}, 1000, 7, std::numeric_limits<std::uint64_t>::max(), 300);
  EXPECT_EQ(timers.at("t"), (TaskTimerEntry{2200, false, {}}));
  // Below a huge threshold it keeps its time.
  timers = {{"t", {5000, false, {}}}};
  // 2 to the power 31 would be negative in 32 signed bits, and a threshold of 2 to the power 40
  // would be cut to 0. At full width the absence is below the threshold, so only the shift of 7 is
  // added.
  apply_away_time(timers, {make_task("t", interval)}, 1000, 7, 1u << 31, std::uint64_t{1} << 40);
  EXPECT_EQ(timers.at("t"), (TaskTimerEntry{5007, false, {}}));
}

// Applying away time neither creates nor removes entries. A disabled task keeps its old time, an
// enabled task without an entry gets none, and an entry without a task stays. Matching entries to
// the list is the work of sync_timers_with_tasks.
TEST(TimerAwayTime, LeavesDisabledAndUnarmedTasksAlone) {
  const TriggerConfig interval = IntervalTrigger{20, false};
  TimerMap timers{{"off", {5000, false, {}}}, {"ghost", {5000, false, {}}}};
  apply_away_time(timers, {make_task("off", interval, false), make_task("unarmed", interval)}, 1000, 0, 9000, 300);
  EXPECT_EQ(timers, (TimerMap{{"off", {5000, false, {}}}, {"ghost", {5000, false, {}}}}));
}

// An interval starts afresh from now and a countdown is finished, which is the only case that
// returns true. A fixed time that fell due while the popup was open keeps its entry if it has a
// key and is not snoozed, so it can still fire. Otherwise the search runs again with the old key,
// or with the current minute as the key when there is none.
TEST(TimerAfterPopup, ReArmsByTrigger) {
  MV_NEEDS_TZ_DATABASE();
  ScopedEnv tz("TZ", "Europe/Berlin");
  const TriggerConfig interval = IntervalTrigger{20, false};
  const TriggerConfig fixed = FixedTimeTrigger{{"09:00", "12:00"}, kEveryDay};
  const TriggerConfig countdown = CountdownTrigger{15};
  const std::int64_t now = kMon0900;
  struct Case {
    const char* name;
    TriggerConfig trigger;
    // Empty means that the task has no entry before the call; in expected it means that none is
    // left afterwards.
    std::optional<TaskTimerEntry> entry;
    std::optional<TaskTimerEntry> expected;
    bool finished;
  } cases[] = {
      {"interval restarts and clears the key", interval, TaskTimerEntry{now - 5, true, "k"},
       TaskTimerEntry{now + 1200, false, {}}, false},
      {"interval entry created", interval, std::nullopt, TaskTimerEntry{now + 1200, false, {}}, false},
      {"countdown removed", countdown, TaskTimerEntry{now - 5, false, {}}, std::nullopt, true},
      {"countdown without entry", countdown, std::nullopt, std::nullopt, true},
      {"fixed time due during the popup kept", fixed, TaskTimerEntry{now - 5, false, "2026-03-09 08:00"},
       TaskTimerEntry{now - 5, false, "2026-03-09 08:00"}, false},
      {"snoozed fixed re-armed with its key", fixed, TaskTimerEntry{now - 5, true, "2026-03-09 09:00"},
       TaskTimerEntry{kMon1200, false, "2026-03-09 09:00"}, false},
      {"future fixed re-armed with its key", fixed, TaskTimerEntry{now + 60, false, "2026-03-08 12:00"},
       TaskTimerEntry{now, false, "2026-03-08 12:00"}, false},
      // Without a key the current minute is consumed, so 09:00 is not offered again.
      {"fixed without key consumes now", fixed, TaskTimerEntry{now - 5, false, {}},
       TaskTimerEntry{kMon1200, false, "2026-03-09 09:00"}, false},
      {"fixed entry created", fixed, std::nullopt, TaskTimerEntry{kMon1200, false, "2026-03-09 09:00"}, false},
  };
  for (const auto& c : cases) {
    // The second entry belongs to another task and must come through each call unchanged.
    TimerMap timers{{"other", {1, false, {}}}};
    if (c.entry) timers.emplace("t", *c.entry);
    EXPECT_EQ(update_timer_after_popup(timers, now, make_task("t", c.trigger)), c.finished) << c.name;
    const TaskTimerEntry* got = find_timer_entry(timers, "t");
    // The lookup gives a null pointer when there is no entry; turning it into an empty optional
    // lets removal be compared like a value.
    EXPECT_EQ(got ? std::optional(*got) : std::nullopt, c.expected) << c.name;
    EXPECT_EQ(timers.at("other"), (TaskTimerEntry{1, false, {}})) << c.name;
  }
}

// Syncing removes the entries of disabled and unknown tasks, arms enabled tasks that have none,
// and leaves existing entries alone with their snooze flag and key.
TEST(TimerSync, MatchesTheTaskList) {
  MV_NEEDS_TZ_DATABASE();
  ScopedEnv tz("TZ", "Europe/Berlin");
  const std::int64_t now = kMon1000;
  const TaskTimerEntry kept{now + 5, true, "k"};
  TimerMap timers{
      {"kept", kept},
      {"changed", kept},
      {"disabled", kept},
      {"unknown", kept},
  };
  TaskList tasks = {
      make_task("kept", IntervalTrigger{20, false}),
      // An enabled task keeps its entry even when its trigger changed.
      make_task("changed", CountdownTrigger{3}),
      make_task("disabled", IntervalTrigger{20, false}, false),
      make_task("new-interval", IntervalTrigger{0, false}),
      make_task("new-fixed", FixedTimeTrigger{{"12:00"}, kEveryDay}),
      make_task("new-fixed-none", FixedTimeTrigger{{"nope"}, kEveryDay}),
      make_task("new-disabled", IntervalTrigger{20, false}, false),
  };
  sync_timers_with_tasks(timers, now, tasks);
  // A fixed-time task with no usable time still gets an entry, only without a time. Comparing
  // whole maps also proves that "disabled", "unknown" and "new-disabled" have none.
  TimerMap expected{
      {"kept", kept},
      {"changed", kept},
      {"new-interval", {now + 60, false, {}}},
      {"new-fixed", {kMon1200, false, {}}},
      {"new-fixed-none", {std::nullopt, false, {}}},
  };
  EXPECT_EQ(timers, expected);
}

TEST(TimerSync, EmptyTaskListDropsEverything) {
  TimerMap timers{{"a", {1, false, {}}}};
  sync_timers_with_tasks(timers, 0, {});
  EXPECT_TRUE(timers.empty());
}

// Results beyond the 64-bit range stop at its nearer end. Taking kMin from 0 would give one more
// than kMax, so it yields kMax; since kMin can't be negated, subtraction can't simply add the
// negated value.
TEST(TimerSaturating, ClampsAtBothEnds) {
  EXPECT_EQ(saturating_add(kMax, 1), kMax);
  EXPECT_EQ(saturating_add(kMin, -1), kMin);
  EXPECT_EQ(saturating_add(5, -7), -2);
  EXPECT_EQ(saturating_sub(kMin, 1), kMin);
  EXPECT_EQ(saturating_sub(0, kMin), kMax);
  EXPECT_EQ(saturating_sub(10, 3), 7);
}

}  // namespace
}  // namespace mv
