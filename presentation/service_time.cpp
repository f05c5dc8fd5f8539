/*
 * Converts a service timestamp into local time text. ReadTime parses the first 19 characters as if
 * they were UTC, and ServiceTimeAsLocal shifts that by the service zone and the local offset, then
 * prints the same layout.
 */
#include "presentation/service_time.h"

#include <chrono>
#include <cstdio>

#include "base/text_helpers.h"

namespace vh::presentation {
namespace {

using namespace std::chrono;

constexpr std::int64_t kServiceZoneMinutes = 240;  // the service's clock is this far behind UTC

// The moment the text names, read as if it were UTC; day zero when it cannot be read.
sys_seconds ReadTime(std::string_view text) {
  const sys_seconds day_zero = sys_days{year{1899} / December / 30};
  if (text.size() < 19) return day_zero;
  const std::string head(text.substr(0, 19));
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char end = 0;
  // Exactly six conversions are needed. A seventh, from %c, means characters remain within the 19
  // read because a field was shorter than its width, and the text is refused.
  if (std::sscanf(head.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &end) != 6) return day_zero;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok() || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) return day_zero;
  return sys_days{date} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace

std::string ServiceTimeAsLocal(std::string_view service_time, std::int64_t local_offset_minutes) {
  // Adding 240 minutes gives UTC, and the local offset then gives local time. For example,
  // 10:30:00 service time with an offset of 60 prints 15:30:00, and 22:00:00 with 180 crosses into
  // the next day at 05:00:00. An unreadable text is shifted the same way from 1899-12-30 00:00:00.
  const sys_seconds local = ReadTime(service_time) + minutes{kServiceZoneMinutes + local_offset_minutes};
  // floor is used rather than truncation toward zero, so a moment before 1970, such as day zero,
  // still leaves a non-negative time of day for hh_mm_ss.
  const sys_days day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss time{local - day};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
                static_cast<long>(time.seconds().count()));
  return text;
}

std::string ServiceTimeAsLocal(std::string_view service_time) {
  return ServiceTimeAsLocal(service_time, base::GetLocalTimeOffset());
}

}  // namespace vh::presentation
