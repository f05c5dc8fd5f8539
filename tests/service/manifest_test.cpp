/*
 * Tests service::ParseManifest, which fills a Manifest from "key = value" text, or returns false
 * with an error that names the bad line. It then tests a running service that reads such a file
 * through --manifest. The parse tests call the function directly on literal text. The last test
 * builds a manifest of distinct values, starts the service on it, and checks that the registration
 * and sign-in replies carry each value on its fixed line.
 */
#include "service/manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/version.h"
#include "tests/service/account_requests.h"

namespace vh::test {
namespace {

using service::Manifest;

TEST(Manifest, MissingKeysKeepTheClientsVersionAndNoDigest) {
  Manifest m;
  std::string error;
  // Comment lines starting with "#" or ";", blank lines and CRLF endings are all accepted. Keys
  // left out fall back to the client's own version and to an empty digest.
  ASSERT_TRUE(service::ParseManifest("# program files\n\n; none yet\r\napp_version = 2.0.0.1\r\n", m, error)) << error;
  EXPECT_EQ(m.app_version, "2.0.0.1");
  EXPECT_EQ(m.updater_version, platform::kProgramVersion);
  EXPECT_EQ(m.contextmenu64_version, platform::kProgramVersion);
  EXPECT_EQ(m.app_md5, "");
  EXPECT_EQ(m.main_db_md5, "");
}

TEST(Manifest, DigestsAreKeptInLowerCase) {
  Manifest m;
  std::string error;
  ASSERT_TRUE(service::ParseManifest("app_md5=0123456789ABCDEF0123456789abcdef", m, error)) << error;
  EXPECT_EQ(m.app_md5, "0123456789abcdef0123456789abcdef");
}

TEST(Manifest, MalformedLinesAreRefusedWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Error text is matched as a substring, so a prefix such as "is not" is enough. The third case
  // shows that blank lines still count toward the line number.
  const Case cases[] = {
      {"app_version = 1\nbogus = 2\n", "line 2: unknown key \"bogus\""},
      {"app_md5 = 0123\n", "line 1: \"app_md5\" is not 32 hexadecimal digits"},
      {"\n\nshell_db_md5 = 0123456789abcdef0123456789abcdeg\n", "line 3: \"shell_db_md5\" is not"},
      {"app_version = 1\napp_version = 2\n", "line 2: \"app_version\" given twice"},
      {"app_version 1\n", "line 1: no \"=\""},
  };
  for (const Case& c : cases) {
    Manifest m;
    std::string error;
    EXPECT_FALSE(service::ParseManifest(c.text, m, error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(Manifest, ValuesAppearOnTheirReplyLines) {
  // Line number of the sign-in and registration reply -> manifest key.
  const std::pair<int, const char*> kLines[] = {
      {11, "updater_version"},       {12, "app_version"},        {13, "updater_md5"},
      {14, "app_md5"},               {15, "language_version"},   {16, "language_md5"},
      {17, "shellext32_version"},    {18, "shellext32_md5"},     {19, "shellext64_version"},
      {20, "shellext64_md5"},        {21, "main_db_md5"},        {22, "shell_db_md5"},
      {25, "contextmenu32_version"}, {26, "contextmenu32_md5"},  {27, "contextmenu64_version"},
      {28, "contextmenu64_md5"},
  };
  TempDir dir;
  std::string text;
  std::map<int, std::string> expected;
  for (const auto& [line, key] : kLines) {
    const std::string name(key);
    // Each version is unique to its reply line, for example "9.9.11" for updater_version, so a
    // value that lands on the wrong line fails the check.
    const std::string value = name.ends_with("_md5") ? base::MD5Hex(name) : "9.9." + std::to_string(line);
    text += name + " = " + value + "\n";
    expected[line] = value;
  }
  ServiceProcess service({"--manifest", dir.WriteFile("manifest.ini", text)});

  const auto registered = Register(service, RegistrationForm{}).Lines();
  const auto signed_in = SignIn(service, SignInForm{}).Lines();
  for (const auto* lines : {&registered, &signed_in}) {
    ASSERT_EQ(lines->size(), 29u);
    EXPECT_EQ(lines->at(0), "1");
    for (const auto& [line, value] : expected) EXPECT_EQ(lines->at(line), value) << "line " << line;
  }
}

}  // namespace
}  // namespace vh::test
