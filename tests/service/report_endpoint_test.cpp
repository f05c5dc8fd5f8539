#include <gtest/gtest.h>

#include <regex>

#include "tests/service/file_requests.h"
#include "tests/support/process.h"

namespace vh::service {
namespace {

using test::Client;
using test::IndexRows;

constexpr const char* kReportPath = "/interface/win/report_d.php";
constexpr const char* kLongAgo = "2000-01-01 00:00:00";

class ReportEndpointTest : public ::testing::Test {
 protected:
  test::HttpsReply Report(const std::string& pcid, const std::string& since, const std::string& password = "") {
    return ann.Post(kReportPath, {"userid=" + ann.userid, "pcid=" + pcid, "reporttime=" + since},
                    ann.userid + pcid, password);
  }
  // The names in one table of the report, decoded.
  std::vector<std::string> Names(const std::string& document, const std::string& table, const std::string& column) {
    std::vector<std::string> names;
    for (auto& row : IndexRows(document, table)) names.push_back(*base::Base64Decode(row[column]));
    return names;
  }
  void Upload(const std::string& folder, const std::string& name, const std::string& on) {
    ASSERT_EQ(ann.Report({folder, test::ContentId(name), name, on}).at(0), "1") << name;
  }
  void Backdate(const std::string& name, const std::string& when) {
    test::OpenStateOf(service)->Execute("UPDATE files SET modified_at = ? WHERE file_name = ?", {when, name});
  }

  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  std::string pc2 = ann.SecondComputer("ann-desktop");
};

TEST_F(ReportEndpointTest, AChangeIsReportedToTheOtherComputersOnly) {
  const std::string docs = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "Dócs"), "1");
  Upload(docs, "plan.txt", ann.pcid);

  const auto to_other = Report(pc2, kLongAgo);
  ASSERT_EQ(to_other.status, 200);
  const auto folders = IndexRows(to_other.body, "folderlist");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].at("folderid"), docs);
  EXPECT_EQ(folders[0].at("prefolderid"), ann.root);
  EXPECT_EQ(*base::Base64Decode(folders[0].at("foldername")), "Dócs");
  EXPECT_EQ(folders[0].at("act"), "A");
  EXPECT_EQ(folders[0].at("pcid"), ann.pcid);
  const auto files = IndexRows(to_other.body, "s3synchronize");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].at("s3fileid"), test::ContentId("plan.txt"));
  EXPECT_EQ(files[0].at("folderid"), docs);
  EXPECT_EQ(*base::Base64Decode(files[0].at("filename")), "plan.txt");
  EXPECT_EQ(files[0].at("act"), "A");
  EXPECT_EQ(files[0].at("version"), "1");
  EXPECT_EQ(files[0].at("size"), "10");
  EXPECT_EQ(files[0].at("pcid"), ann.pcid);
  EXPECT_FALSE(files[0].at("lastmodifiedtime").empty());

  const auto to_maker = Report(ann.pcid, kLongAgo);
  EXPECT_TRUE(IndexRows(to_maker.body, "folderlist").empty());
  EXPECT_TRUE(IndexRows(to_maker.body, "s3synchronize").empty());
  EXPECT_EQ(IndexRows(to_maker.body, "reporttime").size(), 1u);
}

TEST_F(ReportEndpointTest, ReportsChangesFromTheReportTimeOnInclusively) {
  Upload(ann.root, "old.txt", ann.pcid);
  Upload(ann.root, "new.txt", ann.pcid);
  Backdate("old.txt", "2001-06-01 10:00:00");
  Backdate("new.txt", "2001-06-01 10:00:05");
  struct Case {
    const char* since;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"2001-06-01 09:59:59", {"old.txt", "new.txt"}},
      {"2001-06-01 10:00:00", {"old.txt", "new.txt"}},  // the same second counts
      {"2001-06-01 10:00:01", {"new.txt"}},
      {"2001-06-01 10:00:06", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Names(Report(pc2, c.since).body, "s3synchronize", "filename"), c.names) << c.since;
}

// A report holds exactly the changes up to the time it answers: one that has seen it has seen
// everything stamped up to that time and nothing later, which a folder deletion's "seen" says.
// A change stamped later (a writer's stamp may lie ahead of the clock) comes with the next one.
TEST_F(ReportEndpointTest, AChangeStampedAfterTheTimeAReportAnswersComesWithTheNextReport) {
  Upload(ann.root, "now.txt", ann.pcid);
  Upload(ann.root, "later.txt", ann.pcid);
  Backdate("later.txt", "2999-01-01 00:00:00");
  const auto reply = Report(pc2, kLongAgo);
  EXPECT_EQ(Names(reply.body, "s3synchronize", "filename"), std::vector<std::string>{"now.txt"});
  EXPECT_EQ(Names(Report(pc2, "2999-01-01 00:00:00").body, "s3synchronize", "filename"), std::vector<std::string>{})
      << "still ahead of the time answered";
}

TEST_F(ReportEndpointTest, ReportsDeletionsOfFoldersAndTheirFiles) {
  const std::string docs = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(docs, ann.root, "docs"), "1");
  Upload(docs, "a.txt", ann.pcid);
  ASSERT_EQ(ann.DeleteFolder(docs), "1");

  const std::string body = Report(pc2, kLongAgo).body;
  const auto folders = IndexRows(body, "folderlist");
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].at("act"), "D");
  const auto files = IndexRows(body, "s3synchronize");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].at("act"), "D");
}

// Renamed and deleted on one computer, then given a folder inside on another that had heard of
// neither: the folder is live again under its last name, and every computer hears of it, also the
// one that made it live again, which still has it under its old name.
TEST_F(ReportEndpointTest, AFolderMadeLiveAgainByAFolderMadeInsideIsReportedToEveryComputer) {
  Client laptop = ann;
  laptop.pcid = pc2;
  const std::string omega = base::NewGuidText();
  ASSERT_EQ(ann.CreateFolder(omega, ann.root, "omega"), "1");
  ASSERT_EQ(laptop.UpdateFolder(omega, "draft"), "1");
  ASSERT_EQ(laptop.DeleteFolder(omega), "1");
  ASSERT_EQ(ann.CreateFolder(base::NewGuidText(), omega, "notes"), "1");

  for (const std::string& computer : {ann.pcid, pc2}) {
    std::vector<std::string> rows;
    for (auto& row : IndexRows(Report(computer, kLongAgo).body, "folderlist"))
      if (row.at("folderid") == omega) rows.push_back(*base::Base64Decode(row.at("foldername")) + " " + row.at("act"));
    EXPECT_EQ(rows, std::vector<std::string>{"draft A"}) << "computer " << computer;
  }
}

TEST_F(ReportEndpointTest, AnswersTheServiceTimeNowAndNoRowsForAnUnreadableReportTime) {
  Upload(ann.root, "a.txt", ann.pcid);
  const std::regex service_time(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
  for (const char* since : {"", "yesterday", "2001-01-01", "2001-01-01 00:00:00x", "2001-01-01T00:00:00"}) {
    const auto reply = Report(pc2, since);
    ASSERT_EQ(reply.status, 200) << since;
    EXPECT_TRUE(IndexRows(reply.body, "folderlist").empty()) << since;
    EXPECT_TRUE(IndexRows(reply.body, "s3synchronize").empty()) << since;
    const auto times = IndexRows(reply.body, "reporttime");
    ASSERT_EQ(times.size(), 1u) << since;
    EXPECT_TRUE(std::regex_match(times[0].at("reporttime"), service_time)) << times[0].at("reporttime");
  }
  // The time answered is the service clock's: a change made after it is reported from it on.
  Backdate("a.txt", "2001-01-01 00:00:00");  // else it may fall in the same second, reported again
  const std::string now = IndexRows(Report(pc2, kLongAgo).body, "reporttime").at(0).at("reporttime");
  Upload(ann.root, "b.txt", ann.pcid);
  // Once the clock reaches its stamp, which may lie a second ahead.
  EXPECT_TRUE(test::WaitUntil([&] {
    return Names(Report(pc2, now).body, "s3synchronize", "filename") == std::vector<std::string>{"b.txt"};
  }));
  // A computer that applied that report has seen what is stamped up to its time, and no more: a
  // change made after it, even in the same second, is stamped later (a folder deletion keeps it).
  EXPECT_GT(test::OpenStateOf(service)->QueryText("SELECT modified_at FROM files WHERE file_name = 'b.txt'"), now);
}

TEST_F(ReportEndpointTest, RefusesBadSignaturesAndOtherAccountsComputers) {
  Client bob{service, "bob@example.com", "pw-bob"};
  struct Case {
    const char* what;
    std::string pcid, password;
  };
  const Case cases[] = {
      {"bad signature", pc2, "wrong"},
      {"another account's computer", bob.pcid, ""},
      {"not a number", pc2 + "x", ""},
  };
  for (const Case& c : cases) {
    const auto reply = Report(c.pcid, kLongAgo, c.password);
    EXPECT_EQ(reply.Lines().at(0), "0") << c.what;
    EXPECT_EQ(reply.body.find("<table"), std::string::npos) << c.what;
  }
  // A field missing.
  const auto missing = ann.Post(kReportPath, {"userid=" + ann.userid, "pcid=" + pc2}, ann.userid + pc2);
  EXPECT_EQ(missing.Lines().at(0), "0");
}

}  // namespace
}  // namespace vh::service
