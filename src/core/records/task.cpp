/*
 * Converts reminder tasks, and the values nested in them, between C++ types and JSON. Reading goes
 * from the outside in: the task codec asks Fields for its members, which brings in the codecs of
 * the trigger, goal, workout and training types. Writing follows the same nesting through two
 * small helpers that differ in how they treat an empty optional. The name tables tie both
 * directions together, because tags and enumerations are stored as text and matched by position.
 */
#include "core/records/task.h"

#include <array>
#include <string_view>

namespace mv {

fs::path tasks_path(const fs::path& data_dir) { return data_dir / "tasks.json"; }

Status save_tasks(const fs::path& data_dir, const TaskList& tasks) {
  return save_store(tasks_path(data_dir), tasks);
}

// These three use the same codecs as the nested values of a saved task, so changing a member name
// or a null rule below changes these texts as well.
std::string serialize_reminder_task(const ReminderTask& task) { return json::to_json(task); }
std::string serialize_task_list(const TaskList& tasks) { return json::to_json(tasks); }
std::string serialize_media_asset(const MediaAsset& asset) { return json::to_json(asset); }

namespace json {

namespace {

// The order is a contract with the TriggerConfig variant: reading switches on the position found
// here, and writing looks the name up by the variant's index(). Interval must stay first, fixed
// time second and countdown third in both places.
constexpr std::array<std::string_view, 3> kTriggerTypes = {"interval", "fixed_time", "countdown"};
// The tag "type" sits in the same object but is not listed here or in the two lists below;
// read_tag handles it separately.
constexpr std::array<std::string_view, 2> kIntervalFields = {"every_minutes", "reset_on_idle"};
constexpr std::array<std::string_view, 2> kFixedTimeFields = {"times", "weekdays"};
constexpr std::array<std::string_view, 1> kCountdownFields = {"duration_minutes"};

// Matched by position as well: a PacedGoal has variant index 1 and is therefore written as
// "paced".
constexpr std::array<std::string_view, 2> kGoalModes = {"quota", "paced"};
constexpr std::array<std::string_view, 7> kQuotaFields = {
    "target", "unit", "default_step", "quick_steps", "stop_when_met", "reset_timer_on_log", "ledger_key"};
constexpr std::array<std::string_view, 4> kPacedFields = {"target_count", "stop_when_met", "reset_timer_on_log",
                                                          "ledger_key"};

constexpr std::array<std::string_view, 4> kWorkoutFields = {"contract_secs", "hold_secs", "relax_secs", "cycles"};

// This table and the next two are indexed by the numeric value of an enumerator. A new enumerator
// needs its name at the same position, since a name inserted in the middle would shift the meaning
// of those after it.
constexpr std::array<std::string_view, 2> kTrainingModes = {"display_only", "guided"};
constexpr std::array<std::string_view, 4> kMediaKinds = {"vector_svg", "image", "animated_image", "video"};
constexpr std::array<std::string_view, 3> kMediaSources = {"builtin_svg", "bundled_asset", "user_upload"};

// The array size is spelled out. Too small a number fails to compile, but too large a number
// compiles and leaves an empty name at the end, so change it together with the list.
constexpr std::array<std::string_view, 13> kMediaFields = {
    "id", "kind", "source", "mime", "local_rel_path", "builtin_ref", "poster_rel_path",
    "sha256", "size_bytes", "width", "height", "loop_playback", "muted"};
constexpr std::array<std::string_view, 6> kPhaseFields = {"id", "label", "hint", "duration_secs", "cue", "media_id"};
constexpr std::array<std::string_view, 4> kTrainingFields = {"mode", "media_assets", "cycles", "phases"};

constexpr std::array<std::string_view, 15> kTaskFields = {
    "id", "builtin", "kind", "title", "subtitle", "icon", "enabled", "trigger", "popup_intensity", "sound",
    "selected_mode_id", "custom_workout", "water_ml_step", "custom_training", "daily_goal"};

// Members that are left out entirely when they hold nothing (as opposed to
// the few that are written as null).
template <typename T>
void write_if_present(Writer& w, std::string_view key, const std::optional<T>& value) {
  // The test comes before the key, because a key without a value would break the object.
  if (!value) return;
  w.key(key);
  Codec<T>::write(w, *value);
}

template <typename T>
void write_member(Writer& w, std::string_view key, const T& value) {
  // An optional passed here goes to the codec of the optional itself, which writes null when it is
  // empty. Choosing between this helper and write_if_present thus decides between a null and no
  // member at all.
  w.key(key);
  Codec<T>::write(w, value);
}

}  // namespace

// ---- TriggerConfig ----------------------------------------------------------

TriggerConfig Codec<TriggerConfig>::read(const Value& v) {
  // The tag is read first because it decides which members the rest of the object may have. The
  // default case is countdown, index 2; a further name in the table would also land there until it
  // gets a case of its own.
  switch (read_tag(v, "type", kTriggerTypes)) {
    case 0: {
      Fields f(v, kIntervalFields, "struct IntervalTrigger");
      IntervalTrigger t;
      t.every_minutes = f.required<std::uint32_t>("every_minutes");
      t.reset_on_idle = f.required<bool>("reset_on_idle");
      return t;
    }
    case 1: {
      Fields f(v, kFixedTimeFields, "struct FixedTimeTrigger");
      FixedTimeTrigger t;
      t.times = f.required<std::vector<std::string>>("times");
      t.weekdays = f.required<std::vector<std::uint8_t>>("weekdays");
      return t;
    }
    default: {
      Fields f(v, kCountdownFields, "struct CountdownTrigger");
      CountdownTrigger t;
      t.duration_minutes = f.required<std::uint32_t>("duration_minutes");
      return t;
    }
  }
}

void Codec<TriggerConfig>::write(Writer& w, const TriggerConfig& t) {
  w.begin_object();
  // The tag shares one object with the members, so a 30 minute interval that resets on idle is
  // written with type "interval", every_minutes 30 and reset_on_idle true, in that order.
  w.key("type");
  w.string(kTriggerTypes[t.index()]);
  if (const auto* i = std::get_if<IntervalTrigger>(&t)) {
    write_member(w, "every_minutes", i->every_minutes);
    write_member(w, "reset_on_idle", i->reset_on_idle);
  } else if (const auto* f = std::get_if<FixedTimeTrigger>(&t)) {
    write_member(w, "times", f->times);
    write_member(w, "weekdays", f->weekdays);
  } else if (const auto* c = std::get_if<CountdownTrigger>(&t)) {
    write_member(w, "duration_minutes", c->duration_minutes);
  }
  w.end_object();
}

// ---- DailyGoalSpec ----------------------------------------------------------

DailyGoalSpec Codec<DailyGoalSpec>::read(const Value& v) {
  // Index 0 is a quota goal; the only other name in the table is the paced goal, read after this
  // block.
  if (read_tag(v, "mode", kGoalModes) == 0) {
    Fields f(v, kQuotaFields, "struct QuotaGoal");
    QuotaGoal g;
    g.target = f.required<std::uint32_t>("target");
    // The members from here on may be missing. A quota goal of just mode and target 2000 reads as
    // an empty unit, a step of 1, no quick steps, both switches on and no ledger key.
    g.unit = f.with_default<std::string>("unit", "");
    g.default_step = f.with_default<std::uint32_t>("default_step", 1);
    g.quick_steps = f.with_default<std::vector<std::uint32_t>>("quick_steps", {});
    g.stop_when_met = f.with_default("stop_when_met", true);
    g.reset_timer_on_log = f.with_default("reset_timer_on_log", true);
    g.ledger_key = f.optional<std::string>("ledger_key");
    return g;
  }
  Fields f(v, kPacedFields, "struct PacedGoal");
  PacedGoal g;
  // Unlike the quota's target this may be absent, so a paced goal can exist without a number to
  // reach. Code using it must test the optional first.
  g.target_count = f.optional<std::uint32_t>("target_count");
  g.stop_when_met = f.with_default("stop_when_met", true);
  g.reset_timer_on_log = f.with_default("reset_timer_on_log", true);
  g.ledger_key = f.optional<std::string>("ledger_key");
  return g;
}

void Codec<DailyGoalSpec>::write(Writer& w, const DailyGoalSpec& g) {
  w.begin_object();
  w.key("mode");
  w.string(kGoalModes[g.index()]);
  // Members with a default are written even when they hold it, so a saved goal keeps its meaning
  // if a default in read changes later. Only an empty ledger key or target count is left out.
  if (const auto* q = std::get_if<QuotaGoal>(&g)) {
    write_member(w, "target", q->target);
    write_member(w, "unit", q->unit);
    write_member(w, "default_step", q->default_step);
    write_member(w, "quick_steps", q->quick_steps);
    write_member(w, "stop_when_met", q->stop_when_met);
    write_member(w, "reset_timer_on_log", q->reset_timer_on_log);
    write_if_present(w, "ledger_key", q->ledger_key);
  } else if (const auto* p = std::get_if<PacedGoal>(&g)) {
    write_if_present(w, "target_count", p->target_count);
    write_member(w, "stop_when_met", p->stop_when_met);
    write_member(w, "reset_timer_on_log", p->reset_timer_on_log);
    write_if_present(w, "ledger_key", p->ledger_key);
  }
  w.end_object();
}

// ---- CustomWorkoutParams ----------------------------------------------------

CustomWorkoutParams Codec<CustomWorkoutParams>::read(const Value& v) {
  // All four numbers are required, so a partial workout is not filled up with zeros. A task
  // without a workout leaves out the whole object or holds null instead.
  Fields f(v, kWorkoutFields, "struct CustomWorkoutParams");
  CustomWorkoutParams p;
  p.contract_secs = f.required<std::uint32_t>("contract_secs");
  p.hold_secs = f.required<std::uint32_t>("hold_secs");
  p.relax_secs = f.required<std::uint32_t>("relax_secs");
  p.cycles = f.required<std::uint32_t>("cycles");
  return p;
}

void Codec<CustomWorkoutParams>::write(Writer& w, const CustomWorkoutParams& p) {
  w.begin_object();
  write_member(w, "contract_secs", p.contract_secs);
  write_member(w, "hold_secs", p.hold_secs);
  write_member(w, "relax_secs", p.relax_secs);
  write_member(w, "cycles", p.cycles);
  w.end_object();
}

// ---- enumerations -----------------------------------------------------------

TrainingMode Codec<TrainingMode>::read(const Value& v) {
  // The cast relies on the enumerators counting up from 0 in table order: "guided" is at position
  // 1 and becomes the enumerator with value 1. The two media enumerations below work the same way.
  return static_cast<TrainingMode>(read_enum_index(v, kTrainingModes));
}
// The value must be one of the named enumerators, because the array access does not check its
// range.
void Codec<TrainingMode>::write(Writer& w, TrainingMode m) { w.string(kTrainingModes[static_cast<std::size_t>(m)]); }

MediaKind Codec<MediaKind>::read(const Value& v) { return static_cast<MediaKind>(read_enum_index(v, kMediaKinds)); }
void Codec<MediaKind>::write(Writer& w, MediaKind k) { w.string(kMediaKinds[static_cast<std::size_t>(k)]); }

MediaSource Codec<MediaSource>::read(const Value& v) {
  return static_cast<MediaSource>(read_enum_index(v, kMediaSources));
}
void Codec<MediaSource>::write(Writer& w, MediaSource s) { w.string(kMediaSources[static_cast<std::size_t>(s)]); }

// ---- MediaAsset ---------------------------------------------------------------

MediaAsset Codec<MediaAsset>::read(const Value& v) {
  Fields f(v, kMediaFields, "struct MediaAsset");
  MediaAsset a;
  // Only these three must be present. Which path or reference belongs to which source is not
  // enforced here, so code using an asset has to test the optional it needs.
  a.id = f.required<std::string>("id");
  a.kind = f.required<MediaKind>("kind");
  a.source = f.required<MediaSource>("source");
  a.mime = f.optional<std::string>("mime");
  a.local_rel_path = f.optional<std::string>("local_rel_path");
  a.builtin_ref = f.optional<std::string>("builtin_ref");
  a.poster_rel_path = f.optional<std::string>("poster_rel_path");
  a.sha256 = f.optional<std::string>("sha256");
  // Sixty-four bits, since a byte count can pass the 4 GiB limit of the 32-bit type used for width
  // and height.
  a.size_bytes = f.optional<std::uint64_t>("size_bytes");
  a.width = f.optional<std::uint32_t>("width");
  a.height = f.optional<std::uint32_t>("height");
  // A missing switch means on, so turning one off needs an explicit false; the writer puts out
  // both switches whatever they hold.
  a.loop_playback = f.with_default("loop_playback", true);
  a.muted = f.with_default("muted", true);
  return a;
}

void Codec<MediaAsset>::write(Writer& w, const MediaAsset& a) {
  w.begin_object();
  write_member(w, "id", a.id);
  write_member(w, "kind", a.kind);
  write_member(w, "source", a.source);
  // An empty optional disappears from the text and reads back as empty, which keeps "no width"
  // distinct from a width of 0.
  write_if_present(w, "mime", a.mime);
  write_if_present(w, "local_rel_path", a.local_rel_path);
  write_if_present(w, "builtin_ref", a.builtin_ref);
  write_if_present(w, "poster_rel_path", a.poster_rel_path);
  write_if_present(w, "sha256", a.sha256);
  write_if_present(w, "size_bytes", a.size_bytes);
  write_if_present(w, "width", a.width);
  write_if_present(w, "height", a.height);
  write_member(w, "loop_playback", a.loop_playback);
  write_member(w, "muted", a.muted);
  w.end_object();
}

// ---- CustomTrainingPhase ------------------------------------------------------

CustomTrainingPhase Codec<CustomTrainingPhase>::read(const Value& v) {
  Fields f(v, kPhaseFields, "struct CustomTrainingPhase");
  CustomTrainingPhase p;
  p.id = f.required<std::string>("id");
  p.label = f.required<std::string>("label");
  // The type is named because a string literal would not deduce std::string; the switches
  // elsewhere get bool from their default.
  p.hint = f.with_default<std::string>("hint", "");
  p.duration_secs = f.required<std::uint32_t>("duration_secs");
  // The cue is plain text rather than an enumeration, so this codec passes a word other than
  // "focus" through unchanged.
  p.cue = f.with_default<std::string>("cue", "focus");
  p.media_id = f.optional<std::string>("media_id");
  return p;
}

void Codec<CustomTrainingPhase>::write(Writer& w, const CustomTrainingPhase& p) {
  w.begin_object();
  write_member(w, "id", p.id);
  write_member(w, "label", p.label);
  write_member(w, "hint", p.hint);
  write_member(w, "duration_secs", p.duration_secs);
  write_member(w, "cue", p.cue);
  write_if_present(w, "media_id", p.media_id);
  w.end_object();
}

// ---- CustomTrainingSpec -------------------------------------------------------

CustomTrainingSpec Codec<CustomTrainingSpec>::read(const Value& v) {
  Fields f(v, kTrainingFields, "struct CustomTrainingSpec");
  CustomTrainingSpec s;
  s.mode = f.required<TrainingMode>("mode");
  // A spec that holds only a mode reads as one cycle with no assets and no phases. The elements of
  // both lists go through the codecs above.
  s.media_assets = f.with_default<std::vector<MediaAsset>>("media_assets", {});
  s.cycles = f.with_default<std::uint32_t>("cycles", 1);
  s.phases = f.with_default<std::vector<CustomTrainingPhase>>("phases", {});
  return s;
}

void Codec<CustomTrainingSpec>::write(Writer& w, const CustomTrainingSpec& s) {
  w.begin_object();
  write_member(w, "mode", s.mode);
  // Both lists are written even when empty, unlike an empty optional, so the text of a spec has
  // the same four members each time.
  write_member(w, "media_assets", s.media_assets);
  write_member(w, "cycles", s.cycles);
  write_member(w, "phases", s.phases);
  w.end_object();
}

// ---- ReminderTask -------------------------------------------------------------

ReminderTask Codec<ReminderTask>::read(const Value& v) {
  Fields f(v, kTaskFields, "struct ReminderTask");
  ReminderTask t;
  // The ten members up to the sound are required; the five after it may be empty.
  t.id = f.required<std::string>("id");
  t.builtin = f.required<bool>("builtin");
  t.kind = f.required<ModuleKind>("kind");
  t.title = f.required<std::string>("title");
  t.subtitle = f.required<std::string>("subtitle");
  t.icon = f.required<std::string>("icon");
  t.enabled = f.required<bool>("enabled");
  // The nested object carries its own tag, which decides the alternative the variant holds.
  t.trigger = f.required<TriggerConfig>("trigger");
  t.popup_intensity = f.required<std::string>("popup_intensity");
  t.sound = f.required<std::string>("sound");
  // Nothing has two spellings for these optionals: the writer below puts null for the first three
  // and leaves the last two out, and both forms must read back as empty.
  t.selected_mode_id = f.optional<std::string>("selected_mode_id");
  t.custom_workout = f.optional<CustomWorkoutParams>("custom_workout");
  t.water_ml_step = f.optional<std::uint32_t>("water_ml_step");
  t.custom_training = f.optional<CustomTrainingSpec>("custom_training");
  t.daily_goal = f.optional<DailyGoalSpec>("daily_goal");
  return t;
}

void Codec<ReminderTask>::write(Writer& w, const ReminderTask& t) {
  w.begin_object();
  // The members go out in the order of kTaskFields. Keep the table, the reader and this list in
  // step when adding one.
  write_member(w, "id", t.id);
  write_member(w, "builtin", t.builtin);
  write_member(w, "kind", t.kind);
  write_member(w, "title", t.title);
  write_member(w, "subtitle", t.subtitle);
  write_member(w, "icon", t.icon);
  write_member(w, "enabled", t.enabled);
  write_member(w, "trigger", t.trigger);
  write_member(w, "popup_intensity", t.popup_intensity);
  write_member(w, "sound", t.sound);
  // These three travel as null when empty; the page reads them that way.
  write_member(w, "selected_mode_id", t.selected_mode_id);
  write_member(w, "custom_workout", t.custom_workout);
  write_member(w, "water_ml_step", t.water_ml_step);
  // With neither of these set, the object ends after water_ml_step.
  write_if_present(w, "custom_training", t.custom_training);
  write_if_present(w, "daily_goal", t.daily_goal);
  w.end_object();
}

}  // namespace json
}  // namespace mv
