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


// Each test starts one service with three accounts: Ann owns the folders, while Bob and Cat are
// other accounts. Members are built in declaration order, so service exists before the clients
// built from it.
class ShareEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  SharingClient ann{service, "ann@example.com", "pw-ann"};
  // Bob's account name is mixed case while invitations and leaves use other spellings, so the
  // service must match addresses without regard to case.
  SharingClient bob{service, "Bob@Example.com", "pw-bob"};
  SharingClient cat{service, "cat@example.com", "pw-cat"};
  // The share address is the first 16 characters of an MD5 text, the short form that the first
  // share case below accepts as an old client's address.
  const std::string token = base::MD5Text("a token").substr(0, 16);
  // Fresh GUIDs for every test, so no folder id is shared between tests or services.
  const std::string docs = base::NewGuidText(), inner = base::NewGuidText(), private_folder = base::NewGuidText();
  const std::string shared_content = test::ContentId("shared"), inner_content = test::ContentId("inner"),
                    private_content = test::ContentId("private");

  // Ann's tree: root/docs (shared) holding report.txt and inner/deep.txt; root/private holding
  // secret.txt.
  void SetUp() override {
    ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
    ASSERT_EQ(ann.CreateFolder(inner, docs, "inner"), "1");
    ASSERT_EQ(ann.CreateFolder(private_folder, ann.root, "private"), "1");
    // The first line "1" means the file was accepted. The angle brackets in the name later show
    // whether the public page escapes it.
    ASSERT_EQ(ann.Report({docs, shared_content, "report <1>.txt", ann.pcid, "0", "5"}).at(0), "1");
    ASSERT_EQ(ann.Report({inner, inner_content, "deep.txt", ann.pcid, "0", "5"}).at(0), "1");
    ASSERT_EQ(ann.Report({private_folder, private_content, "secret.txt", ann.pcid, "0", "5"}).at(0), "1");
    // Every content also gets a stored object under Ann's keys. A 403 below therefore means
    // refused, not missing.
    const test::S3Account ann_keys = test::S3AccountOf(service, ann.userid);
    for (const auto& content : {shared_content, inner_content, private_content})
      ASSERT_EQ(test::PutContentObject(service, ann_keys, content, "object bytes"), 200);
  }

  // Ann shares docs and invites Bob; the share's id.
  std::string ShareDocsWithBob() {
    // The second line of a successful share reply is the new share's id.
    const auto made = ann.Share(docs, token);
    EXPECT_EQ(made.at(0), "1");
    const std::string share = made.at(1);
    // Kept in bob_contact so tests can later remove or re-invite Bob by the same contact id.
    bob_contact = ann.AddContact("bob@example.com");  // the case of the address does not matter
    EXPECT_FALSE(bob_contact.empty());
    // Contact "0" stands for the owner itself and adds Ann's own member row, which is why the
    // member list shows both addresses.
    EXPECT_EQ(ann.Invite(share, "0"), "1");  // the owner's own row
    EXPECT_EQ(ann.Invite(share, bob_contact), "1");
    return share;
  }

  // Decodes one Base64 column from every row of an index table, in reply order. A value that fails
  // to decode becomes "?" so a comparison fails visibly instead of throwing.
  std::vector<std::string> Names(const test::HttpsReply& reply, const std::string& table, const std::string& column) {
    std::vector<std::string> names;
    for (auto& row : test::IndexRows(reply.body, table)) names.push_back(base::Base64Decode(row[column]).value_or("?"));
    return names;
  }

  // Empty until ShareDocsWithBob runs.
  std::string bob_contact;
};

TEST_F(ShareEndpointsTest, AMemberListsBrowsesAndReadsTheSharedTreeAndNothingElse) {
  const std::string share = ShareDocsWithBob();

  // Joined lists the shares other accounts offer to the caller.
  const auto joined = bob.Joined();
  ASSERT_EQ(joined.status, 200);
  const auto rows = test::IndexRows(joined.body, "sharefolder");
  ASSERT_EQ(rows.size(), 1u) << joined.body;
  auto row = rows[0];
  EXPECT_EQ(row["id"], share);
  EXPECT_EQ(row["userid"], ann.userid);
  EXPECT_EQ(row["folderid"], docs);
  EXPECT_EQ(base::Base64Decode(row["foldername"]), "docs");
  EXPECT_EQ(base::Base64Decode(row["username"]), "ann@example.com");
  EXPECT_EQ(base::Base64Decode(row["surname"]), "Ann <A&B>");
  EXPECT_EQ(base::Base64Decode(row["shareaddr"]), token);
  EXPECT_EQ(base::Base64Decode(row["remark"]), "Have a look");
  // The member list holds the owner's own row and Bob's, both as lower-case addresses.
  EXPECT_EQ(Names(joined, "sharefolderfriend", "email"), (std::vector<std::string>{"ann@example.com", "bob@example.com"}));
  EXPECT_TRUE(test::IndexRows(cat.Joined().body, "sharefolder").empty());
  // An owner's share never appears among the shares it has joined.
  EXPECT_TRUE(test::IndexRows(ann.Joined().body, "sharefolder").empty());  // its own share is in its index

  // Bob browses the share and the folder below it, signing with his own password.
  const auto items = bob.Items(ann.userid, docs);
  EXPECT_EQ(Names(items, "folderlist", "foldername"), std::vector<std::string>{"inner"});
  EXPECT_EQ(Names(items, "s3synchronize", "filename"), std::vector<std::string>{"report <1>.txt"});
  EXPECT_EQ(Names(bob.Items(ann.userid, inner), "s3synchronize", "filename"), std::vector<std::string>{"deep.txt"});
  EXPECT_EQ(Names(ann.Items(ann.userid, private_folder), "s3synchronize", "filename"),
            std::vector<std::string>{"secret.txt"});  // the owner reads any folder of its own
  // Outside the share, and for anyone not a member: "0".
  EXPECT_EQ(bob.Items(ann.userid, private_folder).Lines().at(0), "0");
  EXPECT_EQ(bob.Items(ann.userid, ann.root).Lines().at(0), "0");
  EXPECT_EQ(cat.Items(ann.userid, docs).Lines().at(0), "0");

  // The object store: the shared tree's contents, nothing else of Ann's, nothing for Cat.
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 200);
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, inner_content), 200);
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, private_content), 403);
  EXPECT_EQ(cat.ReadObjectOf(ann.userid, shared_content), 403);
  const test::S3Account bob_keys = test::S3AccountOf(service, bob.userid);
  // Even inside the share, Bob's put and delete on Ann's object are refused: membership grants
  // reading only.
  EXPECT_EQ(test::SendS3(service, bob_keys, test::Put("/vadire/" + ann.userid + "_" + shared_content, "x")).status, 403);
  EXPECT_EQ(test::SendS3(service, bob_keys, test::Call("DELETE", "/vadire/" + ann.userid + "_" + shared_content)).status,
            403);

  // A file deleted from the share is read no more.
  ASSERT_EQ(ann.DeleteFile(inner, "deep.txt"), "1");
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, inner_content), 403);
  EXPECT_TRUE(Names(bob.Items(ann.userid, inner), "s3synchronize", "filename").empty());
}

TEST_F(ShareEndpointsTest, ARemovedOrLeavingMemberLosesAccessAtOnce) {
  const std::string share = ShareDocsWithBob();
  ASSERT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 200);

  // Only the owner changes the share; only the member itself leaves it.
  EXPECT_EQ(bob.RemoveMember(share, bob_contact), "0");
  EXPECT_EQ(bob.Unshare(share), "0");
  EXPECT_EQ(cat.Leave(share, "bob@example.com"), "0");
  EXPECT_EQ(cat.Leave(share, "cat@example.com"), "0");  // no member
  EXPECT_EQ(bob.Leave(share, "cat@example.com"), "0");  // not his own address
  EXPECT_EQ(ann.Leave(share, "ann@example.com"), "0");  // the owner
  // Bob is still a member after every refused attempt.
  EXPECT_NE(bob.Items(ann.userid, docs).Lines().at(0), "0");

  // Bob leaves under a mixed-case spelling of his address and succeeds; from then on browsing,
  // reading and the joined list all lose the share.
  EXPECT_EQ(bob.Leave(share, "Bob@Example.com"), "1");
  EXPECT_EQ(bob.Items(ann.userid, docs).Lines().at(0), "0");
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 403);
  EXPECT_TRUE(test::IndexRows(bob.Joined().body, "sharefolder").empty());

  // Re-inviting the same contact restores reading at once.
  EXPECT_EQ(ann.Invite(share, bob_contact), "1");
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 200);
  EXPECT_EQ(ann.RemoveMember(share, bob_contact), "1");
  EXPECT_EQ(bob.Items(ann.userid, docs).Lines().at(0), "0");
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 403);

  EXPECT_EQ(ann.Invite(share, bob_contact), "1");
  // Unsharing cuts off every member, including Bob just re-invited, and removes the share and
  // member rows from Ann's index.
  EXPECT_EQ(ann.Unshare(share), "1");
  EXPECT_EQ(bob.ReadObjectOf(ann.userid, shared_content), 403);
  EXPECT_EQ(bob.Items(ann.userid, docs).Lines().at(0), "0");
  // The second unshare of the same id answers "0" because the share no longer exists.
  EXPECT_EQ(ann.Unshare(share), "0");  // gone
  auto index = ann.Index();
  EXPECT_TRUE(test::IndexRows(index, "sharefolder").empty());
  EXPECT_TRUE(test::IndexRows(index, "sharefolderfriend").empty());
}

TEST_F(ShareEndpointsTest, SharesAreMadeOnlyOfOwnFoldersWithFreshAddresses) {
  struct Case {
    const char* what;
    std::string folder, token, name, expected;
  };
  const std::string long_token = base::MD5Text("another token");
  // Cases run in order and depend on each other. The first makes docs shared under token, so the
  // next two fail on the folder or address being taken. Only the last, inner under an unused
  // well-formed address, succeeds again.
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
  // Exactly the two successful cases produced shares.
  ASSERT_EQ(shares.size(), 2u);
  // Unsharing frees the folder, so docs can be shared again, but only under an address never used
  // before.
  ASSERT_EQ(ann.Unshare(shares[0].at("id")), "1");
  EXPECT_EQ(ann.Share(docs, token).at(0), "0");
  EXPECT_EQ(ann.Share(docs, base::MD5Text("a third token")).at(0), "1");
}

TEST_F(ShareEndpointsTest, InvitationsNameTheSignersOwnSharesAndContactsAndLandInTheOutbox) {
  // Ann's share of docs; at(1) is its id.
  const std::string share = ann.Share(docs, token).at(1);
  const std::string bob_contact_of_ann = ann.AddContact("bob@example.com");
  const std::string cat_contact_of_bob = bob.AddContact("cat@example.com");
  // Each of these is refused because the share, contact or fourth userid field does not belong to
  // the signer, or the share id is unknown.
  EXPECT_EQ(ann.Invite(share, cat_contact_of_bob), "0");           // another account's contact
  EXPECT_EQ(bob.Invite(share, cat_contact_of_bob), "0");           // another account's share
  EXPECT_EQ(ann.Invite(share, bob_contact_of_ann, "hi", bob.userid), "0");  // two different userids
  EXPECT_EQ(ann.Invite("999", bob_contact_of_ann), "0");
  // The message carries HTML on purpose, to check that the outbox escapes it.
  EXPECT_EQ(ann.Invite(share, bob_contact_of_ann, "<b>Hello</b> & welcome"), "1");

  // /outbox shows the invitations the service produced, as an HTML page with no sign-in.
  const auto page = test::HttpsRequest(service.Url() + "/outbox", service.CertPath(), nullptr);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type.rfind("text/html", 0), 0u);
  // The message appears only in escaped form; the raw tag must be absent.
  EXPECT_NE(page.body.find("&lt;b&gt;Hello&lt;/b&gt; &amp; welcome"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("<b>Hello"), std::string::npos);
  EXPECT_NE(page.body.find("bob &lt;bob@example.com&gt;"), std::string::npos) << page.body;
  // The sender, folder and link are the service's, whatever the request said.
  EXPECT_NE(page.body.find("Ann &lt;A&amp;B&gt; &lt;ann@example.com&gt;"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("shared the folder &quot;docs&quot; with you"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("/folder/" + token + "\""), std::string::npos) << page.body;
  // None of the forged values Invite sends may reach the page.
  for (const char* forged : {"forged@example.com", "evil.example", "Forged name", "x@example.com"})
    EXPECT_EQ(page.body.find(forged), std::string::npos) << forged;
}

TEST_F(ShareEndpointsTest, ThePublicPageListsTheShareAndServesItsFilesDecrypted) {
  // The report's object holds its real encrypted content.
  test::TempDir dir;
  // The byte at i is i * 7 mod 251, so zero bytes occur and, for example, byte 37 is 259 mod 251 =
  // 8. Only a byte-exact decryption passes.
  std::string plain(100000, '\0');
  for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<char>(i * 7 % 251);
  dir.WriteFile("plain", plain);
  // The page must give back plain, so the service has to decrypt with the same key derived from
  // Ann's address.
  base::EncryptFile(dir.Path() + "/plain", base::FileKeyOf("ann@example.com"), dir.Path() + "/object",
                    base::KeyType::Aes256);
  // The content id is the MD5 of the plaintext.
  const std::string content = base::MD5Hex(plain);
  // Reporting the same file name again with a new content answers "5" here, not the "1" of a fresh
  // file.
  ASSERT_EQ(ann.Report({docs, content, "report <1>.txt", ann.pcid, "1", std::to_string(plain.size())}).at(0), "5");
  ASSERT_EQ(test::PutContentObject(service, test::S3AccountOf(service, ann.userid), content,
                                   test::TempDir::ReadFile(dir.Path() + "/object")),
            200);
  ShareDocsWithBob();

  const std::string base = service.Url() + "/folder/" + token;
  const auto page = test::HttpsRequest(base, service.CertPath(), nullptr);
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.content_type.rfind("text/html", 0), 0u);
  EXPECT_NE(page.body.find(">report &lt;1&gt;.txt</a>"), std::string::npos) << page.body;
  EXPECT_NE(page.body.find("/folder/" + token + "/" + inner + "\">inner/</a>"), std::string::npos) << page.body;
  EXPECT_EQ(page.body.find("secret.txt"), std::string::npos);
  const auto sub = test::HttpsRequest(base + "/" + inner, service.CertPath(), nullptr);
  EXPECT_NE(sub.body.find(">deep.txt</a>"), std::string::npos) << sub.body;

  // The file link is cut from the page, from its start up to the closing quote of the attribute.
  const auto link_start = page.body.find("/folder/" + token + "/file/");
  ASSERT_NE(link_start, std::string::npos);
  const std::string link = page.body.substr(link_start, page.body.find('"', link_start) - link_start);
  const auto file = test::HttpsRequest(service.Url() + link, service.CertPath(), nullptr);
  ASSERT_EQ(file.status, 200);
  // EXPECT_TRUE instead of EXPECT_EQ, so a mismatch prints only the size and not 100000 bytes.
  EXPECT_TRUE(file.body == plain) << file.body.size();
  EXPECT_EQ(file.content_type, "text/plain; charset=utf-8");

  // Nothing outside the share, nothing of an unknown address, nothing once unshared.
  const std::string secret_id = test::OpenStateOf(service)->QueryText(
      "SELECT file_id FROM files WHERE file_name = 'secret.txt'");
  // A file outside the share, a folder beside it, and an address no share has must each answer
  // 404.
  for (const std::string& path : {base + "/file/" + secret_id, base + "/" + private_folder,
                                  service.Url() + "/folder/0123456789abcdef0123456789abcdef"})
    EXPECT_EQ(test::HttpsRequest(path, service.CertPath(), nullptr).status, 404) << path;
  const std::string share = test::IndexRows(ann.Index(), "sharefolder").at(0).at("id");
  ASSERT_EQ(ann.Unshare(share), "1");
  // After unsharing, both the page and a link that worked before answer 404.
  EXPECT_EQ(test::HttpsRequest(base, service.CertPath(), nullptr).status, 404);
  EXPECT_EQ(test::HttpsRequest(service.Url() + link, service.CertPath(), nullptr).status, 404);
}

}  // namespace
}  // namespace vh::service
