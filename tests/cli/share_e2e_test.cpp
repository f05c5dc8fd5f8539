// Folder sharing end to end: Ana shares a folder with Ben's address from the command line; the
// invitation reaches the service's outbox; Ben lists, browses and fetches the shared file; once
// Ana takes him off the share, the service and its object store refuse him.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/digest.h"
#include "protocol/endpoints.h"
#include "store/database.h"
#include "tests/cli/two_accounts_fixture.h"
#include "tests/service/https_client.h"
#include "tests/service/s3_test_support.h"
#include "tests/support/temp_dir.h"
#include "web/form_encoding.h"
#include "web/signature.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;

// Adds helpers that read the service's own database and call its endpoints directly, so the test
// can check what the service stored and allows, beside what the command line prints.
class ShareTest : public TwoAccountsTest {
 protected:
  // Each call opens a new handle on the service's database file, so every check reads what the
  // service has committed by then rather than a view held from earlier.
  std::unique_ptr<store::Database> ServiceDb() { return store::Database::Open(service.DataDir() + "/service.db", ""); }
  std::string AccountValue(const std::string& email, const std::string& column) {
    // The column name is pasted into the SQL while the address is bound, so `column` must be a
    // plain column name chosen by the test.
    return ServiceDb()->QueryText("select " + column + " from accounts where username = ?", {email});
  }
  // True once the service holds the file's current content and its object.
  bool Stored(const std::string& name, const std::string& content) {
    // Both halves must hold: a single live row (act other than 'D') whose content id is the MD5
    // hex of `content`, and a single object whose key is the lowercase hex of "<Ana's account
    // id>_<that MD5>", for example "7_" plus the digest for account 7; only Ana's files are looked
    // up this way.
    auto db = ServiceDb();
    return db->QueryText("select count(*) from files where file_name = ? and content_id = ? and act <> 'D'",
                         {name, base::MD5Hex(content)}) == "1" &&
           db->QueryText("select count(*) from s3_objects where key_hex = ?",
                         {base::HexLower(AccountValue(kAna.email, "account_id") + "_" + base::MD5Hex(content))}) == "1";
  }
  // Only the body is kept; the status is dropped, so a refused page simply reads as a body without
  // the expected text.
  std::string Page(const std::string& path) {
    return test::HttpsRequest(service.Url() + path, service.CertPath(), nullptr).body;
  }
  // getshareitem for Ana's folder as Ben's client signs it: Ana's number, Ben's password.
  std::string ItemsAsBen(const std::string& folder_id) {
    // The form names Ana as the owner while the signature uses Ben's password digest, so the
    // service's answer depends on whether Ben may see Ana's folder.
    const std::string ana = AccountValue(kAna.email, "account_id");
    const std::string date = web::DateTextNow();
    const std::string signature =
        web::RequestSignature(ana + folder_id, date, AccountValue(kBen.email, "password_digest"));
    // The date sent in the header must be the same text that was signed, which is why it is taken
    // once and used for both.
    return test::HttpsPost(service.Url() + protocol::kShareItemsPath, service.CertPath(),
                           web::EncodeFormBody({"userid=" + ana, "folderid=" + folder_id}),
                           {"date: " + date, "Authorization: " + signature})
        .body;
  }
  // The status of Ben's read of Ana's object of `content`, with Ben's own storage keys.
  long ObjectAsBen(const std::string& content) {
    // Ben's account id and storage key pair build the signed request, and the path asks for Ana's
    // object key, so the status shows whether the object store lets Ben read Ana's content.
    const test::S3Account ben{std::stoll(AccountValue(kBen.email, "account_id")), AccountValue(kBen.email, "public_key"),
                              AccountValue(kBen.email, "private_key")};
    return test::SendS3(service, ben,
                        test::Call("GET", "/vadire/" + AccountValue(kAna.email, "account_id") + "_" + base::MD5Hex(content)))
        .status;
  }
};

TEST_F(ShareTest, AnaSharesAFolderBenFetchesFromItUntilAnaTakesHimOff) {
  // 22 bytes of text plus 70000 filler bytes, 70022 in all, so the fetched copy is compared
  // against a sizeable body.
  const std::string plan = "the plan, version one\n" + std::string(70000, 'p');
  // Only Ana's client runs; Ben's commands later work without a client of his own.
  Start(a);
  a.Write("Project/plan.txt", plan);
  a.Write("Project/notes/idea.txt", "an idea");
  // The unshared folder is written so that browsing can show it stays out of Ben's view; the wait
  // below does not include it.
  a.Write("Private/diary.txt", "not shared");
  // Sharing starts only once both files under Project are held by the service and its object
  // store.
  ASSERT_TRUE(test::WaitUntil([&] { return Stored("plan.txt", plan) && Stored("idea.txt", "an idea"); },
                              std::chrono::seconds(120)))
      << a.Log();

  // The message carries angle brackets so the outbox check can see them escaped.
  const Said shared =
      Vanehold(a, {"share", "folder", a.Path("Project"), "--invite", kBen.email, "--message", "Plans <for> you"});
  ASSERT_EQ(shared.code, 0) << shared.out << shared.err;
  EXPECT_NE(shared.out.find("Shared " + a.Path("Project")), std::string::npos) << shared.out;
  EXPECT_NE(shared.out.find("Invited " + kBen.email + "."), std::string::npos) << shared.out;
  const Said own = Vanehold(a, {"share", "list"});
  // Ana's own list pairs the local path with the public folder address, separated by a tab.
  EXPECT_NE(own.out.find(a.Path("Project") + "\t" + service.Url() + "/folder/"), std::string::npos) << own.out;
  EXPECT_NE(own.out.find(kBen.email), std::string::npos) << own.out;

  // The invitation, as Ben's mailbox would show it.
  const std::string outbox = Page("/outbox");
  // The outbox page is HTML, so names, quotes and the message appear escaped.
  EXPECT_NE(outbox.find("ben &lt;ben@example.com&gt;"), std::string::npos) << outbox;
  EXPECT_NE(outbox.find("Ana shared the folder &quot;Project&quot; with you"), std::string::npos) << outbox;
  EXPECT_NE(outbox.find("Plans &lt;for&gt; you"), std::string::npos) << outbox;
  EXPECT_NE(outbox.find(service.Url() + "/folder/"), std::string::npos) << outbox;

  // Ben, whose client is not running: each command signs in for itself.
  const Said listed = Vanehold(b, {"share", "list"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  // The exact layout of Ben's list: a heading, then the folder name, who invited him, a tab and
  // the owner's address.
  EXPECT_NE(listed.out.find("Folders i joined\n  Project(Invited by Ana)\tana@example.com"), std::string::npos)
      << listed.out;
  const Said browsed = Vanehold(b, {"share", "browse", "Project"});
  ASSERT_EQ(browsed.code, 0) << browsed.err;
  // Browse lines are kind, tab, name, tab; subfolders end in a slash.
  EXPECT_NE(browsed.out.find("folder\tnotes/\t"), std::string::npos) << browsed.out;
  EXPECT_NE(browsed.out.find("file\tplan.txt\t"), std::string::npos) << browsed.out;
  EXPECT_EQ(browsed.out.find("diary"), std::string::npos);
  const Said inner = Vanehold(b, {"share", "browse", "Project/notes"});
  EXPECT_NE(inner.out.find("file\tidea.txt\t"), std::string::npos) << inner.out << inner.err;

  test::TempDir chosen;
  const Said fetched = Vanehold(b, {"share", "fetch", "Project/plan.txt", "--to", chosen.Path()});
  ASSERT_EQ(fetched.code, 0) << fetched.out << fetched.err << b.Log();
  EXPECT_EQ(test::TempDir::ReadFile(chosen.Path() + "/plan.txt"), plan);
  // While Ben is a member, his own storage keys can read Ana's object.
  EXPECT_EQ(ObjectAsBen(plan), 200);
  // A second fetch into the same folder reports the existing copy.
  const Said again = Vanehold(b, {"share", "fetch", "Project/plan.txt", "--to", chosen.Path()});
  EXPECT_NE(again.out.find("already holds this file"), std::string::npos) << again.out << again.err;
  const Said deeper = Vanehold(b, {"share", "fetch", "Project/notes/idea.txt", "--to", chosen.Path()});
  ASSERT_EQ(deeper.code, 0) << deeper.err;
  EXPECT_EQ(test::TempDir::ReadFile(chosen.Path() + "/idea.txt"), "an idea");

  // Without --yes each question is answered No and nothing changes.
  struct Unasked {
    const Computer& who;
    std::vector<std::string> args;
    const char* question;
  };
  const Unasked unasked[] = {
      {a,
       {"share", "remove", a.Path("Project"), kBen.email},
       "Are you sure you would like to remove \"ben(ben@example.com)\"?"},
      {a, {"share", "unshare", a.Path("Project")}, "Are you sure you would like to unshare this folder?"},
      {b, {"share", "leave", "Project"}, "Are you sure you would like to Leave this shared folder?"},
  };
  // Each command runs without --yes, so it must exit 1 after printing its question and the No
  // answer on the error output.
  for (const Unasked& u : unasked) {
    const Said said = Vanehold(u.who, u.args);
    EXPECT_EQ(said.code, 1) << u.args[1] << ": " << said.out << said.err;
    EXPECT_NE(said.err.find(u.question), std::string::npos) << said.err;
    EXPECT_NE(said.err.find("Answered No; confirm with --yes."), std::string::npos) << said.err;
  }
  // After the three refused commands Ben still sees the folder, which shows that none of them
  // changed anything.
  EXPECT_NE(Vanehold(b, {"share", "list"}).out.find("Project(Invited by Ana)"), std::string::npos);
  const std::string folder_id =
      ServiceDb()->QueryText("select folder_id from subfolders where folder_name = 'Project'");
  // While Ben is a member, the service answers with an s3synchronize table that holds at least one
  // row.
  EXPECT_NE(ItemsAsBen(folder_id).find("name=\"s3synchronize\"><row>"), std::string::npos) << ItemsAsBen(folder_id);
  const Said removed = Vanehold(a, {"share", "remove", a.Path("Project"), kBen.email, "--yes"});
  ASSERT_EQ(removed.code, 0) << removed.err;

  const Said after = Vanehold(b, {"share", "list"});
  EXPECT_EQ(after.out.find("Project"), std::string::npos) << after.out;
  const Said refused = Vanehold(b, {"share", "fetch", "Project/plan.txt", "--to", chosen.Path()});
  EXPECT_EQ(refused.code, 1);
  EXPECT_NE(refused.err.find("No folder named \"Project\""), std::string::npos) << refused.err;
  // After removal the service answers the bare status "0\r\n" instead of a listing.
  EXPECT_EQ(ItemsAsBen(folder_id), "0\r\n");
  // The object store now refuses Ben's read of the same object.
  EXPECT_EQ(ObjectAsBen(plan), 403);

  // Unsharing ends the public page too.
  const std::string token = ServiceDb()->QueryText("select token from shares");
  // Taking Ben off the share leaves the public page working; only unsharing ends it.
  EXPECT_NE(Page("/folder/" + token).find("plan.txt"), std::string::npos);
  ASSERT_EQ(Vanehold(a, {"share", "unshare", a.Path("Project"), "--yes"}).code, 0);
  // The status is needed here, so this call keeps the whole response instead of using Page.
  EXPECT_EQ(test::HttpsRequest(service.Url() + "/folder/" + token, service.CertPath(), nullptr).status, 404);
  EXPECT_EQ(Vanehold(a, {"share", "list"}).out.find(a.Path("Project")), std::string::npos);
}

}  // namespace
}  // namespace vh::cli
