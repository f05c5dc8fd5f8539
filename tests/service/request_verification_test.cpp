/*
 * Checks the verdict VerifySignedRequest gives a signed form request against accounts in a real
 * service database. SetUp creates two accounts. Verify parses a body, signs the given fields and a
 * date text with the signer's stored password digest, and asks for a verdict at the fixed kNow, so
 * only the signed date moves with `when`. The tests expect a signer only on acceptance.
 */
#include "service/request_verification.h"

#include <gtest/gtest.h>

#include <string>

#include "service/accounts.h"
#include "service/service_database.h"
#include "base/digest.h"
#include "tests/support/temp_dir.h"
#include "web/signature.h"

namespace vh::service {
namespace {

// Fixed clock for every verification, so the date window is measured from a known instant and not
// from the real time.
constexpr std::time_t kNow = 1700000000;

class RequestVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ann_ = Add("ann@example.com", "ann-password", "ANNPUBLICKEY00000001");
    bob_ = Add("bob@example.com", "bob-password", "BOBPUBLICKEY00000001");
  }

  Account Add(const std::string& name, const std::string& password, const std::string& public_key) {
    // The stored password digest is the MD5 text of the password; Verify later signs with that
    // digest.
    auto account = CreateAccount(*db_, {name, base::MD5Text(password), "", 10, public_key, "secret"});
    EXPECT_TRUE(account.has_value());
    return *account;
  }

  // A form of the given body, signed by `signer` over `signed_fields` at `when`.
  Verification Verify(const std::string& body, const Account& signer, const std::string& signed_fields,
                      std::time_t when = kNow) {
    // The same date text is signed and handed in as the request's date, while the check runs at
    // kNow; for example, when = kNow - 900 sends a date exactly 15 minutes old.
    const std::string date = web::DateText(when);
    const auto form = RequestForm::Parse(body);
    EXPECT_TRUE(form.has_value());
    return VerifySignedRequest(*db_, *form, date,
                               web::RequestSignature(signed_fields, date, signer.password_digest),
                               signed_fields, kNow);
  }

  test::TempDir dir_;
  // Declared after dir_, so the folder exists when the database opens in it, and the database is
  // closed before the folder goes.
  std::unique_ptr<store::Database> db_ = OpenServiceDatabase(dir_.Path());
  Account ann_, bob_;
};

TEST_F(RequestVerificationTest, VerdictsForEachWayARequestCanGoWrong) {
  const std::string ann_id = std::to_string(ann_.id), bob_id = std::to_string(bob_.id);
  struct Case {
    const char* name;
    std::string body;
    const Account* signer;
    std::time_t when;
    Verdict verdict;
  };
  // The window is inclusive: 15 * 60 = 900 seconds either side is accepted, 901 is BadDate. A
  // malformed, repeated or absent account number gets UnknownAccount rather than a verdict of its
  // own.
  const Case cases[] = {
      {"by number", "userid=" + ann_id + "&pcid=1", &ann_, kNow, Verdict::Accepted},
      {"by name", "username=ann@example.com", &ann_, kNow, Verdict::Accepted},
      {"number and matching name", "userid=" + ann_id + "&username=ann@example.com", &ann_, kNow, Verdict::Accepted},
      {"15 minutes early is still in time", "userid=" + ann_id, &ann_, kNow - 15 * 60, Verdict::Accepted},
      {"signed by another account", "userid=" + ann_id, &bob_, kNow, Verdict::BadSignature},
      {"another account's number, own name", "userid=" + ann_id + "&username=bob@example.com", &ann_, kNow,
       Verdict::AccountMismatch},
      {"unknown number", "userid=999", &ann_, kNow, Verdict::UnknownAccount},
      {"malformed number", "userid=1x", &ann_, kNow, Verdict::UnknownAccount},
      {"repeated number", "userid=" + ann_id + "&userid=" + bob_id, &ann_, kNow, Verdict::UnknownAccount},
      {"names no account", "pcid=1", &ann_, kNow, Verdict::UnknownAccount},
      {"unknown name", "username=eve@example.com", &ann_, kNow, Verdict::UnknownAccount},
      {"too early", "userid=" + ann_id, &ann_, kNow - 15 * 60 - 1, Verdict::BadDate},
      {"too late", "userid=" + ann_id, &ann_, kNow + 15 * 60 + 1, Verdict::BadDate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case signs "fields" followed by its body, so the signed text differs from case to case
    // but is the same for signer and verifier.
    const Verification v = Verify(c.body, *c.signer, "fields" + c.body, c.when);
    EXPECT_EQ(v.verdict, c.verdict);
    // A signer is expected exactly when the verdict is Accepted.
    EXPECT_EQ(v.signer.has_value(), c.verdict == Verdict::Accepted);
    if (v.signer) {
      // Every accepted case names ann, so an accepted signer must be her account.
      EXPECT_EQ(v.signer->id, ann_.id);
    }
  }
}

TEST_F(RequestVerificationTest, TheSignatureCoversTheSignedFieldsAndTheDate) {
  const auto form = RequestForm::Parse("userid=" + std::to_string(ann_.id));
  ASSERT_TRUE(form);
  const std::string date = web::DateText(kNow);
  // Signed over the fields "12" and the date text of kNow; each later call changes one input
  // against this one signature.
  const std::string signature = web::RequestSignature("12", date, ann_.password_digest);
  EXPECT_EQ(VerifySignedRequest(*db_, *form, date, signature, "12", kNow).verdict, Verdict::Accepted);
  // Different signed fields with the same signature: the fields are covered.
  EXPECT_EQ(VerifySignedRequest(*db_, *form, date, signature, "13", kNow).verdict, Verdict::BadSignature);
  // A date one second later still lies in the window, so BadSignature shows that the date itself
  // is covered by the signature.
  EXPECT_EQ(VerifySignedRequest(*db_, *form, web::DateText(kNow + 1), signature, "12", kNow).verdict,
            Verdict::BadSignature);
  // An empty date is reported as BadDate, not as a bad signature.
  EXPECT_EQ(VerifySignedRequest(*db_, *form, "", signature, "12", kNow).verdict, Verdict::BadDate);
}

}  // namespace
}  // namespace vh::service
