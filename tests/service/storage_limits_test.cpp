// The object store's limits over HTTPS: the bytes an account stores, its quota and its buckets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service/s3_test_support.h"

namespace vh::test {
namespace {

// 2^30 = 1073741824 bytes, the unit of --quota-gib.
constexpr std::int64_t kGiB = std::int64_t{1} << 30;

// A server-side copy: a PUT at `to` whose x-amz-copy-source header names `from`.
S3Request Copy(const std::string& from, const std::string& to) {
  S3Request r = Call("PUT", to);
  r.amz_headers = {{"x-amz-copy-source", from}};
  return r;
}

class StorageLimits : public ::testing::Test {
 protected:
  // What sign-in reports as the bytes in use (line 23) and the quota in GiB (line 7).
  std::pair<std::string, std::string> SignedInFigures(const std::string& username) {
    SignInForm form;
    form.username = username;
    const auto lines = SignIn(service, form).Lines();
    EXPECT_EQ(lines.size(), 29u);
    // On a short reply the pair of "?" makes the caller's comparison fail instead of indexing past
    // the end.
    return lines.size() == 29 ? std::pair{lines[23], lines[7]} : std::pair{"?", "?"};
  }
  std::string UsedBytes(const std::string& username) { return SignedInFigures(username).first; }
  S3Reply Send(const S3Account& account, const S3Request& request) {
    return SendS3(service, account, request);
  }
  std::string Shared(const S3Account& account, const std::string& name) {
    return "/vadire/" + account.SharedKey(name);
  }

  // A quota of one GiB and two buckets per account keeps both limits reachable in a test. ann and
  // bob are registered only after service is built, since members initialise in declaration order.
  ServiceProcess service{{"--quota-gib", "1", "--max-buckets", "2"}};
  S3Account ann = RegisterS3Account(service, "ann@example.com");
  S3Account bob = RegisterS3Account(service, "bob@example.com");
};

TEST_F(StorageLimits, SignInReportsTheBytesStoredAfterEveryChange) {
  ASSERT_EQ(Send(ann, Call("PUT", "/ann-own")).status, 200);
  struct Step {
    const char* what;
    S3Request request;
    long status;
    const char* used;
  };
  // Worked totals: 1000, then +500 = 1500, then +300 = 1800. Overwriting a's 1000 bytes with 200
  // gives 1800 - 800 = 1000, and the 500-byte copy gives 1500. Deleting a (now 200) gives 1300. A
  // second deletion still answers 204 but frees nothing, and deleting c (300) gives 1000.
  const Step steps[] = {
      {"a new object", Put(Shared(ann, "a"), std::string(1000, 'a')), 200, "1000"},
      {"another", Put(Shared(ann, "b"), std::string(500, 'b')), 200, "1500"},
      {"one in its own bucket", Put("/ann-own/c", std::string(300, 'c')), 200, "1800"},
      {"an overwrite counts the difference", Put(Shared(ann, "a"), std::string(200, 'a')), 200, "1000"},
      {"a copy is stored again", Copy(Shared(ann, "b"), Shared(ann, "b2")), 200, "1500"},
      {"a deletion frees its bytes", Call("DELETE", Shared(ann, "a")), 204, "1300"},
      {"deleting it again frees nothing", Call("DELETE", Shared(ann, "a")), 204, "1300"},
      {"own bucket too", Call("DELETE", "/ann-own/c"), 204, "1000"},
  };
  EXPECT_EQ(UsedBytes("ann@example.com"), "0");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const S3Reply reply = Send(ann, step.request);
    ASSERT_EQ(reply.status, step.status) << reply.body;
    EXPECT_EQ(UsedBytes("ann@example.com"), step.used);
  }
  // Bob's figure stays 0: the count is kept per account.
  EXPECT_EQ(UsedBytes("bob@example.com"), "0");
}

TEST_F(StorageLimits, WhatWouldGoOverTheQuotaIsRefusedAsQuotaExceeded) {
  // Ann has stored all but 1000 bytes of her GiB.
  ASSERT_TRUE(OpenStateOf(service)->Execute("UPDATE accounts SET used_bytes = ? WHERE account_id = ?",
                                            {kGiB - 1000, ann.id}));
  // The direct database update shows at sign-in, so sign-in reports the stored count.
  ASSERT_EQ(SignedInFigures("ann@example.com"), (std::pair<std::string, std::string>{std::to_string(kGiB - 1000), "1"}));
  S3Request chunked = Put(Shared(ann, "chunked"), std::string(1001, 'c'));
  chunked.plain_headers = {"Transfer-Encoding: chunked"};  // no length to refuse it by early
  S3Request held_back = Put(Shared(ann, "held"), std::string(1001, 'h'));
  held_back.plain_headers = {"Expect: 100-continue"};  // refused before the body is sent
  // Each body is 1001 bytes, one more than is left. It is sent with a length, chunked, and behind
  // Expect: 100-continue; all three are refused alike and leave no object behind.
  for (const S3Request& refused : {Put(Shared(ann, "big"), std::string(1001, 'x')), chunked, held_back}) {
    SCOPED_TRACE(refused.path);
    const S3Reply reply = Send(ann, refused);
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(reply.All("Code"), std::vector<std::string>{"QuotaExceeded"});
    EXPECT_EQ(Send(ann, Call("HEAD", refused.path)).status, 404);
  }
  // Refused uploads add nothing to the count.
  EXPECT_EQ(UsedBytes("ann@example.com"), std::to_string(kGiB - 1000));

  ASSERT_EQ(Send(ann, Put(Shared(ann, "fits"), std::string(1000, 'f'))).status, 200);  // exactly full
  EXPECT_EQ(UsedBytes("ann@example.com"), std::to_string(kGiB));
  // With the quota full, copying the 1000-byte object is refused as well, since a copy stores its
  // bytes again.
  EXPECT_EQ(Send(ann, Copy(Shared(ann, "fits"), Shared(ann, "copy"))).All("Code"),
            std::vector<std::string>{"QuotaExceeded"});
  EXPECT_EQ(Send(ann, Put(Shared(ann, "fits"), std::string(400, 'f'))).status, 200);  // shrinks
  // Overwriting 1000 bytes with 400 frees 600 even at the limit: kGiB - 600.
  EXPECT_EQ(UsedBytes("ann@example.com"), std::to_string(kGiB - 600));
  // Another account's quota is its own.
  EXPECT_EQ(Send(bob, Put(Shared(bob, "big"), std::string(1001, 'x'))).status, 200);

  const std::string log = TempDir::ReadFile(service.DataDir() + "/service.log");
  // The refusal is logged with the key, the account id, the status and the error code.
  EXPECT_NE(log.find("key=" + ann.SharedKey("big") + " account=" + std::to_string(ann.id) +
                     " status=403 (QuotaExceeded)"),
            std::string::npos)
      << log;
}

TEST_F(StorageLimits, TheBytesStoredAreCountedAnewAtStart) {
  ASSERT_EQ(Send(ann, Put(Shared(ann, "a"), std::string(700, 'a'))).status, 200);
  ASSERT_EQ(Send(bob, Put(Shared(bob, "a"), std::string(50, 'b'))).status, 200);
  // The count is zeroed while the service is stopped, so the restart must rebuild 700 and 50 from
  // the stored objects.
  service.Stop();
  // An older version kept no count.
  ASSERT_TRUE(OpenStateOf(service)->Execute("UPDATE accounts SET used_bytes = 0"));
  service.Restart();
  EXPECT_EQ(UsedBytes("ann@example.com"), "700");
  EXPECT_EQ(UsedBytes("bob@example.com"), "50");
  // What was counted at start is freed again by a deletion.
  ASSERT_EQ(Send(ann, Call("DELETE", Shared(ann, "a"))).status, 204);
  // 700 - 700 = 0: the rebuilt count is the one a deletion subtracts from.
  EXPECT_EQ(UsedBytes("ann@example.com"), "0");
}

TEST_F(StorageLimits, AnAccountOwnsNoMoreBucketsThanAllowed) {
  ASSERT_EQ(Send(ann, Call("PUT", "/ann-one")).status, 200);
  ASSERT_EQ(Send(ann, Call("PUT", "/ann-two")).status, 200);
  const S3Reply third = Send(ann, Call("PUT", "/ann-three"));
  // A third bucket over the cap of two is refused with 400 TooManyBuckets and is not created.
  EXPECT_EQ(third.status, 400);
  EXPECT_EQ(third.All("Code"), std::vector<std::string>{"TooManyBuckets"});
  EXPECT_EQ(Send(ann, Call("HEAD", "/ann-three")).status, 404);
  EXPECT_EQ(Send(ann, Call("PUT", "/ann-one")).status, 200);  // its own already
  EXPECT_EQ(Send(bob, Call("PUT", "/bob-one")).status, 200);  // each account has its own cap
  // Deleting a bucket frees its slot for ann-three.
  ASSERT_EQ(Send(ann, Call("DELETE", "/ann-two")).status, 204);
  EXPECT_EQ(Send(ann, Call("PUT", "/ann-three")).status, 200);
  // The listing also holds vadire, yet ann could make two buckets of her own, so vadire does not
  // count toward her cap.
  EXPECT_EQ(Send(ann, Call("GET", "/")).All("Name"),
            (std::vector<std::string>{"ann-one", "ann-three", "vadire"}));
}

}  // namespace
}  // namespace vh::test
