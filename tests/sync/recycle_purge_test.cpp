// Purging the recycle bin through the client's typed calls, with objects the client's own object
// store put there encrypted as an upload does: the answer is the bytes in use the service then
// counts, which a sign-in reports too.
#include <gtest/gtest.h>

#include "tests/sync/download_fixture.h"
#include "web/file_calls.h"
#include "web/folder_requests.h"
#include "web/history_calls.h"

namespace vh::sync::test {
namespace {

using namespace std::chrono_literals;

class RecyclePurgeTest : public DownloadWorkerTest {
 protected:
  web::Caller Caller() const {
    return {WebContext(), account.account_number, account.computer_number, account.password_digest, {}};
  }
  std::int64_t BytesInUseAtSignIn() {
    web::AccountInfo info;
    EXPECT_EQ(web::CheckUser(WebContext(), kUser, account.password_digest, "PC", info, {}), web::kAccountSignedIn);
    return info.total_use_size;
  }
  long ObjectStatus(const std::string& md5) {
    return s3->GetS3Object("vadire", ObjectName(md5), [](std::string_view) { return true; });
  }
};

TEST_F(RecyclePurgeTest, APurgeAnswersTheBytesInUseLeftOnceTheObjectsOnlyItNamedAreGone) {
  const web::Caller caller = Caller();
  const std::string work = base::NewGuidText();
  ASSERT_TRUE(web::AddWatcherDir(caller, work, "Work", "/home/u/Work"));
  const std::string old_plain(5000, 'o'), kept_plain(700, 'k');
  const std::string old_content = Store(old_plain), kept_content = Store(kept_plain);
  ASSERT_EQ(web::ReportUpload(caller, {work, old_content, "a.txt", 0, 5000}).code, 1);
  ASSERT_EQ(web::ReportUpload(caller, {work, kept_content, "a.txt", 1, 700}).code, 5);
  ASSERT_EQ(web::ReportUpload(caller, {work, kept_content, "b.txt", 0, 700}).code, 1);
  ASSERT_TRUE(web::ReportFileDeleted(caller, {work, "a.txt", 2}, 10ms));
  const std::int64_t before = BytesInUseAtSignIn();
  const auto old_object = static_cast<std::int64_t>(ObjectOf(old_plain).size());
  ASSERT_EQ(before, old_object + static_cast<std::int64_t>(ObjectOf(kept_plain).size()));

  const std::int64_t after = web::EmptyDeletedFiles_onefile(caller, {work, "a.txt"});
  EXPECT_EQ(after, before - old_object);
  EXPECT_EQ(BytesInUseAtSignIn(), after);
  EXPECT_EQ(ObjectStatus(old_content), 404);
  EXPECT_EQ(ObjectStatus(kept_content), 200);  // b.txt still names it

  // Emptying what is left leaves nothing stored: the answer "0" reads as a failure, though the
  // purge happened.
  ASSERT_TRUE(web::ReportFileDeleted(caller, {work, "b.txt", 1}, 10ms));
  EXPECT_EQ(web::EmptyDeletedFiles(caller), 0);
  EXPECT_EQ(BytesInUseAtSignIn(), 0);
  EXPECT_EQ(ObjectStatus(kept_content), 404);
}

}  // namespace
}  // namespace vh::sync::test
