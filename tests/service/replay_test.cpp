#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "service/files.h"
#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

constexpr const char* kDeleteFilePath = "/interface/win/delonefile_d.php";

// One signed request as it went over the wire, to be sent again unchanged.
struct CapturedRequest {
  std::string path, body;
  std::vector<std::string> headers;

  test::HttpsReply SendTo(const test::ServiceProcess& service) const {
    return test::PostForm(service, path, body, headers);
  }
};

CapturedRequest SignedDeletion(const Client& who, const std::string& password,
                               const std::string& name) {
  const std::string date = web::DateTextNow();
  return {kDeleteFilePath,
          web::EncodeFormBody({"userid=" + who.userid, "folderid=" + who.root, "pcid=" + who.pcid,
                               "filename=" + base::Base64Encode(name)}),
          {"date: " + date, "Authorization: " + web::RequestSignature(who.userid + who.pcid, date,
                                                                      base::MD5Text(password))}};
}

// The client itself may send the same bytes twice within the second its date names; a copy sent
// later is a replay.
void WaitPastTheSameMoment() { std::this_thread::sleep_for(std::chrono::milliseconds(2500)); }

TEST(SignedRequestReplay, AnImmediateRepeatIsAnsweredAsTheClientMaySendOne) {
  test::ServiceProcess service;
  Client ann(service, "ann@example.com", "pw-ann");
  const CapturedRequest deletion = SignedDeletion(ann, "pw-ann", "a.txt");
  EXPECT_EQ(deletion.SendTo(service).Lines().at(0), "1");
  EXPECT_EQ(deletion.SendTo(service).Lines().at(0), "1");
}

TEST(SignedRequestReplay, AnExactRepeatIsRefusedAndChangesNothing) {
  test::ServiceProcess service;
  Client ann(service, "ann@example.com", "pw-ann");
  ASSERT_EQ(ann.Report({ann.root, test::ContentId("one"), "a.txt", ann.pcid, "0", "10"}).at(0), "1");
  const CapturedRequest deletion = SignedDeletion(ann, "pw-ann", "a.txt");
  ASSERT_EQ(deletion.SendTo(service).Lines().at(0), "1");
  // The file comes back: a later upload of the name restores it.
  ASSERT_EQ(ann.Report({ann.root, test::ContentId("one"), "a.txt", ann.pcid, "1", "10"}).at(0), "2");

  WaitPastTheSameMoment();
  EXPECT_EQ(deletion.SendTo(service).Lines().at(0), "0");
  EXPECT_EQ(FindFile(*test::OpenStateOf(service), ann.root, "a.txt")->act, "R");
}

TEST(SignedRequestReplay, TheSameFieldsSignedAgainAreAccepted) {
  test::ServiceProcess service;
  Client ann(service, "ann@example.com", "pw-ann");
  for (const char* name : {"a.txt", "b.txt"})
    ASSERT_EQ(ann.Report({ann.root, test::ContentId(name), name, ann.pcid, "0", "10"}).at(0), "1");
  // One signature over the same values and date, but another file: not a repeat.
  const CapturedRequest first = SignedDeletion(ann, "pw-ann", "a.txt");
  CapturedRequest second = SignedDeletion(ann, "pw-ann", "b.txt");
  second.headers = first.headers;
  EXPECT_EQ(first.SendTo(service).Lines().at(0), "1");
  EXPECT_EQ(second.SendTo(service).Lines().at(0), "1");
  EXPECT_EQ(FindFile(*test::OpenStateOf(service), ann.root, "b.txt")->act, "D");
}

TEST(SignedRequestReplay, ARepeatedSignInIsNotTakenForAWrongPassword) {
  test::ServiceProcess service;
  ASSERT_EQ(test::Register(service, test::RegistrationForm{}).Lines().at(0), "1");
  const test::SignInForm form;
  ASSERT_EQ(test::SignIn(service, form).Lines().at(0), "1");
  WaitPastTheSameMoment();
  EXPECT_EQ(test::SignIn(service, form).Lines().at(0), "0");
}

}  // namespace
}  // namespace vh::service
