// Any bytes as the referral status: reading never crashes, and a refusal always says why.
#include <cstdint>
#include <string>
#include <string_view>

#include "index/referral_status.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto rows = vh::index::ParseReferralStatus(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!rows && error.empty()) __builtin_trap();
  return 0;
}
