/*
 * Tests the client's report poll, which posts the stored report time to the service and reads back
 * an XML reply of folder rows, file rows and a new report time. A canned server answers each
 * request with the reply the test queues, and an upload world supplies the local database and the
 * engine's two report queues. A reply is either taken whole or refused whole. When it is taken,
 * its rows are queued in order and the new time is stored. When it is refused, nothing is queued
 * and the old time stays. Later tests cover retry, stopping, and a poll against a registered
 * account with two computers.
 */
#include "sync/report_poll.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/base64.h"
#include "sync/seen_up_to.h"
#include "tests/support/canned_server.h"
#include "tests/sync/upload_fixture.h"
#include "web/form_encoding.h"
#include "web/signature.h"

namespace vh::sync {
namespace {

using namespace std::chrono_literals;
using test::CannedReply;

// kOldTime is seeded as the stored report time, so every request carries it. kNewTime is the time
// that good replies return and the time their rows are stamped with.
constexpr const char* kOldTime = "2001-01-01 00:00:00";
constexpr const char* kNewTime = "2001-01-02 03:04:05";

std::string B64(const std::string& text) { return base::Base64Encode(text); }

// The name arrives already Base64-encoded, as the service sends it. The act is always A and the
// computer is always 9, which differs from this world's computer 3.
std::string FolderRow(const std::string& id, const std::string& parent, const std::string& name_b64) {
  return "<row><folderid>" + id + "</folderid><prefolderid>" + parent + "</prefolderid><foldername>" + name_b64 +
         "</foldername><act>A</act><lastmodifiedtime>" + kNewTime + "</lastmodifiedtime><pcid>9</pcid></row>";
}

// The size 12345678901 is larger than any 32-bit integer. Expecting it back unchanged shows that
// the queued size keeps all 64 bits.
std::string FileRow(const std::string& folder, const std::string& name_b64, const std::string& act = "E") {
  return "<row><id>4</id><s3fileid>0cc175b9c0f1b6a831c399e269772661</s3fileid><folderid>" + folder +
         "</folderid><act>" + act + "</act><filename>" + name_b64 +
         "</filename><version>3</version><size>12345678901</size><pcid>9</pcid><lastmodifiedtime>" + kNewTime +
         "</lastmodifiedtime></row>";
}

// The tables are always written in the order folderlist, s3synchronize, reporttime. The
// unreadable-reply cases drop exactly one of them.
std::string Report(const std::string& folders, const std::string& files, const std::string& times) {
  return "<?xml version=\"1.0\"?><index><table name=\"folderlist\">" + folders +
         "</table><table name=\"s3synchronize\">" + files + "</table><table name=\"reporttime\">" + times +
         "</table></index>";
}

std::string TimeRow(const std::string& time) { return "<row><reporttime>" + time + "</reporttime></row>"; }

// A poll against a server that answers what the test says.
class ReportPollTest : public ::testing::Test {
 protected:
  // Account 7 and computer 3 are the values the request must carry and sign.
  ReportPollTest() : world(server.Url(), "", "http://127.0.0.1:1") {
    world.userid = 7;
    world.pcid = 3;
    world.password_digest = "5f933566e6a228758725650790720349";
    // The seeded row gives StoredReportTime its starting value, kOldTime.
    world.db->Execute("insert into userlastupdate(userid,lastupdatetime,reporttime,pcid) values(7,?,?,3)",
                      {kOldTime, kOldTime});
  }
  // Each Poll queues exactly one reply and makes exactly one request, starting from whatever time
  // is stored at that moment.
  bool Poll(const std::string& body) {
    server.Queue({CannedReply(200, "text/xml", body)});
    WorkerContext ctx = world.Context();
    return GetReportData(ctx, StoredReportTime(*world.db), {});
  }
  std::string ReportTime() { return StoredReportTime(*world.db); }
  // Queued adds both queues together, so a count of 0 means no folder row and no file row was
  // kept.
  int Queued() { return world.engine.ReportFolderList.Count() + world.engine.ReportFileList.Count(); }

  test::CannedServer server;
  testing::UploadWorld world;
};

TEST_F(ReportPollTest, SendsTheReportTimeSignedOverAccountAndComputer) {
  ASSERT_TRUE(Poll(Report("", "", TimeRow(kNewTime))));
  const auto received = server.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].target, "/interface/win/report_d.php");
  std::vector<web::FormField> fields;
  ASSERT_TRUE(web::DecodeFormBody(received[0].body, fields));
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields[0].name + "=" + fields[0].value, "userid=7");
  EXPECT_EQ(fields[1].name + "=" + fields[1].value, "pcid=3");
  // The third field is the time that was stored before the poll, not the one in the reply.
  EXPECT_EQ(fields[2].name + "=" + fields[2].value, std::string("reporttime=") + kOldTime);
  // The signed text "73" is the account number 7 followed by the computer number 3, both set in
  // the constructor. It is signed together with the request's own date header.
  EXPECT_EQ(received[0].Header("Authorization"),
            web::RequestSignature("73", received[0].Header("date"), world.password_digest));
}

TEST_F(ReportPollTest, QueuesFoldersThenFilesAndRecordsTheNewTime) {
  // Folder and file rows are queued in reply order. The names are decoded from Base64, so a space
  // and non-ASCII letters survive.
  ASSERT_TRUE(Poll(Report(FolderRow("F2", "F1", B64("Fotos été")) + FolderRow("F3", "F2", B64("2024")),
                          FileRow("F3", B64("a b.txt")) + FileRow("F1", B64("gone.txt"), "D"), TimeRow(kNewTime))));
  const auto folders = world.engine.ReportFolderList.Collect([](const TReportFolderInfo& t) {
    // A folder gets InTime > 0 when it is queued. A file keeps 0, which std::to_string of a double
    // prints as "0.000000".
    return t.folderid + "|" + t.prefolderid + "|" + t.foldername + "|" + t.act + "|" + t.lastmodifiedtime + "|" +
           std::to_string(t.pcid) + "|" + (t.InTime > 0 ? "timed" : "untimed");
  });
  EXPECT_EQ(folders, (std::vector<std::string>{std::string("F2|F1|Fotos été|A|") + kNewTime + "|9|timed",
                                               std::string("F3|F2|2024|A|") + kNewTime + "|9|timed"}));
  const auto files = world.engine.ReportFileList.Collect([](const TReportFileInfo& t) {
    return t.s3fileid + "|" + t.folderid + "|" + t.FileName + "|" + std::to_string(t.version) + "|" + t.act + "|" +
           std::to_string(t.filesize) + "|" + std::to_string(t.pcid) + "|" + std::to_string(t.InTime);
  });
  EXPECT_EQ(files, (std::vector<std::string>{
                       "0cc175b9c0f1b6a831c399e269772661|F3|a b.txt|3|E|12345678901|9|0.000000",
                       "0cc175b9c0f1b6a831c399e269772661|F1|gone.txt|3|D|12345678901|9|0.000000"}));
  EXPECT_EQ(ReportTime(), kNewTime);
}

TEST_F(ReportPollTest, AnEmptyReportChangesNothingButTheReportTime) {
  ASSERT_TRUE(Poll(Report("", "", TimeRow(kNewTime))));
  EXPECT_EQ(Queued(), 0);
  EXPECT_EQ(ReportTime(), kNewTime);
}

TEST_F(ReportPollTest, AnUnreadableReportQueuesNothingAndKeepsTheReportTime) {
  const std::string good_rows = FolderRow("F2", "F1", B64("x"));
  const std::string file_rows = FileRow("F1", B64("y"));
  struct Case {
    const char* what;
    std::string body;
  };
  // Every case except "not XML" contains a good folder row. The whole reply must still be refused,
  // with no partial queueing.
  const Case cases[] = {
      {"not XML", "<index><table name=\"folderlist\">" + good_rows},
      {"no folder table",
       "<index><table name=\"s3synchronize\">" + file_rows + "</table><table name=\"reporttime\">" +
           TimeRow(kNewTime) + "</table></index>"},
      {"no file table",
       "<index><table name=\"folderlist\">" + good_rows + "</table><table name=\"reporttime\">" +
           TimeRow(kNewTime) + "</table></index>"},
      {"no time table",
       "<index><table name=\"folderlist\">" + good_rows + "</table><table name=\"s3synchronize\">" + file_rows +
           "</table></index>"},
      {"a row without a column", Report(good_rows, "<row><id>1</id></row>", TimeRow(kNewTime))},
      {"a time row without its column", Report(good_rows, file_rows, "<row><time>x</time></row>")},
      {"an empty body", ""},
  };
  // A failed poll leaves the queues empty and the time old. The cases therefore run one after
  // another without resetting anything between them.
  for (const Case& c : cases) {
    EXPECT_FALSE(Poll(c.body)) << c.what;
    EXPECT_EQ(Queued(), 0) << c.what;
    EXPECT_EQ(ReportTime(), kOldTime) << c.what;
  }
}

TEST_F(ReportPollTest, RowsWithUnsafeNamesOrMalformedNumbersAreSkippedAndTheRestQueued) {
  std::string folders, files;
  // The length is given explicitly, so the string keeps its embedded NUL. The names tested are a
  // slash, the two dot names, an empty name and a name with a NUL, each used for a folder row and
  // a file row.
  for (const std::string& bad : {std::string("a/b"), std::string(".."), std::string("."), std::string(),
                                 std::string("x\0y", 3)}) {
    folders += FolderRow("FX", "F1", B64(bad));
    files += FileRow("F1", B64(bad));
  }
  const std::string big = FileRow("F1", B64("big.txt"));
  // This replaces the 11 digits of the size with "big", so the size no longer parses as a number.
  files += std::string(big).replace(big.find("12345678901"), 11, "big");
  folders += FolderRow("F2", "F1", B64("ok"));
  files += FileRow("F1", B64("ok.txt"));
  // Rows that are bad one by one do not make the whole reply fail. Only they are skipped, and the
  // new time is still stored.
  ASSERT_TRUE(Poll(Report(folders, files, TimeRow(kNewTime))));
  EXPECT_EQ(world.engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t.foldername; }),
            std::vector<std::string>{"ok"});
  EXPECT_EQ(world.engine.ReportFileList.Collect([](const TReportFileInfo& t) { return t.FileName; }),
            std::vector<std::string>{"ok.txt"});
  EXPECT_EQ(ReportTime(), kNewTime);
}

// Reports overlap, and the first after an index download repeats what the index brought. A
// repeat queued would count as a change still on its way: a folder deletion made here would then
// say less was seen than was, and be refused.
TEST_F(ReportPollTest, RowsTheIndexAlreadyHoldsAreNotQueuedAndDoNotHoldBackWhatIsSeen) {
  // The index already holds folder F2 under the name "held", a.txt at version 3 with act E, and
  // d.txt at version 3 with act D.
  world.db->Execute("insert into folderlist(userid,folderid,prefolderid,foldername,local_path,Act,lastmodifiedtime,pcid)"
                    " values(7,'F2','F1','held','/x/held','A',?,9)",
                    {kNewTime});
  world.db->Execute("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize,"
                    "pcid,lastmodifiedtime) values(7,'0cc175b9c0f1b6a831c399e269772661','F1','/x/a.txt','E','a.txt',"
                    "3,1,9,?),(7,'0cc175b9c0f1b6a831c399e269772661','F1','/x/d.txt','D','d.txt',3,1,9,?)",
                    {kNewTime, kNewTime});
  const std::string renamed = FolderRow("F2", "F1", B64("new name"));
  const std::string older_version = [] {
    std::string row = FileRow("F1", B64("a.txt"));
    // This replaces "<version>3", which is 10 characters, with "<version>2". The reply then
    // carries an older version of a.txt than the index holds.
    return row.replace(row.find("<version>3"), 10, "<version>2");
  }();
  // A row is dropped only when it matches the index exactly. The rename of F2, a.txt at version 2,
  // d.txt with act E instead of D, and the unknown new.txt are all queued. The exact repeats of
  // F2, a.txt and d.txt are dropped.
  ASSERT_TRUE(Poll(Report(FolderRow("F2", "F1", B64("held")) + renamed,
                          FileRow("F1", B64("a.txt")) + FileRow("F1", B64("d.txt"), "D") + older_version +
                              FileRow("F1", B64("d.txt")) + FileRow("F1", B64("new.txt")),
                          TimeRow(kNewTime))));
  EXPECT_EQ(world.engine.ReportFolderList.Collect([](const TReportFolderInfo& t) { return t.foldername; }),
            std::vector<std::string>{"new name"});
  EXPECT_EQ(world.engine.ReportFileList.Collect(
                [](const TReportFileInfo& t) { return t.FileName + " v" + std::to_string(t.version) + " " + t.act; }),
            (std::vector<std::string>{"a.txt v2 E", "d.txt v3 E", "new.txt v3 E"}));

  // The queues are cleared, so the second poll starts from nothing still on its way.
  world.engine.ReportFolderList.Clear();
  world.engine.ReportFileList.Clear();
  ASSERT_TRUE(Poll(Report(FolderRow("F2", "F1", B64("held")), FileRow("F1", B64("a.txt")), TimeRow(kNewTime))));
  WorkerContext ctx = world.Context();
  // The second poll carries only repeats, so nothing is queued and the folder counts as seen up to
  // the reply's time.
  EXPECT_EQ(SeenUpTo(ctx, "F1"), kNewTime);
}

TEST_F(ReportPollTest, RepeatsAfterAFailureWithThePauseUntilAReplyIsHandled) {
  // The first two replies fail in different ways, a server error and then broken XML. Only the
  // third reply ends the loop.
  server.Queue({CannedReply(500, "text/plain", "busy"), CannedReply(200, "text/xml", "<broken"),
                CannedReply(200, "text/xml", Report("", "", TimeRow(kNewTime)))});
  WorkerContext ctx = world.Context();
  // With a 1ms pause, the two failures cost two short waits, after which the call returns true.
  EXPECT_TRUE(RunReportPoll(ctx, 1ms, {}));
  EXPECT_EQ(server.Received().size(), 3u);
  EXPECT_EQ(ReportTime(), kNewTime);
}

TEST_F(ReportPollTest, StopsWhileTheServiceKeepsFailing) {
  // Every request gets the error reply, so the poll never succeeds by itself.
  server.SetDefault(CannedReply(500, "text/plain", "busy"));
  std::stop_source stop;
  WorkerContext ctx = world.Context();
  std::thread stopper([&] {
    // After the first failure the poll pauses for an hour: the stop must cut that short.
    server.WaitForRequests(1);
    stop.request_stop();
  });
  // A false result means the loop ended because of the stop and not because a reply was handled.
  EXPECT_FALSE(RunReportPoll(ctx, 1h, stop.get_token()));
  stopper.join();
  // No reply was handled, so the stored time must stay kOldTime.
  EXPECT_EQ(ReportTime(), kOldTime);
}

// Against the real stand-in: a change made on another computer of the account is queued, one
// made on this computer is not.
class ReportPollServiceTest : public testing::RegisteredWorldTest {};

TEST_F(ReportPollServiceTest, QueuesAnotherComputersChangeAndNotThisOnes) {
  web::AccountInfo second;
  web::WebContext other{service.Url(), service.CertPath(), scratch.PathOf("Other.ini"), {}};
  // Signing in from a second computer name gives the same account a second computer number.
  ASSERT_EQ(web::CheckUser(other, kAccountEmail, base::MD5Text("pw"), "PC2", second, {}), 1);
  ASSERT_NE(second.computer_number, account.computer_number);
  for (const auto& [name, computer] : {std::pair<std::string, std::int64_t>{"theirs.txt", second.computer_number},
                                       {"mine.txt", account.computer_number}}) {
    // These rows go straight into the service's state, so the reply lists both files, each under
    // its own computer.
    ASSERT_TRUE(state->Execute(
        "INSERT INTO files(account_id,folder_id,file_name,version,content_id,size,act,computer_id,modified_at)"
        " VALUES(?,?,?,1,?,5,'A',?,'2020-05-05 05:05:05')",
        {account.account_number, world->folder_id, name, base::MD5Text(name), computer}));
  }
  // The client needs a stored report time before polling, in the same way the fixture above seeds
  // one.
  world->db->Execute("insert into userlastupdate(userid,lastupdatetime,reporttime,pcid) values(?,?,?,?)",
                     {world->userid, kOldTime, kOldTime, world->pcid});
  WorkerContext ctx = world->Context();
  ASSERT_TRUE(RunReportPoll(ctx, kReportPollPause, {}));
  EXPECT_EQ(world->engine.ReportFileList.Collect([](const TReportFileInfo& t) { return t.FileName; }),
            std::vector<std::string>{"theirs.txt"});
  EXPECT_NE(StoredReportTime(*world->db), kOldTime);
  // The new time must have the same 19-character shape as kOldTime.
  EXPECT_EQ(StoredReportTime(*world->db).size(), 19u);
}

}  // namespace
}  // namespace vh::sync
