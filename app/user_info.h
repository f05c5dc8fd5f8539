#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vh::app {

// The account record filled at sign-in.
struct TUserInfo {
  std::string User_type;
  std::string User_space = "0";  // quota in GiB as text; above 9998 means unlimited
  std::string Regtime;
  std::string CreateType;
  std::atomic<std::int64_t> nTotalUseSize{0};
};

}  // namespace vh::app
