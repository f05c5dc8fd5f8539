#include "tests/support/swift_fixture.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "base/base64.h"
#include "base/digest.h"
#include "objectstore/s3_signature.h"

// Proves the Swift fixture is the independent S3 server the client is tested against: it keeps
// bytes, accepts signature v2 as the client writes it, and refuses what a real S3 refuses.
namespace vh::test {
namespace {

using std::chrono::hours;

struct S3Request {
  std::string method = "GET";
  std::string path{};  // "/bucket/key"
  std::string body{};
  std::string content_type{};
  std::string content_md5{};
  objectstore::AmzHeaders amz_headers{};
  bool sign_amz_headers = true;
  hours clock_offset{0};
};

struct S3Reply {
  long status = 0;
  std::string body;
};

size_t AppendTo(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// Sends `request` signed (signature v2) with `secret_key`, through libcurl as the client does.
S3Reply Send(const SwiftServer& server, const S3Request& request, const std::string& secret_key) {
  const std::string date = HttpDate(std::chrono::system_clock::now() + request.clock_offset);
  const std::string to_sign = objectstore::S3StringToSign(
      request.method, request.content_md5, request.content_type, date,
      request.sign_amz_headers ? objectstore::CanonicalAmzHeaders(request.amz_headers) : "",
      objectstore::CanonicalResource(request.path, ""));
  const std::string authorization =
      objectstore::S3Authorization(server.AccessKey(), objectstore::S3Signature(secret_key, to_sign));

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  auto add = [&](const std::string& line) {
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (longer == nullptr) throw std::bad_alloc();
    headers.release();
    headers.reset(longer);
  };
  add("Date: " + date);
  add("Authorization: " + authorization);
  add("Content-Type:" + (request.content_type.empty() ? "" : " " + request.content_type));
  if (!request.content_md5.empty()) add("Content-MD5: " + request.content_md5);
  for (const auto& [name, value] : request.amz_headers) add(name + ": " + value);
  add("Expect:");

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  S3Reply reply;
  const std::string url = server.Endpoint() + request.path;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
  if (request.method == "PUT") {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendTo);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  const CURLcode rc = curl_easy_perform(curl.get());
  if (rc != CURLE_OK) throw std::runtime_error(std::string("curl: ") + curl_easy_strerror(rc));
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

// Base64 of the raw MD5, as the Content-MD5 header carries it.
std::string ContentMD5(const std::string& bytes) {
  const std::string hex = base::MD5Hex(bytes);
  std::string raw;
  for (std::size_t i = 0; i < hex.size(); i += 2)
    raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return base::Base64Encode(raw);
}

// Every byte value, so that nothing on the way may treat the body as text.
std::string BinaryBody(const std::string& tag) {
  std::string body = tag + ":";
  for (int i = 0; i < 256; ++i) body.push_back(static_cast<char>(i));
  return body;
}

class SwiftFixtureTest : public ::testing::Test {
 protected:
  static constexpr const char* kBucket = "/vadire";

  // One Swift for the whole file: it takes seconds to start.
  static void SetUpTestSuite() {
    const auto started = std::chrono::steady_clock::now();
    try {
      server_ = std::make_unique<SwiftServer>();
    } catch (const std::exception& e) {
      start_error_ = e.what();
      return;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::cout << "Swift ready at " << server_->Endpoint() << " after " << took.count() << " ms\n";
    RecordProperty("swift_start_ms", std::to_string(took.count()));
    bucket_reply_ = Send(*server_, {.method = "PUT", .path = kBucket}, server_->SecretKey());
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override { ASSERT_TRUE(server_) << start_error_; }

  S3Reply Put(const std::string& key, const std::string& body) const {
    return Send(
        *server_,
        {.method = "PUT", .path = PathOf(key), .body = body, .content_type = "binary/octet-stream"},
        server_->SecretKey());
  }
  S3Reply Get(const std::string& key) const {
    return Send(*server_, {.path = PathOf(key)}, server_->SecretKey());
  }
  static std::string PathOf(const std::string& key) { return std::string(kBucket) + "/" + key; }

  static inline std::unique_ptr<SwiftServer> server_;
  static inline std::string start_error_;
  static inline S3Reply bucket_reply_;
};

TEST_F(SwiftFixtureTest, CreatedBucketIsListed) {
  EXPECT_EQ(bucket_reply_.status, 200) << bucket_reply_.body;
  const S3Reply list = Send(*server_, {.path = "/"}, server_->SecretKey());
  EXPECT_EQ(list.status, 200) << list.body;
  EXPECT_NE(list.body.find("<Name>vadire</Name>"), std::string::npos) << list.body;
}

TEST_F(SwiftFixtureTest, PutIsCheckedForSignatureClockAndDigest) {
  enum class Md5 { kEmptyLine, kRight, kWrong };
  struct Case {
    const char* name;
    bool right_secret;
    hours clock_offset;
    Md5 md5;
    long status;
    const char* error_code;  // in the refusal's XML
  };
  const Case cases[] = {
      {"empty Content-MD5 line", true, hours(0), Md5::kEmptyLine, 200, ""},
      {"matching Content-MD5", true, hours(0), Md5::kRight, 200, ""},
      {"wrong secret", false, hours(0), Md5::kEmptyLine, 403, "SignatureDoesNotMatch"},
      {"Date two hours ahead", true, hours(2), Md5::kEmptyLine, 403, "RequestTimeTooSkewed"},
      {"Date two hours behind", true, hours(-2), Md5::kEmptyLine, 403, "RequestTimeTooSkewed"},
      {"Content-MD5 of other bytes", true, hours(0), Md5::kWrong, 400, "BadDigest"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "put-case-" + std::to_string(index++);
    const std::string body = BinaryBody(c.name);
    S3Request put{.method = "PUT",
                  .path = PathOf(key),
                  .body = body,
                  .content_type = "binary/octet-stream",
                  .clock_offset = c.clock_offset};
    if (c.md5 == Md5::kRight) put.content_md5 = ContentMD5(body);
    if (c.md5 == Md5::kWrong) put.content_md5 = ContentMD5(body + "x");
    const S3Reply reply =
        Send(*server_, put, c.right_secret ? server_->SecretKey() : "not-testing");
    EXPECT_EQ(reply.status, c.status) << reply.body;
    EXPECT_NE(reply.body.find(c.error_code), std::string::npos) << reply.body;

    const S3Reply stored = Get(key);
    if (c.status == 200) {
      EXPECT_EQ(stored.status, 200);
      EXPECT_EQ(stored.body, body);
    } else {
      EXPECT_EQ(stored.status, 404) << "a refused PUT stored the object";
    }
  }
}

TEST_F(SwiftFixtureTest, CopyIsAcceptedOnlyWithTheAmzHeaderSigned) {
  const std::string body = BinaryBody("copy source");
  ASSERT_EQ(Put("copy-source", body).status, 200);
  struct Case {
    const char* name;
    bool sign_amz_headers;
    long status;
  };
  const Case cases[] = {{"x-amz-copy-source signed", true, 200},
                        {"x-amz-copy-source left out of the signature", false, 403}};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string key = "copy-case-" + std::to_string(index++);
    const S3Reply reply = Send(*server_,
                               {.method = "PUT",
                                .path = PathOf(key),
                                .amz_headers = {{"x-amz-copy-source", PathOf("copy-source")}},
                                .sign_amz_headers = c.sign_amz_headers},
                               server_->SecretKey());
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const S3Reply copy = Get(key);
    if (c.status == 200) {
      EXPECT_NE(reply.body.find("<CopyObjectResult"), std::string::npos) << reply.body;
      EXPECT_EQ(copy.status, 200);
      EXPECT_EQ(copy.body, body);
    } else {
      EXPECT_EQ(copy.status, 404) << "a refused copy stored the object";
    }
  }
}

TEST_F(SwiftFixtureTest, LogTailsShowTheLatestRequests) {
  ASSERT_EQ(Get("log-probe").status, 404);
  const std::string tails = server_->LogTails();
  for (const char* name : {"account", "container", "object", "proxy"})
    EXPECT_NE(tails.find(std::string("--- ") + name + "-server log"), std::string::npos) << name;
  EXPECT_NE(tails.find("GET /vadire/log-probe"), std::string::npos) << tails;
}

}  // namespace
}  // namespace vh::test
