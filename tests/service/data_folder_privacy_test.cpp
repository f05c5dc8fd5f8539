/*
 * Checks that the service keeps its data folder closed to group and others. After a registration,
 * no entry it wrote has any group or other permission bit. After a stop, a loosening of the whole
 * tree and a restart, the modes are tight again and the stored account still signs in.
 * OpenToOthers reports offenders as "path mode" text so a failure names them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/service/account_requests.h"
#include "tests/support/service_fixture.h"

namespace vh::test {
namespace {

namespace fs = std::filesystem;

// Every entry under the data folder, the folder itself included, that group or others may use.
std::vector<std::string> OpenToOthers(const std::string& data_dir) {
  std::vector<std::string> open;
  auto check = [&](const fs::path& path) {
    // lstat reads a symlink's own mode rather than its target's, and 077 keeps only the group and
    // other bits; a 0644 file gives 044, so it is listed with its mode printed in decimal as
    // "420".
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && (info.st_mode & 077) != 0)
      open.push_back(path.string() + " " + std::to_string(info.st_mode & 0777));
  };
  check(data_dir);
  for (const auto& entry : fs::recursive_directory_iterator(data_dir)) check(entry.path());
  return open;
}

void OpenUpTree(const std::string& data_dir) {
  for (const auto& entry : fs::recursive_directory_iterator(data_dir))
    fs::permissions(entry.path(),
                    entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  // The iterator never yields the starting folder itself, so its mode is set here separately.
  fs::permissions(data_dir, fs::perms(0755));
}

TEST(DataFolderPrivacy, EverythingTheServiceWritesIsPrivate) {
  ServiceProcess service;
  ASSERT_EQ(Register(service, RegistrationForm{}).Lines().at(0), "1");
  EXPECT_TRUE(fs::exists(service.DataDir() + "/service.log"));
  EXPECT_TRUE(fs::exists(service.DataDir() + "/s3/vadire"));
  EXPECT_EQ(OpenToOthers(service.DataDir()), std::vector<std::string>{});
}

TEST(DataFolderPrivacy, ModesLeftOpenAreTightenedAtStart) {
  ServiceProcess service;
  ASSERT_EQ(Register(service, RegistrationForm{}).Lines().at(0), "1");
  ASSERT_EQ(service.Stop(), 0);
  OpenUpTree(service.DataDir());
  // Proves the loosening took effect, so the empty result after the restart can only come from the
  // service tightening the modes.
  ASSERT_NE(OpenToOthers(service.DataDir()), std::vector<std::string>{});

  service.Restart();
  EXPECT_EQ(OpenToOthers(service.DataDir()), std::vector<std::string>{});
  EXPECT_EQ(SignIn(service, SignInForm{}).Lines().at(0), "1");
}

}  // namespace
}  // namespace vh::test
