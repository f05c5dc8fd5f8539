#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "base/digest.h"
#include "objectstore/s3_storage.h"
#include "tests/objectstore/s3_storage_test_support.h"
#include "tests/support/swift_fixture.h"
#include "web/signature.h"

// The client against a real, independent S3 server: OpenStack Swift with its S3 API, which
// verifies every signature, the clock and the bytes. One Swift serves the whole suite; each test
// works in buckets of its own.
namespace vh::objectstore::test {
namespace {

using vh::test::SwiftServer;
using vh::test::TempDir;

class S3StorageSwift : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    try {
      server_ = std::make_unique<SwiftServer>();
    } catch (const std::exception& failure) {
      start_error_ = failure.what();
    }
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override { ASSERT_TRUE(server_) << start_error_; }
  void TearDown() override {
    if (HasFailure() && server_) std::cerr << server_->LogTails();
  }

  S3Environment Environment() const { return EnvironmentFor(dir_, server_->Endpoint()); }
  TS3Storage Storage() const {
    return TS3Storage(server_->AccessKey(), server_->SecretKey(), Environment());
  }

  // A bucket no other test uses, already created.
  std::string NewBucket(const TS3Storage& storage) {
    const std::string bucket = "vadire-" + std::to_string(++bucket_count_);
    EXPECT_EQ(storage.CreateBucket(bucket), 200) << bucket;
    return bucket;
  }

  static inline std::unique_ptr<SwiftServer> server_;
  static inline std::string start_error_;
  static inline int bucket_count_ = 0;
  TempDir dir_;
};

TEST_F(S3StorageSwift, BucketsAreCreatedListedAndDeleted) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  std::string xml;
  ASSERT_TRUE(storage.ListBuckets(xml));
  EXPECT_NE(xml.find("<Name>" + bucket + "</Name>"), std::string::npos) << xml;

  EXPECT_EQ(storage.CreateS3Key(bucket, "1234_key"), 200);
  ASSERT_TRUE(storage.ListBucketItems(bucket, "", xml));
  EXPECT_NE(xml.find("<Key>1234_key</Key>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Size>1</Size>"), std::string::npos) << "one zero byte: " << xml;

  EXPECT_FALSE(storage.DeleteBucket(bucket)) << "a bucket that holds an object stays";
  EXPECT_EQ(storage.DeleteS3Object(bucket, "1234_key"), 204);
  EXPECT_TRUE(storage.DeleteBucket(bucket));
  ASSERT_TRUE(storage.ListBuckets(xml));
  EXPECT_EQ(xml.find("<Name>" + bucket + "</Name>"), std::string::npos) << xml;
}

TEST_F(S3StorageSwift, StoredObjectsComeBackDecrypted) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  struct Case {
    const char* name;
    std::string plain;
    bool binary;
    bool by_path;
  } cases[] = {
      {"binary", std::string("\0\x01\xFE\xFF binary", 11), true, false},
      {"text", "<html>seventeen b</html>", false, false},
      {"by path", std::string(100000, 'q'), true, true},
      {"empty", "", true, false},
  };
  for (const Case& c : cases) {
    const std::string object = EncryptedObjectOf(dir_, c.plain, c.name);
    long put = 0;
    if (c.by_path) {
      put = storage.PutS3Object(bucket, c.name, object, c.binary);
    } else {
      const int fd = open(object.c_str(), O_RDONLY | O_CLOEXEC);
      lseek(fd, 0, SEEK_END);  // sent whole all the same
      put = storage.PutS3Object(bucket, c.name, fd, c.binary);
      close(fd);
    }
    EXPECT_EQ(put, 200) << c.name;
    const std::string out = dir_.PathOf(std::string("restored/") + c.name + "/file");
    EXPECT_EQ(GetDecrypted(storage, bucket, c.name, kUser, out), 200) << c.name;
    EXPECT_EQ(TempDir::ReadFile(out), c.plain) << c.name;
    EXPECT_EQ(EntriesOf(dir_.PathOf(std::string("restored/") + c.name)),
              std::vector<std::string>{"file"});
  }
}

TEST_F(S3StorageSwift, CopiesLandUnderTheirNewNames) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  const std::string recycle = NewBucket(storage);
  ASSERT_EQ(storage.PutS3Object(bucket, "1234_src", EncryptedObjectOf(dir_, "copied"), true), 200);

  EXPECT_EQ(storage.CopyS3Object(bucket, "1234_src", "1234_dst"), 200);
  EXPECT_EQ(GetDecrypted(storage, bucket, "1234_dst", kUser, dir_.PathOf("copy")), 200);
  EXPECT_EQ(TempDir::ReadFile(dir_.PathOf("copy")), "copied");

  EXPECT_EQ(storage.CopyToRecycleBinS3Object(bucket, recycle, "1234_src"), 200);
  EXPECT_EQ(GetDecrypted(storage, recycle, "1234_src", kUser, dir_.PathOf("recycled")), 200);
  EXPECT_EQ(TempDir::ReadFile(dir_.PathOf("recycled")), "copied");

  EXPECT_EQ(storage.DeleteS3Object(bucket, "1234_src"), 204);
  EXPECT_EQ(storage.CopyS3Object(bucket, "1234_src", "1234_again"), 404);
}

TEST_F(S3StorageSwift, ListingKeepsToThePrefix) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  for (const char* key : {"1234_aaa", "1234_bbb", "5678_ccc", "x&y#z 1", "x&y 2"})
    ASSERT_EQ(storage.CreateS3Key(bucket, key), 200) << key;
  struct Case {
    std::string prefix;
    std::vector<std::string> listed;
    std::vector<std::string> not_listed;
  } cases[] = {
      {"1234_", {"1234_aaa", "1234_bbb"}, {"5678_ccc", "x&amp;y"}},
      {"x&y#", {"x&amp;y#z 1"}, {"x&amp;y 2", "1234_aaa"}},
      {"", {"1234_aaa", "5678_ccc", "x&amp;y 2"}, {}},
  };
  for (const Case& c : cases) {
    std::string xml;
    ASSERT_TRUE(storage.ListBucketItems(bucket, c.prefix, xml)) << c.prefix;
    for (const std::string& key : c.listed)
      EXPECT_NE(xml.find("<Key>" + key), std::string::npos) << c.prefix << " lists " << key;
    for (const std::string& key : c.not_listed)
      EXPECT_EQ(xml.find("<Key>" + key), std::string::npos) << c.prefix << " omits " << key;
  }
}

TEST_F(S3StorageSwift, NamesThatNeedEncodingRoundTrip) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  int n = 0;
  for (const std::string name : {"with space", "a+b", "na\xC3\xAFve \xE6\x97\xA5\xE6\x9C\xAC",
                                 "hash#tag", "q?x=1&y", "100%", "dir/sub file", "semi;colon:@"}) {
    const std::string plain = "content of " + name;
    EXPECT_EQ(storage.PutS3Object(bucket, name, EncryptedObjectOf(dir_, plain, std::to_string(n)), true),
              200)
        << name;
    const std::string out = dir_.PathOf("out" + std::to_string(n++));
    EXPECT_EQ(GetDecrypted(storage, bucket, name, kUser, out), 200) << name;
    EXPECT_EQ(TempDir::ReadFile(out), plain) << name;
    EXPECT_EQ(storage.CopyS3Object(bucket, name, name + " copy"), 200) << name;
    EXPECT_EQ(storage.DeleteS3Object(bucket, name + " copy"), 204) << name;
    EXPECT_EQ(storage.DeleteS3Object(bucket, name), 204) << name;
  }
}

TEST_F(S3StorageSwift, WrongSecretAndSkewedClockAreRefused) {
  const TS3Storage good = Storage();
  const std::string bucket = NewBucket(good);
  const std::string object = EncryptedObjectOf(dir_, "abc");

  const TS3Storage wrong_secret(server_->AccessKey(), "not the secret", Environment());
  S3Environment skewed_env = Environment();
  skewed_env.date_now = [] { return web::DateText(std::time(nullptr) - 2 * 3600); };
  const TS3Storage skewed(server_->AccessKey(), server_->SecretKey(), skewed_env);

  for (const TS3Storage* refused : {&wrong_secret, &skewed}) {
    EXPECT_EQ(refused->PutS3Object(bucket, "1234_x", object, true), 403);
    EXPECT_EQ(GetDecrypted(*refused, bucket, "1234_x", kUser, dir_.PathOf("none/out")), 403);
    EXPECT_EQ(refused->CreateBucket(bucket + "-other"), 403);
    std::string xml = "untouched";
    EXPECT_FALSE(refused->ListBuckets(xml));
    EXPECT_EQ(xml, "untouched");
  }
  EXPECT_TRUE(EntriesOf(dir_.PathOf("none")).empty());
}

TEST_F(S3StorageSwift, MissingObjectIs404AndWritesNothing) {
  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  EXPECT_EQ(GetDecrypted(storage, bucket, "1234_missing", kUser, dir_.PathOf("target/file")), 404);
  EXPECT_TRUE(EntriesOf(dir_.PathOf("target")).empty());
  EXPECT_EQ(GetDecrypted(storage, "no-such-bucket", "1234_x", kUser, dir_.PathOf("target/file")),
            404);
  EXPECT_EQ(storage.DeleteS3Object(bucket, "1234_missing"), 204) << "S3 deletes idempotently";
}

// Peak resident memory since the last reset, in bytes (0 when unknown).
std::int64_t PeakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

TEST_F(S3StorageSwift, LargeObjectStreamsThroughFlatMemory) {
  constexpr std::int64_t kSize = 64 << 20;
  const std::string plain = dir_.PathOf("large.plain");
  {
    // Mostly holes, with data at a few places so that a mix-up of blocks would show.
    const int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    for (std::int64_t at : {std::int64_t{0}, kSize / 3, kSize - 5})
      ASSERT_EQ(pwrite(fd, "marks", 5, at), 5);
    close(fd);
  }
  const std::string object = dir_.PathOf("large.object");
  base::EncryptFile(plain, base::FileKeyOf(kUser), object, base::KeyType::Aes256);

  const TS3Storage storage = Storage();
  const std::string bucket = NewBucket(storage);
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the current size
  const std::int64_t before = PeakResident();
  ASSERT_EQ(storage.PutS3Object(bucket, "1234_large", object, true), 200);
  ASSERT_EQ(GetDecrypted(storage, bucket, "1234_large", kUser, dir_.PathOf("large.out")), 200);
  const std::int64_t growth = PeakResident() - before;
  RecordProperty("peak_growth_bytes", std::to_string(growth));
  EXPECT_LT(growth, kSize / 4) << "peak grew by " << growth << " bytes";
  EXPECT_EQ(base::MD5File(dir_.PathOf("large.out")), base::MD5File(plain));
}

}  // namespace
}  // namespace vh::objectstore::test
