#include "service/time_text.h"

namespace vh::service {

std::string ServiceTimeText(std::time_t when) {
  constexpr std::time_t kServiceZoneSeconds = -240 * 60;
  const std::time_t shifted = when + kServiceZoneSeconds;
  std::tm local{};
  gmtime_r(&shifted, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string ServiceTimeNow() { return ServiceTimeText(std::time(nullptr)); }

}  // namespace vh::service
