/*
 * Tests the process-wide error log. ConfigureLog picks the file, with an empty path meaning none,
 * WriteErrorLog and WriteInfoLog append one timestamped, tagged line per report, and
 * RegisterSecret adds strings to mask in later reports. The fixture configures a fresh file per
 * test and unconfigures it afterwards, because the configuration is shared state that would
 * otherwise carry into the next test. WriteErrorLog returns false in every case here, concurrent
 * writers and unwritable paths included.
 */
#include "base/error_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vh::base {
namespace {

namespace fs = std::filesystem;

// Splits on '\n' and drops the newline; a last line without one is still returned.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// TearDown runs before dir_ is destroyed, so the log stops pointing at the file before its folder
// is removed.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override { ConfigureLog(path_, false); }
  void TearDown() override { ConfigureLog("", false); }
  std::string Text() const { return test::TempDir::ReadFile(path_); }

  test::TempDir dir_;
  // Must stay declared after dir_: members are initialized in declaration order, and PathOf needs
  // dir_ built.
  std::string path_ = dir_.PathOf("vanehold.log");
};

// Eight threads write 200 reports each. Every line must parse completely, and the %n count
// equalling the line length proves nothing follows. Collecting 1600 distinct (thread, report)
// pairs shows no line was lost, merged or split.
TEST_F(ErrorLogTest, EveryLineFromConcurrentThreadsArrivesWhole) {
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  std::atomic<int> returned_true{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &returned_true] {
      for (int i = 0; i < kLinesEach; ++i) {
        const std::string text = "report " + std::to_string(i) + " of thread " + std::to_string(t);
        if (WriteErrorLog("T" + std::to_string(t), text)) ++returned_true;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(returned_true.load(), 0);

  std::set<std::pair<int, int>> seen;
  for (const std::string& line : Lines(Text())) {
    int date[6], tag_thread = -1, report = -1, thread = -2, length = 0;
    const int fields = std::sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d [T%d] report %d of thread %d%n", &date[0],
                                   &date[1], &date[2], &date[3], &date[4], &date[5], &tag_thread, &report, &thread,
                                   &length);
    ASSERT_EQ(fields, 9) << line;
    EXPECT_EQ(static_cast<std::size_t>(length), line.size()) << line;
    // Byte 4 is the '-' after the year and byte 19 the space after the seconds, fixing the width
    // of 'YYYY-MM-DD HH:MM:SS'.
    EXPECT_EQ(line[4], '-');
    EXPECT_EQ(line[19], ' ');
    // The tag and the text name the same thread, so no report's tag was joined to another's text.
    EXPECT_EQ(tag_thread, thread) << line;
    seen.emplace(thread, report);
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLinesEach));
}

// Matches are replaced by ***. With AKIAKEY and AKIAKEYSECRET both registered, the longer is
// replaced first; otherwise the shorter would match inside it and leave SECRET in the line. 'abc'
// is too short to be masked, and an empty secret masks nothing.
TEST_F(ErrorLogTest, RegisteredSecretsAreMasked) {
  struct Case {
    std::vector<std::string> secrets;
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {{"0cc175b9c0f1b6a831c399e269772661"}, "digest=0cc175b9c0f1b6a831c399e269772661&x=0cc175b9c0f1b6a831c399e269772661",
       "digest=***&x=***"},
      {{"AKIAKEY", "AKIAKEYSECRET"}, "key AKIAKEYSECRET then AKIAKEY", "key *** then ***"},  // longest first
      {{"abc"}, "abc is too short to be a secret", "abc is too short to be a secret"},
      {{""}, "nothing registered", "nothing registered"},
  };
  for (const Case& c : cases) {
    // Registrations persist across iterations, so each text is also checked against every secret
    // registered before it.
    for (const std::string& secret : c.secrets) RegisterSecret(secret);
    EXPECT_FALSE(WriteErrorLog("Secret", c.text));
  }
  std::vector<std::string> lines = Lines(Text());
  ASSERT_EQ(lines.size(), std::size(cases));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].ends_with(" [Secret] " + cases[i].logged)) << lines[i];
  }
  EXPECT_EQ(Text().find("AKIAKEY"), std::string::npos);
  EXPECT_EQ(Text().find("0cc175b9"), std::string::npos);
}

// Each CR, LF or CRLF becomes ' | ', so multi-line reports still write exactly one line each and
// Lines sees two.
TEST_F(ErrorLogTest, ReportKeepsToOneLine) {
  EXPECT_FALSE(WriteErrorLog("Database", "Could not prepare SQL statement.\rError [1]: x.\r\"y\": (z"));
  WriteInfoLog("Shell", "first\nsecond\r\nthird");
  std::vector<std::string> lines = Lines(Text());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].ends_with(" [Database] Could not prepare SQL statement. | Error [1]: x. | \"y\": (z")) << lines[0];
  EXPECT_TRUE(lines[1].ends_with(" [Shell] first | second | third")) << lines[1];
}

// A second ConfigureLog sends later reports to the new file and leaves earlier lines in the old
// one.
TEST_F(ErrorLogTest, ConfiguringAgainSwitchesFiles) {
  WriteErrorLog("Switch", "before");
  const std::string second = dir_.PathOf("second.log");
  ConfigureLog(second, false);
  WriteErrorLog("Switch", "after");
  EXPECT_NE(Text().find("before"), std::string::npos);
  EXPECT_EQ(Text().find("after"), std::string::npos);
  EXPECT_NE(test::TempDir::ReadFile(second).find("[Switch] after"), std::string::npos);
}

// A path whose folder does not exist is neither created nor reported to the caller: the write
// returns false and no 'no' folder appears.
TEST_F(ErrorLogTest, UnwritableLogFileIsNotAFailureOfTheCaller) {
  ConfigureLog(dir_.PathOf("no/such/folder/vanehold.log"), false);
  EXPECT_FALSE(WriteErrorLog("Nowhere", "still accepted"));
  EXPECT_FALSE(fs::exists(dir_.PathOf("no")));
}

// With no file configured, 160 reports from eight threads must leave the current folder empty, so
// no default file is written relative to it. The working directory is restored before dir is
// removed at scope end.
TEST(ErrorLogUnconfigured, WritesNothingInTheCurrentFolder) {
  ConfigureLog("", false);
  test::TempDir dir;
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  std::atomic<int> returned_true{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&returned_true] {
      for (int i = 0; i < 20; ++i) {
        if (WriteErrorLog("Unconfigured", "report " + std::to_string(i))) ++returned_true;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  fs::current_path(previous);
  EXPECT_EQ(returned_true.load(), 0);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace vh::base
