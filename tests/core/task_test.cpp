// The reminder task records: reading rules, exact writing, and the task store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/json_read.h"
#include "core/records/task.h"
#include "support/task_builder.h"
#include "support/test_util.h"

namespace mv {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

// Every field set, every nested record present: the file the writer must
// reproduce byte for byte.
ReminderTask full_custom_task() {
  // The subtitle packs in the characters a JSON writer must treat with care: quotes, a backslash,
  // a tab, the control byte 0x01 and text outside ASCII. The space after \x01 matters too: a hex
  // escape runs on over the hex digits that follow it and would swallow the "e" of "end".
  ReminderTask t = test::TaskBuilder("custom-7c1e9a")
                       .kind(ModuleKind::custom)
                       .title("午后拉伸")
                       .subtitle("肩颈 \"慢\" 放松\\tab\there\x01 end")
                       .icon("sparkles")
                       .at({"08:30", "21:05"}, {6, 7})
                       .sound("bowl");
  t.popup_intensity = "overlay";
  // The four numbers all differ, so two members swapped by the writer would show up against the
  // golden text.
  t.custom_workout = CustomWorkoutParams{5, 2, 3, 8};

  // The upload fills the file, hash and size members and leaves builtin_ref unset; the figure
  // below does the reverse. Their two flags are opposite as well, so the golden text holds each
  // flag as both true and false.
  MediaAsset video;
  video.id = "usr_0123456789ab";
  video.kind = MediaKind::video;
  video.source = MediaSource::user_upload;
  video.mime = "video/mp4";
  video.local_rel_path = "user/0123456789abcdef0123.mp4";
  video.poster_rel_path = "user/0123456789abcdef0123.png";
  video.sha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  // Cut down to 32 bits this would become 705032704, so a member that is too narrow fails the
  // comparison.
  video.size_bytes = 5000000000ULL;  // above 32 bits on purpose
  video.width = 1920;
  video.height = 1080;
  video.loop_playback = false;
  video.muted = true;

  MediaAsset figure;
  figure.id = "figure";
  figure.kind = MediaKind::vector_svg;
  figure.source = MediaSource::builtin_svg;
  figure.builtin_ref = "neck-tilt";
  figure.loop_playback = true;
  figure.muted = false;

  CustomTrainingSpec training;
  training.mode = TrainingMode::guided;
  training.media_assets = {video, figure};
  training.cycles = 2;
  // The first phase names the video by its id and has an empty hint; the second has a hint and no
  // media. An empty hint is still written as a member, while an absent media id is left out.
  training.phases = {
      CustomTrainingPhase{"p1", "收紧", "", 5, "contract", "usr_0123456789ab"},
      CustomTrainingPhase{"p2", "放松", "慢慢呼气", 3, "focus", std::nullopt},
  };
  t.custom_training = training;

  // stop_when_met is the opposite of the true a reader fills in for a missing member, so losing it
  // on the way would break the equality after reading back.
  PacedGoal goal;
  goal.target_count = 3;
  goal.stop_when_met = false;
  goal.reset_timer_on_log = true;
  goal.ledger_key = "stretch";
  t.daily_goal = goal;
  return t;
}

// Popup strength, the enabled flag and the optional members are not set here. The expected texts
// further down rely on the values the builder starts with, "hud" and true among them, so a change
// there breaks them.
ReminderTask minimal_task() {
  return test::TaskBuilder("custom-a")
      .kind(ModuleKind::custom)
      .title("T")
      .subtitle("S")
      .icon("eye")
      .every(30, false)
      .sound("drop");
}

// The golden file is checked in both directions: the record must write exactly these bytes, and
// reading them must give an equal record. Either check alone would miss a member that the writer
// and the reader both forget.
TEST(TaskCodec, GoldenPrettyFormRoundTrips) {
  const std::string golden = test::test_data("task_custom_pretty.json");
  const ReminderTask task = full_custom_task();
  EXPECT_EQ(json::to_json(task, json::Layout::Pretty), golden);

  // A failed read has no value to compare, so the test stops here before the result is
  // dereferenced.
  auto read = json::read_text<ReminderTask>(golden);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, task);

  // The compact form carries the same members in the same order, without white space.
  auto parsed = json::parse_strict(golden);
  // The expected compact text is derived from the golden file instead of being typed in a second
  // time. This works only while the parsed value keeps its members in document order, since the
  // comparison below is on text.
  ASSERT_TRUE(parsed.ok());
  std::string compact;
  // The writer puts its output into the string it is given, so the string has to outlive it.
  json::Writer w(compact);
  w.value(*parsed);
  EXPECT_EQ(serialize_reminder_task(task), compact);
  // A list is the single texts joined by commas inside brackets, with nothing else between them.
  EXPECT_EQ(serialize_task_list({task, task}), "[" + compact + "," + compact + "]");
}

// Empty optionals come in two kinds. selected_mode_id, custom_workout and water_ml_step are
// written as null, while custom_training and daily_goal do not appear at all. TaskReadingRules
// shows that the reader takes both forms for all five.
TEST(TaskCodec, EmptyOptionalsAreNullOrLeftOut) {
  EXPECT_EQ(serialize_reminder_task(minimal_task()),
            R"({"id":"custom-a","builtin":false,"kind":"custom","title":"T","subtitle":"S","icon":"eye",)"
            R"("enabled":true,"trigger":{"type":"interval","every_minutes":30,"reset_on_idle":false},)"
            R"("popup_intensity":"hud","sound":"drop","selected_mode_id":null,"custom_workout":null,)"
            R"("water_ml_step":null})");
}

// Reads a document as T and writes it back compact; expected is either the
// text written back or, for a refused document, a part of the error.
struct RoundTrip {
  std::string input;
  bool ok;
  std::string expected;
};

// T can't be deduced from the cases, so each call has to name it. The ASSERT leaves only this
// helper and not the calling test, so a wrong outcome ends one table while the tables after it
// still run.
template <typename T>
void check_round_trips(const std::vector<RoundTrip>& cases) {
  for (const auto& c : cases) {
    auto r = json::read_text<T>(c.input);
    // The error text is asked for only when the read failed; a successful result has none to give.
    ASSERT_EQ(r.ok(), c.ok) << c.input << (r.ok() ? "" : " -> " + r.error());
    if (c.ok) {
      EXPECT_EQ(json::to_json(*r), c.expected) << c.input;
    } else {
      // Only a part of the message is matched, so a position or other wording around it does not
      // matter here.
      EXPECT_NE(r.error().find(c.expected), std::string::npos) << c.input << " -> " << r.error();
    }
  }
}

// The trigger's type member selects the record, and it may stand first, last or between the
// others. Unknown members are passed over, yet a second type member is refused even when it
// repeats the same value.
TEST(TaskCodec, TriggerTaggedByType) {
  const std::string interval = R"({"type":"interval","every_minutes":20,"reset_on_idle":true})";
  // Numbers must be written as integers, so 5.0 is refused although it is whole. The limits tested
  // are those of the member's width: 256 does not fit a weekday and 4294967296, which is 2 to the
  // power 32, does not fit the minutes. Empty lists of times and weekdays are accepted.
  check_round_trips<TriggerConfig>({
      {interval, true, interval},
      {R"({"every_minutes":20,"reset_on_idle":true,"type":"interval"})", true, interval},  // tag last
      {R"({"reset_on_idle":true,"type":"interval","zz":{"a":[1]},"every_minutes":20})", true, interval},
      {R"({"type":"fixed_time","times":["11:00","16:00"],"weekdays":[1,7]})", true,
       R"({"type":"fixed_time","times":["11:00","16:00"],"weekdays":[1,7]})"},
      {R"({"type":"fixed_time","times":[],"weekdays":[]})", true, R"({"type":"fixed_time","times":[],"weekdays":[]})"},
      {R"({"duration_minutes":15,"type":"countdown"})", true, R"({"type":"countdown","duration_minutes":15})"},
      {R"({"type":"weekly","every_minutes":20,"reset_on_idle":true})", false,
       "unknown variant `weekly`, expected one of `interval`, `fixed_time` or `countdown`"},
      {R"({"type":"Interval","every_minutes":20,"reset_on_idle":true})", false, "unknown variant"},
      {R"({"every_minutes":20,"reset_on_idle":true})", false, "missing field `type`"},
      {R"({"type":"interval","every_minutes":20})", false, "missing field `reset_on_idle`"},
      {R"({"type":"interval","every_minutes":5.0,"reset_on_idle":true})", false, "invalid type"},
      {R"({"type":"interval","every_minutes":null,"reset_on_idle":true})", false, "invalid type: null"},
      {R"({"type":"interval","type":"interval","every_minutes":5,"reset_on_idle":true})", false,
       "duplicate field `type`"},
      {R"({"type":"fixed_time","times":["11:00"],"weekdays":[256]})", false, "invalid value"},
      {R"({"type":"fixed_time","times":["11:00"],"weekdays":[-1]})", false, "invalid value"},
      {R"({"type":"fixed_time","times":["11:00"]})", false, "missing field `weekdays`"},
      {R"({"type":"countdown","duration_minutes":4294967296})", false, "invalid value"},
      {R"(["interval",20,true])", false, "invalid type"},
  });
}

// quota needs a target, while paced can do without its target_count. Members with a default are
// always written back, so a short input grows: a quota with only a target returns with an empty
// unit, a step of 1 and both flags true. An empty ledger_key or target_count is left out instead.
TEST(TaskCodec, GoalTaggedByModeWithDefaults) {
  check_round_trips<DailyGoalSpec>({
      {R"({"mode":"quota","target":8})", true,
       R"({"mode":"quota","target":8,"unit":"","default_step":1,"quick_steps":[],"stop_when_met":true,)"
       R"("reset_timer_on_log":true})"},
      {R"({"target":8,"ledger_key":"water","quick_steps":[1,2],"mode":"quota","unit":"ml",)"
       R"("default_step":250,"stop_when_met":false,"reset_timer_on_log":false})",
       true,
       R"({"mode":"quota","target":8,"unit":"ml","default_step":250,"quick_steps":[1,2],)"
       R"("stop_when_met":false,"reset_timer_on_log":false,"ledger_key":"water"})"},
      {R"({"mode":"quota","target":8,"ledger_key":null})", true,
       R"({"mode":"quota","target":8,"unit":"","default_step":1,"quick_steps":[],"stop_when_met":true,)"
       R"("reset_timer_on_log":true})"},
      {R"({"mode":"paced"})", true, R"({"mode":"paced","stop_when_met":true,"reset_timer_on_log":true})"},
      {R"({"mode":"paced","target_count":null})", true,
       R"({"mode":"paced","stop_when_met":true,"reset_timer_on_log":true})"},
      {R"({"mode":"paced","target_count":4,"ledger_key":"k"})", true,
       R"({"mode":"paced","target_count":4,"stop_when_met":true,"reset_timer_on_log":true,"ledger_key":"k"})"},
      // A null never stands in for a default.
      {R"({"mode":"quota","target":8,"unit":null})", false, "invalid type: null"},
      {R"({"mode":"paced","stop_when_met":null})", false, "invalid type: null"},
      {R"({"mode":"quota"})", false, "missing field `target`"},
      {R"({"target":8})", false, "missing field `mode`"},
      {R"({"mode":"daily","target":8})", false, "unknown variant `daily`, expected one of `quota` or `paced`"},
      {R"({"mode":"quota","target":8,"quick_steps":[1,-2]})", false, "invalid value"},
  });
}

TEST(TaskCodec, NestedRecordDefaults) {
  // A missing cue becomes "focus" and a missing hint an empty string, but duration_secs has no
  // default. A null media_id counts as absent, whereas a null cue is an error.
  check_round_trips<CustomTrainingPhase>({
      {R"({"id":"p","label":"L","duration_secs":30})", true,
       R"({"id":"p","label":"L","hint":"","duration_secs":30,"cue":"focus"})"},
      {R"({"id":"p","label":"L","duration_secs":30,"media_id":null,"cue":"hold"})", true,
       R"({"id":"p","label":"L","hint":"","duration_secs":30,"cue":"hold"})"},
      {R"({"id":"p","label":"L"})", false, "missing field `duration_secs`"},
      {R"({"id":"p","label":"L","duration_secs":30,"cue":null})", false, "invalid type: null"},
  });
  // size_bytes takes the full unsigned 64-bit range, up to 18446744073709551615, while a width of
  // 4294967296 is already one too many.
  check_round_trips<MediaAsset>({
      {R"({"id":"m","kind":"video","source":"user_upload"})", true,
       R"({"id":"m","kind":"video","source":"user_upload","loop_playback":true,"muted":true})"},
      {R"({"id":"m","kind":"image","source":"bundled_asset","mime":null,"size_bytes":18446744073709551615})", true,
       R"({"id":"m","kind":"image","source":"bundled_asset","size_bytes":18446744073709551615,)"
       R"("loop_playback":true,"muted":true})"},
      {R"({"id":"m","kind":"gif","source":"user_upload"})", false,
       "unknown variant `gif`, expected one of `vector_svg`, `image`, `animated_image` or `video`"},
      {R"({"id":"m","kind":"image","source":"upload"})", false, "unknown variant `upload`"},
      {R"({"id":"m","kind":"image","source":"user_upload","width":4294967296})", false, "invalid value"},
      {R"({"id":"m","kind":"image","source":"user_upload","size_bytes":-1})", false, "invalid value"},
      {R"({"id":"m","kind":"image"})", false, "missing field `source`"},
  });
  // Only mode is required; cycles falls back to 1 and the two lists to empty.
  check_round_trips<CustomTrainingSpec>({
      {R"({"mode":"guided"})", true, R"({"mode":"guided","media_assets":[],"cycles":1,"phases":[]})"},
      {R"({"mode":"Guided"})", false, "unknown variant `Guided`, expected one of `display_only` or `guided`"},
      {R"({"mode":"display_only","cycles":null})", false, "invalid type: null"},
      {R"({"cycles":2})", false, "missing field `mode`"},
  });
  // The input has its members in reverse order, and the output returns to the record's own order.
  check_round_trips<CustomWorkoutParams>({
      {R"({"cycles":10,"relax_secs":4,"hold_secs":3,"contract_secs":4})", true,
       R"({"contract_secs":4,"hold_secs":3,"relax_secs":4,"cycles":10})"},
      {R"({"contract_secs":4,"hold_secs":3,"relax_secs":4})", false, "missing field `cycles`"},
  });
  // Index 1 is the figure. The temporary task lives until the whole expression is done, so the
  // reference into its asset list stays valid during the call.
  EXPECT_EQ(serialize_media_asset(full_custom_task().custom_training->media_assets[1]),
            R"({"id":"figure","kind":"vector_svg","source":"builtin_svg","builtin_ref":"neck-tilt",)"
            R"("loop_playback":true,"muted":false})");
}

// A task document built from the minimal task's members, with some dropped
// and raw members appended.
std::string task_doc(const std::vector<std::string>& drop, const std::string& extra) {
  // A vector of pairs keeps the members in the order the writer uses; a map would sort them by
  // name.
  const std::vector<std::pair<std::string, std::string>> members = {
      {"id", R"("custom-a")"},
      {"builtin", "false"},
      {"kind", R"("custom")"},
      {"title", R"("T")"},
      {"subtitle", R"("S")"},
      {"icon", R"("eye")"},
      {"enabled", "true"},
      {"trigger", R"({"type":"interval","every_minutes":30,"reset_on_idle":false})"},
      {"popup_intensity", R"("hud")"},
      {"sound", R"("drop")"},
  };
  std::string out = "{";
  for (const auto& [k, v] : members) {
    // To give a member another value, a case drops it here and passes the new one in extra.
    // Passing it without the drop yields the member twice, which is how the duplicate case is
    // made.
    if (std::find(drop.begin(), drop.end(), k) != drop.end()) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + k + "\":" + v;
  }
  // extra is pasted in as raw text and may hold several members. The comma is added only when at
  // least one listed member is left before it.
  if (!extra.empty()) out += (out.size() > 1 ? "," : "") + extra;
  return out + "}";
}

TEST(TaskCodec, TaskReadingRules) {
  // Each accepted case must come back as this text, so nulls, absent members and unknown members
  // all end in the same record.
  const std::string minimal = serialize_reminder_task(minimal_task());
  struct Case {
    const char* name;
    std::vector<std::string> drop;
    std::string extra;
    bool ok;
    std::string error;
  } cases[] = {
      {"no optionals at all", {}, "", true, ""},
      {"explicit nulls", {}, R"("selected_mode_id":null,"custom_workout":null,"water_ml_step":null,)"
                             R"("custom_training":null,"daily_goal":null)", true, ""},
      {"unknown member", {}, R"("colour":{"deep":[1,{"x":null}]})", true, ""},
      {"no sound", {"sound"}, "", false, "missing field `sound`"},
      {"no title", {"title"}, "", false, "missing field `title`"},
      {"first missing in field order", {"icon", "id"}, "", false, "missing field `id`"},
      {"null id", {"id"}, R"("id":null)", false, "invalid type: null"},
      {"null enabled", {"enabled"}, R"("enabled":null)", false, "invalid type: null"},
      {"capitalised kind", {"kind"}, R"("kind":"Custom")", false, "unknown variant `Custom`"},
      {"kind as number", {"kind"}, R"("kind":14)", false, "invalid type"},
      {"duplicate member", {}, R"("title":"again")", false, "duplicate field `title`"},
      {"bad nested trigger", {"trigger"}, R"("trigger":{"type":"interval","every_minutes":30})", false,
       "missing field `reset_on_idle`"},
      {"water step above u32", {}, R"("water_ml_step":4294967296)", false, "invalid value"},
  };
  // When several members are missing, the error names the first in field order and not in drop
  // order: dropping icon and id reports id.
  for (const auto& c : cases) {
    auto r = json::read_text<ReminderTask>(task_doc(c.drop, c.extra));
    ASSERT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : ": " + r.error());
    if (c.ok) {
      // Whatever the input carried beyond the record, it writes back as the record.
      EXPECT_EQ(serialize_reminder_task(*r), minimal) << c.name;
    } else {
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    }
  }
}

TEST(TaskCodec, OneBadTaskRefusesTheWholeList) {
  const std::string good = serialize_reminder_task(minimal_task());
  std::string bad = good;
  // The searched text is 15 characters long: 6 for the quoted name, 1 for the colon and 8 for the
  // quoted value. If the writer ever put a space after the colon, find would return npos and
  // replace would throw.
  bad.replace(bad.find(R"("kind":"custom")"), 15, R"("kind":"Custom")");
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"[]", true},
      {"[" + good + "," + good + "]", true},
      {"[" + good + "," + bad + "]", false},
      {good, false},               // an object, not an array
      {"[" + good + "] []", false},  // trailing text
      {"[" + good + ",]", false},
  };
  for (const auto& c : cases) {
    auto r = json::read_text<TaskList>(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.text.substr(0, 60);
  }
  // The parsed-value road refuses the same task.
  auto parsed = json::parse_strict(bad);
  // The changed task is still well-formed JSON; it is the record reader that refuses it.
  ASSERT_TRUE(parsed.ok());
  EXPECT_FALSE(json::read_value<ReminderTask>(*parsed).ok());
}

TEST(TaskStore, SavesPrettyArrayAndDropsUnknownMembers) {
  TempDir dir;
  // Both folder levels are missing, so the save has to create them before it writes.
  ASSERT_TRUE(save_tasks(dir.path() / "nested" / "data", {}).ok());
  EXPECT_EQ(read_file(dir.path() / "nested" / "data" / "tasks.json"), "[]");

  std::string with_extra = serialize_reminder_task(minimal_task());
  // Position 1 is just behind the opening brace, and the trailing comma joins the new member to
  // "id".
  with_extra.insert(1, R"("legacy_flag":true,)");
  auto task = json::read_text<ReminderTask>(with_extra);
  ASSERT_TRUE(task.ok()) << task.error();
  ASSERT_TRUE(save_tasks(dir.path(), {*task, full_custom_task()}).ok());
  const std::string saved = read_file(tasks_path(dir.path()));
  EXPECT_EQ(saved.find("legacy_flag"), std::string::npos);
  EXPECT_EQ(saved, json::to_json(TaskList{minimal_task(), full_custom_task()}, json::Layout::Pretty));
  // After a successful save the temporary file must be gone.
  EXPECT_FALSE(fs::exists(dir.path() / "tasks.json.tmp"));

  auto back = json::read_text<TaskList>(saved);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, (TaskList{minimal_task(), full_custom_task()}));
}

TEST(TaskStore, FailedSaveReportsOsErrorAndKeepsPreviousFile) {
  TempDir dir;
  // The data folder cannot be created below a plain file.
  write_file(dir / "plain", "x");
  Status st = save_tasks(dir / "plain", {minimal_task()});
  ASSERT_FALSE(st.ok());
  // Only the start of the suffix is matched, because the error number depends on the platform.
  EXPECT_NE(st.error().find("(os error "), std::string::npos) << st.error();

  // The temporary file cannot be written: the previous list stays as it was.
  write_file(dir / "tasks.json", "[]");
  // A folder that occupies the temporary name makes opening it for writing fail. Removing write
  // permission would not do, since a privileged account can write anyway.
  fs::create_directory(dir / "tasks.json.tmp");
  st = save_tasks(dir.path(), {minimal_task()});
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().find("(os error "), std::string::npos) << st.error();
  // The new list goes to the temporary name first, so a failure there never touches the real file.
  EXPECT_EQ(read_file(dir / "tasks.json"), "[]");
}

}  // namespace
}  // namespace mv
