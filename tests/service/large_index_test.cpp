// An account of 300,000 files is served its index and change report in bounded memory.
#include <gtest/gtest.h>

#include <string>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

constexpr std::int64_t kFiles = 300000;
constexpr std::int64_t kFolders = 20000;
// Far above what streaming takes, far below what holding the rows and the document would.
constexpr long kBoundKiB = 100 * 1024;

long StatusKiB(pid_t pid, const std::string& field) {
  const std::string status = test::TempDir::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const auto at = status.find(field + ":");
  return at == std::string::npos ? -1 : std::stol(status.substr(at + field.size() + 1));
}

// The `id` values of the document's s3synchronize rows, checked to be 1, 2, 3, ... in order;
// the number of rows, or -1 at the first that is not the next.
std::int64_t CountIdsInOrder(const std::string& document) {
  std::int64_t expected = 1;
  for (auto at = document.find("<id>"); at != std::string::npos; at = document.find("<id>", at)) {
    at += 4;
    if (std::stoll(document.substr(at, 12)) != expected) return -1;
    ++expected;
  }
  return expected - 1;
}

std::int64_t Count(const std::string& document, const std::string& text) {
  std::int64_t n = 0;
  for (auto at = document.find(text); at != std::string::npos; at = document.find(text, at + 1)) ++n;
  return n;
}

TEST(LargeIndex, ThreeHundredThousandRowsAreServedInBoundedMemory) {
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  const std::string pc2 = ann.SecondComputer("ann-desktop");
  {
    auto db = test::OpenStateOf(service);
    ASSERT_TRUE(db->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO files (account_id, folder_id, file_name, version, content_id, size, act, "
        "computer_id, modified_at) SELECT ?, ?, 'file ' || i || '.txt', 1, printf('%032x', i), i, "
        "'A', ?, '2026-01-02 03:04:05' FROM n",
        {kFiles, std::stoll(ann.userid), ann.root, std::stoll(ann.pcid)}));
    ASSERT_TRUE(db->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO subfolders (folder_id, account_id, parent_id, folder_name, act, modified_at, "
        "computer_id) SELECT printf('%032X', i), ?, ?, 'folder ' || i, 'A', "
        "'2026-01-02 03:04:05', ? FROM n",
        {kFolders, std::stoll(ann.userid), ann.root, std::stoll(ann.pcid)}));
  }
  const long start_kib = StatusKiB(service.Pid(), "VmRSS");
  ASSERT_GT(start_kib, 0);

  const std::string index = ann.Index();
  ASSERT_TRUE(index.ends_with("</index>")) << index.substr(0, 200);
  EXPECT_EQ(CountIdsInOrder(index), kFiles);
  EXPECT_EQ(Count(index, "<prefolderid>" + ann.root + "</prefolderid>"), kFolders);

  const test::HttpsReply report =
      ann.Post("/interface/win/report_d.php",
               {"userid=" + ann.userid, "pcid=" + pc2, "reporttime=2000-01-01 00:00:00"},
               ann.userid + pc2);
  ASSERT_TRUE(report.body.ends_with("</index>")) << report.error;
  EXPECT_EQ(CountIdsInOrder(report.body), kFiles);
  EXPECT_EQ(Count(report.body, "<row>"), kFiles + kFolders + 1);  // and the report time

  const long peak_kib = StatusKiB(service.Pid(), "VmHWM");
  EXPECT_LT(peak_kib - start_kib, kBoundKiB)
      << "resident memory grew from " << start_kib << " KiB to a peak of " << peak_kib << " KiB";
}

}  // namespace
}  // namespace vh::service
