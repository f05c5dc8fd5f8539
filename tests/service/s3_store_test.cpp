// The object store over HTTPS with requests signed as a client signs them (libcurl): ownership,
// dates, digests, hostile keys, interrupted and large uploads, listings and buckets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/digest.h"
#include "tests/service/s3_test_support.h"
#include "tests/support/temp_dir.h"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// One service for the suite, with two accounts that must not reach each other's objects.
class S3Store : public ::testing::Test {
 protected:
  // One ServiceProcess runs for the whole suite, so objects from earlier tests remain; each test
  // uses its own keys and buckets instead of expecting an empty store. Both accounts register
  // through the web interface, which hands out their signing keys.
  static void SetUpTestSuite() {
    service_ = new ServiceProcess();
    ann_ = new S3Account(RegisterS3Account(*service_, "ann@example.com"));
    bob_ = new S3Account(RegisterS3Account(*service_, "bob@example.com"));
  }
  // Freed in reverse order of creation, the accounts before the service they were registered with.
  static void TearDownTestSuite() {
    delete bob_;
    delete ann_;
    delete service_;
  }

  static S3Reply Send(const S3Account& account, const S3Request& request) {
    return SendS3(*service_, account, request);
  }
  // Keys in the shared bucket "vadire" start with the account id and an underscore; the service
  // ties that prefix to ownership.
  static std::string Shared(const S3Account& account, const std::string& name) {
    return "/vadire/" + account.SharedKey(name);
  }
  // A bucket's objects lie directly under the data directory's s3/<bucket> folder, which FilesIn
  // and the path-escape test rely on.
  static std::string FolderOf(const std::string& bucket) {
    return service_->DataDir() + "/s3/" + bucket;
  }
  // Every file in the bucket's folder (objects and anything temporary).
  static std::set<std::string> FilesIn(const std::string& bucket) {
    std::set<std::string> names;
    // directory_iterator does not descend, so a nested folder would count as one name.
    for (const auto& entry : fs::directory_iterator(FolderOf(bucket)))
      names.insert(entry.path().filename().string());
    return names;
  }
  static std::string Log() { return TempDir::ReadFile(service_->DataDir() + "/service.log"); }

  static ServiceProcess* service_;
  static S3Account* ann_;
  static S3Account* bob_;
};
ServiceProcess* S3Store::service_ = nullptr;
S3Account* S3Store::ann_ = nullptr;
S3Account* S3Store::bob_ = nullptr;

// The ETag is the quoted hex MD5 of the body; GET and HEAD both report the 7-byte length and the
// stored content type, HEAD with an empty body.
TEST_F(S3Store, StoresAndReturnsAnObjectWithItsMetadata) {
  const std::string path = Shared(*ann_, base::MD5Hex("content"));
  S3Request put = Put(path, "content");
  put.content_type = "text/html";
  const S3Reply stored = Send(*ann_, put);
  ASSERT_EQ(stored.status, 200) << stored.error << stored.body;
  EXPECT_EQ(stored.Header("etag"), "\"" + base::MD5Hex("content") + "\"");

  for (const char* method : {"GET", "HEAD"}) {
    const S3Reply got = Send(*ann_, Call(method, path));
    EXPECT_EQ(got.status, 200) << method;
    EXPECT_EQ(got.body, std::string(method) == "GET" ? "content" : "");
    EXPECT_EQ(got.Header("content-length"), "7");
    EXPECT_EQ(got.Header("content-type"), "text/html");
    EXPECT_EQ(got.Header("etag"), stored.Header("etag"));
    // curl_getdate returns -1 for text it cannot read, so a positive result shows Last-Modified is
    // a valid date.
    EXPECT_GT(curl_getdate(got.Header("last-modified").c_str(), nullptr), 0)
        << got.Header("last-modified");
  }
  S3Request part = Call("GET", path);
  // The range is inclusive: bytes 2, 3 and 4 of "content" are "nte", answered with 206.
  part.plain_headers = {"Range: bytes=2-4"};
  const S3Reply ranged = Send(*ann_, part);
  EXPECT_EQ(ranged.status, 206);
  EXPECT_EQ(ranged.body, "nte");

  EXPECT_EQ(Send(*ann_, Call("DELETE", path)).status, 204);
  const S3Reply missing = Send(*ann_, Call("GET", path));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.All("Code"), std::vector<std::string>{"NoSuchKey"});
  EXPECT_EQ(Send(*ann_, Call("DELETE", path)).status, 204);  // also when missing
  EXPECT_EQ(Send(*ann_, Call("HEAD", path)).status, 404);

  // A zero-length object still gets a 0 length and the MD5 of the empty string as its ETag.
  const std::string empty = Shared(*ann_, base::MD5Hex(""));
  ASSERT_EQ(Send(*ann_, Put(empty, "")).status, 200);
  const S3Reply nothing = Send(*ann_, Call("GET", empty));
  EXPECT_EQ(nothing.status, 200);
  EXPECT_EQ(nothing.body, "");
  EXPECT_EQ(nothing.Header("content-length"), "0");
  EXPECT_EQ(nothing.Header("etag"), "\"" + base::MD5Hex("") + "\"");
}

TEST_F(S3Store, AnotherAccountCannotTouchAnObjectInTheSharedBucket) {
  const std::string path = Shared(*ann_, "owned");
  ASSERT_EQ(Send(*ann_, Put(path, "ann's bytes")).status, 200);
  S3Request copy_out = Put(Shared(*bob_, "stolen"), "");
  copy_out.amz_headers = {{"x-amz-copy-source", path}};
  S3Request copy_in = Put(path, "");
  ASSERT_EQ(Send(*bob_, Put(Shared(*bob_, "own"), "bob's")).status, 200);
  copy_in.amz_headers = {{"x-amz-copy-source", Shared(*bob_, "own")}};

  // bob_ tries to overwrite, read, probe and delete ann_'s object, to copy it into his own key, to
  // copy his own object over it, and to PUT a key with his id but no underscore after it; each
  // must be 403.
  for (const S3Request& attempt :
       {Put(path, "bob's bytes"), Call("GET", path), Call("HEAD", path), Call("DELETE", path),
        copy_out, copy_in, Put("/vadire/" + std::to_string(bob_->id) + "x", "no separator")}) {
    const S3Reply refused = Send(*bob_, attempt);
    EXPECT_EQ(refused.status, 403) << attempt.method << " " << attempt.path;
    // HEAD replies carry no body, so there is no error code to check.
    if (attempt.method != "HEAD") {
      EXPECT_EQ(refused.All("Code"), std::vector<std::string>{"AccessDenied"});
    }
  }
  EXPECT_EQ(Send(*ann_, Call("GET", path)).body, "ann's bytes");
  // The refused copy created nothing under bob_'s key.
  EXPECT_EQ(Send(*bob_, Call("GET", Shared(*bob_, "stolen"))).status, 404);
  // Bob's listing of the shared bucket shows his own object only, whatever prefix he asks for.
  EXPECT_EQ(Send(*bob_, Call("GET", "/vadire")).All("Key"),
            std::vector<std::string>{bob_->SharedKey("own")});
  // Asking for ann_'s prefix yields an empty listing, not an error.
  EXPECT_TRUE(
      Send(*bob_, Call("GET", "/vadire", "prefix=" + ann_->SharedKey(""))).All("Key").empty());
}

TEST_F(S3Store, AnAccountsOwnBucketIsClosedToOthers) {
  ASSERT_EQ(Send(*ann_, Call("PUT", "/ann-private")).status, 200);
  ASSERT_EQ(Send(*ann_, Put("/ann-private/notes.txt", "private")).status, 200);
  for (const S3Request& attempt :
       {Call("GET", "/ann-private"), Call("GET", "/ann-private/notes.txt"),
        Put("/ann-private/x", "x"), Call("DELETE", "/ann-private/notes.txt"),
        Call("DELETE", "/ann-private"), Call("PUT", "/ann-private"),
        Call("GET", "/ann-private", "location")}) {
    // PUT of the existing bucket name is 409 because the name is taken; every other attempt on
    // another account's bucket is 403.
    const int expected = attempt.method == "PUT" && attempt.path == "/ann-private" ? 409 : 403;
    EXPECT_EQ(Send(*bob_, attempt).status, expected) << attempt.method << " " << attempt.path;
  }
  EXPECT_EQ(Send(*ann_, Call("GET", "/ann-private/notes.txt")).body, "private");
  const S3Reply bob_buckets = Send(*bob_, Call("GET", "/"));
  EXPECT_EQ(bob_buckets.All("Name"), std::vector<std::string>{"vadire"});
  const S3Reply ann_buckets = Send(*ann_, Call("GET", "/"));
  // Names come in byte order; this list holds while this test runs before the tests that make
  // ann-rules and ann-paths, as in declaration order.
  EXPECT_EQ(ann_buckets.All("Name"), (std::vector<std::string>{"ann-private", "vadire"}));
}

// The cases run in order against one evolving state: bad names, a missing bucket, deleting the
// shared bucket, making ann-rules twice, HEAD, an unsupported method and the 1024-byte key limit;
// a non-empty bucket is refused with 409, then emptied and removed, and the last GET finds it
// gone.
TEST_F(S3Store, BucketsAreMadeListedAndRemovedByTheRules) {
  struct Case {
    S3Request request;
    long status;
    const char* code;
  } cases[] = {
      {Call("PUT", "/Bad_Name"), 400, "InvalidBucketName"},
      {Call("PUT", "/ab"), 400, "InvalidBucketName"},
      {Call("PUT", "/-ab-"), 400, "InvalidBucketName"},
      {Call("GET", "/no-such-bucket"), 404, "NoSuchBucket"},
      {Call("DELETE", "/vadire"), 403, "AccessDenied"},
      {Call("DELETE", "/vadire/"), 403, "AccessDenied"},
      {Call("PUT", "/ann-rules"), 200, ""},
      {Call("PUT", "/ann-rules"), 200, ""},  // made again by its owner: nothing changes
      {Call("HEAD", "/ann-rules"), 200, ""},
      {Call("HEAD", "/no-such-bucket"), 404, ""},
      {Call("POST", "/ann-rules"), 501, "NotImplemented"},
      {Put("/ann-rules/" + std::string(1025, 'k'), "v"), 400, "KeyTooLongError"},
      {Put("/ann-rules/" + std::string(1024, 'k'), "v"), 200, ""},
      {Call("DELETE", "/ann-rules/" + std::string(1024, 'k')), 204, ""},
      {Put("/ann-rules/k", "v"), 200, ""},
      {Call("DELETE", "/ann-rules/"), 409, "BucketNotEmpty"},
      {Call("GET", "/ann-rules", "acl"), 501, "NotImplemented"},
      {Call("DELETE", "/ann-rules/k"), 204, ""},
      {Call("DELETE", "/ann-rules/"), 204, ""},
      {Call("GET", "/ann-rules"), 404, "NoSuchBucket"},
  };
  for (const Case& c : cases) {
    const S3Reply reply = Send(*ann_, c.request);
    EXPECT_EQ(reply.status, c.status) << c.request.method << " " << c.request.path;
    // An empty code means the reply is not checked for an error body.
    if (*c.code != '\0') {
      EXPECT_EQ(reply.All("Code"), std::vector<std::string>{c.code}) << c.request.path;
    }
  }
  // Removing the bucket also removes its folder from the data directory.
  EXPECT_FALSE(fs::exists(FolderOf("ann-rules")));
  const S3Reply location = Send(*ann_, Call("GET", "/vadire/", "location"));
  EXPECT_EQ(location.status, 200);
  EXPECT_NE(location.body.find("<LocationConstraint"), std::string::npos);
}

// A date two hours off either way is refused as skewed, and the GET afterwards shows neither PUT
// stored anything.
TEST_F(S3Store, RequestsWithoutAValidSignatureOrDateAreRefused) {
  const std::string path = Shared(*ann_, "dated");
  for (std::time_t offset : {-2 * 3600, 2 * 3600}) {
    S3Request put = Put(path, "late");
    put.when += offset;
    const S3Reply refused = Send(*ann_, put);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.All("Code"), std::vector<std::string>{"RequestTimeTooSkewed"});
  }
  EXPECT_EQ(Send(*ann_, Call("GET", path)).status, 404);

  // ann_'s access key with bob_'s secret gives a wrong signature; an unknown access key is refused
  // before any signature check matters.
  S3Account forged = *ann_;
  forged.secret_key = bob_->secret_key;
  EXPECT_EQ(Send(forged, Put(path, "forged")).All("Code"),
            std::vector<std::string>{"SignatureDoesNotMatch"});
  forged.access_key = "NOSUCHKEY00000000000";
  EXPECT_EQ(Send(forged, Put(path, "forged")).All("Code"),
            std::vector<std::string>{"InvalidAccessKeyId"});
  // nullptr here sends no credentials, and an unsigned listing must be 403.
  const HttpsReply anonymous =
      HttpsRequest(service_->S3Url() + "/vadire", service_->CertPath(), nullptr);
  EXPECT_EQ(anonymous.status, 403);
  EXPECT_EQ(Send(*ann_, Call("GET", path)).status, 404);
}

// A well-formed 16-byte digest that does not match gives BadDigest, and text that is not base64
// gives InvalidDigest; the folder listing shows neither left a file.
TEST_F(S3Store, AContentMd5MismatchStoresNothing) {
  const std::string path = Shared(*ann_, "digested");
  const auto files_before = FilesIn("vadire");
  S3Request put = Put(path, "the body");
  put.content_md5 = base::Base64Encode(std::string(16, 'x'));
  const S3Reply refused = Send(*ann_, put);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.All("Code"), std::vector<std::string>{"BadDigest"});
  put.content_md5 = "not base64";
  EXPECT_EQ(Send(*ann_, put).All("Code"), std::vector<std::string>{"InvalidDigest"});
  EXPECT_EQ(Send(*ann_, Call("GET", path)).status, 404);
  EXPECT_EQ(FilesIn("vadire"), files_before);

  // Content-MD5 carries the 16 raw digest bytes in base64, so MD5Hex's text is turned back into
  // bytes two digits at a time, "0c" becoming 0x0C.
  std::string digest(16, '\0');
  const std::string hex = base::MD5Hex("the body");
  for (std::size_t i = 0; i < 16; ++i)
    digest[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  put.content_md5 = base::Base64Encode(digest);
  EXPECT_EQ(Send(*ann_, put).status, 200);
  EXPECT_EQ(Send(*ann_, Call("GET", path)).body, "the body");
}

// Keys with dot segments, encoded slashes and a NUL are stored as keys, never resolved as paths;
// path_as_is keeps libcurl from collapsing "/../" before sending.
TEST_F(S3Store, KeysThatLookLikePathsStayInsideTheBucketFolder) {
  ASSERT_EQ(Send(*ann_, Call("PUT", "/ann-paths")).status, 200);
  struct Case {
    std::string path;
    std::string key;
  } cases[] = {
      {"/ann-paths/../../x", "../../x"},
      {"/ann-paths/a/../../b", "a/../../b"},
      {"/ann-paths/..%2F..%2F..%2Fy", "../../../y"},
      {"/ann-paths/%2E%2E/%00/z", std::string("../\0/z", 6)},
      {Shared(*ann_, "/../../../w"), ann_->SharedKey("/../../../w")},
  };
  for (const Case& c : cases) {
    S3Request put = Put(c.path, "inside " + c.path);
    put.path_as_is = true;
    ASSERT_EQ(Send(*ann_, put).status, 200) << c.path;
    S3Request get = Call("GET", c.path);
    get.path_as_is = true;
    EXPECT_EQ(Send(*ann_, get).body, "inside " + c.path);
  }
  // Four keys, since the fifth case went to the shared bucket; "../\0" sorts first because NUL is
  // below '.'.
  std::vector<std::string> keys = Send(*ann_, Call("GET", "/ann-paths")).All("Key");
  // In byte order; the NUL travels as a character reference.
  EXPECT_EQ(keys, (std::vector<std::string>{"../&#x0;/z", "../../../y", "../../x", "a/../../b"}));

  // Every file of the store is directly in a bucket's folder, and nothing was made elsewhere.
  const fs::path root = service_->DataDir();
  // No file named after a dot-segment target may appear anywhere under the data directory, and
  // every regular file under s3/ must sit exactly three components below it: s3, bucket, file.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    EXPECT_TRUE(entry.path().filename() != "x" && entry.path().filename() != "y" &&
                entry.path().filename() != "z" && entry.path().filename() != "w" &&
                entry.path().filename() != "b")
        << relative;
    if (relative.rfind("s3/", 0) == 0 && entry.is_regular_file()) {
      // Counting path components: from root /d to /d/s3/b/f is a difference of 3.
      EXPECT_EQ(std::distance(entry.path().begin(), entry.path().end()) -
                    std::distance(root.begin(), root.end()),
                3)
          << relative;
    }
  }
  // One file per stored key, so a temporary or stray file would raise the count.
  EXPECT_EQ(FilesIn("ann-paths").size(), 4u);
}

// A 2 MiB body is cut after 256 KiB; status 0 means libcurl got no reply, and error holds its
// message.
TEST_F(S3Store, AnUploadCutOffMidBodyLeavesNoObjectAndNoTemporaryFile) {
  const std::string path = Shared(*ann_, "cut-off");
  const auto files_before = FilesIn("vadire");
  S3Request put = Put(path, std::string(2 * 1024 * 1024, 'c'));
  put.abort_after = 256 * 1024;
  const S3Reply cut = Send(*ann_, put);
  EXPECT_EQ(cut.status, 0);
  EXPECT_NE(cut.error, "");
  // The service logs the request once it has given up on the body.
  ASSERT_TRUE(WaitForFileText(service_->DataDir() + "/service.log",
                              "PUT bucket=vadire key=" + ann_->SharedKey("cut-off") + " account=" +
                                  std::to_string(ann_->id) + " status=400 (IncompleteBody)"))
      << Log();
  // Checked only after the log line, so the service has finished with the request and any
  // temporary file would already be visible.
  EXPECT_EQ(FilesIn("vadire"), files_before);
  EXPECT_EQ(Send(*ann_, Call("GET", path)).status, 404);
}

// bob_'s list-a3 key starts with his id and never appears in ann_'s listings.
TEST_F(S3Store, ListingsHonourPrefixMarkerAndMaxKeys) {
  for (const char* name : {"list-a1", "list-a2", "list-b1"})
    ASSERT_EQ(Send(*ann_, Put(Shared(*ann_, name), name)).status, 200);
  ASSERT_EQ(Send(*bob_, Put(Shared(*bob_, "list-a3"), "bob")).status, 200);
  const std::string prefix = ann_->SharedKey("list-");
  struct Case {
    std::string query;
    std::vector<std::string> keys;
    const char* truncated;
  } cases[] = {
      {"prefix=" + prefix + "a", {prefix + "a1", prefix + "a2"}, "false"},
      {"prefix=" + prefix, {prefix + "a1", prefix + "a2", prefix + "b1"}, "false"},
      {"prefix=" + prefix + "&max-keys=1", {prefix + "a1"}, "true"},
      {"prefix=" + prefix + "&max-keys=2&marker=" + prefix + "a1",
       {prefix + "a2", prefix + "b1"},
       "false"},
      {"prefix=" + prefix + "&delimiter=/", {prefix + "a1", prefix + "a2", prefix + "b1"}, "false"},
      {"prefix=" + bob_->SharedKey("list-"), {}, "false"},
  };
  // max-keys=1 sets IsTruncated; the marker skips a1 and everything before it; delimiter=/ changes
  // nothing because no key holds a '/'.
  for (const Case& c : cases) {
    const S3Reply listing = Send(*ann_, Call("GET", "/vadire", c.query));
    ASSERT_EQ(listing.status, 200) << c.query;
    EXPECT_EQ(listing.All("Key"), c.keys) << c.query;
    EXPECT_EQ(listing.All("IsTruncated"), std::vector<std::string>{c.truncated}) << c.query;
    EXPECT_EQ(listing.All("Name"), std::vector<std::string>{"vadire"});
  }
  const S3Reply listing = Send(*ann_, Call("GET", "/vadire", "prefix=" + prefix + "b"));
  // "list-b1" is 7 bytes long, and the ETag's quotes arrive escaped inside the XML.
  EXPECT_EQ(listing.All("Size"), std::vector<std::string>{"7"});
  EXPECT_EQ(listing.All("ETag"),
            std::vector<std::string>{"&quot;" + base::MD5Hex("list-b1") + "&quot;"});
  EXPECT_EQ(listing.All("StorageClass"), std::vector<std::string>{"STANDARD"});
  EXPECT_EQ(listing.All("LastModified").at(0).size(),
            std::string("2007-03-27T19:36:42.000Z").size());
  // A max-keys value that is not a number is a 400.
  EXPECT_EQ(Send(*ann_, Call("GET", "/vadire", "max-keys=x")).status, 400);
}

// A copy is a PUT with an empty body and the source header; the reply's XML carries the source's
// ETag, and a missing source gives NoSuchKey.
TEST_F(S3Store, CopiesWithAPlainSourceHeaderAsTheClientSendsIt) {
  ASSERT_EQ(Send(*ann_, Put(Shared(*ann_, "original"), "copied bytes")).status, 200);
  S3Request copy = Put(Shared(*ann_, "copy"), "");
  copy.content_type = "";
  copy.amz_headers = {{"x-amz-copy-source", Shared(*ann_, "original")}};
  const S3Reply copied = Send(*ann_, copy);
  ASSERT_EQ(copied.status, 200) << copied.body;
  EXPECT_EQ(copied.All("ETag"),
            std::vector<std::string>{"&quot;" + base::MD5Hex("copied bytes") + "&quot;"});
  EXPECT_EQ(Send(*ann_, Call("GET", Shared(*ann_, "copy"))).body, "copied bytes");
  copy.amz_headers = {{"x-amz-copy-source", Shared(*ann_, "missing")}};
  EXPECT_EQ(Send(*ann_, copy).All("Code"), std::vector<std::string>{"NoSuchKey"});
}

// The 64 MiB file is written and read through files on both ends, so the test process itself never
// holds the object either.
TEST_F(S3Store, A64MiBObjectStreamsThroughWithoutBeingHeldInMemory) {
  constexpr std::size_t kSize = 64u << 20;
  TempDir local;
  const std::string source = local.PathOf("big.bin");
  {
    std::ofstream out(source, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    for (std::size_t written = 0; written < kSize; written += chunk.size()) {
      for (std::size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = static_cast<char>((written >> 20) * 31 + i * 7);
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  const std::string md5 = base::MD5File(source);
  const std::string path = Shared(*ann_, md5);
  S3Request put = Put(path, "");
  put.upload_file = source;
  const S3Reply stored = Send(*ann_, put);
  ASSERT_EQ(stored.status, 200) << stored.error << stored.body;
  EXPECT_EQ(stored.Header("etag"), "\"" + md5 + "\"");

  S3Request get = Call("GET", path);
  get.download_file = local.PathOf("back.bin");
  ASSERT_EQ(Send(*ann_, get).status, 200);
  EXPECT_EQ(fs::file_size(get.download_file), kSize);
  EXPECT_EQ(base::MD5File(get.download_file), md5);
  EXPECT_EQ(Send(*ann_, Call("HEAD", path)).Header("content-length"), std::to_string(kSize));

  // The service's peak resident memory stays far below the object's size.
  const std::string status =
      TempDir::ReadFile("/proc/" + std::to_string(service_->Pid()) + "/status");
  // VmHWM in /proc/<pid>/status is the process's peak resident size in kB; stol skips the spaces
  // after the label. The peak covers the service's whole life, earlier tests included.
  const auto at = status.find("VmHWM:");
  ASSERT_NE(at, std::string::npos);
  const long peak_kib = std::stol(status.substr(at + 6));
  // 48 MiB stays below the 64 MiB object, so a service that buffered the whole body would exceed
  // it.
  EXPECT_LT(peak_kib, 48 * 1024) << "peak resident memory " << peak_kib << " KiB";
  EXPECT_EQ(Send(*ann_, Call("DELETE", path)).status, 204);
}

// The log line names method, bucket, key, account and status; neither key of either account may
// appear, nor the "AWS " prefix an Authorization header value would start with.
TEST_F(S3Store, TheLogNamesEachRequestButNoSecret) {
  ASSERT_EQ(Send(*ann_, Put(Shared(*ann_, "logged"), "x")).status, 200);
  ASSERT_TRUE(WaitForFileText(service_->DataDir() + "/service.log",
                              "[S3] PUT bucket=vadire key=" + ann_->SharedKey("logged") +
                                  " account=" + std::to_string(ann_->id) + " status=200"));
  const std::string log = Log();
  for (const S3Account* account : {ann_, bob_}) {
    EXPECT_EQ(log.find(account->secret_key), std::string::npos);
    EXPECT_EQ(log.find(account->access_key), std::string::npos);
  }
  EXPECT_EQ(log.find("AWS "), std::string::npos);
}

// A service of its own, so the restart does not disturb the suite's shared one; port, bucket and
// object must all survive it.
TEST(S3StoreRestart, ObjectsAndBucketsOutliveARestart) {
  ServiceProcess service;
  const S3Account ann = RegisterS3Account(service, "ann@example.com");
  ASSERT_EQ(SendS3(service, ann, Call("PUT", "/ann-kept")).status, 200);
  ASSERT_EQ(SendS3(service, ann, Put("/ann-kept/k", "kept")).status, 200);
  const int s3_port = service.S3Port();
  service.Restart();
  EXPECT_EQ(service.S3Port(), s3_port);
  EXPECT_EQ(SendS3(service, ann, Call("GET", "/ann-kept/k")).body, "kept");
  EXPECT_EQ(SendS3(service, ann, Call("GET", "/")).All("Name"),
            (std::vector<std::string>{"ann-kept", "vadire"}));
}

}  // namespace
}  // namespace vh::test
