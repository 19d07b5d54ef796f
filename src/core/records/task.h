// The reminder task and every record nested in it, their JSON form (the same
// on every road: "tasks.json", command arguments and command results), and
// the one operation that stores the task list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/base/json_read.h"
#include "core/records/json_store.h"
#include "core/records/module_kind.h"

namespace mv {

struct IntervalTrigger {
  // Minutes, not seconds, as in CountdownTrigger; the training records below count in seconds.
  std::uint32_t every_minutes = 0;
  bool reset_on_idle = false;
  // Compares member by member, so a field added later is included without further work. The
  // variants and ReminderTask can only default their own comparison because each nested record has
  // one.
  bool operator==(const IntervalTrigger&) const = default;
};

struct FixedTimeTrigger {
  // The comparison follows the order of the elements: {"09:00", "14:00"} and {"14:00", "09:00"}
  // count as different triggers.
  std::vector<std::string> times;      // local "%H:%M"
  // For example {1, 3, 5} stands for Monday, Wednesday and Friday.
  std::vector<std::uint8_t> weekdays;  // 1 = Monday .. 7 = Sunday
  bool operator==(const FixedTimeTrigger&) const = default;
};

// Holds a single number much like IntervalTrigger; being a type of its own lets the variant, and
// with it the "type" tag, tell the two apart.
struct CountdownTrigger {
  std::uint32_t duration_minutes = 0;
  bool operator==(const CountdownTrigger&) const = default;
};

// Tagged by "type": "interval", "fixed_time", "countdown".
using TriggerConfig = std::variant<IntervalTrigger, FixedTimeTrigger, CountdownTrigger>;

// Measured in amounts: LedgerEntry::value sums them, so two logs of 250 bring a target of 500 to
// its end, while LedgerEntry::checkins then stands at 2.
struct QuotaGoal {
  std::uint32_t target = 0;
  std::string unit;
  std::uint32_t default_step = 1;
  std::vector<std::uint32_t> quick_steps;
  bool stop_when_met = true;
  bool reset_timer_on_log = true;
  std::optional<std::string> ledger_key;
  bool operator==(const QuotaGoal&) const = default;
};

struct PacedGoal {
  // Counts logs, not amounts. Being optional, it keeps "no count given" apart from a count of 0, a
  // state QuotaGoal::target does not have.
  std::optional<std::uint32_t> target_count;
  bool stop_when_met = true;
  bool reset_timer_on_log = true;
  std::optional<std::string> ledger_key;
  bool operator==(const PacedGoal&) const = default;
};

// Tagged by "mode": "quota", "paced".
using DailyGoalSpec = std::variant<QuotaGoal, PacedGoal>;

struct CustomWorkoutParams {
  std::uint32_t contract_secs = 0;
  std::uint32_t hold_secs = 0;
  std::uint32_t relax_secs = 0;
  // Starts at 0, unlike CustomTrainingSpec::cycles, which starts at 1.
  std::uint32_t cycles = 0;
  bool operator==(const CustomWorkoutParams&) const = default;
};

// Each of these enums has its own Codec below, so a new enumerator has to be taught to that
// Codec's read and write too.
enum class TrainingMode { display_only, guided };
enum class MediaKind { vector_svg, image, animated_image, video };
enum class MediaSource { builtin_svg, bundled_asset, user_upload };

// The optional members keep "not given" apart from an empty text or a zero, and operator== sees
// that difference as well.
struct MediaAsset {
  std::string id;
  MediaKind kind = MediaKind::image;
  MediaSource source = MediaSource::user_upload;
  std::optional<std::string> mime;
  std::optional<std::string> local_rel_path;
  std::optional<std::string> builtin_ref;
  std::optional<std::string> poster_rel_path;
  std::optional<std::string> sha256;
  // 64 bits wide, because 32 bits would end at 4294967295 bytes, just under 4 GiB.
  std::optional<std::uint64_t> size_bytes;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  bool loop_playback = true;
  bool muted = true;
  bool operator==(const MediaAsset&) const = default;
};

struct CustomTrainingPhase {
  std::string id;
  std::string label;
  std::string hint;
  std::uint32_t duration_secs = 0;
  std::string cue = "focus";
  // Text rather than a pointer, so a copied spec never refers into the one it was copied from.
  std::optional<std::string> media_id;
  bool operator==(const CustomTrainingPhase&) const = default;
};

struct CustomTrainingSpec {
  TrainingMode mode = TrainingMode::display_only;
  std::vector<MediaAsset> media_assets;
  std::uint32_t cycles = 1;
  std::vector<CustomTrainingPhase> phases;
  bool operator==(const CustomTrainingSpec&) const = default;
};

// A plain value that owns all it holds: copying gives an independent task, and comparing covers
// the nested records. The clone functions below rest on this, so a pointer or other shared member
// would end their deep copies.
struct ReminderTask {
  std::string id;
  bool builtin = false;
  ModuleKind kind = ModuleKind::custom;
  std::string title;
  std::string subtitle;
  std::string icon;
  bool enabled = false;
  // A default-constructed task holds the variant's first alternative, an IntervalTrigger with
  // every_minutes at 0; reordering the alternatives would change that default.
  TriggerConfig trigger;
  std::string popup_intensity = "hud";  // "hud" or "overlay"
  std::string sound;
  // The type does not tie this and the following optionals to kind: none, one or several of them
  // may be set.
  std::optional<std::string> selected_mode_id;
  std::optional<CustomWorkoutParams> custom_workout;
  std::optional<std::uint32_t> water_ml_step;
  std::optional<CustomTrainingSpec> custom_training;
  std::optional<DailyGoalSpec> daily_goal;
  bool operator==(const ReminderTask&) const = default;
};

using TaskList = std::vector<ReminderTask>;

fs::path tasks_path(const fs::path& data_dir);

// Writes the list as one JSON array in the pretty form to "tasks.json".
Status save_tasks(const fs::path& data_dir, const TaskList& tasks);

// Compact forms for command results and bootstrap data.
std::string serialize_reminder_task(const ReminderTask& task);
std::string serialize_task_list(const TaskList& tasks);
std::string serialize_media_asset(const MediaAsset& asset);

// Deep copies taken out of the lock.
inline ReminderTask clone_reminder_task(const ReminderTask& t) { return t; }
// Reads every element, so the lock has to be held until the copy is complete; afterwards the
// result can be used without it.
inline TaskList clone_task_list(const TaskList& tasks) { return tasks; }

namespace json {
// The specializations must be visible before code first uses Codec with these types, so they stand
// in the header beside the records. The trigger alternatives get no Codec of their own here; the
// one for the whole variant handles the tag and their fields together.
template <> struct Codec<TriggerConfig> { static TriggerConfig read(const Value&); static void write(Writer&, const TriggerConfig&); };
template <> struct Codec<DailyGoalSpec> { static DailyGoalSpec read(const Value&); static void write(Writer&, const DailyGoalSpec&); };
template <> struct Codec<CustomWorkoutParams> { static CustomWorkoutParams read(const Value&); static void write(Writer&, const CustomWorkoutParams&); };
template <> struct Codec<TrainingMode> { static TrainingMode read(const Value&); static void write(Writer&, TrainingMode); };
template <> struct Codec<MediaKind> { static MediaKind read(const Value&); static void write(Writer&, MediaKind); };
template <> struct Codec<MediaSource> { static MediaSource read(const Value&); static void write(Writer&, MediaSource); };
template <> struct Codec<MediaAsset> { static MediaAsset read(const Value&); static void write(Writer&, const MediaAsset&); };
template <> struct Codec<CustomTrainingPhase> { static CustomTrainingPhase read(const Value&); static void write(Writer&, const CustomTrainingPhase&); };
template <> struct Codec<CustomTrainingSpec> { static CustomTrainingSpec read(const Value&); static void write(Writer&, const CustomTrainingSpec&); };
template <> struct Codec<ReminderTask> { static ReminderTask read(const Value&); static void write(Writer&, const ReminderTask&); };
}  // namespace json

}  // namespace mv
