// Wall-clock instants and local calendar text. Instants are whole Unix
// seconds; local dates and times follow the operating system's time zone
// (TZ), daylight saving included.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace mv {

// Now, in whole Unix seconds (the fraction dropped).
std::int64_t unix_now();

// (day number counted from 1 for 1 January of year 1, seconds of the day) -> Unix seconds.
std::int64_t to_unix_seconds(std::int64_t day_number, std::int64_t seconds_of_day);

// The local date-time of an instant, or nothing outside the calendar's range.
std::optional<std::tm> local_datetime_from_unix(std::int64_t ts);

// strftime-style formatting of a local date-time.
std::string format_datetime(const std::tm& local, std::string_view pattern);

// format_datetime of an instant's local date-time; empty outside the calendar.
std::string format_local(std::int64_t ts, std::string_view pattern);

// Today's local date "%Y-%m-%d": the key of today's statistics.
std::string today_key();
std::string date_key_at(std::int64_t ts);

// Hour of the local day, 0 to 23.
int local_hour(const std::tm& local);

// Follows the system time zone (TZ, /etc/localtime) while the program runs:
// the C library reads it once and keeps it, so a change made by the user
// shows only after the zone is read again. `changed` reads it again and
// tells whether local time now differs from what it was at the last call;
// the first call only takes note.
class TimeZoneWatch {
 public:
  bool changed(std::int64_t now);

 private:
  std::optional<std::string> last_;
};

}  // namespace mv
