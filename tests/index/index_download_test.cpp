/*
 * Tests the index download: a signed POST of account, computer and last-login date to the service,
 * parsing the XML reply, and storing it as one batch. Each test opens a fresh main database in a
 * temporary directory and points the web context at a canned server. That server records every
 * request and answers from a queue or from a default reply. Run drives the whole retrying run with
 * a short pause, collecting status hints and watching the stop token, while GetNewData makes a
 * single attempt. The tests then read back the requests received and the rows stored.
 */
#include "index/index_download.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "store/schema.h"
#include "tests/index/index_db.h"
#include "tests/index/index_reply.h"
#include "tests/support/canned_server.h"
#include "tests/support/temp_dir.h"
#include "tests/web/web_test_support.h"
#include "web/form_encoding.h"
#include "web/signature.h"

namespace vh::index {
namespace {

using namespace std::chrono_literals;
using test::IndexReply;
using test::Rows;
using vh::test::CannedReply;
using vh::test::CannedServer;
using Lines = std::vector<std::string>;

// Account digest shared by the fixture's account and the direct GetNewData calls; the tests check
// that the Authorization header is derived from it and that it never reaches the log.
constexpr const char* kDigest = "5f4dcc3b5aa765d61d8327deb882cf99";

// A 200 reply typed as XML, so a bad body fails in parsing rather than at the HTTP level.
CannedReply XmlReply(const std::string& body) { return CannedReply(200, "text/xml", body); }

class IndexDownloadTest : public ::testing::Test {
 protected:
  // The database must exist before any test writes to it, and base_url sends every request to the
  // canned server.
  void SetUp() override {
    db_ = store::OpenMainDatabase(dir_.Path());
    ctx_.base_url = server_.Url();
  }

  // The form fields of a request, in the order they were sent.
  static Lines FieldsOf(const vh::test::ReceivedRequest& request) {
    std::vector<web::FormField> fields;
    EXPECT_TRUE(web::DecodeFormBody(request.body, fields));
    Lines lines;
    for (const auto& f : fields) lines.push_back(f.name + "=" + f.value);
    return lines;
  }
  // Field 2 is the last-login date, since fields go out as userid, pcid, lastlogindate (see the
  // first test); at() throws if that request or field is absent, so a missing request fails the
  // test instead of reading past the end.
  std::string LastLoginDateSent(std::size_t request) { return FieldsOf(server_.Received().at(request)).at(2); }

  // The default pause of 1ms rising to 4ms keeps retrying tests fast; each hint the run reports is
  // appended to hints_ in order.
  bool Run(RetryPause pause = {1ms, 4ms}) {
    return RunIndexDownload(ctx_, *db_, account_, index_lock_, [this](const std::string& h) { hints_.push_back(h); },
                            stop_.get_token(), pause);
  }

  // Deleting first leaves exactly one row for user 7 on computer 3, holding the time as both
  // lastupdatetime and reporttime, so LastUpdateText reads only the value given.
  void SetLastUpdate(const std::string& time) {
    ASSERT_TRUE(db_->Execute("delete from userlastupdate"));
    ASSERT_TRUE(db_->Execute("insert into userlastupdate(userid,lastupdatetime,reporttime,pcid) values(7,?,?,3)",
                             {time, time}));
  }

  vh::test::TempDir dir_;
  std::unique_ptr<store::Database> db_;
  CannedServer server_;
  web::WebContext ctx_;
  // User 7 and computer 3 match the ids used in the SQL inserts and in the reply row helpers.
  IndexAccount account_{7, 3, "alice", kDigest};
  std::mutex index_lock_;
  std::stop_source stop_;
  Lines hints_;
};

// The signature covers user and computer ids joined as text (7 and 3 give "73"), plus the Date
// header, which must parse as an RFC 822 date; FullReply has three contacts, hence the count of 3.
TEST_F(IndexDownloadTest, TheRequestIsSignedOverAccountAndComputer) {
  server_.SetDefault(XmlReply(test::FullReply().Xml()));
  ASSERT_TRUE(GetNewData(ctx_, *db_, 7, 3, kDigest, "2011-01-05 09:05:03", {}));

  const auto received = server_.Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].target, "/interface/win/getnewdata_d.php");
  EXPECT_EQ(FieldsOf(received[0]), (Lines{"userid=7", "pcid=3", "lastlogindate=2011-01-05 09:05:03"}));
  const std::string date = received[0].Header("date");
  std::time_t sent_at = 0;
  EXPECT_TRUE(web::ParseDateText822(date, sent_at)) << date;
  EXPECT_EQ(received[0].Header("Authorization"), web::RequestSignature("73", date, kDigest));
  EXPECT_EQ(Rows(*db_, "select count(*) from vhfriend"), Lines{"3"});
}

// No userlastupdate row exists yet, so the date field goes out empty; the download also empties
// cannotrenamelist and stores file rows with an empty local_path, since nothing is on disk here.
TEST_F(IndexDownloadTest, TheFirstDownloadSendsAnEmptyDateAndStoresEverything) {
  ASSERT_TRUE(db_->Execute("insert into cannotrenamelist(old_localpath,new_localpath) values('/a','/b')"));
  server_.SetDefault(XmlReply(test::FullReply().Xml()));
  ASSERT_TRUE(Run());

  ASSERT_EQ(server_.Count(), 1u);
  EXPECT_EQ(LastLoginDateSent(0), "lastlogindate=");
  EXPECT_EQ(hints_, Lines{"Vanehold 1.0.2.1\nUser:alice\nStatus:Download remote file's indexes..."});
  EXPECT_EQ(Rows(*db_, "select folderid,local_path,act from localsynchronize order by rowid"),
            (Lines{"ROOT1||A", "SUB1||E"}));
  EXPECT_EQ(Rows(*db_, "select foldername from folderlisttmp where folderid = 'SUB1'"), Lines{"Déjà vu l'été"});
  EXPECT_EQ(Rows(*db_, "select * from cannotrenamelist"), Lines{});
  // The index lock must be free again once the run returns.
  EXPECT_TRUE(index_lock_.try_lock());
  index_lock_.unlock();
}

// Stored times are normalised before sending: fractional seconds dropped, missing seconds filled
// as :00, and empty or unparseable text replaced by kZeroDateText.
TEST_F(IndexDownloadTest, TheStoredTimeIsSentBackAsADateTime) {
  struct Case {
    std::string stored;
    std::string sent;
  };
  const Case cases[] = {
      {"2011-01-05 09:05:03", "2011-01-05 09:05:03"},
      {"2011-01-05 09:05:03.250", "2011-01-05 09:05:03"},  // fractional seconds cut off
      {"2011-01-05 09:05", "2011-01-05 09:05:00"},
      {"yesterday", std::string(kZeroDateText)},
      {"", std::string(kZeroDateText)},
  };
  server_.SetDefault(XmlReply(IndexReply().Xml()));  // no lastlogintime row: the stored time stays
  // Each pass makes one run and so one request, so request i carries case i's date.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SetLastUpdate(cases[i].stored);
    EXPECT_EQ(LastUpdateText(*db_), cases[i].sent) << cases[i].stored;
    ASSERT_TRUE(Run());
    EXPECT_EQ(LastLoginDateSent(i), "lastlogindate=" + cases[i].sent) << cases[i].stored;
  }
  // With no row at all the text is empty, which is why a first download sends an empty date.
  ASSERT_TRUE(db_->Execute("delete from userlastupdate"));
  EXPECT_EQ(LastUpdateText(*db_), "");
}

// The first reply has no lastlogintime row, so the stored date survives and is repeated; the
// second reply carries a new time, which only the third request sends.
TEST_F(IndexDownloadTest, AReplyWithoutALoginTimeMakesTheNextRequestRepeatTheOldDate) {
  SetLastUpdate("2011-02-02 02:02:02");
  IndexReply first;
  first.Row("vhgroup", test::GroupXml("11", "Family"));
  IndexReply second;
  second.Row("lastlogintime", test::LastLoginXml("2011-03-03 03:03:03"));
  server_.Queue({XmlReply(first.Xml()), XmlReply(second.Xml()), XmlReply(IndexReply().Xml())});

  ASSERT_TRUE(Run());
  ASSERT_TRUE(Run());
  ASSERT_TRUE(Run());
  EXPECT_EQ(LastLoginDateSent(0), "lastlogindate=2011-02-02 02:02:02");
  EXPECT_EQ(LastLoginDateSent(1), "lastlogindate=2011-02-02 02:02:02");
  EXPECT_EQ(LastLoginDateSent(2), "lastlogindate=2011-03-03 03:03:03");
}

TEST_F(IndexDownloadTest, AnUnreadableReplyStoresNothingAndTheRunRetriesAfterAPause) {
  // The first call meets the server's default reply and fails; the queued full index then gives
  // the database content, so a partial write in the cases below would show.
  ASSERT_FALSE(GetNewData(ctx_, *db_, 7, 3, kDigest, "", {}));  // the default reply "1" is no index
  server_.Queue({XmlReply(test::FullReply().Xml())});
  ASSERT_TRUE(GetNewData(ctx_, *db_, 7, 3, kDigest, "", {}));
  SetLastUpdate("2011-03-04 05:06:07");

  std::string full = test::FullReply().Xml();
  // Copies the full XML and replaces only the first occurrence of from, leaving full untouched for
  // the next case.
  auto replace = [&full](const std::string& from, const std::string& to) {
    std::string xml = full;
    xml.replace(xml.find(from), from.size(), to);
    return xml;
  };
  struct Case {
    const char* name;
    CannedReply reply;
  };
  // Four failure kinds: XML cut short by 20 characters, a dropped table, a renamed column element,
  // and an HTTP 500.
  const Case cases[] = {
      {"malformed XML", XmlReply(full.substr(0, full.size() - 20))},
      {"missing table", XmlReply(IndexReply(test::FullReply()).Drop("sharefolderfriend").Xml())},
      {"missing column", XmlReply(replace("<email>" + test::B64("dan@example.org") + "</email>",
                                          "<mail>" + test::B64("dan@example.org") + "</mail>"))},
      {"HTTP error", CannedReply(500, "text/plain", "oops")},
  };
  // Good content that differs from what is stored, so a partial write would show.
  IndexReply changed;
  changed.Row("vhgroup", test::GroupXml("13", "Changed"));
  for (const Case& c : cases) {
    const std::string before = test::Snapshot(*db_);
    const std::size_t first = server_.Count();
    // Every case starts with one plain failure so each kind is checked against a non-empty,
    // unchanged database.
    EXPECT_FALSE(GetNewData(ctx_, *db_, 7, 3, kDigest, "", {})) << c.name;  // default "1" reply
    server_.Queue({c.reply});
    EXPECT_FALSE(GetNewData(ctx_, *db_, 7, 3, kDigest, "", {})) << c.name;
    EXPECT_EQ(test::Snapshot(*db_), before) << c.name;
    // A failed attempt must not leave a transaction open; the begin and rollback below show the
    // connection still takes a new one.
    EXPECT_FALSE(db_->InTransaction()) << c.name;
    db_->BeginTransaction();  // the connection is free for the next batch
    db_->Rollback();

    // A run meets the bad reply twice, pauses, then gets a good one.
    const RetryPause pause{20ms, 30ms};
    // Inside Run: bad, bad, then good, so the run needs exactly two pauses.
    server_.Queue({c.reply, c.reply, XmlReply(changed.Xml())});
    hints_.clear();
    ASSERT_TRUE(Run(pause)) << c.name;
    const auto received = server_.Received();
    // Two single calls plus three attempts inside Run make five requests since first.
    ASSERT_EQ(received.size(), first + 5) << c.name;
    // The first pause is pause.first (20ms); the second would double to 40ms but is capped at
    // pause.limit (30ms), so each gap is at least those.
    EXPECT_GE(received[first + 3].at - received[first + 2].at, pause.first) << c.name;
    EXPECT_GE(received[first + 4].at - received[first + 3].at, pause.limit) << c.name;
    // One hint per attempt: three attempts, three hints.
    EXPECT_EQ(hints_.size(), 3u) << c.name;
    // The good reply replaces both groups from the full index with the single changed one.
    EXPECT_EQ(Rows(*db_, "select gname from vhgroup"), Lines{"Changed"}) << c.name;
    // Back to the full index for the next case.
    server_.Queue({XmlReply(test::FullReply().Xml())});
    ASSERT_TRUE(GetNewData(ctx_, *db_, 7, 3, kDigest, "", {}));
  }
}

TEST_F(IndexDownloadTest, ARowWithABadNumberIsLoggedAndTheRestIsStoredAtOnce) {
  web::test::LogCapture log;
  std::string xml = test::FullReply().Xml();
  // 20 is the length of "<version>5</version>", the second file row's version in FullReply, which
  // becomes a non-number.
  xml.replace(xml.find("<version>5</version>"), 20, "<version>5a</version>");
  server_.Queue({XmlReply(xml)});
  // If the run retried, this empty reply would wipe the files; one request and the notes.txt row
  // prove the bad row was refused and the rest stored in the same attempt.
  server_.SetDefault(XmlReply(IndexReply().Xml()));  // what a second attempt would store
  ASSERT_TRUE(Run());
  EXPECT_EQ(server_.Count(), 1u);
  EXPECT_EQ(Rows(*db_, "select filename from localsynchronize"), Lines{"notes.txt"});
  EXPECT_EQ(Rows(*db_, "select count(*) from vhfriend"), Lines{"3"});
  EXPECT_NE(log.Text().find("[GetNewData] table \"s3synchronize\" row 2 refused: column \"version\""),
            std::string::npos)
      << log.Text();
}

TEST_F(IndexDownloadTest, UnsafeNamesFromTheServiceAreNeverStored) {
  IndexReply reply;
  // Folder ids are "F" plus the name's length plus its first character: ".." gives F2., "a/b"
  // gives F3a, the NUL name F3x and "." F1.; the length keeps the two 3-character names apart.
  for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("x\0y", 3), std::string(".")}) {
    reply.Row("folderlist", test::FolderXml("F" + std::to_string(name.size()) + name.substr(0, 1), "ROOT1", name))
        .Row("s3synchronize", test::FileXml("ROOT1", name, "A"));
  }
  reply.Row("folderlist", test::FolderXml("ROOT1", "", "Documents"))
      .Row("s3synchronize", test::FileXml("ROOT1", "ok.txt", "A"));
  // The NUL name as the service would send it: Base64 of "x", NUL, "y".
  ASSERT_EQ(test::B64(std::string("x\0y", 3)), "eAB5");
  server_.SetDefault(XmlReply(reply.Xml()));
  web::test::LogCapture log;
  ASSERT_TRUE(Run());
  EXPECT_EQ(Rows(*db_, "select folderid, foldername from folderlisttmp"), Lines{"ROOT1|Documents"});
  EXPECT_EQ(Rows(*db_, "select filename from localsynchronize"), Lines{"ok.txt"});
  // One line per refused row, naming ids only; the digest that signed the request never shows.
  const std::string text = log.Text();
  // Row numbers count from 1 within a table: "a/b" is the second folder row and "." the fourth
  // file row, and every FileXml row has id 501.
  EXPECT_NE(text.find("\"folderlist\" row 2 (folderid F3a, prefolderid ROOT1) refused"), std::string::npos) << text;
  EXPECT_NE(text.find("\"s3synchronize\" row 4 (id 501, folderid ROOT1) refused"), std::string::npos) << text;
  // The log names ids only, never the refused name itself nor the digest.
  EXPECT_EQ(text.find("a/b"), std::string::npos) << text;
  EXPECT_EQ(text.find(kDigest), std::string::npos) << text;
}

TEST_F(IndexDownloadTest, AStopEndsARunThatKeepsFailing) {
  // Every reply fails to parse, so the run would keep pausing for ten minutes between attempts.
  server_.SetDefault(CannedReply(200, "text/xml", "<not-an-index/>"));
  auto run = std::async(std::launch::async, [this] { return Run({10min, 10min}); });
  ASSERT_TRUE(server_.WaitForRequests(1));
  stop_.request_stop();  // the run is pausing (or about to)
  // The stop cuts the pause short: the run returns false with no second request, releases the lock
  // and leaves no transaction open.
  EXPECT_FALSE(run.get());
  EXPECT_EQ(server_.Count(), 1u);
  EXPECT_TRUE(index_lock_.try_lock());
  index_lock_.unlock();
  EXPECT_FALSE(db_->InTransaction());
}

TEST_F(IndexDownloadTest, AStopEndsARequestTheServiceDoesNotAnswer) {
  // The fourth argument delays this reply by ten minutes, so the request is still pending when the
  // stop arrives.
  server_.SetDefault(CannedReply(200, "text/xml", test::FullReply().Xml(), 10min));
  auto run = std::async(std::launch::async, [this] { return Run(); });
  ASSERT_TRUE(server_.WaitForRequests(1));
  // The lock is taken before the request and kept until the run ends.
  EXPECT_FALSE(index_lock_.try_lock());  // held for the whole run
  stop_.request_stop();
  EXPECT_FALSE(run.get());
  EXPECT_TRUE(index_lock_.try_lock());
  index_lock_.unlock();
  // The stop ends the pending request, so nothing from the full index is stored.
  EXPECT_EQ(Rows(*db_, "select * from vhfriend"), Lines{});
}

TEST(RetryPauseTest, PauseStartsWithFirstAndDoublesUpToTheLimit) {
  const RetryPause pause{1000ms, 60000ms};
  // 1s doubles through 32s; 64s would exceed the 60s limit, so every later pause is 60s.
  const std::chrono::milliseconds expected[] = {1s, 2s, 4s, 8s, 16s, 32s, 60s, 60s, 60s};
  for (int failures = 1; failures <= static_cast<int>(std::size(expected)); ++failures) {
    EXPECT_EQ(PauseAfter(failures, pause), expected[failures - 1]) << failures;
  }
  // A very large failure count must still give the limit rather than a shifted or wrapped value.
  EXPECT_EQ(PauseAfter(1000, pause), 60s);  // no overflow however long the service stays away
}

}  // namespace
}  // namespace vh::index
