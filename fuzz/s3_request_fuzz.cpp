// Any bytes as the request target, copy source and date of an S3 request to the stand-in: the
// parsers never crash or read out of bounds.
#include <cstdint>
#include <ctime>
#include <string>

#include "service/s3_dates.h"
#include "service/s3_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  vh::service::ParseS3Target(text);
  vh::service::ParseCopySource(text);
  std::time_t when = 0;
  vh::service::ParseS3Date(text, when);
  return 0;
}
