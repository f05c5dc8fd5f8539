/*
 * Fetches the account's referral data on a background thread for ClientApi. When no account number
 * is set, done gets an empty result. Otherwise the service is asked up to twice, and done runs
 * once with the first answer or, if both fail, with an empty result.
 */
#include "app/client_api.h"
#include "app/controller.h"
#include "app/in_background.h"
#include "index/referral_status.h"
#include "web/referral_calls.h"

namespace vh::app {

void ClientApi::GetReferralLink(Done<ReferralLink> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    if (c.IdentitySnapshot().account_number == 0) return done({});
    for (int attempt = 0; attempt < 2; ++attempt)
      if (const auto path = web::GetReferFriendsLink(c.ServiceCaller())) return done({true, c.Web.base_url + *path});
    done({});
  });
}

void ClientApi::ListReferredFriends(Done<ReferralListing> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    if (c.IdentitySnapshot().account_number == 0) return done({});
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (const auto rows = index::GetReferralStatus(c.ServiceCaller())) {
        ReferralListing listing{true, {}};
        for (const index::ReferralRow& row : *rows) listing.friends.push_back({row.username, row.user_type, row.regtime});
        return done(std::move(listing));
      }
    }
    done({});
  });
}

}  // namespace vh::app
