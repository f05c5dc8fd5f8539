/*
 * Tests two signed queries about content. One asks whether a content id is among the signer's own
 * file versions. The other asks whether it is a version of one named file in one folder. Each test
 * reports uploads through ann, then walks a table of cases against the first reply line: "1" for
 * known, "9" for not known, and "0" for refused requests. Refusals cover a bad signature, another
 * account's folder, a malformed content id, and a name that is unsafe or not Base64.
 */
#include <gtest/gtest.h>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;
using test::ContentId;

class ContentCheckTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};

  // The signed text is the userid followed by the content id; a nonempty password signs with a
  // different key, which is how the bad-signature cases are made.
  std::string SameContent(const Client& who, const std::string& content,
                          const std::string& password = "") const {
    return who.Post(test::kSameContentPath, {"userid=" + who.userid, "s3fileid=" + content},
                    who.userid + content, password)
        .Lines()
        .at(0);
  }
  std::string KnownVersion(const Client& who, const std::string& folder, const std::string& name_b64,
                           const std::string& content, const std::string& password = "") const {
    return who.Post(test::kKnownVersionPath,
                    {"userid=" + who.userid, "folderid=" + folder, "filename=" + name_b64,
                     "s3fileid=" + content},
                    who.userid + content, password)
        .Lines()
        .at(0);
  }
};

TEST_F(ContentCheckTest, SameContentAnswersForTheSignersOwnVersionsOnly) {
  const std::string content = ContentId("shared");
  EXPECT_EQ(SameContent(ann, content), "9");
  ASSERT_EQ(ann.Report({ann.root, content, "a.txt", ann.pcid, "0", "6"}).at(0), "1");
  // Naming version "1" with new content adds a second version (reply "5"), so the first content is
  // now an older version of a.txt.
  ASSERT_EQ(ann.Report({ann.root, ContentId("later"), "a.txt", ann.pcid, "1", "5"}).at(0), "5");

  struct Case {
    const Client* who;
    std::string content, password, answer;
  };
  // Bob is answered "9" rather than "0": the query is about his own versions, and he has none with
  // this content.
  const Case cases[] = {
      {&ann, content, "", "1"},              // an older version still counts
      {&ann, ContentId("later"), "", "1"},
      {&ann, ContentId("never"), "", "9"},
      {&bob, content, "", "9"},              // another account's content is not bob's
      {&ann, content, "wrong", "0"},         // bad signature
      {&ann, "0CC175B9C0F1B6A831C399E269772661", "", "0"},  // not a content id
      {&ann, "abc", "", "0"},
  };
  // Each failure message names the asking account and the content id, so the failing case can be
  // told apart.
  for (const Case& c : cases)
    EXPECT_EQ(SameContent(*c.who, c.content, c.password), c.answer) << c.who->userid << " " << c.content;
}

TEST_F(ContentCheckTest, KnownVersionAnswersForAnyVersionOfThatFile) {
  const std::string a = base::Base64Encode("a.txt");
  ASSERT_EQ(ann.Report({ann.root, ContentId("v1"), "a.txt", ann.pcid, "0", "6"}).at(0), "1");
  ASSERT_EQ(ann.Report({ann.root, ContentId("v2"), "a.txt", ann.pcid, "1", "6"}).at(0), "5");
  // "other" exists in ann's root, but under b.txt, so asking about it for a.txt must answer "9".
  ASSERT_EQ(ann.Report({ann.root, ContentId("other"), "b.txt", ann.pcid, "0", "6"}).at(0), "1");

  struct Case {
    const char* what;
    const Client* who;
    std::string folder, name_b64, content, password, answer;
  };
  // Unlike the query about all of the signer's versions, bob asking about ann's folder is refused
  // with "0" rather than answered "9".
  const Case cases[] = {
      {"first version", &ann, ann.root, a, ContentId("v1"), "", "1"},
      {"current version", &ann, ann.root, a, ContentId("v2"), "", "1"},
      {"another file's content", &ann, ann.root, a, ContentId("other"), "", "9"},
      {"unknown content", &ann, ann.root, a, ContentId("v3"), "", "9"},
      {"unknown name", &ann, ann.root, base::Base64Encode("c.txt"), ContentId("v1"), "", "9"},
      {"bad signature", &ann, ann.root, a, ContentId("v1"), "wrong", "0"},
      {"another account's folder", &bob, ann.root, a, ContentId("v1"), "", "0"},
      {"unsafe name", &ann, ann.root, base::Base64Encode("../a.txt"), ContentId("v1"), "", "0"},
      {"not base64", &ann, ann.root, "a.txt", ContentId("v1"), "", "0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KnownVersion(*c.who, c.folder, c.name_b64, c.content, c.password), c.answer) << c.what;
}

}  // namespace
}  // namespace vh::service
