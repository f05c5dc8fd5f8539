#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vh::presentation {

// A service time ("yyyy-mm-dd hh:nn:ss", in the service's zone 240 minutes behind UTC) as local
// time in the same form, for a zone `local_offset_minutes` east of UTC. Only the first 19
// characters are read; a text that cannot be read counts as day zero (1899-12-30 00:00:00).
std::string ServiceTimeAsLocal(std::string_view service_time, std::int64_t local_offset_minutes);
// The same with the offset in force now, used for every time shown whatever its date.
std::string ServiceTimeAsLocal(std::string_view service_time);

}  // namespace vh::presentation
