#include "service/s3_dates.h"

#include <cstdio>

#include "web/signature.h"

namespace vh::service {
namespace {

constexpr std::string_view kUtcZones[] = {"GMT", "UTC", "Z"};

std::tm UtcParts(std::time_t when) {
  std::tm utc{};
  gmtime_r(&when, &utc);
  return utc;
}

}  // namespace

bool ParseS3Date(std::string_view text, std::time_t& out) {
  // S3 clients name the zone by letters as often as by number; the numeric reader does the rest.
  std::string numeric(text);
  const auto blank = numeric.rfind(' ');
  if (blank == std::string::npos) return false;
  for (std::string_view zone : kUtcZones) {
    if (std::string_view(numeric).substr(blank + 1) == zone) {
      numeric.replace(blank + 1, std::string::npos, "+0000");
      break;
    }
  }
  // The day name is optional in RFC 822.
  if (numeric.find(',') == std::string::npos) numeric.insert(0, "Day, ");
  return web::ParseDateText822(numeric, out);
}

std::string HttpDateText(std::time_t when) {
  const std::tm utc = UtcParts(when);
  char text[40];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

std::string IsoDateText(std::time_t when) {
  const std::tm utc = UtcParts(when);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000Z", &utc);
  return text;
}

}  // namespace vh::service
