// Folder sharing against the real service process: shares, members, invitations, what members
// read through the web interface and the object store, and the public pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cipher.h"
#include "base/digest.h"
#include "tests/service/share_requests.h"
#include "tests/support/temp_dir.h"

namespace vh::service {
namespace {

using test::SharingClient;


class ShareEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  SharingClient ann{service, "ann@example.com", "pw-ann"};
  SharingClient bob{service, "Bob@Example.com", "pw-bob"};
  SharingClient cat{service, "cat@example.com", "pw-cat"};
  const std::string token = base::MD5Text("a token").substr(0, 16);
  const std::string docs = base::NewGuidText(), inner = base::NewGuidText(), private_folder = base::NewGuidText();
  const std::string shared_content = test::ContentId("shared"), inner_content = test::ContentId("inner"),
                    private_content = test::ContentId("private");

  // Ann's tree: root/docs (shared) holding report.txt and inner/deep.txt; root/private holding
  // secret.txt.
  void SetUp() override {
    ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
    ASSERT_EQ(ann.CreateFolder(inner, docs, "inner"), "1");
    ASSERT_EQ(ann.CreateFolder(private_folder, ann.root, "private"), "1");
    ASSERT_EQ(ann.Report({docs, shared_content, "report <1>.txt", ann.pcid, "0", "5"}).at(0), "1");
    ASSERT_EQ(ann.Report({inner, inner_content, "deep.txt", ann.pcid, "0", "5"}).at(0), "1");
    ASSERT_EQ(ann.Report({private_folder, private_content, "secret.txt", ann.pcid, "0", "5"}).at(0), "1");
    const test::S3Account ann_keys = test::S3AccountOf(service, ann.userid);
    for (const auto& content : {shared_content, inner_content, private_content})
      ASSERT_EQ(test::PutContentObject(service, ann_keys, content, "object bytes"), 200);
  }

  // Ann shares docs and invites Bob; the share's id.
  std::string ShareDocsWithBob() {
    const auto made = ann.Share(docs, token);
    EXPECT_EQ(made.at(0), "1");
    const std::string share = made.at(1);
    bob_contact = ann.AddContact("bob@example.com");  // the case of the address does not matter
    EXPECT_FALSE(bob_contact.empty());
    EXPECT_EQ(ann.Invite(share, "0"), "1");  // the owner's own row
    EXPECT_EQ(ann.Invite(share, bob_contact), "1");
    return share;
  }

  std::vector<std::string> Names(const test::HttpsReply& reply, const std::string& table, const std::string& column) {
    std::vector<std::string> names;
    for (auto& row : test::IndexRows(reply.body, table)) names.push_back(base::Base64Decode(row[column]).value_or("?"));
    return names;
  }

  std::string bob_contact;
};

TEST_F(ShareEndpointsTest, SharesAreMadeOnlyOfOwnFoldersWithFreshAddresses) {
  struct Case {
    const char* what;
    std::string folder, token, name, expected;
  };
  const std::string long_token = base::MD5Text("another token");
  const Case cases[] = {
      {"an old client's 16 digits", docs, token, "", "1"},
      {"the folder again", docs, long_token, "", "0"},
      {"the address again", inner, token, "", "0"},
      {"upper-case digits", inner, "ABCDEF0123456789ABCDEF0123456789", "", "0"},
      {"too short", inner, "abc", "", "0"},
      {"a path", inner, "../../etc/passwd", "", "0"},
      {"another account's name", inner, long_token, "bob@example.com", "0"},
      {"another account's folder", bob.root, long_token, "", "0"},
      {"32 digits", inner, long_token, "", "1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ann.Share(c.folder, c.token, c.name).at(0), c.expected) << c.what;

  // An unshared address is never used again.
  const auto index = ann.Index();
  const auto shares = test::IndexRows(index, "sharefolder");
  ASSERT_EQ(shares.size(), 2u);
  ASSERT_EQ(ann.Unshare(shares[0].at("id")), "1");
  EXPECT_EQ(ann.Share(docs, token).at(0), "0");
  EXPECT_EQ(ann.Share(docs, base::MD5Text("a third token")).at(0), "1");
}

}  // namespace
}  // namespace vh::service
