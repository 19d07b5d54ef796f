/*
 * Turns the shared state into one pretty-printed JSON text stamped with local time. The settings,
 * task and statistics records are serialised, parsed back into generic values, gathered in one
 * object and written with sorted keys. The export takes the lock first and holds it through
 * timestamp, build and writing, so all three parts belong to the same moment.
 */
#include "core/commands/backup.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "core/base/clock.h"
#include "core/base/json_writer.h"

namespace mv {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day comes last in its year, and January and February
  // belong to the year before. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe
  // 135080; 584388 + 135080 - 719468 gives 0.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years are shifted first: -1 gives era -1,
  // which keeps yoe within 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The record's JSON form read back as values, so members left out stay out
// and nulls stay null.
template <typename T>
json::Value as_value(const T& record) {
  auto parsed = json::parse_strict(json::to_json(record));
  // Our own writer's output always parses; anything else is a broken invariant.
  if (!parsed) throw std::logic_error("backup: record JSON does not parse: " + parsed.error());
  return std::move(parsed).value();
}

}  // namespace

std::string format_rfc3339_local(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto since_epoch = duration_cast<nanoseconds>(t.time_since_epoch());
  // Rounds down rather than toward zero, so the fraction is never negative: 0.25 s before the
  // epoch gives second -1 and 750,000,000 ns.
  const auto secs = floor<seconds>(since_epoch);
  const auto nanos = static_cast<std::uint32_t>((since_epoch - secs).count());
  const std::int64_t ts = secs.count();

  auto local = local_datetime_from_unix(ts);
  if (!local) return {};
  // The offset is what the local wall clock shows minus the instant, which
  // needs no platform-specific field of struct tm.
  const std::int64_t wall = days_from_civil(std::int64_t{local->tm_year} + 1900, static_cast<unsigned>(local->tm_mon + 1),
                                            static_cast<unsigned>(local->tm_mday)) *
                                86400 +
                            local->tm_hour * 3600 + local->tm_min * 60 + local->tm_sec;
  const std::int64_t offset_minutes = (wall - ts) / 60;

  std::string out = format_datetime(*local, "%Y-%m-%dT%H:%M:%S");
  if (nanos != 0) {
    char frac[16];
    if (nanos % 1'000'000 == 0) {
      std::snprintf(frac, sizeof frac, ".%03u", nanos / 1'000'000);
    } else if (nanos % 1000 == 0) {
      std::snprintf(frac, sizeof frac, ".%06u", nanos / 1000);
    } else {
      std::snprintf(frac, sizeof frac, ".%09u", nanos);
    }
    out += frac;
  }
  char zone[16];
  // The sign is printed apart from the magnitude, because -30 minutes has zero whole hours and
  // would lose its minus. An offset of -210 becomes "-03:30".
  const std::int64_t magnitude = std::llabs(offset_minutes);
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset_minutes < 0 ? '-' : '+', static_cast<int>(magnitude / 60),
                static_cast<int>(magnitude % 60));
  out += zone;
  return out;
}

json::Value build_backup_document(const AppState& state, std::string_view exported_at) {
  json::Value settings = as_value(state.settings);
  for (auto& [key, value] : settings.as_object()) {
    if (key != "sound_volume") continue;
    // Replaces the number read back from text with the float widened directly; JSON has no NaN or
    // infinity, so those become null.
    const double widened = static_cast<double>(state.settings.sound_volume);
    value = std::isfinite(widened) ? json::Value(widened) : json::Value(json::Null{});
  }

  json::Object doc;
  doc.emplace_back("version", json::Value(std::int64_t{1}));
  doc.emplace_back("exported_at", json::Value(std::string(exported_at)));
  doc.emplace_back("settings", std::move(settings));
  doc.emplace_back("tasks", as_value(state.tasks));
  doc.emplace_back("stats", as_value(state.stats_history));
  return json::Value(std::move(doc));
}

std::string write_backup_document(const json::Value& document) {
  std::string out;
  json::Writer w(out, json::Layout::Pretty);
  w.value(document, /*sort_keys=*/true);
  return out;
}

std::string export_backup_json(SharedAppState& shared) {
  auto st = shared.lock();
  const std::string exported_at = format_rfc3339_local(std::chrono::system_clock::now());
  return write_backup_document(build_backup_document(*st, exported_at));
}

}  // namespace mv
