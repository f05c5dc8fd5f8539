/*
 * Tests converting service times to local time with an offset in minutes. The results treat the
 * service's time as four hours behind UTC: 10:00 plus 4 hours plus 60 minutes gives 15:00. Only
 * the first 19 characters are parsed. Any input that is not a valid time gives the zero date,
 * 1899-12-30, plus the same four hours.
 */
#include "presentation/service_time.h"

#include <gtest/gtest.h>

namespace vh::presentation {
namespace {

TEST(ServiceTimeAsLocalTest, AddsTheServiceZoneAndTheLocalOffset) {
  struct Case {
    const char* what;
    const char* service_time;
    std::int64_t offset;
    const char* local;
  };
  const Case cases[] = {
      {"UTC+1", "2011-03-01 10:00:00", 60, "2011-03-01 15:00:00"},
      {"UTC", "2024-06-30 22:30:15", 0, "2024-07-01 02:30:15"},
      {"west of the service's zone", "2024-01-01 01:00:00", -420, "2023-12-31 22:00:00"},
      {"half an hour's zone", "2024-02-28 21:00:00", 330, "2024-02-29 06:30:00"},
      {"only 19 characters are read", "2024-05-06 07:08:09.123 extra", 0, "2024-05-06 11:08:09"},
      {"empty", "", 0, "1899-12-30 04:00:00"},
      {"not a time", "yesterday at noon!!", 0, "1899-12-30 04:00:00"},
      {"no such day", "2023-02-29 10:00:00", 0, "1899-12-30 04:00:00"},
      {"no such hour", "2023-02-28 24:00:00", 0, "1899-12-30 04:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ServiceTimeAsLocal(c.service_time, c.offset), c.local) << c.what;
}

}  // namespace
}  // namespace vh::presentation
