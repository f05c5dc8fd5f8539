#pragma once

#include <string>
#include <vector>

namespace vh::app {

// The account's referral link: the service's base URL followed by the link's path.
struct ReferralLink {
  bool found = false;  // false: not signed in, or both attempts failed
  std::string link;
};

// A friend who registered through the link.
struct ReferredFriend {
  std::string email;  // the friend's account name
  std::string state;  // the service's code: "0" registered, "1" installed
  std::string date;   // registration time, service time as sent
};

struct ReferralListing {
  bool listed = false;  // false: not signed in, or both attempts failed
  std::vector<ReferredFriend> friends;  // in the service's order
};

}  // namespace vh::app
