#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/canned_server.h"
#include "tests/support/cut_off_server.h"

// Fetching an object only moves its bytes: a 200 body reaches the sink as it arrives, anything
// else never does, and a body that does not arrive whole ends as no reply.
namespace vh::objectstore::test {
namespace {

using vh::test::CannedServer;
using vh::test::CutOffServer;
using vh::test::TempDir;

class S3StorageDownload : public ::testing::Test {
 protected:
  // Collects what reaches the sink.
  long Fetch(const TS3Storage& storage, std::string& received) const {
    return storage.GetS3Object("vadire", "1234_ab", [&](std::string_view chunk) {
      received.append(chunk);
      return true;
    });
  }

  TempDir dir_;
};

TEST_F(S3StorageDownload, TheWholeBodyReachesTheSinkInOrder) {
  // Larger than one network read, so it comes in several pieces.
  std::string body(3 << 20, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  CannedServer server;
  server.SetDefault({200, "binary/octet-stream", body});
  const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
  std::string received;
  EXPECT_EQ(Fetch(storage, received), 200);
  EXPECT_TRUE(received == body) << received.size() << " of " << body.size() << " bytes";
}

TEST_F(S3StorageDownload, ARefusedReplyNeverReachesTheSink) {
  for (int status : {500, 404, 403, 503}) {
    CannedServer server;
    server.SetDefault({status, "application/xml", "<Error><Code>x</Code></Error>"});
    const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
    std::string received;
    EXPECT_EQ(Fetch(storage, received), status);
    EXPECT_EQ(received, "") << status;
  }
}

TEST_F(S3StorageDownload, ABodyCutOffOrRefusedByTheSinkEndsAsNoReply) {
  const std::string object(5000, 'x');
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
  for (const Case& c : cases) {
    CutOffServer server(c.reply, c.stall);
    S3Environment env = EnvironmentFor(dir_, server.Url());
    env.read_timeout = std::chrono::milliseconds(300);
    const TS3Storage storage("k", "s", env);
    std::string received;
    EXPECT_EQ(Fetch(storage, received), 0) << c.name;
  }
  CannedServer server;
  server.SetDefault({200, "binary/octet-stream", object});
  const TS3Storage storage("k", "s", EnvironmentFor(dir_, server.Url()));
  EXPECT_EQ(storage.GetS3Object("vadire", "1234_ab", [](std::string_view) { return false; }), 0);
}

}  // namespace
}  // namespace vh::objectstore::test
