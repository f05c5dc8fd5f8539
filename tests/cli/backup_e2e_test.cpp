#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>

#include "base/cipher.h"
#include "base/digest.h"
#include "store/database.h"
#include "tests/support/process.h"
#include "tests/support/service_fixture.h"
#include "tests/support/temp_dir.h"

namespace vh::cli {
namespace {

namespace fs = std::filesystem;
const std::string kProgram = std::string(VH_BINARY_DIR) + "/cli/vanehold";
constexpr const char* kEmail = "ana@example.com";

// One computer: its own home (so its own desktop folder, where the default backup folder is
// bound) and its own data folder. The backup folder of the test lives in the home.
struct Computer {
  test::TempDir home, data, runtime;
  std::string name;

  std::string Folder() const { return home.Path() + "/Projects"; }
  std::string Log() const { return test::TempDir::ReadFile(data.Path() + "/vanehold.log"); }
  int Run(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), {kProgram, "--app-dir", data.Path()});
    test::ChildProcess p(args, {{"HOME", home.Path()}, {"XDG_RUNTIME_DIR", runtime.Path()}}, input);
    int code = p.Wait();
    last_output = p.Stdout() + p.Stderr();
    return code;
  }
  std::string last_output;
};

// Every regular file below `root`, by relative path, with its bytes.
std::map<std::string, std::string> Tree(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string rel = fs::relative(e.path(), root).string();
    files[rel] = e.is_directory() ? std::string("<dir>") : test::TempDir::ReadFile(e.path().string());
  }
  return files;
}

int Balloons(const std::string& log) {
  int n = 0;
  for (std::size_t at = log.find("[Balloon]"); at != std::string::npos; at = log.find("[Balloon]", at + 1)) ++n;
  return n;
}

class BackupTest : public ::testing::Test {
 protected:
  std::vector<std::string> Account(std::vector<std::string> args) {
    args.insert(args.end(), {"--email", kEmail, "--password-stdin", "--service-url", service.Url(),
                             "--s3-url", service.S3Url(), "--ca-file", service.CertPath()});
    return args;
  }
  test::ServiceProcess service;
};

TEST_F(BackupTest, BackUpOnOneComputerAndBringOntoAnother) {
  Computer a, b;
  ASSERT_EQ(a.Run(Account({"register", "--name", "Ana", "--pc-name", "DESK"}), "pw1\n"), 0) << a.last_output;
  const std::string root = a.Folder();
  fs::create_directories(root + "/nested/deeper");
  std::ofstream(root + "/empty.txt");
  std::ofstream(root + "/same one.txt") << "identical content";
  std::ofstream(root + "/nested/same two.txt") << "identical content";
  std::ofstream(root + "/nested/deeper/O'Brien \xC3\xA9t\xC3\xA9.txt") << "quote and accents";
  std::ofstream(root + "/Zu\xC3\x9F.bin") << std::string(300000, '\x7f');

  // 1. A adds the folder, which backs it up.
  ASSERT_EQ(a.Run({"folder", "add", root}), 0) << a.last_output << a.Log();
  auto state = store::Database::Open(service.DataDir() + "/service.db", "");
  EXPECT_EQ(state->QueryText("select count(*) from files"), "5");
  // Every distinct non-empty content is stored once.
  EXPECT_EQ(state->QueryText("select count(*) from s3_objects"), "3");

  // The stored object is the documented format: decrypt one with the account's file key.
  const std::string md5 = base::MD5Hex("quote and accents");
  std::string key_hex;
  for (unsigned char c : std::string("1_" + md5)) {
    static const char* hex = "0123456789abcdef";
    key_hex += hex[c >> 4];
    key_hex += hex[c & 15];
  }
  std::string file = state->QueryText("select file from s3_objects where key_hex = ?", {key_hex});
  ASSERT_FALSE(file.empty());
  test::TempDir scratch;
  std::string plain = scratch.PathOf("plain");
  base::DecryptFile(service.DataDir() + "/s3/vadire/" + file, base::FileKeyOf(kEmail), plain,
                       base::KeyType::Aes256);
  EXPECT_EQ(test::TempDir::ReadFile(plain), "quote and accents");

  // 2. B signs in, binds the folder to a new empty folder and catches up.
  ASSERT_EQ(b.Run(Account({"signin", "--pc-name", "LAPTOP"}), "pw1\n"), 0) << b.last_output;
  ASSERT_EQ(b.Run({"folder", "list"}), 0) << b.last_output;
  EXPECT_NE(b.last_output.find("Projects\telsewhere\t\n"), std::string::npos) << b.last_output;
  ASSERT_EQ(b.Run({"folder", "bind", "Projects", b.Folder()}), 0) << b.last_output << b.Log();
  EXPECT_EQ(Tree(b.Folder()), Tree(root));
  ASSERT_EQ(b.Run({"folder", "list"}), 0);
  EXPECT_NE(b.last_output.find("Projects\there\t" + b.Folder() + "\n"), std::string::npos) << b.last_output;

  // 3. Both again: nothing is sent or fetched.
  const int a_before = Balloons(a.Log()), b_before = Balloons(b.Log());
  ASSERT_EQ(a.Run({"run", "--headless", "--until-idle"}), 0);
  ASSERT_EQ(b.Run({"run", "--headless", "--until-idle"}), 0);
  EXPECT_EQ(Balloons(a.Log()), a_before) << a.Log();
  EXPECT_EQ(Balloons(b.Log()), b_before) << b.Log();
  EXPECT_EQ(state->QueryText("select count(*) from file_versions"), "5");

  // 4. Both stopped: B edits and adds, both edit the same file; B runs, then A, then B again.
  std::ofstream(b.Folder() + "/same one.txt") << "edited on B";
  std::ofstream(b.Folder() + "/nested/new on B.txt") << "added on B";
  std::ofstream(b.Folder() + "/Zu\xC3\x9F.bin") << "B's version";
  std::ofstream(root + "/Zu\xC3\x9F.bin") << "A's version";
  ASSERT_EQ(b.Run({"run", "--headless", "--until-idle"}), 0) << b.Log();
  ASSERT_EQ(a.Run({"run", "--headless", "--until-idle"}), 0) << a.Log();
  ASSERT_EQ(b.Run({"run", "--headless", "--until-idle"}), 0) << b.Log();

  auto a_tree = Tree(root);
  EXPECT_EQ(a_tree, Tree(b.Folder()));
  // B's edit of a file whose indexed version A made is a conflict: kept beside it.
  bool edit_kept = false;
  for (const auto& [name, bytes] : a_tree) edit_kept |= bytes == "edited on B";
  EXPECT_TRUE(edit_kept);

  EXPECT_EQ(a_tree["nested/new on B.txt"], "added on B");
  // Both edits of the file survive: one under its name, the other moved aside under the name of
  // the computer that found the conflict and the time.
  std::vector<std::string> versions;
  for (const auto& [name, bytes] : a_tree)
    if (name.find("Zu\xC3\x9F.bin") != std::string::npos) versions.push_back(bytes);
  std::sort(versions.begin(), versions.end());
  EXPECT_EQ(versions, (std::vector<std::string>{"A's version", "B's version"}));
  bool moved_aside = false;
  for (const auto& [name, bytes] : a_tree)
    if (std::regex_search(name, std::regex(R"(^(DESK|LAPTOP)_\d{14}_Zu)"))) moved_aside = true;
  EXPECT_TRUE(moved_aside);

  // 5. An edit of a file B made itself is simply the next version: A fetches it.
  std::ofstream(b.Folder() + "/nested/new on B.txt") << "edited again on B";
  ASSERT_EQ(b.Run({"run", "--headless", "--until-idle"}), 0) << b.Log();
  ASSERT_EQ(a.Run({"run", "--headless", "--until-idle"}), 0) << a.Log();
  EXPECT_EQ(test::TempDir::ReadFile(root + "/nested/new on B.txt"), "edited again on B");
  EXPECT_EQ(Tree(root), Tree(b.Folder()));
}

}  // namespace
}  // namespace vh::cli
