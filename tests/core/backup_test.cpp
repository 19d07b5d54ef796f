// The backup document: member order at every depth, what is left out and
// what stays null, the widened volume, and the export time's RFC 3339 text.
#include "command_test_support.h"

#include <cmath>
#include <limits>
#include <regex>

#include "core/commands/backup.h"
#include "core/commands/bootstrap.h"

namespace mv {
namespace {

using test::CommandFixture;
using namespace std::chrono;

// Exports application state as a backup and checks both the exact text and the values it parses
// to. The time test formats fixed instants under several zones. The document tests either run the
// export command through the fixture or build a document directly from a local state. A recursive
// order check covers the parsed documents, and the fullest test reads the sections back into
// records and compares them with the live state.
constexpr std::int64_t kMidnightUtc = 1773014400;  // 2026-03-09 00:00:00 UTC

// The fraction has 0, 3, 6 or 9 digits, the fewest that lose nothing: 5'500'000 ns is 5.5 ms and
// needs ".005500". POSIX zone strings count hours west as positive, so "EST5" prints -05:00 and
// "IST-5:30" prints +05:30. The last case cancels midnight and leaves -1.5 s, which must round
// down to second 58 plus .500 and not become a negative fraction.
TEST(BackupExportTime, Rfc3339WithLocalOffsetAndShortestFraction) {
  MV_NEEDS_TZ_DATABASE();
  struct Case {
    const char* tz;
    std::int64_t nanos_after;  // since kMidnightUtc
    const char* text;
  } cases[] = {
      {"UTC0", 0, "2026-03-09T00:00:00+00:00"},
      {"UTC0", 250'000'000, "2026-03-09T00:00:00.250+00:00"},
      {"UTC0", 120'000'000, "2026-03-09T00:00:00.120+00:00"},
      {"UTC0", 1'000, "2026-03-09T00:00:00.000001+00:00"},
      {"UTC0", 5'500'000, "2026-03-09T00:00:00.005500+00:00"},
      {"UTC0", 1, "2026-03-09T00:00:00.000000001+00:00"},
      {"UTC0", 1'123'456'789, "2026-03-09T00:00:01.123456789+00:00"},
      {"IST-5:30", 0, "2026-03-09T05:30:00+05:30"},
      {"EST5", 59'000'000'000, "2026-03-08T19:00:59-05:00"},
      {"<-0330>3:30", 0, "2026-03-08T20:30:00-03:30"},
      {"UTC0", -1'500'000'000 - kMidnightUtc * 1'000'000'000, "1969-12-31T23:59:58.500+00:00"},
  };
  for (const auto& c : cases) {
    test::ScopedEnv tz("TZ", c.tz);
    // The sum is in nanoseconds. A clock with a coarser tick does not accept that implicitly,
    // hence the cast.
    const system_clock::time_point t{duration_cast<system_clock::duration>(seconds(kMidnightUtc) +
                                                                          nanoseconds(c.nanos_after))};
    EXPECT_EQ(format_rfc3339_local(t), c.text) << c.tz << " " << c.nanos_after;
  }
}

// Every object at every depth has its members in byte order of their names.
void expect_sorted(const json::Value& v, const std::string& where) {
  if (v.is_array()) {
    for (const auto& e : v.as_array()) expect_sorted(e, where + "[]");
  } else if (v.is_object()) {
    const auto& obj = v.as_object();
    // Starting at 1 pairs each name with the one before it and skips objects with fewer than two
    // members. The strict comparison also rejects a repeated name.
    for (std::size_t i = 1; i < obj.size(); ++i) EXPECT_LT(obj[i - 1].first, obj[i].first) << where;
    for (const auto& [k, e] : obj) expect_sorted(e, where + "." + k);
  }
}

class BackupDocument : public CommandFixture {
 protected:
  // The command answers with a JSON string whose content is itself a JSON document. This removes
  // the outer layer, and callers parse the result again. A reply of another kind is recorded as a
  // failure and gives empty text, so as_string is not called on the wrong type.
  std::string export_text() {
    test::Reply r = invoke("export_backup_json");
    EXPECT_TRUE(r.ok) << r.text;
    json::Value v = r.json();
    EXPECT_TRUE(v.is_string());
    return v.is_string() ? v.as_string() : std::string{};
  }
};

TEST_F(BackupDocument, EmptyHistoryAndMemberOrder) {
  const std::string text = export_text();
  // The pattern demands offset +00:00, so the test relies on local time being UTC while it runs.
  // The fraction is optional because an export can fall on a whole second.
  const std::regex head(
      R"(^\{\n  "exported_at": "\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00",\n  "settings": \{\n)");
  EXPECT_TRUE(std::regex_search(text, head)) << text.substr(0, 200);
  EXPECT_NE(text.find("\n  \"stats\": {},\n  \"tasks\": [\n"), std::string::npos);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_TRUE(text.ends_with("\n  ],\n  \"version\": 1\n}"));

  json::Value doc = json::parse_strict(text).value();
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc.as_object()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"exported_at", "settings", "stats", "tasks", "version"}));
  expect_sorted(doc, "");
  // Exporting only reads: it sends no event and writes nothing to the data folder.
  EXPECT_TRUE(host.emitted().empty());
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(BackupDocument, RecordsKeepTheirMembersSortedAndWidened) {
  ReminderTask t = test::custom_task("custom-full");
  t.daily_goal = QuotaGoal{10, "set", 2, {1, 2}, true, false, "kind:wrist"};
  MediaAsset a;
  a.id = "m";
  a.local_rel_path = "user/a.png";
  a.size_bytes = 12;
  t.custom_training = CustomTrainingSpec{TrainingMode::guided, {a}, 2, {CustomTrainingPhase{"p", "L", "H", 5, "hold", "m"}}};
  add_task(t);
  {
    auto st = shared->lock();
    DailyStats& day = st->stats_history["2026-03-09"];
    day.date = "2026-03-09";
    day.water_ml = 400;
    day.progress_ledger["hydration"] = LedgerEntry{400, 2, "10:05"};
    day.logs.push_back(WorkoutLogItem{"10:05", ModuleKind::hydration, "Hydration", std::nullopt, 0, 200});
    // Added after the later date, so finding it first in the output shows ordering by date, not by
    // insertion.
    st->stats_history["2026-03-08"] = fresh_daily_stats("2026-03-08");
  }
  const std::string text = export_text();
  json::Value doc = json::parse_strict(text).value();
  expect_sorted(doc, "");

  // The volume shows its exact double; the settings file and the page keep 0.72.
  EXPECT_NE(text.find("\"sound_volume\": 0.7200000286102295,"), std::string::npos);
  EXPECT_NE(invoke("get_bootstrap_data").text.find("\"sound_volume\":0.72,"), std::string::npos);
  // A trigger's tag comes after its other members.
  EXPECT_NE(text.find("\"trigger\": {\n        \"every_minutes\": 30,\n        \"reset_on_idle\": true,\n"
                      "        \"type\": \"interval\"\n      }"),
            std::string::npos);

  const json::Value& tasks = *doc.find("tasks");
  const json::Value& first = tasks.as_array().front();
  EXPECT_EQ(first.find("daily_goal"), nullptr) << "left out when it holds nothing";
  EXPECT_EQ(first.find("custom_training"), nullptr);
  EXPECT_TRUE(first.find("custom_workout")->is_null()) << "written as null stays null";
  // The task added above is the last in the list. Its asset was given no poster, so that member
  // must be absent, not null.
  const json::Value& media = *tasks.as_array().back().find("custom_training")->find("media_assets");
  EXPECT_EQ(media.as_array()[0].find("poster_rel_path"), nullptr);
  EXPECT_TRUE(media.as_array()[0].find("size_bytes")->is_integer());

  // Dates ascend; the document reads back into the same records.
  const auto& stats = doc.find("stats")->as_object();
  ASSERT_EQ(stats.size(), 2u);
  EXPECT_EQ(stats[0].first, "2026-03-08");
  // Locked only after the last command has run, so the test cannot hold up a command that needs
  // the same state.
  auto st = shared->lock();
  EXPECT_EQ(json::read_value<StatsHistory>(*doc.find("stats")).value(), st->stats_history);
  EXPECT_EQ(json::read_value<TaskList>(tasks).value(), st->tasks);
  EXPECT_EQ(json::read_value<AppSettings>(*doc.find("settings")).value(), st->settings);
  EXPECT_TRUE(doc.find("version")->is_integer());
}

TEST_F(BackupDocument, VolumeThatIsNotANumberIsNull) {
  AppState st;
  st.settings = default_settings();
  // JSON has no way to write NaN, so the member stays in place with null as its value.
  st.settings.sound_volume = std::numeric_limits<float>::quiet_NaN();
  const std::string text = write_backup_document(build_backup_document(st, "x"));
  EXPECT_NE(text.find("\"sound_volume\": null,"), std::string::npos);
  st.settings.sound_volume = 1.0f;
  // A whole number keeps its ".0", which marks the volume as a floating-point value.
  EXPECT_NE(write_backup_document(build_backup_document(st, "x")).find("\"sound_volume\": 1.0,"), std::string::npos);
}

}  // namespace
}  // namespace mv
