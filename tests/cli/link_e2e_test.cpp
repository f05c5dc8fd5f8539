#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/two_computers_fixture.h"
#include "tests/service/https_client.h"
#include "tests/support/temp_dir.h"

// A file link end to end: made by the command line, opened in a real browser (Debian's Chromium,
// headless), downloaded, and gone once the command line takes the file off it.
namespace vh::cli {
namespace {

constexpr const char* kChromium = "/usr/bin/chromium";

class LinkTest : public TwoComputersTest {
 protected:
  // The page as Chromium builds it (its DOM, serialized). Chromium runs with a profile of its
  // own and takes the stand-in's self-signed certificate for this run only.
  std::string PageInChromium(const std::string& url) {
    test::TempDir profile;
    test::ChildProcess chromium({kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                 "--no-default-browser-check", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                                 "--user-data-dir=" + profile.Path(), "--ignore-certificate-errors", "--dump-dom", url},
                                {{"HOME", profile.Path()}});
    if (!test::WaitUntil([&] { return chromium.ExitCodeIfEnded().has_value(); }, std::chrono::seconds(120))) {
      chromium.Signal(SIGKILL);
      chromium.Wait();
      ADD_FAILURE() << "Chromium did not end: " << chromium.Stderr();
      return {};
    }
    EXPECT_EQ(*chromium.ExitCodeIfEnded(), 0) << chromium.Stderr();
    return chromium.Stdout();
  }
  // What Chromium saves when it is sent to `url`: the file it puts in its downloads folder under
  // the name the service gives, once whole. Chromium keeps running after a download, so it is
  // ended here.
  std::string DownloadInChromium(const std::string& url, const std::string& name) {
    test::TempDir home;
    const std::string saved = home.PathOf("Downloads/" + name);
    test::ChildProcess chromium({kChromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                                 "--no-default-browser-check", "--disable-background-networking",
                                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                                 "--user-data-dir=" + home.PathOf("profile"), "--ignore-certificate-errors", url},
                                {{"HOME", home.Path()}});
    const bool whole = test::WaitUntil([&] { return std::filesystem::exists(saved); }, std::chrono::seconds(120));
    chromium.Signal(SIGKILL);
    chromium.Wait();
    if (!whole) {
      std::string listed;
      std::error_code ec;
      for (auto it = std::filesystem::directory_iterator(home.Path() + "/Downloads", ec);
           !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        listed += it->path().filename().string() + "\n";
      ADD_FAILURE() << "Chromium saved no " << name << ":\n" << listed << chromium.Stderr();
      return {};
    }
    return test::TempDir::ReadFile(saved);
  }
  test::HttpsReply Get(const std::string& url) { return test::HttpsRequest(url, service.CertPath(), nullptr); }
};

TEST_F(LinkTest, ALinkMadeByTheCommandLineOpensInABrowserAndIsGoneOnceUnlinked) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "Chromium is missing: scripts/setup installs it";
  std::string bytes = "Résumé\n";
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) % 256);
  a.Write("Plan & Résumé.bin", bytes);
  const Said synced = Vanehold(a, {"run", "--headless", "--until-idle"});
  ASSERT_EQ(synced.code, 0) << synced.err;

  const Said linked = Vanehold(a, {"share", "link", a.Path("Plan & Résumé.bin")});
  ASSERT_EQ(linked.code, 0) << linked.err;
  ASSERT_EQ(linked.Lines().size(), 1u) << linked.out;
  const std::string url = linked.Lines()[0];
  const std::string prefix = service.Url() + "/file/";
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  EXPECT_TRUE(std::regex_match(url.substr(prefix.size()), std::regex("[0-9a-f]{32}"))) << url;
  EXPECT_EQ(Vanehold(a, {"share", "link", a.Path("Plan & Résumé.bin")}).out, linked.out) << "the same link again";

  const std::string page = PageInChromium(url);
  EXPECT_NE(page.find("Plan &amp; Résumé.bin"), std::string::npos) << page;
  const std::smatch found = [&] {
    std::smatch m;
    std::regex_search(page, m, std::regex("href=\"(/file/[0-9a-f]{32}/[0-9]+)\""));
    return m;
  }();
  ASSERT_FALSE(found.empty()) << page;
  const std::string download = service.Url() + found[1].str();
  EXPECT_EQ(DownloadInChromium(download, "Plan & Résumé.bin"), bytes);

  const Said unlinked = Vanehold(a, {"share", "unlink", a.Path("Plan & Résumé.bin")});
  ASSERT_EQ(unlinked.code, 0) << unlinked.err;
  EXPECT_EQ(Get(url).status, 404);
  EXPECT_EQ(Get(download).status, 404);
  const std::string gone = PageInChromium(url);
  EXPECT_NE(gone.find("Not found"), std::string::npos) << gone;
  EXPECT_EQ(gone.find("Résumé"), std::string::npos) << gone;
  const Said again = Vanehold(a, {"share", "unlink", a.Path("Plan & Résumé.bin")});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("is on no link"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace vh::cli
