// The referral page's commands against the real stand-in: the link, and the friends who
// registered through it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/client_api.h"
#include "base/base64.h"
#include "base/paths.h"
#include "tests/app/service_api_fixture.h"
#include "tests/service/https_client.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "web/form_encoding.h"

namespace vh::app {
namespace {

// Registers friends by posting straight to the service's register endpoint with a referral code, a
// field the client itself never sends.
class ReferralCommandsTest : public ServiceApiTest {
 protected:
  // A friend registering with the code of a referral link (a field only tests send).
  void FriendRegisters(const std::string& username, const std::string& code) {
    // Name, computer name and folder path are sent base64-encoded; each friend gets a new folder
    // id.
    const std::string body = web::EncodeFormBody(
        {"username=" + username, "surname=" + base::Base64Encode("F"), "pwd=pw", "pcname=" + base::Base64Encode("PC"),
         "folderid=" + base::NewGuidText(), "folderpath=" + base::Base64Encode("/home/f/V"), "mac=AA", "language=English",
         std::string(protocol::field::kReferral) + "=" + code});
    // The request is sent with the date and Authorization headers given as empty entries.
    const auto reply = test::HttpsRequest(service.Url() + protocol::kRegisterPath, service.CertPath(), &body,
                                          {"date;", "Authorization;"});
    // The first reply line must be "1" for an accepted registration; on failure the whole body is
    // printed.
    ASSERT_EQ(reply.Lines().at(0), "1") << reply.body;
  }
};

// The link appears only once signed in: it is the service URL, "/referral/", and 32 lowercase hex
// characters.
TEST_F(ReferralCommandsTest, TheLinkAndTheFriendsWhoUsedIt) {
  EXPECT_FALSE(Await<ReferralLink>([&](auto done) { api->GetReferralLink(done); }).found) << "not signed in";
  Register();
  const ReferralLink link = Await<ReferralLink>([&](auto done) { api->GetReferralLink(done); });
  ASSERT_TRUE(link.found);
  const std::string prefix = service.Url() + "/referral/";
  ASSERT_EQ(link.link.rfind(prefix, 0), 0u) << link.link;
  // The code after the prefix is what friends send as the referral field.
  EXPECT_TRUE(std::regex_match(link.link.substr(prefix.size()), std::regex("[0-9a-f]{32}")));
  EXPECT_TRUE(Await<ReferralListing>([&](auto done) { api->ListReferredFriends(done); }).friends.empty());

  FriendRegisters("zed@example.com", link.link.substr(prefix.size()));
  FriendRegisters("amy@example.com", link.link.substr(prefix.size()));
  const ReferralListing listing = Await<ReferralListing>([&](auto done) { api->ListReferredFriends(done); });
  ASSERT_TRUE(listing.listed);
  ASSERT_EQ(listing.friends.size(), 2u);
  // Friends are listed in the order they registered (zed before amy), not alphabetically. A new
  // friend's state is "0".
  EXPECT_EQ(listing.friends[0].email, "zed@example.com");
  EXPECT_EQ(listing.friends[0].state, "0");
  EXPECT_EQ(listing.friends[1].email, "amy@example.com");
  // The date field is 19 characters long.
  EXPECT_EQ(listing.friends[1].date.size(), 19u);

  // With the service stopped, neither command succeeds.
  service.Stop();
  EXPECT_FALSE(Await<ReferralLink>([&](auto done) { api->GetReferralLink(done); }).found);
  EXPECT_FALSE(Await<ReferralListing>([&](auto done) { api->ListReferredFriends(done); }).listed);
}

}  // namespace
}  // namespace vh::app
