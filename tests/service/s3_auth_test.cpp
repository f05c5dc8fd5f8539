// Who may reach the object store (signatures, dates) and what each account may touch.
#include "service/s3_auth.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <string>

#include "service/accounts.h"
#include "service/s3_access.h"
#include "service/service_database.h"
#include "objectstore/s3_signature.h"
#include "tests/support/temp_dir.h"
#include "web/signature.h"

namespace vh::service {
namespace {

// The account's access key and secret; Signed names the key in Authorization and signs with the
// secret unless it is given another.
constexpr const char* kAccessKey = "AKIAEXAMPLE000000001";
constexpr const char* kSecretKey = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

class S3Auth : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = OpenServiceDatabase(dir_.Path());
    // The account is created inside a transaction, committed before the check.
    db_->BeginTransaction();
    account_ =
        CreateAccount(*db_, {"ann@example.com", "digest", "Ann", 10, kAccessKey, kSecretKey});
    db_->Commit();
    // Checked only after Commit, so the transaction is closed even when creation failed.
    ASSERT_TRUE(account_);
  }

  // A request as a client signs it: "Date" in the client's form unless x-amz-date is given.
  httplib::Request Signed(const std::string& method, const std::string& target, std::time_t when,
                          const std::string& secret = kSecretKey, bool amz_date = false) {
    httplib::Request req;
    req.method = method;
    req.target = target;
    const std::string date = web::DateText(when);
    // With amz_date the date travels in X-Amz-Date; the Date slot of the string to sign stays
    // empty and the date is signed among the x-amz headers.
    if (amz_date) {
      req.headers.emplace("X-Amz-Date", date);
    } else {
      req.headers.emplace("Date", date);
    }
    req.headers.emplace("Content-Type", "binary/octet-stream");
    // The header name has capitals and the value has blanks around it, yet it is signed as
    // "x-amz-meta-note:kept", so the verifier must lower names and trim values to match.
    req.headers.emplace("x-amz-meta-Note", "  kept  ");
    // Splits the target at '?': "/b?prefix=1_&max-keys=3" gives path "/b" and params
    // "prefix=1_&max-keys=3"; with no '?' the params are empty.
    const auto query = target.find('?');
    const std::string path = target.substr(0, query);
    const std::string params = query == std::string::npos ? "" : target.substr(query + 1);
    // Fields in the order of a version 2 string to sign: verb, an empty Content-MD5, type, date,
    // canonical x-amz headers, resource.
    const std::string to_sign = objectstore::S3StringToSign(
        method, "", "binary/octet-stream", amz_date ? "" : date,
        amz_date ? "x-amz-date:" + date + "\nx-amz-meta-note:kept\n" : "x-amz-meta-note:kept\n",
        objectstore::CanonicalResource(path, params));
    req.headers.emplace("Authorization", objectstore::S3Authorization(
                                             kAccessKey, objectstore::S3Signature(secret, to_sign)));
    return req;
  }

  test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
  std::optional<Account> account_;
  // Read once; each test hands the same now_ to the verifier, so time passing during a test cannot
  // move a date out of the window.
  std::time_t now_ = std::time(nullptr);
};

TEST_F(S3Auth, AcceptsRequestsSignedWithTheAccountsSecret) {
  // Both date styles against a plain key, an encoded blank with a sub-resource, listing parameters
  // and the root.
  for (bool amz_date : {false, true}) {
    for (const char* target :
         {"/vadire/1_abc", "/b/a%20b?location", "/b?prefix=1_&max-keys=3", "/"}) {
      const auto auth =
          VerifyS3Request(*db_, Signed("PUT", target, now_, kSecretKey, amz_date), now_);
      EXPECT_EQ(auth.verdict, S3AuthVerdict::Accepted) << target;
      ASSERT_TRUE(auth.signer);
      EXPECT_EQ(auth.signer->id, account_->id);
    }
  }
}

TEST_F(S3Auth, RefusesWhatDoesNotMatchTheSignature) {
  struct Case {
    const char* what;
    httplib::Request req;
    S3AuthVerdict expected;
  };
  // Signs a valid PUT and then changes one thing after signing, so that change alone can explain a
  // refusal.
  auto tampered = [&](auto change) {
    httplib::Request req = Signed("PUT", "/vadire/1_abc", now_);
    change(req);
    return req;
  };
  Case cases[] = {
      {"wrong secret", Signed("PUT", "/vadire/1_abc", now_, "another secret"),
       S3AuthVerdict::BadSignature},
      {"other verb", tampered([](auto& r) { r.method = "DELETE"; }), S3AuthVerdict::BadSignature},
      {"other key", tampered([](auto& r) { r.target = "/vadire/2_abc"; }),
       S3AuthVerdict::BadSignature},
      {"sub-resource added", tampered([](auto& r) { r.target += "?acl"; }),
       S3AuthVerdict::BadSignature},
      {"other type", tampered([](auto& r) {
         // Headers are a multimap: without the erase, emplace would add a second Content-Type next
         // to the signed one.
         r.headers.erase("Content-Type");
         r.headers.emplace("Content-Type", "text/html");
       }),
       S3AuthVerdict::BadSignature},
      {"amz header added",
       tampered([](auto& r) { r.headers.emplace("x-amz-copy-source", "/vadire/2_x"); }),
       S3AuthVerdict::BadSignature},
      {"unknown key", tampered([](auto& r) {
         r.headers.erase("Authorization");
         // A well-formed AWS header with a key no account has gives UnknownKey, not BadSignature.
         r.headers.emplace("Authorization", "AWS NOSUCHKEY00000000:c2lnbmF0dXJl");
       }),
       S3AuthVerdict::UnknownKey},
      {"no authorization", tampered([](auto& r) { r.headers.erase("Authorization"); }),
       S3AuthVerdict::Anonymous},
      {"other scheme", tampered([](auto& r) {
         r.headers.erase("Authorization");
         r.headers.emplace("Authorization", "Basic YTpi");
       }),
       S3AuthVerdict::Anonymous},
  };
  for (const Case& c : cases) {
    const auto auth = VerifyS3Request(*db_, c.req, now_);
    EXPECT_EQ(auth.verdict, c.expected) << c.what;
    // No refused request yields a signer.
    EXPECT_FALSE(auth.signer) << c.what;
  }
}

TEST_F(S3Auth, ACopySourceMaySignEncodedOrPlain) {
  // The header arrives decoded (cpp-httplib decodes header values); clients sign what they sent.
  const std::string decoded = "/b/dir/a b\xC3\xA9%41.bin";
  // The request always carries the decoded value; one client signs the percent-encoded form
  // ("a%20b", the literal "%41" as "%2541", non-ASCII bytes as %XX) and another the decoded bytes,
  // and both must be accepted.
  for (const std::string& sent : {std::string("/b/dir/a%20b%C3%A9%2541.bin"), decoded}) {
    httplib::Request req;
    req.method = "PUT";
    req.target = "/b/copy";
    req.headers.emplace("Date", web::DateText(now_));
    req.headers.emplace("x-amz-copy-source", decoded);
    const std::string to_sign = objectstore::S3StringToSign(
        "PUT", "", "", web::DateText(now_), "x-amz-copy-source:" + sent + "\n", "/b/copy");
    req.headers.emplace(
        "Authorization",
        objectstore::S3Authorization(kAccessKey, objectstore::S3Signature(kSecretKey, to_sign)));
    EXPECT_EQ(VerifyS3Request(*db_, req, now_).verdict, S3AuthVerdict::Accepted) << sent;
  }
}

// Each offset is tried with Date and with X-Amz-Date; the window is inclusive, so ±900 seconds
// passes and ±901 is Skewed.
TEST_F(S3Auth, DatesMustLieWithinFifteenMinutes) {
  struct Case {
    std::time_t offset;
    S3AuthVerdict expected;
  } cases[] = {
      {0, S3AuthVerdict::Accepted},          {15 * 60, S3AuthVerdict::Accepted},
      {-15 * 60, S3AuthVerdict::Accepted},   {15 * 60 + 1, S3AuthVerdict::Skewed},
      {-15 * 60 - 1, S3AuthVerdict::Skewed}, {-2 * 3600, S3AuthVerdict::Skewed},
  };
  for (const Case& c : cases) {
    for (bool amz_date : {false, true})
      EXPECT_EQ(
          VerifyS3Request(*db_, Signed("GET", "/", now_ + c.offset, kSecretKey, amz_date), now_)
              .verdict,
          c.expected)
          << c.offset;
  }
}

TEST_F(S3Auth, ADateThatCannotBeReadIsRefused) {
  // Signed over an unreadable date, so only the date can be the reason.
  httplib::Request req;
  req.method = "GET";
  req.target = "/";
  // The signature is made over the literal string to sign containing this date, so it matches and
  // only the unreadable date can cause the refusal.
  req.headers.emplace("Date", "not a date");
  req.headers.emplace("Authorization",
                      objectstore::S3Authorization(
                          kAccessKey, objectstore::S3Signature(kSecretKey, "GET\n\n\nnot a date\n/")));
  EXPECT_EQ(VerifyS3Request(*db_, req, now_).verdict, S3AuthVerdict::MissingDate);
  // With no date header at all, signed with an empty date slot, the verdict is also MissingDate.
  req.headers.erase("Date");
  req.headers.erase("Authorization");
  req.headers.emplace(
      "Authorization",
      objectstore::S3Authorization(kAccessKey, objectstore::S3Signature(kSecretKey, "GET\n\n\n\n/")));
  EXPECT_EQ(VerifyS3Request(*db_, req, now_).verdict, S3AuthVerdict::MissingDate);
}

// An empty owner stands for the shared bucket: there a key belongs to the account whose number
// comes before the first "_", so "120_abc", "12abc" and "x12_abc" are not account 12's. In an
// owned bucket the owner may touch any key and another account none, even one carrying its own
// number.
TEST(S3Access, SharedBucketKeysBelongToTheAccountTheyName) {
  test::TempDir dir;
  auto db = OpenServiceDatabase(dir.Path());  // no shares: every account reads its own only
  const std::optional<std::int64_t> shared;
  struct Case {
    std::optional<std::int64_t> owner;
    std::int64_t account;
    const char* key;
    ObjectAccess access;
    bool allowed;
  } cases[] = {
      {shared, 12, "12_0cc175b9c0f1b6a831c399e269772661", ObjectAccess::Write, true},
      {shared, 12, "12_0cc175b9c0f1b6a831c399e269772661", ObjectAccess::Read, true},
      {shared, 1, "12_0cc175b9c0f1b6a831c399e269772661", ObjectAccess::Write, false},
      {shared, 1, "12_0cc175b9c0f1b6a831c399e269772661", ObjectAccess::Read, false},
      {shared, 12, "120_abc", ObjectAccess::Write, false},
      {shared, 12, "12abc", ObjectAccess::Read, false},
      {shared, 12, "x12_abc", ObjectAccess::Write, false},
      {7, 7, "anything/at all", ObjectAccess::Write, true},
      {7, 7, "12_abc", ObjectAccess::Read, true},
      {7, 12, "12_abc", ObjectAccess::Read, false},
      {7, 12, "12_abc", ObjectAccess::Write, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MayAccessObject(*db, c.owner, c.account, c.key, c.access), c.allowed)
        << c.account << " " << c.key << " " << static_cast<int>(c.access);
  // Without shares an account reads only keys with its own number.
  EXPECT_TRUE(MayReadSharedObject(*db, 12, "12_abc"));
  EXPECT_FALSE(MayReadSharedObject(*db, 12, "13_abc"));
}

TEST(S3Access, ListingsOfTheSharedBucketShowOwnKeysOnly) {
  const std::optional<std::int64_t> shared;
  // On the shared bucket the prefix is narrowed to the caller's "<id>_": "" and "1" become "12_",
  // "12_ab" stays, and a prefix that cannot match, like "13", gives no listing at all.
  EXPECT_EQ(VisibleListPrefix(shared, 12, ""), "12_");
  EXPECT_EQ(VisibleListPrefix(shared, 12, "1"), "12_");
  EXPECT_EQ(VisibleListPrefix(shared, 12, "12_ab"), "12_ab");
  EXPECT_EQ(VisibleListPrefix(shared, 12, "13"), std::nullopt);
  EXPECT_EQ(VisibleListPrefix(shared, 1, "12_"), std::nullopt);
  // An owned bucket's prefix is passed through unchanged.
  EXPECT_EQ(VisibleListPrefix(std::optional<std::int64_t>(7), 7, "x"), "x");
  // The shared bucket is open to any account; an owned one only to its owner.
  EXPECT_TRUE(MayUseBucket(shared, 12));
  EXPECT_TRUE(MayUseBucket(7, 7));
  EXPECT_FALSE(MayUseBucket(7, 12));
}

}  // namespace
}  // namespace vh::service
