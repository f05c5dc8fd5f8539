#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vh::service {

// "yyyy-mm-dd hh:nn:ss" in the service's zone, fixed at 240 minutes behind UTC (clients convert
// from it): the form every stored and replied time takes.
std::string ServiceTimeText(std::time_t when);
std::string ServiceTimeNow();
// "yyyy-mm-dd hh:nn:ss", the form every stored time takes, so that text order is time order.
bool IsServiceTime(std::string_view text);

}  // namespace vh::service
