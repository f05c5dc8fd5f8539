#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <ostream>
#include <string>

#include "objectstore/s3_signature.h"
#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/canned_server.h"
#include "web/signature.h"

// What goes on the wire for each operation: the request line, the headers, the body, and a
// signature that matches the Date and Content-Type actually sent.
namespace vh::objectstore::test {
namespace {

using vh::test::CannedReply;
using vh::test::CannedServer;
using vh::test::RawCaptureServer;
using vh::test::TempDir;

constexpr const char* kAccessKey = "AKIAIOSFODNN7EXAMPLE";
constexpr const char* kSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

struct Sent {
  std::string request_line;
  std::string date;
  std::string authorization;
  std::string content_type;
  bool has_content_type = false;
  std::string copy_source;
  std::string body;
};

Sent Parse(const RawCaptureServer::RawRequest& raw) {
  Sent sent;
  sent.request_line = raw.head.substr(0, raw.head.find("\r\n"));
  sent.body = raw.body;
  for (const std::string& line : raw.HeaderLines()) {
    const auto colon = line.find(':');
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (name == "date") sent.date = value;
    if (name == "authorization") sent.authorization = value;
    if (name == "x-amz-copy-source") sent.copy_source = value;
    if (name == "content-type") {
      sent.has_content_type = true;
      sent.content_type = value;
    }
  }
  return sent;
}

struct OperationCase {
  const char* name;
  std::function<void(const TS3Storage&, const TempDir&)> call;
  std::string request_line;
  std::string content_type;  // empty: no Content-Type header at all
  std::string copy_source;
  std::string body;
  std::string signed_resource;
};

void PrintTo(const OperationCase& c, std::ostream* out) { *out << c.name; }

const std::string kPayload = "object bytes\n";

void PutFrom(const TS3Storage& s, const TempDir& dir, bool binary) {
  const std::string path = dir.WriteFile("payload", kPayload);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  lseek(fd, 0, SEEK_END);  // still sent whole: the body is read from offset 0
  s.PutS3Object("vadire", "1234_abc", fd, binary);
  close(fd);
}

const OperationCase kOperations[] = {
    {"PutBinary", [](auto& s, auto& d) { PutFrom(s, d, true); }, "PUT /vadire/1234_abc HTTP/1.1",
     "binary/octet-stream", "", kPayload, "/vadire/1234_abc"},
    {"PutText", [](auto& s, auto& d) { PutFrom(s, d, false); }, "PUT /vadire/1234_abc HTTP/1.1",
     "text/html", "", kPayload, "/vadire/1234_abc"},
    {"PutByPath",
     [](auto& s, auto& d) { s.PutS3Object("vadire", "a b+c", d.WriteFile("p", kPayload), true); },
     "PUT /vadire/a%20b%2Bc HTTP/1.1", "binary/octet-stream", "", kPayload, "/vadire/a%20b%2Bc"},
    {"CreateS3Key", [](auto& s, auto&) { s.CreateS3Key("vadire", "key"); },
     "PUT /vadire/key HTTP/1.1", "text/html", "", std::string(1, '\0'), "/vadire/key"},
    {"CreateBucket", [](auto& s, auto&) { s.CreateBucket("vadire"); }, "PUT /vadire HTTP/1.1", "",
     "", "", "/vadire"},
    {"DeleteS3Object", [](auto& s, auto&) { s.DeleteS3Object("vadire", "1234_abc"); },
     "DELETE /vadire/1234_abc HTTP/1.1", "", "", "", "/vadire/1234_abc"},
    {"DeleteBucket", [](auto& s, auto&) { s.DeleteBucket("vadire"); }, "DELETE /vadire/ HTTP/1.1",
     "", "", "", "/vadire/"},
    {"GetS3Object",
     [](auto& s, auto&) { s.GetS3Object("vadire", "1234_abc", [](std::string_view) { return true; }); },
     "GET /vadire/1234_abc HTTP/1.1", "", "", "", "/vadire/1234_abc"},
    {"ListBuckets",
     [](auto& s, auto&) {
       std::string xml;
       s.ListBuckets(xml);
     },
     "GET / HTTP/1.1", "", "", "", "/"},
    {"ListBucketItems",
     [](auto& s, auto&) {
       std::string xml;
       s.ListBucketItems("vadire", "12&34#x y", xml);
     },
     "GET /vadire?prefix=12%2634%23x%20y HTTP/1.1", "", "", "", "/vadire"},
    {"CopyS3Object", [](auto& s, auto&) { s.CopyS3Object("vadire", "1234_src", "1234_dst"); },
     "PUT /vadire/1234_dst HTTP/1.1", "", "/vadire/1234_src", "", "/vadire/1234_dst"},
    {"CopyToRecycleBin",
     [](auto& s, auto&) { s.CopyToRecycleBinS3Object("vadire", "vadire-recycle", "1234 x"); },
     "PUT /vadire-recycle/1234%20x HTTP/1.1", "", "/vadire/1234%20x", "",
     "/vadire-recycle/1234%20x"},
};

class S3StorageSigning : public ::testing::TestWithParam<OperationCase> {};

TEST_P(S3StorageSigning, SendsWhatItSigned) {
  const OperationCase& c = GetParam();
  TempDir dir;
  RawCaptureServer server(CannedReply{200, "application/xml", "<ok/>"});
  const TS3Storage storage(kAccessKey, kSecret, EnvironmentFor(dir, server.Url()));
  c.call(storage, dir);

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const Sent sent = Parse(requests[0]);
  EXPECT_EQ(sent.request_line, c.request_line);
  EXPECT_EQ(sent.has_content_type, !c.content_type.empty());
  EXPECT_EQ(sent.content_type, c.content_type);
  EXPECT_EQ(sent.copy_source, c.copy_source);
  EXPECT_EQ(sent.body, c.body);
  ASSERT_FALSE(sent.date.empty());

  const std::string method = c.request_line.substr(0, c.request_line.find(' '));
  const std::string amz = c.copy_source.empty() ? "" : "x-amz-copy-source:" + c.copy_source + "\n";
  const std::string to_sign =
      method + "\n\n" + c.content_type + "\n" + sent.date + "\n" + amz + c.signed_resource;
  EXPECT_EQ(sent.authorization,
            std::string("AWS ") + kAccessKey + ":" + S3Signature(kSecret, to_sign));
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, S3StorageSigning, ::testing::ValuesIn(kOperations),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(S3StorageRequests, DateComesFromTheConfiguredSourceInTheDescribedForm) {
  TempDir dir;
  RawCaptureServer server(CannedReply{200, "application/xml", "<ok/>"});
  S3Environment env = EnvironmentFor(dir, server.Url());
  env.date_now = [] { return std::string("Tue, 7 Mar 2023 09:05:03 +0100"); };
  const TS3Storage storage(kAccessKey, kSecret, env);
  EXPECT_EQ(storage.DeleteS3Object("vadire", "x"), 200);
  const Sent sent = Parse(server.Requests().at(0));
  EXPECT_EQ(sent.date, "Tue, 7 Mar 2023 09:05:03 +0100");

  // The default source: an RFC 822 date with a numeric zone, as the service requests use.
  const TS3Storage by_clock(kAccessKey, kSecret, EnvironmentFor(dir, server.Url()));
  by_clock.DeleteS3Object("vadire", "x");
  const std::string date = Parse(server.Requests().at(1)).date;
  std::time_t parsed = 0;
  EXPECT_TRUE(web::ParseDateText822(date, parsed)) << date;
  EXPECT_LT(std::abs(std::difftime(parsed, std::time(nullptr))), 60.0) << date;
}

TEST(S3StorageRequests, StatusAndListingsComeBackAsTheServerSentThem) {
  TempDir dir;
  CannedServer server;
  const TS3Storage storage(kAccessKey, kSecret, EnvironmentFor(dir, server.Url()));
  server.Queue({{204, "text/plain", ""}, {409, "application/xml", "<Error/>"},
                {200, "application/xml", "<ListAllMyBucketsResult/>"}, {403, "application/xml", "<Error/>"}});
  EXPECT_TRUE(storage.DeleteBucket("vadire"));
  EXPECT_FALSE(storage.DeleteBucket("vadire"));
  std::string xml = "untouched";
  EXPECT_TRUE(storage.ListBuckets(xml));
  EXPECT_EQ(xml, "<ListAllMyBucketsResult/>");
  xml = "untouched";
  EXPECT_FALSE(storage.ListBucketItems("vadire", "", xml));
  EXPECT_EQ(xml, "untouched");
  server.Queue({{503, "text/plain", ""}});
  EXPECT_EQ(storage.CreateBucket("vadire"), 503);
}

TEST(S3StorageRequests, ProxyIsReadBeforeEachRequest) {
  TempDir dir;
  CannedServer proxy;
  CannedServer direct;
  S3Environment env = EnvironmentFor(dir, direct.Url());
  const TS3Storage storage(kAccessKey, kSecret, env);

  WriteProxy(env.config_path, "2", "127.0.0.1", std::to_string(proxy.Port()));
  EXPECT_EQ(storage.DeleteS3Object("vadire", "one"), 200);
  ASSERT_EQ(proxy.Count(), 1u);
  EXPECT_EQ(proxy.Received()[0].target, direct.Url() + "/vadire/one");  // the absolute URL

  WriteProxy(env.config_path, "0");
  EXPECT_EQ(storage.DeleteS3Object("vadire", "two"), 200);
  ASSERT_EQ(direct.Count(), 1u);
  EXPECT_EQ(direct.Received()[0].target, "/vadire/two");

  // A proxy that cannot be used keeps the request from going out directly.
  WriteProxy(env.config_path, "2", "127.0.0.1", "not-a-port");
  EXPECT_EQ(storage.DeleteS3Object("vadire", "three"), 0);
  EXPECT_EQ(proxy.Count(), 1u);
  EXPECT_EQ(direct.Count(), 1u);
}

TEST(S3StorageRequests, NoReplyIsStatusZero) {
  TempDir dir;
  int port = 0;
  {
    CannedServer gone;  // a port that was just free
    port = gone.Port();
  }
  const TS3Storage storage(kAccessKey, kSecret,
                           EnvironmentFor(dir, "http://127.0.0.1:" + std::to_string(port)));
  EXPECT_EQ(storage.CreateBucket("vadire"), 0);
  EXPECT_EQ(storage.PutS3Object("vadire", "x", dir.WriteFile("p", "1"), true), 0);
  EXPECT_EQ(storage.PutS3Object("vadire", "x", dir.PathOf("missing"), true), 0);
  std::string xml;
  EXPECT_FALSE(storage.ListBuckets(xml));
}

}  // namespace
}  // namespace vh::objectstore::test
