/*
 * Tests how shell-extension payloads become commands and what the controller then does with each.
 * The parse table checks that the first line must match a command exactly, case included. It
 * checks that the second line becomes the path only for commands that take one, and that CR, LF or
 * CRLF may end a line. The action tests run CarryOut against a controller, collect the urls it
 * asks to open and wait for the controller's threads to go idle before reading them. Web commands
 * open a signed-in site link; window commands go to an optional opener and are logged when nothing
 * opens them.
 */
#include "app/shell_commands.h"

#include <gtest/gtest.h>

#include <mutex>

#include "tests/app/controller_test_fixture.h"
#include "tests/support/process.h"
#include "tests/web/web_test_support.h"

namespace vh::app {
namespace {

TEST(ShellCommandsTest, EachCommandIsMatchedExactlyAndTakesItsPathFromTheSecondLine) {
  struct Case {
    const char* payload;
    std::optional<ShellRequest> expected;
  };
  using C = ShellCommand;
  // Commands that need a path fail without a non-empty second line, and a blank second line fails
  // even with a path on the third. Browse, delete and versions drop any path given. Anything
  // before the command, even a leading line break, fails.
  const Case cases[] = {
      {"idFriend", ShellRequest{C::kFriend, ""}},
      {"idFriend\r\n", ShellRequest{C::kFriend, ""}},
      {"idfriend", std::nullopt},  // case counts
      {"idFriend ", std::nullopt},
      {"IDFRIEND", std::nullopt},
      {"idFolderShareOption\r\n/home/a/Docs", ShellRequest{C::kFolderShareOption, "/home/a/Docs"}},
      {"idFolderShare\n/home/a/Docs\n", ShellRequest{C::kFolderShare, "/home/a/Docs"}},
      {"idUnFolderShare\r/home/a/Old", ShellRequest{C::kUnFolderShare, "/home/a/Old"}},
      {"idFileShare\r\n/home/a/Zu\xC3\x9F \xC3\xA9t\xC3\xA9.txt\r\nfurther\r\nlines",
       ShellRequest{C::kFileShare, "/home/a/Zu\xC3\x9F \xC3\xA9t\xC3\xA9.txt"}},
      {"idFileShare", std::nullopt},        // its path is missing
      {"idFileShare\r\n", std::nullopt},    // or empty
      {"idFolderShare\r\n\r\n/late", std::nullopt},
      {"idShowShareFile\r\n/not/needed", ShellRequest{C::kShowShareFile, ""}},
      {"idFolderBrowse\r\n/any/path", ShellRequest{C::kFolderBrowse, ""}},
      {"idDeleteFiles", ShellRequest{C::kDeleteFiles, ""}},
      {"idFilesVersions", ShellRequest{C::kFilesVersions, ""}},
      {"", std::nullopt},
      {"\r\nidFriend", std::nullopt},
      {"status", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<ShellRequest> parsed = ParseShellCommand(c.payload);
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.payload;
    // A rejected payload has nothing more to compare, since the has_value check above already
    // covered it.
    if (!parsed) continue;
    EXPECT_EQ(parsed->command, c.expected->command) << c.payload;
    EXPECT_EQ(parsed->path, c.expected->path) << c.payload;
  }
}

class ShellCommandActionTest : public ControllerTest {
 protected:
  // Runs one command on a fixed path and returns every url CarryOut hands to the callback. The
  // callback may run on the controller's threads, hence the mutex. WaitIdle before reading makes
  // sure all queued work has reported.
  std::vector<std::string> Opened(ShellCommand command, const WindowOpener& open_window = {}) {
    std::mutex mutex;
    std::vector<std::string> urls;
    // Built on the controller the test made, so Make() must come first in each test.
    ClientApi api(*controller);
    CarryOut({command, "/home/ann/Docs/a.txt"}, api, [&](const std::string& url) {
      std::lock_guard lock(mutex);
      urls.push_back(url);
    }, open_window);
    controller->Threads.WaitIdle();
    std::lock_guard lock(mutex);
    return urls;
  }
  web::test::LogCapture log;
};

TEST_F(ShellCommandActionTest, TheWebCommandsOpenTheSignedInSiteAndTheWindowCommandsAreLoggedAndIgnored) {
  Controller& c = Make();
  c.FormCreate();
  c.identity.account_name = "ann@example.com";
  c.identity.password_digest = "0123456789abcdef0123456789abcdef";
  // The link starts with the login page carrying the url-encoded account name and the password
  // digest, then a time value that varies, so only this prefix is compared.
  const std::string site = c.Web.base_url + "/login.php?email=ann%40example.com&pwd=0123456789abcdef0123456789abcdef&time=";
  for (ShellCommand command : {ShellCommand::kFolderBrowse, ShellCommand::kDeleteFiles, ShellCommand::kFilesVersions}) {
    const std::vector<std::string> urls = Opened(command);
    ASSERT_EQ(urls.size(), 1u);
    // rfind from position 0 is true only when the url starts with site.
    EXPECT_EQ(urls[0].rfind(site, 0), 0u) << urls[0];
  }
  // With no window opener given, every window command opens no url and is only logged.
  for (ShellCommand command : {ShellCommand::kFriend, ShellCommand::kFolderShareOption, ShellCommand::kFolderShare,
                               ShellCommand::kUnFolderShare, ShellCommand::kFileShare, ShellCommand::kShowShareFile})
    EXPECT_TRUE(Opened(command).empty());
  EXPECT_NE(log.Text().find("[ShellCommand] idFileShare: this client runs without windows; ignored"), std::string::npos)
      << log.Text();
  // The digest is part of the opened link but must not reach the log.
  EXPECT_EQ(log.Text().find("0123456789abcdef0123456789abcdef"), std::string::npos);  // the link is not logged
}

TEST_F(ShellCommandActionTest, AWindowCommandOpensItsWindowWithItsPathAndOneWithoutAWindowIsLogged) {
  Make().FormCreate();
  std::vector<std::string> windows;
  // The desktop's windows: these three are built; the shared folder ones are not.
  const WindowOpener open_window = [&windows](const ShellRequest& request) {
    if (request.command == ShellCommand::kFolderShare) return false;
    windows.push_back(std::to_string(static_cast<int>(request.command)) + " " + request.path);
    return true;
  };
  for (ShellCommand command : {ShellCommand::kFriend, ShellCommand::kFileShare, ShellCommand::kShowShareFile,
                               ShellCommand::kFolderShare})
    EXPECT_TRUE(Opened(command, open_window).empty());
  // The numbers are the enum values of kFriend, kFileShare and kShowShareFile as cast in the
  // opener; kFolderShare is missing because the opener refused it.
  EXPECT_EQ(windows, (std::vector<std::string>{"0 /home/ann/Docs/a.txt", "4 /home/ann/Docs/a.txt",
                                               "5 /home/ann/Docs/a.txt"}));
  EXPECT_NE(log.Text().find("[ShellCommand] idFolderShare: its window is not part of this client yet; ignored"),
            std::string::npos)
      << log.Text();
  EXPECT_NE(log.Text().find("[ShellCommand] idFileShare: opening its window"), std::string::npos) << log.Text();
}

}  // namespace
}  // namespace vh::app
