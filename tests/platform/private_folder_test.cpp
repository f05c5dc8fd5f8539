/*
 * Checks OpenPrivateFolder and EmptyFolder. OpenPrivateFolder returns a descriptor only for a real
 * folder owned by this user that no one else may write, creating a missing one and narrowing any
 * accepted one to mode 0700. Otherwise it leaves the entry as it was and describes the refusal in
 * its out-parameter. EmptyFolder is then run on such a descriptor to delete everything inside it
 * without following symbolic links. ModeOf and MakeFolder read and set the permission bits the
 * cases depend on.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/other_user.h"
#include "tests/support/temp_dir.h"

namespace vh::platform {
namespace {

namespace fs = std::filesystem;

// lstat reports a symbolic link's own mode rather than its target's. A missing path reads as 0,
// and the mask keeps the permission, setuid, setgid and sticky bits.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

// An existing folder is left in place, and the explicit chmod sets the exact mode whatever the
// umask is.
std::string MakeFolder(const std::string& path, mode_t mode) {
  fs::create_directory(path);
  chmod(path.c_str(), mode);
  return path;
}

TEST(OpenPrivateFolderTest, AcceptsOnlyAFolderOfOursThatNoOneElseCanWrite) {
  const std::optional<test::OtherUser> other = test::OtherUser::Find();
  if (!other) GTEST_SKIP() << "needs root to give a folder to another user";
  test::TempDir dir;
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> lay_out;  // nothing: the folder is missing
    std::string refusal;  // empty: accepted, then with mode 0700; a refused entry is left as it was
  };
  // The link case points at target, and target's mode is checked again after all cases to see it
  // stayed 0700.
  const std::string target = MakeFolder(dir.PathOf("target"), 0700);
  // Refusals print the mode as four octal digits, so 01777 appears as "mode 1777". The file case
  // writes through dir because WriteFile takes a name relative to it, which lands at the same
  // caseN path.
  const Case cases[] = {
      {"missing", nullptr, ""},
      {"ours 0700", [](const std::string& p) { MakeFolder(p, 0700); }, ""},
      {"ours 0755, narrowed", [](const std::string& p) { MakeFolder(p, 0755); }, ""},
      {"ours 0750, narrowed", [](const std::string& p) { MakeFolder(p, 0750); }, ""},
      {"group may write", [](const std::string& p) { MakeFolder(p, 0770); },
       "may be written by other users (mode 0770)"},
      {"others may write", [](const std::string& p) { MakeFolder(p, 0703); },
       "may be written by other users (mode 0703)"},
      {"sticky and open to all", [](const std::string& p) { MakeFolder(p, 01777); },
       "may be written by other users (mode 1777)"},
      {"another user's",
       [&](const std::string& p) { other->Owns(MakeFolder(p, 0700)); },
       "belongs to user " + std::to_string(other->uid) + ", not to this user"},
      {"link to a folder of ours",
       [&](const std::string& p) { fs::create_directory_symlink(target, p); },
       "is a symbolic link"},
      {"file", [&](const std::string& p) { dir.WriteFile(fs::path(p).filename().string(), "x"); },
       "is not a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.PathOf("case" + std::to_string(n++));
    if (c.lay_out) c.lay_out(path);
    const mode_t mode_before = ModeOf(path);
    // problem starts non-empty, so an accepted case proves that OpenPrivateFolder cleared it.
    std::string problem = "not cleared";
    const UniqueFd folder = OpenPrivateFolder(path, problem);
    EXPECT_EQ(problem, c.refusal);
    EXPECT_EQ(folder.Valid(), c.refusal.empty());
    // Accepted entries end at 0700, so the missing case goes from 0 to 0700 and the 0755 case is
    // narrowed. Refused entries must keep mode_before.
    EXPECT_EQ(ModeOf(path), c.refusal.empty() ? 0700u : mode_before);
    if (folder.Valid()) {  // the descriptor is the folder at the path
      struct stat by_fd {}, by_path {};
      ASSERT_EQ(fstat(folder.Get(), &by_fd), 0);
      ASSERT_EQ(lstat(path.c_str(), &by_path), 0);
      EXPECT_EQ(by_fd.st_ino, by_path.st_ino);
    }
  }
  EXPECT_EQ(ModeOf(target), 0700u);
}

TEST(OpenPrivateFolderTest, AMissingParentIsReported) {
  test::TempDir dir;
  std::string problem;
  EXPECT_FALSE(OpenPrivateFolder(dir.PathOf("no/such"), problem).Valid());
  // rfind at position 0 is a prefix test: the reason must begin with this phrase, whatever detail
  // follows.
  EXPECT_EQ(problem.rfind("is in a folder that cannot be opened", 0), 0u) << problem;
}

// busy holds a plain file, a nested folder with a deep link, and links to a folder and to a file
// in victim. Afterwards busy must be empty, while victim's files, reachable only through those
// links, keep their content.
TEST(EmptyFolderTest, RemovesEntriesOneByOneWithoutFollowingLinks) {
  test::TempDir dir;
  const std::string victim = dir.MakeDir("victim");
  dir.WriteFile("victim/keep.txt", "precious");
  dir.WriteFile("victim/inner/keep.txt", "precious too");
  const std::string folder = dir.MakeDir("busy");
  dir.WriteFile("busy/0123456789abcdef0123456789abcdef", "");
  dir.WriteFile("busy/leftover/inner/mark", "");
  fs::create_directory_symlink(victim, folder + "/link-to-folder");
  fs::create_symlink(victim + "/keep.txt", folder + "/link-to-file");
  fs::create_directory_symlink(victim, folder + "/leftover/inner/deep-link");

  std::string problem;
  const UniqueFd fd = OpenPrivateFolder(folder, problem);
  ASSERT_TRUE(fd.Valid()) << problem;
  EXPECT_TRUE(EmptyFolder(fd.Get()));
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_EQ(test::TempDir::ReadFile(victim + "/keep.txt"), "precious");
  EXPECT_EQ(test::TempDir::ReadFile(victim + "/inner/keep.txt"), "precious too");
  // An already empty folder still counts as success.
  EXPECT_TRUE(EmptyFolder(fd.Get()));  // again, through the same descriptor
}

}  // namespace
}  // namespace vh::platform
