/*
 * Tests the configuration readers and writers against real INI files in a temporary folder. The
 * areas covered are start options, saved credentials, proxy settings, the option page's settings
 * and the service section. Each test builds the file either through the config functions or
 * directly through IniFile and WriteProfileString, then reads it back with the functions under
 * test. That checks the on-disk layout as well as the round trip: section and key names, Base64
 * values and hex-encrypted values. Each case makes its own TempDir, so no file carries over from
 * one case to the next.
 */
#include "store/config.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "store/ini_file.h"
#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

// Key for every value that is encrypted or decrypted here; the tests only need the same key on
// write and on read.
constexpr const char* kKey = "1A2B3C4D";

TEST(Config, MissingFileMeansConnectInformEnglishAndNoAccountNoProxy) {
  test::TempDir dir;
  // The path names a file that does not exist in a fresh folder, so every reader below meets its
  // no-file case.
  std::string path = dir.PathOf(kConfigFileName);
  StartOptions options = ReadConfig(path);
  EXPECT_TRUE(options.automatically);
  EXPECT_TRUE(options.inform);
  EXPECT_EQ(options.language, "english");
  // Credentials and proxy come back as optionals, so an empty result means no account and no proxy
  // rather than empty strings.
  EXPECT_FALSE(LoadCredentials(path, kKey));
  EXPECT_FALSE(ReadProxySettings(path, kKey));
  ServiceSettings service = ReadServiceSettings(path);
  EXPECT_EQ(service.url, kDefaultServiceUrl);
  EXPECT_EQ(service.s3, kDefaultS3Url);
}

TEST(Config, OnlyTheTextOneSwitchesOn) {
  struct Case {
    const char* value;
    bool on;
  };
  // Both "true" and the empty string count as off, so by these cases only the exact text 1
  // switches an option on.
  for (Case c : {Case{"1", true}, Case{"0", false}, Case{"true", false}, Case{"", false}}) {
    test::TempDir dir;
    std::string path = dir.PathOf(kConfigFileName);
    // Both keys get the same value so that one case checks both options.
    WriteProfileString(path, "Option", "Login Automatically", c.value);
    WriteProfileString(path, "Option", "Inform when it is done", c.value);
    StartOptions options = ReadConfig(path);
    EXPECT_EQ(options.automatically, c.on) << c.value;
    EXPECT_EQ(options.inform, c.on) << c.value;
  }
}

TEST(Config, CredentialsRoundTripAndStoreOnlyTheEncryptedDigest) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  // The computer name holds a non-ASCII letter to check which encoding reaches the file.
  ASSERT_TRUE(SaveCredentials(path, "anna@example.com", "pa55word", "Büro-PC", kKey));

  IniFile ini(path);
  // str1 holds the computer name and str2 the user name, each as Base64 of its text; str3 holds
  // the hex of the MD5 digest of the password, encrypted with AES-128 under the key.
  EXPECT_EQ(ini.Read("app", "str1"), base::Base64Encode("B\xFCro-PC"));  // Windows-1252
  EXPECT_EQ(ini.Read("app", "str2"), base::Base64Encode("anna@example.com"));
  std::string str3 = ini.Read("app", "str3");
  EXPECT_EQ(str3, base::EncryptHex(base::MD5Text("pa55word"), kKey, base::KeyType::Aes128));
  // The whole raw file is searched, so the clear password must appear under no key at all.
  EXPECT_EQ(test::TempDir::ReadFile(path).find("pa55word"), std::string::npos);

  // The name comes back in the source's encoding, and only the digest of the password is returned,
  // not the password.
  auto loaded = LoadCredentials(path, kKey);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->user_name, "anna@example.com");
  EXPECT_EQ(loaded->computer_name, "Büro-PC");
  EXPECT_EQ(loaded->password_digest, base::MD5Text("pa55word"));

  // Another machine's key decrypts to a different digest: sign-in will be refused.
  auto elsewhere = LoadCredentials(path, "FFFFFFFF");
  // A wrong key is not detected on load: a value is still returned, only with a different digest.
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(elsewhere->password_digest, base::MD5Text("pa55word"));
}

TEST(Config, AccountLoadsWithoutComputerNameButNotWithoutDigest) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  WriteProfileString(path, "app", "str2", base::Base64Encode("a@b.c"));
  // str2 alone gives no account because there is no digest yet; the computer name in str1 is not
  // required once str3 exists.
  EXPECT_FALSE(LoadCredentials(path, kKey));
  WriteProfileString(path, "app", "str3",
                     base::EncryptHex(base::MD5Text("x"), kKey, base::KeyType::Aes128));
  auto loaded = LoadCredentials(path, kKey);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->computer_name, "");
  EXPECT_EQ(loaded->user_name, "a@b.c");
}

TEST(Config, ProxyOnlyWhenTypeIsTwoAndPortDefaultsTo8080) {
  struct Case {
    const char* type;
    bool configured;
  };
  // Types 0 and 1 give no proxy even with server, user and password stored; only type 2 yields
  // one.
  for (Case c : {Case{"0", false}, Case{"1", false}, Case{"2", true}}) {
    test::TempDir dir;
    std::string path = dir.PathOf(kConfigFileName);
    IniFile ini(path);
    ini.Write("Proxy", "Type", c.type);
    ini.Write("Proxy", "Server", base::EncryptHex("proxy.lan", kKey, base::KeyType::Aes128));
    // The port is written as an empty value, so the 8080 default covers an empty value and not
    // only a missing key.
    ini.Write("Proxy", "Port", "");
    ini.Write("Proxy", "User", base::EncryptHex("bob", kKey, base::KeyType::Aes128));
    ini.Write("Proxy", "Pass", base::EncryptHex("s3cr3t", kKey, base::KeyType::Aes128));
    ASSERT_TRUE(ini.Save());
    auto proxy = ReadProxySettings(path, kKey);
    ASSERT_EQ(proxy.has_value(), c.configured) << c.type;
    // With no proxy returned there are no texts to compare.
    if (!proxy) continue;
    // The zero padding of the last block does not reach the host name.
    EXPECT_EQ(proxy->server, "proxy.lan");
    EXPECT_EQ(proxy->port, "8080");
    EXPECT_EQ(proxy->user, "bob");
    EXPECT_EQ(proxy->password, "s3cr3t");
  }
}

TEST(OptionSettings, AMissingFileGivesThePagesDefaults) {
  test::TempDir dir;
  // Defaults are a connection speed of 2, proxy type 0 and an empty server.
  const OptionSettings read = ReadOptionSettings(dir.PathOf(kConfigFileName), kKey);
  EXPECT_TRUE(read.run_at_startup);
  EXPECT_TRUE(read.automatically);
  EXPECT_TRUE(read.inform);
  EXPECT_EQ(read.connection_speed, 2);
  EXPECT_EQ(read.proxy_type, 0);
  EXPECT_EQ(read.proxy.server, "");
}

// Saved as the page saves them, read back as the page shows them, and the proxy as every request
// reads it.
TEST(OptionSettings, SaveAndReadBack) {
  struct Case {
    const char* what;
    OptionSettings saved;
    OptionSettings read;       // what the page shows afterwards
    const char* stored_type;
    bool server_stored;        // an encrypted server text is in the file
  };
  // The typed texts carry spaces on either side; trimmed is what the by-hand case must read back.
  const ProxySettings typed{"  proxy.lan ", " 3128", "bob ", " pass word "};
  const ProxySettings trimmed{"proxy.lan", "3128", "bob", "pass word"};
  // Reading the fields as run_at_startup, automatically, inform, connection_speed, proxy_type and
  // proxy, the speed of 9 in the last case comes back as 3. Types 1 and 0 drop the proxy texts.
  const Case cases[] = {
      {"by hand, trimmed", {false, true, false, 3, 2, typed}, {false, true, false, 3, 2, trimmed}, "2", true},
      {"auto-detect keeps no texts", {true, true, true, 1, 1, typed}, {true, true, true, 1, 1, {}}, "1", false},
      {"no proxy keeps no texts", {true, false, true, 2, 0, typed}, {true, false, true, 2, 0, {}}, "0", false},
      {"a speed out of range", {true, true, true, 9, 0, {}}, {true, true, true, 3, 0, {}}, "0", false},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    const std::string path = dir.PathOf(kConfigFileName);
    ASSERT_TRUE(SaveOptionSettings(path, c.saved, kKey)) << c.what;
    const OptionSettings read = ReadOptionSettings(path, kKey);
    EXPECT_EQ(read.run_at_startup, c.read.run_at_startup) << c.what;
    EXPECT_EQ(read.automatically, c.read.automatically) << c.what;
    EXPECT_EQ(read.inform, c.read.inform) << c.what;
    EXPECT_EQ(read.connection_speed, c.read.connection_speed) << c.what;
    EXPECT_EQ(read.proxy_type, c.read.proxy_type) << c.what;
    EXPECT_EQ(read.proxy.server, c.read.proxy.server) << c.what;
    EXPECT_EQ(read.proxy.port, c.read.proxy.port) << c.what;
    EXPECT_EQ(read.proxy.user, c.read.proxy.user) << c.what;
    EXPECT_EQ(read.proxy.password, c.read.proxy.password) << c.what;
    IniFile ini(path);
    EXPECT_EQ(ini.Read("Proxy", "Type"), c.stored_type) << c.what;
    // The stored server is non-empty only for the by-hand type, so the other types leave no server
    // text in the file.
    EXPECT_EQ(!ini.Read("Proxy", "Server").empty(), c.server_stored) << c.what;
    // The password key is searched for the plain text in every case, including by hand, so it is
    // only ever stored encrypted.
    EXPECT_EQ(ini.Read("Proxy", "Pass").find("pass"), std::string::npos) << "never in the clear: " << c.what;
    // ReadProxySettings agrees with the page: it returns a proxy exactly when the type read back
    // is by hand.
    EXPECT_EQ(ReadProxySettings(path, kKey).has_value(), c.read.proxy_type == kProxyByHand) << c.what;
  }
}

TEST(Config, ServiceSectionOverridesDefaults) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  IniFile ini(path);
  // All three Service keys replace the defaults that the missing-file test checks.
  ini.Write("Service", "URL", "https://127.0.0.1:9000");
  ini.Write("Service", "S3", "http://127.0.0.1:9001");
  ini.Write("Service", "CAFile", "/tmp/ca.pem");
  ASSERT_TRUE(ini.Save());
  ServiceSettings s = ReadServiceSettings(path);
  EXPECT_EQ(s.url, "https://127.0.0.1:9000");
  EXPECT_EQ(s.s3, "http://127.0.0.1:9001");
  EXPECT_EQ(s.ca_file, "/tmp/ca.pem");
}

}  // namespace
}  // namespace vh::store
