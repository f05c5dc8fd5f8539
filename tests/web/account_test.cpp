/*
 * Tests the account calls against a canned server that uses a test certificate. CheckUser signs in
 * with a signed form, and CreateUser registers with an unsigned one. Both read the same
 * one-value-per-line success reply into AccountInfo. On a bad line they either show a warning
 * through the WarnFn callback or write a "[CheckUser]"/"[CreateUser]" log line, and they keep
 * secrets out of the log. CheckStorageQuota, SiteSignInLink and HelpPageLink are tested as plain
 * functions without the server.
 */
#include "protocol/endpoints.h"
#include "web/account.h"

#include <gtest/gtest.h>

#include "platform/machine_identity.h"
#include "base/base64.h"
#include "base/digest.h"
#include "tests/support/canned_server.h"
#include "tests/web/web_test_support.h"
#include "web/form_encoding.h"
#include "web/signature.h"

namespace vh::web {

using protocol::kSignInPath;
using protocol::kRegisterPath;
namespace {

using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::TempDir;
using test::ContextFor;
using test::LogCapture;

// A fixed password digest. Tests search for this exact text to show that it never appears in a
// signed body or in the log.
constexpr const char* kDigest = "5ebe2294ecd0e0f08eab7690d2a6ee69";
// A distinctive private key, so that any leak into a log line can be found by plain text search.
constexpr const char* kPrivateKey = "PrIvAtE-kEy-0123456789";
constexpr const char* kMaintenance = "The server is under maintenance,please login again later.";
constexpr const char* k1001 = "1001:We encountered an internal error. Please try again.";
constexpr const char* k1023 = "1023:We encountered an internal error. Please try again.";

// A success reply: every line carries a value of its own so that a shifted line shows.
std::vector<std::string> SuccessLines() {
  return {"1", " 1234 ", "56", "PUBLIC-KEY", kPrivateKey, "3", "2011-01-01 09:05:03", "5", "unused8",
          "2", "unused10", "1.0.0.1", "1.0.2.2", "md5-updater", "md5-app", "1.1.0.0", "md5-language",
          "1.2.0.32", "md5-shell32", "1.2.0.64", "md5-shell64", "md5-db", "md5-db2", "1048576",
          base::Base64Encode("Anna M\xC3\xBCller"), "1.3.0.32", "md5-menu32", "1.3.0.64", "md5-menu64"};
}

// Every line, the last one included, ends in CRLF.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  return text;
}

// Breaks a single line of an otherwise valid reply. For example, With(23, "many") spoils only the
// total use size.
std::vector<std::string> With(std::size_t line, std::string value) {
  auto lines = SuccessLines();
  lines[line] = std::move(value);
  return lines;
}

// FirstLines(28) drops the last menu digest, which makes the reply one line short.
std::vector<std::string> FirstLines(std::size_t count) {
  auto lines = SuccessLines();
  lines.resize(count);
  return lines;
}

// Stores each warning as "caption|text" so that a whole warning compares as one string. The
// returned function captures this object, so the object must outlive the calls that use it.
struct Warnings {
  std::vector<std::string> shown;
  WarnFn Fn() {
    return [this](const std::string& caption, const std::string& text) { shown.push_back(caption + "|" + text); };
  }
};

class Account : public ::testing::Test {
 protected:
  TempDir dir_;
  vh::test::TestCertificate cert_ = vh::test::TestCertificate::Make(dir_);
  CannedServer server_{cert_};
  WebContext ctx_ = ContextFor(dir_, server_.Url(), cert_.cert_path);
  Warnings warnings_;
  AccountInfo info_;

  // Decodes the form body of the last request the server received. A field name that repeats keeps
  // only its last value.
  std::map<std::string, std::string> SentFields() {
    std::vector<FormField> fields;
    EXPECT_TRUE(DecodeFormBody(server_.Received().back().body, fields));
    std::map<std::string, std::string> by_name;
    for (auto& f : fields) by_name[f.name] = f.value;
    return by_name;
  }
  // Keeps the order and any duplicates, so tests can check the exact sequence of fields the form
  // sends.
  std::vector<std::string> SentFieldNames() {
    std::vector<FormField> fields;
    DecodeFormBody(server_.Received().back().body, fields);
    std::vector<std::string> names;
    for (auto& f : fields) names.push_back(f.name);
    return names;
  }
};

// The Authorization header must match RequestSignature, computed over the user, the request's own
// date header and the digest. folderid must be 32 upper-case hex characters, and language must be
// at most 18 characters.
TEST_F(Account, SignInSendsTheAccountAndThisComputerSigned) {
  server_.SetDefault({200, "text/plain", Text(SuccessLines()), {}});
  ASSERT_EQ(CheckUser(ctx_, "anna@example.com", kDigest, "Desk \xC3\xA9", info_, warnings_.Fn()), kAccountSignedIn);
  const auto request = server_.Received().back();
  EXPECT_EQ(request.target, kSignInPath);
  EXPECT_EQ(request.Header("Authorization"), RequestSignature("anna@example.com", request.Header("date"), kDigest));
  EXPECT_EQ(SentFieldNames(), (std::vector<std::string>{"username", "pcname", "folderid", "folderpath", "mac", "language"}));
  auto fields = SentFields();
  EXPECT_EQ(fields["username"], "anna@example.com");
  EXPECT_EQ(fields["pcname"], base::Base64Encode("Desk \xC3\xA9"));
  EXPECT_EQ(fields["folderid"].size(), 32u);
  EXPECT_EQ(fields["folderid"].find_first_not_of("0123456789ABCDEF"), std::string::npos);
  EXPECT_EQ(fields["folderpath"], base::Base64Encode(platform::GetDesktopFolder() + "/My VaneHold"));
  EXPECT_EQ(fields["mac"], platform::GetMacAddress());
  EXPECT_EQ(fields["language"], platform::GetLocaleLanguageName());
  EXPECT_LE(fields["language"].size(), 18u);
  // The password's digest never travels in a signed request.
  EXPECT_EQ(request.body.find(kDigest), std::string::npos);
}

// Each line lands in its own field, and " 1234 " is trimmed to 1234. After this successful sign-in
// the log masks the private key and the digest.
TEST_F(Account, SignInReadsEveryLineOfASuccessReply) {
  server_.SetDefault({200, "text/plain", Text(SuccessLines()), {}});
  ASSERT_EQ(CheckUser(ctx_, "anna@example.com", kDigest, "Desk", info_, warnings_.Fn()), kAccountSignedIn);
  EXPECT_TRUE(info_.delivered);
  EXPECT_EQ(info_.account_number, 1234);
  EXPECT_EQ(info_.computer_number, 56);
  EXPECT_EQ(info_.public_key, "PUBLIC-KEY");
  EXPECT_EQ(info_.private_key, kPrivateKey);
  EXPECT_EQ(info_.user_type, "3");
  EXPECT_EQ(info_.registration_time, "2011-01-01 09:05:03");
  EXPECT_EQ(info_.user_space, "5");
  EXPECT_EQ(info_.setup_code, "2");
  EXPECT_EQ(info_.updater_version, "1.0.0.1");
  EXPECT_EQ(info_.app_version, "1.0.2.2");
  EXPECT_EQ(info_.updater_md5, "md5-updater");
  EXPECT_EQ(info_.app_md5, "md5-app");
  EXPECT_EQ(info_.language_version, "1.1.0.0");
  EXPECT_EQ(info_.language_md5, "md5-language");
  EXPECT_EQ(info_.shell_extension_version, "1.2.0.32");  // never the 64-bit Windows lines
  EXPECT_EQ(info_.shell_extension_md5, "md5-shell32");
  EXPECT_EQ(info_.main_db_md5, "md5-db");
  EXPECT_EQ(info_.shell_db_md5, "md5-db2");
  EXPECT_EQ(info_.total_use_size, 1048576);
  EXPECT_EQ(info_.display_name, "Anna M\xC3\xBCller");
  EXPECT_EQ(info_.context_menu_version, "1.3.0.32");
  EXPECT_EQ(info_.context_menu_md5, "md5-menu32");
  EXPECT_TRUE(warnings_.shown.empty());
  // From now on the private key and the digest are masked in every log line.
  LogCapture log;
  base::WriteErrorLog("Test", std::string(kPrivateKey) + " " + kDigest);
  EXPECT_EQ(log.Text().find(kPrivateKey), std::string::npos);
  EXPECT_EQ(log.Text().find(kDigest), std::string::npos);
}

TEST_F(Account, SignInResultsByReply) {
  struct Case {
    const char* name;
    CannedReply reply;
    int result;
    bool delivered;
    std::string warning;  // empty: none
    std::string logged;   // a text the log holds; empty: the log stays empty
  };
  const std::string url = server_.Url() + kSignInPath;
  const Case cases[] = {
      {"refused 98", {200, "text/plain", "98", {}}, kAccountRefused, true, "", ""},
      {"refused 200", {200, "text/plain", "200\r\n", {}}, kAccountRefused, true, "", ""},
      {"failure 0", {200, "text/plain", "0\r\nbad", {}}, kAccountFailed, true, "", "[CheckUser] 0 | bad_" + url},
      {"other status", {200, "text/plain", "7", {}}, kAccountFailed, true, "", "[CheckUser] 7_" + url},
      {"short success", {200, "text/plain", Text(FirstLines(28)), {}},
       kAccountFailed, true, "", "[CheckUser] success reply with only 28 lines_" + url},
      {"line 1 not a number", {200, "text/plain", Text(With(1, "12a")), {}}, kAccountFailed, true,
       std::string("Vanehold - login|") + k1001, ""},
      {"line 1 a fraction", {200, "text/plain", Text(With(1, "10.5")), {}}, kAccountFailed, true,
       std::string("Vanehold - login|") + k1001, ""},
      {"line 1 empty", {200, "text/plain", Text(With(1, "  ")), {}}, kAccountFailed, true,
       std::string("Vanehold - login|") + k1001, ""},
      {"line 2 not a number", {200, "text/plain", Text(With(2, "x")), {}}, kAccountFailed, true, "",
       "[CheckUser] computer number is not a number_" + url},
      {"line 23 not a number", {200, "text/plain", Text(With(23, "many")), {}}, kAccountFailed, true,
       std::string("Vanehold - login|") + kMaintenance, ""},
      {"not delivered", {500, "text/plain", "1", {}}, kAccountFailed, false, "", ""},
      {"empty reply", {200, "text/plain", "", {}}, kAccountFailed, false, "", ""},
  };
  // Each case gets a fresh log capture, warning list and AccountInfo, so nothing carries over from
  // one case to the next. No case may ever log the private key.
  for (const Case& c : cases) {
    LogCapture log;
    Warnings warnings;
    AccountInfo info;
    server_.SetDefault(c.reply);
    EXPECT_EQ(CheckUser(ctx_, "anna@example.com", kDigest, "Desk", info, warnings.Fn()), c.result) << c.name;
    EXPECT_EQ(info.delivered, c.delivered) << c.name;
    EXPECT_EQ(warnings.shown, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.name;
    const std::string text = log.Text();
    if (c.logged.empty()) {
      EXPECT_EQ(text.find("[CheckUser]"), std::string::npos) << c.name << ": " << text;
    } else {
      EXPECT_NE(text.find(c.logged), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(text.find(kPrivateKey), std::string::npos) << c.name;
  }
}

TEST_F(Account, ABadLine23KeepsTheValuesReadBeforeIt) {
  server_.SetDefault({200, "text/plain", Text(With(23, "")), {}});
  EXPECT_EQ(CheckUser(ctx_, "a@b.c", kDigest, "Desk", info_, warnings_.Fn()), kAccountFailed);
  EXPECT_EQ(info_.account_number, 1234);
  EXPECT_EQ(info_.shell_db_md5, "md5-db2");
  EXPECT_EQ(info_.total_use_size, 0);
}

// Only the Base64 of lower-case "nil" means no name, and "Nil" is kept as given. An empty line
// also gives an empty name.
TEST_F(Account, DisplayNameNilMeansNone) {
  struct Case {
    std::string line24;
    std::string name;
  };
  const Case cases[] = {
      {base::Base64Encode("nil"), ""},
      {base::Base64Encode("Nil"), "Nil"},
      {base::Base64Encode("Bo"), "Bo"},
      {"", ""},
  };
  for (const Case& c : cases) {
    AccountInfo info;
    server_.SetDefault({200, "text/plain", Text(With(24, c.line24)), {}});
    ASSERT_EQ(CheckUser(ctx_, "a@b.c", kDigest, "Desk", info, warnings_.Fn()), kAccountSignedIn);
    EXPECT_EQ(info.display_name, c.name) << c.line24;
  }
}

// Registration sends no date and no Authorization header. The password travels as the escaped form
// field pwd, and surname is Base64-encoded. On success the name, user and computer come from the
// arguments, and password_digest is MD5Text of the password.
TEST_F(Account, RegistrationSendsTheFormUnsigned) {
  server_.SetDefault({200, "text/plain", Text(SuccessLines()), {}});
  const std::string password = "p&ss w\xC3\xB6rd";
  ASSERT_EQ(CreateUser(ctx_, "bo@example.com", "Bo \xC3\x85", password, "Desk", info_, warnings_.Fn()),
            kAccountSignedIn);
  const auto request = server_.Received().back();
  EXPECT_EQ(request.target, kRegisterPath);
  EXPECT_EQ(request.Header("date"), "");
  EXPECT_EQ(request.Header("Authorization"), "");
  EXPECT_EQ(SentFieldNames(),
            (std::vector<std::string>{"username", "surname", "pwd", "pcname", "folderid", "folderpath", "mac", "language"}));
  auto fields = SentFields();
  EXPECT_EQ(fields["username"], "bo@example.com");
  EXPECT_EQ(fields["surname"], base::Base64Encode("Bo \xC3\x85"));
  EXPECT_EQ(fields["pwd"], password);  // "&" escaped, so it cannot start another field
  EXPECT_EQ(fields["pcname"], base::Base64Encode("Desk"));
  // On success the account is the one just made; line 24 is not read.
  EXPECT_EQ(info_.display_name, "Bo \xC3\x85");
  EXPECT_EQ(info_.user_name, "bo@example.com");
  EXPECT_EQ(info_.computer_name, "Desk");
  EXPECT_EQ(info_.password_digest, base::MD5Text(password));
  EXPECT_EQ(info_.account_number, 1234);
  EXPECT_EQ(info_.context_menu_md5, "md5-menu32");
}

TEST_F(Account, RegistrationResultsByReply) {
  struct Case {
    const char* name;
    std::string body;
    int result;
    std::string warning;
    bool logged;
  };
  const Case cases[] = {
      {"exists", "0\r\n\r\n\r\n\r\n\r\n1062", kAccountExists, "", true},
      {"refused", "0\r\n\r\n\r\n\r\n\r\n1064", kAccountFailed, "", true},
      {"refused without line 5", "0\r\nno", kAccountFailed, "", true},
      {"other reply", "2", kAccountOtherReply, "", true},
      {"short success", "1\r\n12", kAccountFailed, "", true},
      {"line 1 bad", Text(With(1, "x")), kAccountFailed, std::string("Vanehold - login|") + k1001, false},
      {"line 23 bad", Text(With(23, "x")), kAccountFailed, std::string("Vanehold - login|") + k1023, false},
      {"line 24 unread", Text(With(24, "%%%")), kAccountSignedIn, "", false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Warnings warnings;
    AccountInfo info;
    server_.SetDefault({200, "text/plain", c.body, {}});
    EXPECT_EQ(CreateUser(ctx_, "bo@example.com", "Bo", "pw1234", "Desk", info, warnings.Fn()), c.result) << c.name;
    EXPECT_EQ(warnings.shown, c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning})
        << c.name;
    EXPECT_EQ(log.Text().find("[CreateUser]") != std::string::npos, c.logged) << c.name << ": " << log.Text();
  }
  // A 502 with an empty body is reported as failed and not delivered.
  server_.SetDefault({502, "text/plain", "", {}});
  AccountInfo info;
  EXPECT_EQ(CreateUser(ctx_, "bo@example.com", "Bo", "pw1234", "Desk", info, warnings_.Fn()), kAccountFailed);
  EXPECT_FALSE(info.delivered);
}

// A failure reply that echoes the password is logged with the password replaced by "***".
TEST_F(Account, AnEchoedPasswordIsMaskedInTheLog) {
  LogCapture log;
  server_.SetDefault({200, "text/plain", "0\r\nrejected pwd=Zq7!secret", {}});
  EXPECT_EQ(CreateUser(ctx_, "bo@example.com", "Bo", "Zq7!secret", "Desk", info_, warnings_.Fn()), kAccountFailed);
  EXPECT_NE(log.Text().find("[CreateUser] 0 | rejected pwd=***_"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Text().find("Zq7!secret"), std::string::npos) << log.Text();
}

// A request is refused when total plus size reaches user_space GiB. For example, with "1", (kGiB -
// 1000) + 1000 equals 1 GiB and is refused, while + 999 is allowed. "9999" means unlimited. Text
// that is not a whole non-negative number, or that overflows, never refuses, while " 1 " is
// trimmed. Each refusal warns exactly once while show is true.
TEST(CheckStorageQuota, RefusesWhatWouldReachTheQuota) {
  constexpr std::int64_t kGiB = 1073741824;
  struct Case {
    const char* user_space;
    std::int64_t total;
    std::int64_t size;
    bool refused;
  };
  const Case cases[] = {
      {"9999", 50 * kGiB, 100 * kGiB, false},  // unlimited
      {"99999999999999999999999", 50 * kGiB, 1, false},
      {"9998", 9998 * kGiB - 1, 1, true},
      {"1", kGiB - 1000, 1000, true},  // exactly the quota
      {"1", kGiB - 1000, 999, false},  // one byte less
      {"1", 0, kGiB, true},
      {"2", kGiB, kGiB - 1, false},
      {"0", 0, 0, true},
      {" 1 ", kGiB, 0, true},
      {"abc", 5 * kGiB, 5 * kGiB, false},  // not a number: the service decides
      {"1.5", 5 * kGiB, 5 * kGiB, false},
      {"-1", 0, 0, false},
      {"", 5 * kGiB, 0, false},
  };
  for (const Case& c : cases) {
    std::atomic<bool> show{true};
    Warnings warnings;
    EXPECT_EQ(CheckStorageQuota(c.size, c.user_space, c.total, show, warnings.Fn()), c.refused) << c.user_space;
    EXPECT_EQ(warnings.shown.size(), c.refused ? 1u : 0u) << c.user_space;
  }
}

// The first refusal clears show, so three refusals in a row produce one warning.
TEST(CheckStorageQuota, WarnsOncePerRun) {
  std::atomic<bool> show{true};
  Warnings warnings;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(CheckStorageQuota(10, "0", 0, show, warnings.Fn()));
  EXPECT_EQ(warnings.shown, std::vector<std::string>{
                                "Vanehold - Backup Information|Your VaneHold storage space is insufficient, "
                                "files can't be uploaded"});
  EXPECT_FALSE(show);
}

class SiteLink : public ::testing::Test {
 protected:
  // Pins TZ to UTC so the time digits in the link are fixed, and TearDown restores the previous TZ
  // or unsets it.
  void SetUp() override {
    if (const char* tz = getenv("TZ")) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    if (saved_) setenv("TZ", saved_->c_str(), 1); else unsetenv("TZ");
    tzset();
  }
  std::optional<std::string> saved_;
};

// Since tm_year counts from 1900, 111 is 2011, and the time is 09:07:42 UTC. The time field is the
// hour followed by the minute twice, "090707". The check value is the first 8 lower-case hex
// characters of MD5Text of the raw address followed by that field.
TEST_F(SiteLink, CarriesTheTimeTwiceTheMinuteAndACheck) {
  std::tm at{};
  at.tm_year = 111;
  at.tm_mday = 1;
  at.tm_hour = 9;
  at.tm_min = 7;
  at.tm_sec = 42;
  const std::time_t now = timegm(&at);
  const std::string check = base::MD5Text("anna@example.com090707").substr(0, 8);
  EXPECT_EQ(SiteSignInLink("https://svc", "anna@example.com", kDigest, now),
            std::string("https://svc/login.php?email=anna%40example.com&pwd=") + kDigest +
                "&time=090707&val=" + check);
  EXPECT_EQ(check.find_first_not_of("0123456789abcdef"), std::string::npos);
  // An address holding "&" or "=" adds no query fields; the check covers the name as it is.
  const std::string odd = SiteSignInLink("https://svc", "a&time=1@x", kDigest, now);
  EXPECT_EQ(odd, std::string("https://svc/login.php?email=a%26time%3D1%40x&pwd=") + kDigest +
                     "&time=090707&val=" + base::MD5Text("a&time=1@x090707").substr(0, 8));
}

// The help page is the service URL followed by /register/help.php.
TEST(HelpPageLinkTest, IsTheServicesHelpPage) {
  EXPECT_EQ(HelpPageLink("https://127.0.0.1:47080"), "https://127.0.0.1:47080/register/help.php");
}

}  // namespace
}  // namespace vh::web
