/*
 * Turns Unix seconds into local calendar text and notices when the system's time zone changes. The
 * formatting calls narrow down to one path: a date key is a formatted instant, and that is a
 * checked conversion to local time followed by strftime. An instant outside years 1 to 9999 yields
 * no date-time, and so empty text. The zone watch compares text made by the same conversion.
 */
#include "core/base/clock.h"

#include <chrono>

namespace mv {

std::int64_t unix_now() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t to_unix_seconds(std::int64_t day_number, std::int64_t seconds_of_day) {
  constexpr std::int64_t kUnixEpochDay = 719163;  // 1 January 1970
  // Day 719163 itself gives 0; day 719164 with 60 seconds gives 1 * 86400 + 60 = 86460. Earlier
  // days come out negative.
  return (day_number - kUnixEpochDay) * 86400 + seconds_of_day;
}

std::optional<std::tm> local_datetime_from_unix(std::int64_t ts) {
  // Keep years within four digits so every text form stays well formed.
  constexpr std::int64_t kMin = -62135596800;  // 0001-01-01T00:00:00Z
  constexpr std::int64_t kMax = 253402300799;  // 9999-12-31T23:59:59Z
  if (ts < kMin || ts > kMax) return std::nullopt;
  std::time_t t = static_cast<std::time_t>(ts);
  std::tm out{};
#ifdef _WIN32
  if (localtime_s(&out, &t) != 0) return std::nullopt;
#else
  if (!localtime_r(&t, &out)) return std::nullopt;
#endif
  return out;
}

std::string format_datetime(const std::tm& local, std::string_view pattern) {
  char buf[128];
  std::string pat(pattern);
  std::size_t n = std::strftime(buf, sizeof buf, pat.c_str(), &local);
  // strftime returns 0 when the result does not fit the 128 bytes, so an overlong pattern gives
  // empty text, not a cut one.
  return std::string(buf, n);
}

std::string format_local(std::int64_t ts, std::string_view pattern) {
  auto local = local_datetime_from_unix(ts);
  if (!local) return {};
  return format_datetime(*local, pattern);
}

std::string today_key() { return date_key_at(unix_now()); }

std::string date_key_at(std::int64_t ts) { return format_local(ts, "%Y-%m-%d"); }

int local_hour(const std::tm& local) { return local.tm_hour; }

namespace {

// The local offset and zone name now and half a year on, so that two zones
// that differ only in daylight saving tell apart.
std::string local_zone_fingerprint(std::int64_t now) {
  std::string out;
  for (std::int64_t at : {now, now + 182 * 86400}) {
    auto local = local_datetime_from_unix(at);
    if (!local) continue;
#ifdef _WIN32
    out += format_datetime(*local, "%z %Z;");
#else
    out += std::to_string(local->tm_gmtoff) + " " + (local->tm_zone ? local->tm_zone : "") + ";";
#endif
  }
  return out;
}

}  // namespace

bool TimeZoneWatch::changed(std::int64_t now) {
#ifdef _WIN32
  _tzset();
#else
  // localtime_r is not required to read the zone again by itself, so without this call a change
  // could go unseen.
  tzset();
#endif
  std::string current = local_zone_fingerprint(now);
  // On the first call last_ is empty, so the answer is false whatever the zone.
  const bool differs = last_ && *last_ != current;
  last_ = std::move(current);
  return differs;
}

}  // namespace mv
