/*
 * Drives the real vanehold program against a test service to check the register and signin
 * commands. Each run gets its own app folder from CliTest, and Service adds the service URL and CA
 * file to its arguments. NumbersIn reads the account and computer numbers from standard output.
 * The stored credentials are read back with this machine's key. Refused commands must exit 1,
 * print their message and leave no credentials behind.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/machine_identity.h"
#include "base/digest.h"
#include "store/config.h"
#include "tests/cli/cli_fixture.h"

namespace vh::cli {
namespace {

// Both numbers start at -1, so output without a match fails the greater-than-zero check rather
// than passing by chance.
struct Numbers {
  long account = -1;
  long computer = -1;
};

Numbers NumbersIn(const std::string& out) {
  std::smatch m;
  Numbers n;
  // Takes the first match anywhere in the output; "signed in as account 3, computer 7" gives 3 and
  // 7. On no match both fields stay -1.
  if (std::regex_search(out, m, std::regex(R"(account (\d+), computer (\d+))"))) {
    n.account = std::stol(m[1]);
    n.computer = std::stol(m[2]);
  }
  return n;
}

class AccountCommandTest : public CliTest {
 protected:
  std::vector<std::string> Service(std::vector<std::string> args) {
    // The service options go after the command's own flags, so the command word stays first.
    args.insert(args.end(), {"--service-url", service.Url(), "--ca-file", service.CertPath()});
    return args;
  }
  test::ServiceProcess service;
};

TEST_F(AccountCommandTest, RegisterOnOneComputerAndSignInFromAnother) {
  auto reg = Vanehold(AppDir("desk"), Service({"register", "--email", "anna@example.com", "--name",
                                               "Anna", "--password", "secret1", "--pc-name", "DESK"}));
  ASSERT_EQ(reg->Wait(), 0) << reg->Stderr();
  // The password comes on standard input, so it stays out of the process list.
  auto sign_in = Vanehold(AppDir("laptop"),
                          Service({"signin", "--email", "anna@example.com", "--password-stdin",
                                   "--pc-name", "LAPTOP"}),
                          "secret1\n");
  ASSERT_EQ(sign_in->Wait(), 0) << sign_in->Stderr();

  // Signing in from a second app folder joins the same account but gets a computer number of its
  // own.
  Numbers desk = NumbersIn(reg->Stdout()), laptop = NumbersIn(sign_in->Stdout());
  EXPECT_GT(desk.account, 0);
  EXPECT_EQ(desk.account, laptop.account);
  EXPECT_NE(desk.computer, laptop.computer);

  // Both app folders must hold the same email and their own PC name. The password is stored only
  // as its MD5 digest, and the plain text must not occur anywhere in the ini file.
  for (const auto& [dir, pc] : {std::pair{AppDir("desk"), "DESK"}, {AppDir("laptop"), "LAPTOP"}}) {
    auto stored = store::LoadCredentials(dir + "/VHConfig.ini", platform::MachineKey());
    ASSERT_TRUE(stored) << dir;
    EXPECT_EQ(stored->user_name, "anna@example.com");
    EXPECT_EQ(stored->computer_name, pc);
    EXPECT_EQ(stored->password_digest, base::MD5Text("secret1"));
    EXPECT_EQ(test::TempDir::ReadFile(dir + "/VHConfig.ini").find("secret1"), std::string::npos);
  }
}

TEST_F(AccountCommandTest, RefusalsGiveTheirMessagesAndStoreNothing) {
  // Registers bo first, so the first case below meets an account that already exists.
  ASSERT_EQ(Vanehold(AppDir("first"), Service({"register", "--email", "bo@example.com", "--name",
                                                "Bo", "--password", "pw1", "--pc-name", "PC"}))
                ->Wait(),
            0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each case breaks one input: the email is taken or malformed, the name or PC name is blank, the
  // password has a space, or the sign-in does not match. Each case pairs its arguments with the
  // message expected on standard error.
  const Case cases[] = {
      {{"register", "--email", "bo@example.com", "--name", "Bo", "--password", "pw1", "--pc-name", "PC2"},
       "This account is exist."},
      {{"register", "--email", "not-an-address", "--name", "Bo", "--password", "pw1", "--pc-name", "PC"},
       "The Email you entered is incorrect."},
      {{"register", "--email", "x@example.com", "--name", " ", "--password", "pw1", "--pc-name", "PC"},
       "Enter your Name."},
      {{"register", "--email", "x@example.com", "--name", "X", "--password", "p w", "--pc-name", "PC"},
       "The Password you entered is incorrect."},
      {{"register", "--email", "x@example.com", "--name", "X", "--password", "pw", "--pc-name", " "},
       "Enter your PC Name."},
      {{"signin", "--email", "bo@example.com", "--password", "wrong", "--pc-name", "PC"},
       "The username or password you entered is incorrect."},
      {{"signin", "--email", "nobody@example.com", "--password", "pw1", "--pc-name", "PC"},
       "The username or password you entered is incorrect."},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A fresh app folder per case, so a credentials file left by an earlier case cannot be
    // mistaken for one stored by this case.
    std::string dir = AppDir("case" + std::to_string(n++));
    auto p = Vanehold(dir, Service(c.args));
    EXPECT_EQ(p->Wait(), 1) << c.message;
    EXPECT_NE(p->Stderr().find(c.message), std::string::npos) << p->Stderr();
    EXPECT_FALSE(store::LoadCredentials(dir + "/VHConfig.ini", platform::MachineKey())) << c.message;
  }
}

TEST_F(AccountCommandTest, UnreachableServiceIsSaid) {
  // Stopping the service first makes the connection fail, so the command must report the service
  // as unreachable and exit 1.
  service.Stop();
  auto p = Vanehold(AppDir(), Service({"signin", "--email", "bo@example.com", "--password", "pw1",
                                       "--pc-name", "PC"}));
  EXPECT_EQ(p->Wait(), 1);
  EXPECT_NE(p->Stderr().find("Cannot reach the service"), std::string::npos) << p->Stderr();
}

}  // namespace
}  // namespace vh::cli
