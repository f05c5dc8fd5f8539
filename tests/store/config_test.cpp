#include "store/config.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/cipher.h"
#include "base/digest.h"
#include "store/ini_file.h"
#include "tests/support/temp_dir.h"

namespace vh::store {
namespace {

constexpr const char* kKey = "1A2B3C4D";

TEST(Config, MissingFileMeansConnectInformEnglishAndNoAccountNoProxy) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  StartOptions options = ReadConfig(path);
  EXPECT_TRUE(options.automatically);
  EXPECT_TRUE(options.inform);
  EXPECT_EQ(options.language, "english");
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
  for (Case c : {Case{"1", true}, Case{"0", false}, Case{"true", false}, Case{"", false}}) {
    test::TempDir dir;
    std::string path = dir.PathOf(kConfigFileName);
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
  ASSERT_TRUE(SaveCredentials(path, "anna@example.com", "pa55word", "Büro-PC", kKey));

  IniFile ini(path);
  EXPECT_EQ(ini.Read("app", "str1"), base::Base64Encode("B\xFCro-PC"));  // Windows-1252
  EXPECT_EQ(ini.Read("app", "str2"), base::Base64Encode("anna@example.com"));
  std::string str3 = ini.Read("app", "str3");
  EXPECT_EQ(str3, base::EncryptHex(base::MD5Text("pa55word"), kKey, base::KeyType::Aes128));
  EXPECT_EQ(test::TempDir::ReadFile(path).find("pa55word"), std::string::npos);

  auto loaded = LoadCredentials(path, kKey);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->user_name, "anna@example.com");
  EXPECT_EQ(loaded->computer_name, "Büro-PC");
  EXPECT_EQ(loaded->password_digest, base::MD5Text("pa55word"));

  // Another machine's key decrypts to a different digest: sign-in will be refused.
  auto elsewhere = LoadCredentials(path, "FFFFFFFF");
  ASSERT_TRUE(elsewhere);
  EXPECT_NE(elsewhere->password_digest, base::MD5Text("pa55word"));
}

TEST(Config, AccountLoadsWithoutComputerNameButNotWithoutDigest) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  WriteProfileString(path, "app", "str2", base::Base64Encode("a@b.c"));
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
  for (Case c : {Case{"0", false}, Case{"1", false}, Case{"2", true}}) {
    test::TempDir dir;
    std::string path = dir.PathOf(kConfigFileName);
    IniFile ini(path);
    ini.Write("Proxy", "Type", c.type);
    ini.Write("Proxy", "Server", base::EncryptHex("proxy.lan", kKey, base::KeyType::Aes128));
    ini.Write("Proxy", "Port", "");
    ini.Write("Proxy", "User", base::EncryptHex("bob", kKey, base::KeyType::Aes128));
    ini.Write("Proxy", "Pass", base::EncryptHex("s3cr3t", kKey, base::KeyType::Aes128));
    ASSERT_TRUE(ini.Save());
    auto proxy = ReadProxySettings(path, kKey);
    ASSERT_EQ(proxy.has_value(), c.configured) << c.type;
    if (!proxy) continue;
    // The zero padding of the last block does not reach the host name.
    EXPECT_EQ(proxy->server, "proxy.lan");
    EXPECT_EQ(proxy->port, "8080");
    EXPECT_EQ(proxy->user, "bob");
    EXPECT_EQ(proxy->password, "s3cr3t");
  }
}

TEST(Config, ServiceSectionOverridesDefaults) {
  test::TempDir dir;
  std::string path = dir.PathOf(kConfigFileName);
  IniFile ini(path);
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
