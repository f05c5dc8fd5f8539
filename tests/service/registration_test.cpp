/*
 * Drives the service's registration endpoint through a real service process: the reply layout, the
 * rows it stores, the quota option, a taken name and a table of malformed forms. Each test starts
 * its own ServiceProcess and posts a RegistrationForm, whose defaults describe one valid account.
 * It then reads either the newline-separated reply or the service's database, opened with
 * OpenStateOf. Refusal cases are built by editing the valid form's field list with Without, With,
 * Replaced and Changed, so each case differs from a valid registration in one way.
 */
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "platform/version.h"
#include "tests/service/account_requests.h"

namespace vh::test {
namespace {

// std::regex_match requires the whole text to match, so "[1-9][0-9]*" also rejects leading zeros
// and trailing text.
bool Matches(const std::string& text, const char* pattern) {
  return std::regex_match(text, std::regex(pattern));
}

TEST(Registration, SucceedsWithTheFullReply) {
  ServiceProcess service;
  const RegistrationForm form;
  const HttpsReply reply = Register(service, form);
  EXPECT_EQ(reply.content_type, "text/plain; charset=utf-8");
  const auto lines = reply.Lines();
  ASSERT_EQ(lines.size(), 29u) << reply.body;
  EXPECT_EQ(lines[0], "1");
  EXPECT_TRUE(Matches(lines[1], "[1-9][0-9]*")) << lines[1];
  EXPECT_TRUE(Matches(lines[2], "[1-9][0-9]*")) << lines[2];
  EXPECT_TRUE(Matches(lines[3], "[A-Z0-9]{20}")) << lines[3];
  EXPECT_TRUE(Matches(lines[4], "[A-Za-z0-9+/]{40}")) << lines[4];
  EXPECT_EQ(lines[5], "1");
  EXPECT_TRUE(Matches(lines[6], R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")) << lines[6];
  EXPECT_EQ(lines[7], "10");
  EXPECT_EQ(lines[8], "");
  EXPECT_EQ(lines[9], "1");
  EXPECT_EQ(lines[10], "");
  // Without a manifest every version is the client's own and no digest is named.
  for (int version_line : {11, 12, 15, 17, 19, 25, 27}) EXPECT_EQ(lines[version_line], platform::kProgramVersion);
  for (int digest_line : {13, 14, 16, 18, 20, 21, 22, 26, 28}) EXPECT_EQ(lines[digest_line], "");
  EXPECT_EQ(lines[23], "0");
  EXPECT_EQ(base::Base64Decode(lines[24]), form.surname);

  // A second account gets its own number and keys.
  RegistrationForm second;
  second.username = "bob@example.com";
  const auto other = Register(service, second).Lines();
  ASSERT_EQ(other.size(), 29u);
  EXPECT_NE(other[1], lines[1]);
  EXPECT_NE(other[3], lines[3]);
  EXPECT_NE(other[4], lines[4]);
}

TEST(Registration, StoresTheAccountWithItsComputerAndDefaultFolder) {
  ServiceProcess service;
  const RegistrationForm form;
  const auto lines = Register(service, form).Lines();
  ASSERT_EQ(lines.at(0), "1");
  auto db = OpenStateOf(service);

  auto account = db->Query("SELECT * FROM accounts WHERE account_id = ?", {std::stoll(lines[1])});
  ASSERT_EQ(account.Count(), 1);
  EXPECT_EQ(account.AsString("username"), form.username);
  // The stored password is the MD5 text of the form's password.
  EXPECT_EQ(account.AsString("password_digest"), base::MD5Text(form.password));
  EXPECT_EQ(account.AsString("display_name"), form.surname);
  EXPECT_EQ(account.AsString("public_key"), lines[3]);
  EXPECT_EQ(account.AsString("private_key"), lines[4]);

  auto computer = db->Query("SELECT * FROM computers WHERE computer_id = ?", {std::stoll(lines[2])});
  ASSERT_EQ(computer.Count(), 1);
  EXPECT_EQ(computer.AsString("computer_name"), form.pcname);
  EXPECT_EQ(computer.AsString("mac"), form.mac);
  EXPECT_EQ(computer.AsString("language"), form.language);

  auto folder = db->Query("SELECT * FROM folders WHERE account_id = ?", {std::stoll(lines[1])});
  ASSERT_EQ(folder.Count(), 1);
  EXPECT_EQ(folder.AsString("folder_id"), form.folderid);
  // Registration creates exactly one default folder, named "My Vanehold", with the id the client
  // chose. It is bound to the new computer at the client's local path.
  EXPECT_EQ(folder.AsString("folder_name"), "My Vanehold");
  EXPECT_EQ(folder.AsInt("is_default"), 1);

  auto binding = db->Query("SELECT * FROM folder_bindings WHERE folder_id = ?", {form.folderid});
  ASSERT_EQ(binding.Count(), 1);
  EXPECT_EQ(binding.AsInt("computer_id"), std::stoll(lines[2]));
  EXPECT_EQ(binding.AsString("local_path"), form.folderpath);
}

TEST(Registration, QuotaComesFromTheCommandLine) {
  ServiceProcess service({"--quota-gib", "25"});
  EXPECT_EQ(Register(service, RegistrationForm{}).Lines().at(7), "25");
}

TEST(Registration, ATakenNameAnswers1062AndChangesNothing) {
  ServiceProcess service;
  ASSERT_EQ(Register(service, RegistrationForm{}).Lines().at(0), "1");
  // The second spelling differs only in case, so a name counts as taken regardless of case.
  for (const char* taken : {"ann@example.com", "ANN@Example.com"}) {
    SCOPED_TRACE(taken);
    RegistrationForm again;
    again.username = taken;
    again.password = "another";
    const auto lines = Register(service, again).Lines();
    // A taken name gets a six-line reply: "0", four empty lines, then 1062 as the reason.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "0");
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(lines[i], "");
    EXPECT_EQ(lines[5], "1062");
  }
  auto db = OpenStateOf(service);
  EXPECT_EQ(CountRows(*db, "accounts"), 1);
  EXPECT_EQ(CountRows(*db, "computers"), 1);
  EXPECT_EQ(CountRows(*db, "folders"), 1);
  // The first password still signs in.
  EXPECT_EQ(SignIn(service, SignInForm{}).Lines().at(0), "1");
}

// Each case spoils one thing in an otherwise valid registration.
struct Refusal {
  const char* name;
  std::function<web::FormFields(const RegistrationForm&)> fields;
};

// Drops every field whose text begins with the name followed by "=", so Without(fields, "pwd")
// removes "pwd=x" but would keep "pwd2=y".
web::FormFields Without(web::FormFields fields, const std::string& name) {
  std::erase_if(fields, [&](const std::string& f) { return f.rfind(name + "=", 0) == 0; });
  return fields;
}
// Appends after any existing field of that name, which is how the "repeated" cases send a name
// twice.
web::FormFields With(web::FormFields fields, const std::string& field) {
  fields.push_back(field);
  return fields;
}
// The name is the text before the first "=". For "surname=QW5u*", the old surname field is removed
// and the new one appended.
web::FormFields Replaced(const RegistrationForm& form, const std::string& field) {
  return With(Without(form.Fields(), field.substr(0, field.find('='))), field);
}
// The form is taken by value, so the lambda edits a copy and the shared valid form stays unchanged
// for later cases.
template <typename Change>
web::FormFields Changed(RegistrationForm form, Change change) {
  change(form);
  return form.Fields();
}

// E-mail lengths add 12 characters for "@example.com": 243 + 12 = 255 characters is refused, while
// the last test's 242 + 12 = 254 is accepted. Folder ids must be 32 upper-case hexadecimal digits.
const Refusal kRefusals[] = {
    {"missing username", [](auto& f) { return Without(f.Fields(), "username"); }},
    {"missing surname", [](auto& f) { return Without(f.Fields(), "surname"); }},
    {"missing pwd", [](auto& f) { return Without(f.Fields(), "pwd"); }},
    {"missing pcname", [](auto& f) { return Without(f.Fields(), "pcname"); }},
    {"missing folderid", [](auto& f) { return Without(f.Fields(), "folderid"); }},
    {"missing folderpath", [](auto& f) { return Without(f.Fields(), "folderpath"); }},
    {"missing mac", [](auto& f) { return Without(f.Fields(), "mac"); }},
    {"missing language", [](auto& f) { return Without(f.Fields(), "language"); }},
    {"repeated username", [](auto& f) { return With(f.Fields(), "username=eve@example.com"); }},
    {"repeated pwd", [](auto& f) { return With(f.Fields(), "pwd=other"); }},
    {"repeated folderid", [](auto& f) { return With(f.Fields(), "folderid=" + base::NewGuidText()); }},
    {"bad Base64 surname", [](auto& f) { return Replaced(f, "surname=QW5u*"); }},
    {"bad Base64 pcname", [](auto& f) { return Replaced(f, "pcname=bGFwd"); }},
    {"bad Base64 folderpath", [](auto& f) { return Replaced(f, "folderpath=L2hvbWU=="); }},
    {"surname not UTF-8", [](auto& f) { return Replaced(f, "surname=" + base::Base64Encode("\xff\xfe")); }},
    {"empty pcname", [](auto& f) { return Replaced(f, "pcname="); }},
    {"empty password", [](auto& f) { return Replaced(f, "pwd="); }},
    {"e-mail without @", [](auto& f) { return Changed(f, [](auto& r) { r.username = "ann.example.com"; }); }},
    {"e-mail with two @", [](auto& f) { return Changed(f, [](auto& r) { r.username = "ann@x@example.com"; }); }},
    {"e-mail without local part", [](auto& f) { return Changed(f, [](auto& r) { r.username = "@example.com"; }); }},
    {"e-mail without domain", [](auto& f) { return Changed(f, [](auto& r) { r.username = "ann@"; }); }},
    {"e-mail with a space", [](auto& f) { return Changed(f, [](auto& r) { r.username = "ann smith@example.com"; }); }},
    {"e-mail of 255 characters",
     [](auto& f) { return Changed(f, [](auto& r) { r.username = std::string(243, 'a') + "@example.com"; }); }},
    {"folderid in lower case", [](auto& f) { return Changed(f, [](auto& r) { r.folderid = "0123456789abcdef0123456789ABCDEF"; }); }},
    {"folderid of 31 digits", [](auto& f) { return Changed(f, [](auto& r) { r.folderid.pop_back(); }); }},
    {"folderid not hexadecimal", [](auto& f) { return Changed(f, [](auto& r) { r.folderid[0] = 'G'; }); }},
};

// One database handle is opened before the loop and queried again after each refusal, so a row
// left by any earlier case would fail every later one.
TEST(Registration, EachRefusalAnswersZeroAndChangesNothing) {
  ServiceProcess service;
  auto db = OpenStateOf(service);
  const RegistrationForm valid;
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    const HttpsReply reply =
        PostForm(service, kRegisterPath, web::EncodeFormBody(refusal.fields(valid)), {"date;", "Authorization;"});
    EXPECT_EQ(reply.status, 200);
    // A refusal is exactly one line, "0", with HTTP status 200, unlike the six-line answer to a
    // taken name.
    EXPECT_EQ(reply.Lines(), std::vector<std::string>{"0"});
    EXPECT_EQ(CountRows(*db, "accounts"), 0);
    EXPECT_EQ(CountRows(*db, "computers"), 0);
    EXPECT_EQ(CountRows(*db, "folders"), 0);
    EXPECT_EQ(CountRows(*db, "folder_bindings"), 0);
  }
  // None of them used up the name or the folder id.
  EXPECT_EQ(Register(service, valid).Lines().at(0), "1");
}

TEST(Registration, TheLongestAddressAndAnEmptyDisplayNameAreAccepted) {
  ServiceProcess service;
  RegistrationForm form;
  form.username = std::string(242, 'a') + "@example.com";  // 254 characters
  form.surname = "";
  const auto lines = Register(service, form).Lines();
  ASSERT_EQ(lines.size(), 29u);
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(base::Base64Decode(lines[24]), "nil");
}

}  // namespace
}  // namespace vh::test
