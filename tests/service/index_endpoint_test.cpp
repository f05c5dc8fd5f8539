/*
 * Tests the index endpoint against a running service. A registered account signs its request with
 * the date header and its password's MD5, and gets back an XML document naming every table, its
 * default folder and its local path. A bad signature, or a computer belonging to another account,
 * yields a first line of "0" and no table.
 */
#include <gtest/gtest.h>

#include "tests/service/account_requests.h"
#include "web/signature.h"

namespace vh::service {
namespace {

using test::ServiceProcess;

class IndexEndpointTest : public ::testing::Test {
 protected:
  // Registers `name` and returns its account and computer numbers.
  std::pair<std::string, std::string> Account(const std::string& name, const std::string& pw) {
    test::RegistrationForm form;
    form.username = name;
    form.password = pw;
    auto lines = test::Register(service, form).Lines();
    EXPECT_GE(lines.size(), 3u);
    return {lines.at(1), lines.at(2)};
  }
  test::HttpsReply GetNewData(const std::string& userid, const std::string& pcid,
                              const std::string& password) {
    // The same date text is sent in the header and signed, so the server can rebuild the signature
    // from the request. An empty lastlogindate asks for everything.
    std::string date = web::DateTextNow();
    return test::PostForm(service, "/interface/win/getnewdata_d.php",
                          web::EncodeFormBody({"userid=" + userid, "pcid=" + pcid, "lastlogindate="}),
                          {"date: " + date, "Authorization: " +
                           web::RequestSignature(userid + pcid, date, base::MD5Text(password))});
  }
  ServiceProcess service;
};

TEST_F(IndexEndpointTest, ListsTheAccountsFoldersComputersAndThisComputersBindings) {
  auto [userid, pcid] = Account("ida@example.com", "pw1");
  auto reply = GetNewData(userid, pcid, "pw1");
  ASSERT_EQ(reply.status, 200);
  EXPECT_NE(reply.content_type.find("xml"), std::string::npos);
  for (const char* table : {"folderlist", "s3synchronize", "lastlogintime", "userpclist", "watcherfolderlist",
                            "localwatcherfolderlist", "vhgroup", "vhfriend", "sharefolder", "sharefolderfriend"})
    EXPECT_NE(reply.body.find(std::string("<table name=\"") + table + "\">"), std::string::npos) << table;
  // The default folder's name and the root's local path are carried base64-encoded, so the test
  // searches for the encoded text.
  EXPECT_NE(reply.body.find(base::Base64Encode("My Vanehold")), std::string::npos);
  EXPECT_NE(reply.body.find(base::Base64Encode("/home/ann/Desktop/My VaneHold")), std::string::npos);
}

TEST_F(IndexEndpointTest, RefusesOtherAccountsAndTheirComputers) {
  auto [userid, pcid] = Account("ida@example.com", "pw1");
  auto [other_user, other_pc] = Account("jon@example.com", "pw2");
  struct Case {
    std::string userid, pcid, password;
  };
  // Each case keeps two of the three values right. The third case signs correctly for its own
  // account but names the other account's computer.
  const Case cases[] = {
      {userid, pcid, "wrong"},         // bad signature
      {other_user, pcid, "pw2"},       // signer's number, another account's computer
      {userid, other_pc, "pw1"},       // own account, another account's computer
  };
  for (const Case& c : cases) {
    auto reply = GetNewData(c.userid, c.pcid, c.password);
    // at(0) throws if the reply body is empty.
    EXPECT_EQ(reply.Lines().at(0), "0") << c.userid << "/" << c.pcid;
    EXPECT_EQ(reply.body.find("<table"), std::string::npos);
  }
}

}  // namespace
}  // namespace vh::service
