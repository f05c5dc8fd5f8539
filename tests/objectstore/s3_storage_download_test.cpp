#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/canned_server.h"

// Fetching an object against servers that misbehave: the target file is replaced by a complete,
// decrypted object or not at all, and no temporary file is left behind.
namespace vh::objectstore::test {
namespace {

using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::TempDir;

// Answers each connection with raw bytes, then closes it, or with `stall` keeps it open until
// the client gives up. For replies that a well-behaved HTTP server would never send.
class CutOffServer {
 public:
  CutOffServer(std::string reply, bool stall) : reply_(std::move(reply)), stall_(stall) {
    listen_fd_ = vh::test::ListenOnLoopback(4, port_, "cannot start a cut-off server");
    thread_ = std::thread([this] { Serve(); });
  }
  ~CutOffServer() {
    shutdown(listen_fd_, SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      if (client_fd_ >= 0) shutdown(client_fd_, SHUT_RDWR);
    }
    thread_.join();
    close(listen_fd_);
  }
  CutOffServer(const CutOffServer&) = delete;
  CutOffServer& operator=(const CutOffServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      {
        std::lock_guard lock(mutex_);
        client_fd_ = fd;
      }
      std::string head;
      char buffer[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      (void)!write(fd, reply_.data(), reply_.size());
      if (stall_) {
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
      }
      {
        std::lock_guard lock(mutex_);
        client_fd_ = -1;
      }
      close(fd);
    }
  }

  std::string reply_;
  bool stall_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int client_fd_ = -1;
};

class S3StorageDownload : public ::testing::Test {
 protected:
  std::string OutFile() const { return dir_.PathOf("target/sub/file.txt"); }
  // A target that already exists with older content.
  void PlaceOldFile() const { dir_.WriteFile("target/sub/file.txt", "old content"); }

  TempDir dir_;
};

TEST_F(S3StorageDownload, CompleteObjectIsDecryptedIntoPlace) {
  const std::string plain = "the plain content of the file, longer than one block";
  CannedServer server;
  server.SetDefault({200, "binary/octet-stream", TempDir::ReadFile(EncryptedObjectOf(dir_, plain))});
  PlaceOldFile();
  const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200);
  EXPECT_EQ(TempDir::ReadFile(OutFile()), plain);
  EXPECT_EQ(EntriesOf(dir_.PathOf("target/sub")), std::vector<std::string>{"file.txt"});
}

TEST_F(S3StorageDownload, RefusedReplyLeavesNoTrace) {
  for (int status : {500, 404, 403, 503}) {
    CannedServer server;
    server.SetDefault({status, "application/xml", "<Error><Code>x</Code></Error>"});
    const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
    EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), status);
    EXPECT_TRUE(EntriesOf(dir_.Path()).empty())
        << "the target folder is not even created for " << status;
  }
  PlaceOldFile();
  CannedServer server;
  server.SetDefault({500, "text/plain", "oops"});
  const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 500);
  EXPECT_EQ(TempDir::ReadFile(OutFile()), "old content");
  EXPECT_EQ(EntriesOf(dir_.PathOf("target/sub")), std::vector<std::string>{"file.txt"});
}

TEST_F(S3StorageDownload, CutOffBodyLeavesTheTargetAsItWas) {
  const std::string object = TempDir::ReadFile(EncryptedObjectOf(dir_, std::string(5000, 'x')));
  const std::string half = object.substr(0, object.size() / 2);
  struct Case {
    const char* name;
    std::string reply;
    bool stall;
  } cases[] = {
      {"closed mid-body (chunked)",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000\r\n" + half, false},
      {"shorter than its Content-Length",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(object.size()) + "\r\n\r\n" + half,
       false},
      {"stalled mid-body",
       "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(object.size()) + "\r\n\r\n" + half,
       true},
      {"no reply at all", "", false},
  };
  PlaceOldFile();
  for (const Case& c : cases) {
    CutOffServer server(c.reply, c.stall);
    S3Environment env = EnvironmentFor(dir_, server.Url());
    env.read_timeout = std::chrono::milliseconds(300);
    const TS3Storage storage("k", "s", env);
    EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 0) << c.name;
    EXPECT_EQ(TempDir::ReadFile(OutFile()), "old content") << c.name;
    EXPECT_EQ(EntriesOf(dir_.PathOf("target/sub")), std::vector<std::string>{"file.txt"}) << c.name;
  }
}

TEST_F(S3StorageDownload, BodyThatFailsToDecryptWritesNothingButCountsAsFetched) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"not whole blocks", std::string(8, '\0') + std::string(12, 'z')},
      {"shorter than its header says", std::string("\x40\0\0\0\0\0\0\0", 8) + std::string(16, 'z')},
      {"no header", "abc"},
      {"empty", ""},
  };
  PlaceOldFile();
  for (const Case& c : cases) {
    CannedServer server;
    server.SetDefault({200, "binary/octet-stream", c.body});
    const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
    EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, OutFile()), 200) << c.name;
    EXPECT_EQ(TempDir::ReadFile(OutFile()), "old content") << c.name;
    EXPECT_EQ(EntriesOf(dir_.PathOf("target/sub")), std::vector<std::string>{"file.txt"}) << c.name;
  }
  // Without an earlier file there is none afterwards either.
  CannedServer server;
  server.SetDefault({200, "binary/octet-stream", cases[0].body});
  const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, dir_.PathOf("fresh/new.txt")), 200);
  EXPECT_TRUE(EntriesOf(dir_.PathOf("fresh")).empty());
}

TEST_F(S3StorageDownload, FolderThatCannotBeCreatedIsReportedOnlyForAFoundObject) {
  dir_.WriteFile("blocker", "a file where a folder should be");
  const std::string out_file = dir_.PathOf("blocker/sub/file.txt");
  CannedServer server;
  server.Queue({{404, "application/xml", "<Error/>"},
                {200, "binary/octet-stream", TempDir::ReadFile(EncryptedObjectOf(dir_, "abc"))}});
  int reports = 0;
  S3Environment env = EnvironmentFor(dir_, server.Url());
  env.folder_not_created = [&] { ++reports; };
  const TS3Storage storage("k", "s", env);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, out_file), 404);
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, out_file), 200);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(TempDir::ReadFile(dir_.PathOf("blocker")), "a file where a folder should be");
}

// Given the backup folder as the root, the target's folder is reached from it without following a
// link: a link on the way is neither made into nor written through, whether the folder may be
// made or must exist, while a plain folder beside it receives the object.
TEST_F(S3StorageDownload, NothingIsWrittenThroughALinkBelowTheRoot) {
  const std::string outside = dir_.MakeDir("outside");
  const std::string root = dir_.MakeDir("root");
  std::filesystem::create_directory_symlink(outside, root + "/docs");
  CannedServer server;
  server.SetDefault({200, "binary/octet-stream", TempDir::ReadFile(EncryptedObjectOf(dir_, "abc"))});
  int reports = 0;
  S3Environment env = EnvironmentFor(dir_, server.Url());
  env.folder_not_created = [&] { ++reports; };
  const TS3Storage storage("k", "s", env);
  const struct {
    const char* target;
    FolderCreation creation;
    long status;
  } cases[] = {
      {"docs/file.txt", FolderCreation::kMustExist, 0},
      {"docs/file.txt", FolderCreation::kMake, 200},
      {"docs/new/file.txt", FolderCreation::kMake, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, root + "/" + c.target, {}, {c.creation, root}),
              c.status);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
  }
  EXPECT_EQ(reports, 2);
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", kUser, root + "/plain/file.txt", {},
                                {FolderCreation::kMake, root}),
            200);
  EXPECT_EQ(TempDir::ReadFile(root + "/plain/file.txt"), "abc");
  EXPECT_EQ(EntriesOf(root + "/plain"), std::vector<std::string>{"file.txt"});
}

}  // namespace
}  // namespace vh::objectstore::test
