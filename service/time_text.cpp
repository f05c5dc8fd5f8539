#include "service/time_text.h"

namespace vh::service {

std::string ServiceTimeText(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string ServiceTimeNow() { return ServiceTimeText(std::time(nullptr)); }

}  // namespace vh::service
