/*
 * Formats times in the service's fixed zone and checks stored time text against a digit pattern.
 */
#include "service/time_text.h"

#include <cctype>

namespace vh::service {

std::string ServiceTimeText(std::time_t when) {
  constexpr std::time_t kServiceZoneSeconds = -240 * 60;
  // Shifting the instant and reading it as UTC gives the zone without time-zone data: when 0
  // becomes -14400, which reads "1969-12-31 20:00:00".
  const std::time_t shifted = when + kServiceZoneSeconds;
  std::tm local{};
  gmtime_r(&shifted, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string ServiceTimeNow() { return ServiceTimeText(std::time(nullptr)); }

bool IsServiceTime(std::string_view text) {
  constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd";
  if (text.size() != kPattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i]) return false;
  }
  return true;
}

}  // namespace vh::service
