#include "platform/command_socket.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "base/error_log.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

class CommandSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { base::ConfigureLog(log_.PathOf("test.log"), false); }
  void TearDown() override { base::ConfigureLog("", false); }

  std::unique_ptr<CommandSocketServer> Listen() {
    return CommandSocketServer::Listen(dir.Path(), [this](const std::string& request) {
      ++handled;
      return request == "ping" ? std::string("pong\n") : std::string();
    });
  }
  std::string SocketPath() const { return dir.PathOf(kCommandSocketName); }
  std::string Log() const { return test::TempDir::ReadFile(log_.PathOf("test.log")); }

  test::TempDir dir;
  std::atomic<int> handled{0};

 private:
  test::TempDir log_;
};

TEST_F(CommandSocketTest, ARequestOfThisUserIsAnsweredOverAPrivateSocket) {
  auto server = Listen();
  ASSERT_TRUE(server);
  struct stat info {};
  ASSERT_EQ(lstat(SocketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_EQ(SendCommand(dir.Path(), "ping"), "pong\n");
  EXPECT_EQ(SendCommand(dir.Path(), "anything else"), "");  // heard, and nothing to say
  EXPECT_EQ(handled, 2);

  server.reset();
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
  EXPECT_EQ(SendCommand(dir.Path(), "ping"), std::nullopt);
}

TEST_F(CommandSocketTest, WhatAnEarlierRunLeftIsReplacedAndALongRequestIsRefusedUnread) {
  dir.WriteFile(kCommandSocketName, "left over");
  auto server = Listen();
  ASSERT_TRUE(server);
  EXPECT_EQ(SendCommand(dir.Path(), std::string(kMaxCommandBytes + 1, 'x')), "");
  EXPECT_EQ(handled, 0);
  EXPECT_NE(Log().find("refused a request that was too long"), std::string::npos) << Log();
}

// The socket is private, but a peer of another user that reaches it anyway (here: the folder
// and the socket opened up by hand) is still refused by its credentials.
TEST_F(CommandSocketTest, APeerOfAnotherUserIsRefusedAndLogged) {
  const std::optional<test::OtherUser> other = test::OtherUser::Find();
  if (!other) GTEST_SKIP() << "needs root to act as another user";
  auto server = Listen();
  ASSERT_TRUE(server);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);
  ASSERT_EQ(chmod(SocketPath().c_str(), 0666), 0);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls from here: the test process has threads.
    if (setgroups(0, nullptr) != 0 || setresgid(other->gid, other->gid, other->gid) != 0 ||
        setresuid(other->uid, other->uid, other->uid) != 0)
      _exit(10);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = SocketPath();
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(11);
    // The server may have closed already, so a refused write is no failure.
    (void)!send(fd, "ping", 4, MSG_NOSIGNAL);
    shutdown(fd, SHUT_WR);
    char reply[16];
    _exit(read(fd, reply, sizeof reply) <= 0 ? 0 : 12);  // closed without a word
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(handled, 0);
  EXPECT_NE(Log().find("refused a connection from user " + std::to_string(other->uid)), std::string::npos)
      << Log();

  // The same request of this user is heard.
  EXPECT_EQ(SendCommand(dir.Path(), "ping"), "pong\n");
}

}  // namespace
}  // namespace vh::platform
