#include <gtest/gtest.h>

#include <string>

#include "tests/service/account_requests.h"

namespace vh::test {
namespace {

// A service with Ann registered from "ann-laptop".
class SignInTest : public ::testing::Test {
 protected:
  // Every test relies on this registration having left one computer, one folder and one binding;
  // the later row counts of 1 and 2 start from here.
  void SetUp() override {
    registered_ = Register(service_, registration_).Lines();
    ASSERT_EQ(registered_.size(), 29u);
    ASSERT_EQ(registered_[0], "1");
  }

  std::int64_t BindingsOf(std::int64_t computer_id) {
    return db_->Query("SELECT count(*) AS n FROM folder_bindings WHERE computer_id = ?", {computer_id})
        .AsInt("n");
  }

  ServiceProcess service_;
  RegistrationForm registration_;
  std::vector<std::string> registered_;
  // Initialised after service_, which is declared above it; members are built in declaration
  // order, so moving this line up would open the state of a process not yet constructed.
  std::unique_ptr<store::Database> db_ = OpenStateOf(service_);
};

TEST_F(SignInTest, SameComputerNameSameNumberAnotherNameAnotherNumber) {
  SignInForm form;
  const auto first = SignIn(service_, form).Lines();
  ASSERT_EQ(first.size(), 29u);
  EXPECT_EQ(first[0], "1");
  EXPECT_EQ(first[1], registered_[1]);
  EXPECT_EQ(first[2], registered_[2]);  // the registering computer
  EXPECT_EQ(first[3], registered_[3]);
  EXPECT_EQ(first[4], registered_[4]);
  EXPECT_EQ(first[6], registered_[6]);
  EXPECT_EQ(base::Base64Decode(first[24]), registration_.surname);

  form.pcname = "ann-desktop";
  const auto desktop = SignIn(service_, form).Lines();
  const auto desktop_again = SignIn(service_, form).Lines();
  ASSERT_EQ(desktop.at(0), "1");
  ASSERT_EQ(desktop_again.at(0), "1");
  EXPECT_EQ(desktop[1], registered_[1]);
  // A new name gets a new computer id, a second sign-in under it finds that same row, and two
  // computers exist in all.
  EXPECT_NE(desktop[2], registered_[2]);
  EXPECT_EQ(desktop_again[2], desktop[2]);
  EXPECT_EQ(CountRows(*db_, "computers"), 2);
}

TEST_F(SignInTest, ASecondComputerGetsTheDefaultFolderAtItsFirstSignInOnly) {
  SignInForm form;
  form.pcname = "ann-desktop";
  form.folderpath = "C:\\Users\\ann\\Desktop\\My VaneHold";
  const auto lines = SignIn(service_, form).Lines();
  ASSERT_EQ(lines.at(0), "1");
  auto binding = db_->Query("SELECT * FROM folder_bindings WHERE computer_id = ?", {std::stoll(lines[2])});
  ASSERT_EQ(binding.Count(), 1);
  EXPECT_EQ(binding.AsString("folder_id"), registration_.folderid);  // the same folder, not a new one
  EXPECT_EQ(binding.AsString("local_path"), form.folderpath);
  EXPECT_EQ(CountRows(*db_, "folders"), 1);

  // Later sign-ins leave the binding as it is, wherever the client now says the desktop is.
  form.folderpath = "/elsewhere/My VaneHold";
  // A fresh folder id shows that the binding is not rebuilt from what a later sign-in sends.
  form.folderid = base::NewGuidText();
  ASSERT_EQ(SignIn(service_, form).Lines().at(0), "1");
  EXPECT_EQ(db_->QueryText("SELECT local_path FROM folder_bindings WHERE computer_id = ?", {std::stoll(lines[2])}),
            "C:\\Users\\ann\\Desktop\\My VaneHold");
  EXPECT_EQ(CountRows(*db_, "folders"), 1);
}

TEST_F(SignInTest, AnAccountWithoutADefaultFolderGetsOneUnderTheSentId) {
  // Emptying both tables leaves the account with no default folder at all.
  ASSERT_TRUE(db_->Execute("DELETE FROM folder_bindings"));
  ASSERT_TRUE(db_->Execute("DELETE FROM folders"));
  SignInForm form;
  form.pcname = "ann-tablet";
  const auto lines = SignIn(service_, form).Lines();
  ASSERT_EQ(lines.at(0), "1");
  auto folder = db_->Query("SELECT * FROM folders");
  ASSERT_EQ(folder.Count(), 1);
  // The new default folder takes the folder id the form sent.
  EXPECT_EQ(folder.AsString("folder_id"), form.folderid);
  EXPECT_EQ(folder.AsString("folder_name"), "My Vanehold");
  EXPECT_EQ(folder.AsInt("is_default"), 1);
  EXPECT_EQ(BindingsOf(std::stoll(lines[2])), 1);
}

TEST_F(SignInTest, RefusalsChangeNothing) {
  struct Case {
    const char* name;
    void (*spoil)(SignInForm&, std::string& authorization);
    const char* answer;
  };
  // Each spoil runs after the matching signature is made, so re-signing after a change tests the
  // credentials alone. "signature of another date" shifts when by 60 s but keeps the old
  // signature: the date is still inside the window, yet the signature no longer matches, hence 98
  // rather than 0.
  const Case cases[] = {
      {"wrong password", [](SignInForm& f, std::string& a) { f.password = "wrong"; a = f.Signature(); }, "98"},
      {"unknown user", [](SignInForm& f, std::string& a) { f.username = "nobody@example.com"; a = f.Signature(); }, "98"},
      {"name in another case", [](SignInForm& f, std::string& a) { f.username = "Ann@example.com"; a = f.Signature(); }, "98"},
      {"garbage authorization", [](SignInForm&, std::string& a) { a = "not a signature at all"; }, "98"},
      {"empty authorization", [](SignInForm&, std::string& a) { a.clear(); }, "98"},
      {"signature of another date", [](SignInForm& f, std::string&) { f.when -= 60; }, "98"},
      {"date 16 minutes early", [](SignInForm& f, std::string& a) { f.when -= 16 * 60; a = f.Signature(); }, "0"},
      {"date 16 minutes late", [](SignInForm& f, std::string& a) { f.when += 16 * 60; a = f.Signature(); }, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SignInForm form;
    form.pcname = "new-computer";
    std::string authorization = form.Signature();
    c.spoil(form, authorization);
    const HttpsReply reply = SignIn(service_, form, authorization);
    EXPECT_EQ(reply.status, 200);
    ASSERT_FALSE(reply.Lines().empty());
    EXPECT_EQ(reply.Lines()[0], c.answer);
    // A refusal never carries the full 29 lines, and "new-computer" is neither added as a computer
    // nor bound to a folder.
    EXPECT_LT(reply.Lines().size(), 29u);
    EXPECT_EQ(CountRows(*db_, "computers"), 1);
    EXPECT_EQ(CountRows(*db_, "folder_bindings"), 1);
  }
}

TEST_F(SignInTest, ADateWithinTheWindowIsAccepted) {
  // With 16 minutes refused in the cases above, these bound the window to between 14 and 16
  // minutes either way.
  for (int minutes : {-14, 14}) {
    SignInForm form;
    form.when += minutes * 60;
    EXPECT_EQ(SignIn(service_, form).Lines().at(0), "1") << minutes;
  }
}

TEST_F(SignInTest, MissingOrMalformedHeadersAreRefused) {
  SignInForm form;
  const std::string body = web::EncodeFormBody(form.Fields());
  // First no headers at all, then a date that does not parse beside a proper Authorization; both
  // answer "0", as a date out of the window does.
  EXPECT_EQ(PostForm(service_, kSignInPath, body, {}).Lines().at(0), "0");
  EXPECT_EQ(PostForm(service_, kSignInPath, body, {"date: yesterday", "Authorization: " + form.Signature()})
                .Lines()
                .at(0),
            "0");
}

TEST_F(SignInTest, TheLogNamesRequestsButNoSecret) {
  SignInForm form;
  const std::string signature = form.Signature();
  ASSERT_EQ(SignIn(service_, form, signature).Lines().at(0), "1");
  // A copy of the signed-in form with only the password changed, so the failure is by the same
  // user.
  SignInForm wrong = form;
  wrong.password = "guess";
  ASSERT_EQ(SignIn(service_, wrong).Lines().at(0), "98");

  const std::string log = TempDir::ReadFile(service_.DataDir() + "/service.log");
  EXPECT_NE(log.find("/interface/win/reguser_d.php account=" + registered_[1] + " result=1"), std::string::npos) << log;
  EXPECT_NE(log.find("/interface/win/userlogin_d.php account=" + registered_[1] + " result=1"), std::string::npos) << log;
  // A refused sign-in is logged with "-" in place of an account.
  EXPECT_NE(log.find("/interface/win/userlogin_d.php account=- result=98"), std::string::npos) << log;
  for (const std::string& secret :
       {registration_.password, web::EncodeFormValue(registration_.password), base::MD5Text(registration_.password),
        wrong.password, registered_[3], registered_[4], signature, form.username}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
}

}  // namespace
}  // namespace vh::test
