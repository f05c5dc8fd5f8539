// Referral, against the real service process: each account's link, and the accounts that
// registered through it with their state.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

class ReferralEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};

  std::vector<std::string> Link(const Client& who) {
    return who.Post(protocol::kReferralLinkPath, {"userid=" + who.userid}, who.userid).Lines();
  }
  // Registers as the client does, with the referral field only tests send.
  void RegisterThrough(const std::string& username, const std::string& code) {
    test::RegistrationForm form;
    form.username = username;
    web::FormFields fields = form.Fields();
    if (!code.empty()) fields.push_back("referral=" + code);
    ASSERT_EQ(test::PostForm(service, protocol::kRegisterPath, web::EncodeFormBody(fields), {"date;", "Authorization;"})
                  .Lines()
                  .at(0),
              "1");
  }
  // The rows as "name state", the time checked for its form.
  std::vector<std::string> Referred(const Client& who) {
    const auto reply = who.Post(protocol::kReferralStatusPath, {"userid=" + who.userid}, who.userid);
    EXPECT_EQ(reply.content_type.rfind("text/xml", 0), 0u) << reply.body;
    std::vector<std::string> out;
    for (auto& row : test::IndexRows(reply.body, "referralstatus")) {
      EXPECT_TRUE(std::regex_match(row["regtime"], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
      out.push_back(row["username"] + " " + row["user_type"]);
    }
    return out;
  }
  static std::string CodeOf(const std::vector<std::string>& link) { return link.at(1).substr(std::string("/referral/").size()); }
};

TEST_F(ReferralEndpointsTest, EachAccountHasOneLinkAndSeesWhoRegisteredThroughIt) {
  const auto anns = Link(ann);
  ASSERT_EQ(anns.at(0), "1");
  EXPECT_TRUE(std::regex_match(anns.at(1), std::regex("/referral/[0-9a-f]{32}"))) << anns.at(1);
  EXPECT_EQ(Link(ann), anns) << "the same every time";
  const auto bobs = Link(bob);
  EXPECT_NE(bobs.at(1), anns.at(1));
  EXPECT_TRUE(Referred(ann).empty());

  RegisterThrough("cy@example.com", CodeOf(anns));
  RegisterThrough("dee@example.com", CodeOf(bobs));
  RegisterThrough("eve@example.com", "0123456789abcdef0123456789abcdef");  // no one's: no referral
  RegisterThrough("fay@example.com", "");
  RegisterThrough("gus@example.com", CodeOf(anns));
  EXPECT_EQ(Referred(ann), (std::vector<std::string>{"cy@example.com 0", "gus@example.com 0"}));
  EXPECT_EQ(Referred(bob), std::vector<std::string>{"dee@example.com 0"});

  // Cy installs the client and backs a file up (its row as an upload report writes it): "1".
  auto db = test::OpenStateOf(service);
  const std::string cy = db->QueryText("SELECT account_id FROM accounts WHERE username = 'cy@example.com'");
  ASSERT_TRUE(db->Execute("INSERT INTO files(account_id, folder_id, file_name, version, content_id, size, act,"
                          " computer_id, modified_at) SELECT f.account_id, f.folder_id, 'a.txt', 1, ?, 1, 'A', c.computer_id,"
                          " '2024-01-01 00:00:00' FROM folders f JOIN computers c ON c.account_id = f.account_id"
                          " WHERE f.account_id = ?",
                          {test::ContentId("a"), std::stoll(cy)}));
  EXPECT_EQ(Referred(ann), (std::vector<std::string>{"cy@example.com 1", "gus@example.com 0"}));
  EXPECT_EQ(Link(ann), anns);
  // A wrong signature gets nothing.
  EXPECT_EQ(ann.Post(protocol::kReferralLinkPath, {"userid=" + ann.userid}, ann.userid, "wrong").Lines().at(0), "0");
}

}  // namespace
}  // namespace vh::service
