/*
 * Checks the machine-identity helpers against inputs the test controls: the volume serial taken
 * from a machine-id file, the first usable MAC address under a net folder, language names picked
 * from locale strings and environment variables, and the short host name. Each table-driven test
 * writes its input into a temporary folder or the environment, calls one helper and compares the
 * text it returns. Empty text is the answer whenever nothing usable is found.
 */
#include "platform/machine_identity.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/platform/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

using test::TempDir;

// The serial is the file's first eight characters in upper case, and only when all eight are
// hexadecimal digits. "3d1219c7..." gives "3D1219C7", and everything after the eighth character is
// ignored. "abcdef0" has only seven characters, and a leading newline makes the first eight fail,
// so both give empty text.
TEST(MachineIdentityTest, SerialIsTheStartOfTheMachineId) {
  TempDir dir;
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3D1219C7"},
      {"0000ab12ffffffffffffffffffffffff", "0000AB12"},
      {"ABCDEF01", "ABCDEF01"},
      {"abcdef0", ""},                             // too short
      {"xyz219c7c4c5404aaa1f6d2a48adfda4\n", ""},  // not hexadecimal
      {"\n3d1219c7c4c5404aaa1f6d2a48adfda4\n", ""},
      {"", ""},
  };
  for (const auto& [content, serial] : cases) {
    SCOPED_TRACE(content);
    // Each pass writes the same file name again before reading it back, so a case is judged only
    // on its own content.
    EXPECT_EQ(GetSystemVolumeSerial(dir.WriteFile("machine-id", content)), serial);
  }
  // A file that cannot be read gives empty text rather than an error.
  EXPECT_EQ(GetSystemVolumeSerial(dir.PathOf("missing")), "");
  // MachineKey must match the serial read from the machine's real /etc/machine-id, whatever that
  // file holds on the test host.
  EXPECT_EQ(MachineKey(), GetSystemVolumeSerial("/etc/machine-id"));
}

TEST(MachineIdentityTest, MacAddressIsTheFirstRealOneInNameOrder) {
  struct Case {
    std::map<std::string, std::string> interfaces;  // name -> content of its address file
    std::string_view expected;
  };
  // The first interface in name order wins if its address is six bytes, not all zeros and not
  // loopback's, written as upper-case pairs joined by hyphens. std::map iterates sorted, so in the
  // second case "enp0s3" comes before "lo" and "wlp2s0". In the third case the 20-byte ib0 address
  // and the empty tun0 are skipped.
  const Case cases[] = {
      {{{"lo", "00:00:00:00:00:00\n"},
        {"eth0", "00:00:00:00:00:00\n"},
        {"eth1", "52:54:00:ab:cd:01\n"},
        {"wlan0", "11:22:33:44:55:66\n"}},
       "52-54-00-AB-CD-01"},
      {{{"lo", "00:00:00:00:00:00\n"},
        {"wlp2s0", "a4:5e:60:0f:1e:2d\n"},
        {"enp0s3", "08:00:27:aa:bb:cc\n"}},
       "08-00-27-AA-BB-CC"},
      {{{"ib0", "80:00:02:08:fe:80:00:00:00:00:00:00:00:02:c9:03:00:0a:0b:0c\n"},
        {"tun0", "\n"},
        {"veth1", "fe:ed:00:00:00:01\n"}},
       "FE-ED-00-00-00-01"},
      {{{"lo", "02:00:00:00:00:01\n"}}, ""},  // loopback never counts
      {{{"eth0", "00:00:00:00:00:00\n"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TempDir dir;
    dir.MakeDir("net");
    for (const auto& [name, address] : c.interfaces)
      dir.WriteFile("net/" + name + "/address", address);
    // bond0 sorts before the other names, and every case expects it to be passed over, not to end
    // the scan.
    dir.MakeDir("net/bond0");  // an interface without an address file
    EXPECT_EQ(GetMacAddress(dir.PathOf("net")), c.expected);
  }
  // A net folder that does not exist yields empty text.
  EXPECT_EQ(GetMacAddress("/nonexistent/net"), "");
}

// Only the part before "_", "." or "@" selects the language, as "fr" and "de_AT@euro" show. "C",
// "POSIX", unknown codes and empty text all fall back to English.
TEST(MachineIdentityTest, LanguageNamesOfLocales) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"en_US.UTF-8", "English"},
      {"en_GB", "English"},
      {"de_DE.UTF-8", "German"},
      {"de_AT@euro", "German"},
      {"fr", "French"},
      {"pt_BR.UTF-8", "Portuguese"},
      {"zh_CN.GB18030", "Chinese"},
      {"ja_JP.UTF-8", "Japanese"},
      {"nb_NO.UTF-8", "Norwegian"},
      {"C", "English"},
      {"POSIX", "English"},
      {"C.UTF-8", "English"},
      {"xx_YY", "English"},
      {"", "English"},
  };
  for (const auto& [locale, name] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(LanguageNameOfLocale(locale), name);
    // Every returned name, the fallback included, must fit in 18 characters.
    EXPECT_LE(LanguageNameOfLocale(locale).size(), 18u);
  }
}

TEST(MachineIdentityTest, LocaleVariablesAreReadInPrecedenceOrder) {
  struct Case {
    std::optional<std::string> lc_all, lc_messages, lang;
    std::string_view expected;
  };
  // LC_ALL beats LC_MESSAGES, which beats LANG. A variable set to empty text is passed over like
  // an unset one, so the third case reaches LANG. With none set the answer is English.
  const Case cases[] = {
      {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8", "German"},
      {std::nullopt, "fr_FR.UTF-8", "es_ES.UTF-8", "French"},
      {"", "", "es_ES.UTF-8", "Spanish"},
      {std::nullopt, std::nullopt, std::nullopt, "English"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The three ScopedEnv objects live for one pass of the loop, and std::nullopt asks for the
    // variable to be unset.
    test::ScopedEnv lc_all("LC_ALL", c.lc_all);
    test::ScopedEnv lc_messages("LC_MESSAGES", c.lc_messages);
    test::ScopedEnv lang("LANG", c.lang);
    EXPECT_EQ(GetLocaleLanguageName(), c.expected);
  }
}

TEST(MachineIdentityTest, ComputerNameIsTheShortHostName) {
  // uname -n prints the same host name through a different path (coreutils).
  FILE* pipe = popen("uname -n", "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  // The pipe is closed before the ASSERT, because a failing ASSERT returns from the test and would
  // leave it open.
  pclose(pipe);
  ASSERT_TRUE(read);
  std::string host = line;
  // A line of "build01.example.org\n" keeps "build01". If neither character is found, npos keeps
  // the whole line.
  host = host.substr(0, host.find_first_of(".\n"));
  EXPECT_FALSE(host.empty());
  EXPECT_EQ(GetComputerNameText(), host);
}

}  // namespace
}  // namespace vh::platform
