/*
 * Tests the service centre window by finding its child widgets by object name: its frameless
 * shape, the help and support links, the navigation pictures that host one page at a time, and the
 * usage and low-space figures. Each test gets a fresh ServiceCentre from the fixture. It drives
 * the centre as a user would, by clicking pictures, and feeds it status and flags through
 * ShowStatus, SetFirstSyncFinished and SetVersionQueryRunning. Pages that read synchronised tables
 * refuse to open until SetFirstSyncFinished(true), and a running version query pins the current
 * page, so several tests set those flags before clicking.
 */
#include "ui/service_centre.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QUrl>

#include <string>
#include <thread>
#include <vector>

#include "presentation/service_time.h"
#include "tests/ui/link_catcher.h"
#include "ui/navigation_picture.h"
#include "ui/picture_pack.h"

namespace vh::ui {
namespace {

// Bytes in one GiB (2^30); quotas are given in GiB and usage in bytes, so the cases below multiply
// by it.
constexpr std::int64_t kGib = 1073741824;

class ServiceCentreTest : public ::testing::Test {
 protected:
  // A missing picture records a non-fatal failure naming it and still returns null.
  QAbstractButton* Picture(const char* name) {
    auto* picture = centre.findChild<QAbstractButton*>(QString::fromLatin1(name));
    EXPECT_NE(picture, nullptr) << name;
    return picture;
  }
  // Reads the skin tag that marks a picture selected or normal; the cast assumes the named button
  // is a NavigationPicture.
  int Tag(const char* name) { return static_cast<NavigationPicture*>(Picture(name))->tag(); }
  QLabel* Label(const char* name) {
    auto* label = centre.findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label;
  }
  // Clicking a picture as the mouse does: press, then release over it.
  void Click(const char* name) {
    QAbstractButton* picture = Picture(name);
    Q_EMIT picture->pressed();
    picture->click();
  }
  // Quota is text in GiB, used and active are bytes, and the registration time is fixed; the usage
  // test shows that quota "9999" reads as unlimited and "0" hides the usage line.
  static app::ClientStatus Account(std::string quota_gib, std::int64_t used, std::int64_t active = 0) {
    app::ClientStatus status;
    status.account_name = "ann@example.com";
    status.space = {std::move(quota_gib), used, active, "2024-03-05 10:20:30"};
    return status;
  }

  ServiceCentre centre;
};

TEST_F(ServiceCentreTest, IsAFramelessWindowOfItsSize) {
  // 406 and 315 are half of 812 and 631, rounded down, so the mask must cover the middle but not
  // the top-left pixel.
  EXPECT_EQ(centre.size(), QSize(812, 631));
  EXPECT_TRUE(centre.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(centre.windowTitle(), QStringLiteral("Vanehold Service Centre"));
  EXPECT_FALSE(centre.mask().contains(QPoint(0, 0)));  // a rounded corner
  EXPECT_TRUE(centre.mask().contains(QPoint(406, 315)));
}


TEST_F(ServiceCentreTest, HelpOpensTheServicesHelpPageAndSupportStartsAnEmail) {
  LinkCatcher links;
  // Registers the catcher's Open slot for both schemes, so links the centre opens land in
  // links.opened.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "Open");
  std::thread engine;
  TrayCommands commands;
  // The callback only starts the thread, and the test joins it after the click, so done has run
  // before the events it posted are processed.
  commands.help_link = [&engine](app::Done<std::string> done) {
    // As the API does: the link arrives on one of the engine's threads.
    engine = std::thread([done] { done("https://127.0.0.1:47080/register/help.php"); });
  };
  centre.SetCommands(commands);

  Picture("imgHelp")->click();
  engine.join();
  // Lets the link handed across threads reach the GUI thread, so it is opened before Support is
  // clicked and the expected order holds.
  QCoreApplication::processEvents();
  Picture("imgSupport")->click();
  // The handlers are removed so they do not stay registered for later tests.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

  EXPECT_EQ(links.opened, (std::vector<QUrl>{QUrl(QStringLiteral("https://127.0.0.1:47080/register/help.php")),
                                             QUrl(QStringLiteral("mailto:support@vanehold.example"))}));
}

TEST_F(ServiceCentreTest, ClickingTheNavigationHostsOnePageAtATime) {
  // Without this flag, pages that read synchronised tables refuse to open, as the next test shows.
  centre.SetFirstSyncFinished(true);
  const std::pair<const char*, CentrePage> cases[] = {
      {"imgVHFolder", CentrePage::VHFolder},   {"imgPreviousVersions", CentrePage::Versions},
      {"imgRecycleBin", CentrePage::Recycle},  {"imgSharedFolders", CentrePage::ShareFolders},
      {"imgShareFiles", CentrePage::ShareFiles}, {"imgOption", CentrePage::Option},
      {"imgRecenEvents", CentrePage::Events},  {"imgServiceState", CentrePage::About},
      {"imgReferFriends", CentrePage::ReferFriends}};
  auto* panel = centre.findChild<QWidget*>(QStringLiteral("pnlServiceCentre"));
  ASSERT_NE(panel, nullptr);
  // For each picture, only it is selected, and its page is the panel's only child besides the busy
  // mark, so the previous page is gone.
  for (auto [name, page] : cases) {
    Click(name);
    EXPECT_EQ(centre.page(), page) << name;
    ASSERT_NE(centre.PageWidget(), nullptr);
    EXPECT_EQ(centre.PageWidget()->parentWidget(), panel);
    EXPECT_EQ(panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 2)  // page, busy mark
        << name;
    for (auto [other, other_page] : cases)
      EXPECT_EQ(Tag(other), other == name ? kSkinSelected : kSkinNormal) << name << " " << other;
    if (page == CentrePage::ShareFolders) {
      EXPECT_EQ(centre.PageWidget()->objectName(), QStringLiteral("frmSharing"));
    }
    // No page in the list may be a not-available placeholder.
    const bool placeholder = false;
    EXPECT_EQ(centre.PageWidget()->findChild<QLabel*>(QStringLiteral("lblNotAvailable")) != nullptr, placeholder)
        << name;
  }
}

TEST_F(ServiceCentreTest, PagesThatReadTheSynchronisedTablesWaitForTheFirstSynchronisation) {
  Click("imgPreviousVersions");
  EXPECT_EQ(centre.page(), std::nullopt);
  EXPECT_EQ(centre.PageWidget(), nullptr);
  // A refused click also leaves its picture unselected.
  EXPECT_EQ(Tag("imgPreviousVersions"), kSkinNormal);
  Click("imgOption");
  EXPECT_EQ(centre.page(), CentrePage::Option);
  Click("imgServiceState");
  // The about page waits too, so the options page stays open and keeps its selection.
  EXPECT_EQ(centre.page(), CentrePage::Option);
  EXPECT_EQ(Tag("imgOption"), kSkinSelected);
  EXPECT_EQ(Tag("imgServiceState"), kSkinNormal);
  // The referral page asks the service only, as the options read only the configuration.
  Click("imgReferFriends");
  EXPECT_EQ(centre.page(), CentrePage::ReferFriends);
  EXPECT_EQ(Tag("imgReferFriends"), kSkinSelected);
}

TEST_F(ServiceCentreTest, NoPageIsReplacedWhileAVersionQueryWaits) {
  centre.SetFirstSyncFinished(true);
  Click("imgPreviousVersions");
  QWidget* versions = centre.PageWidget();
  // While this flag is set, clicks on other pictures change neither the page, nor its widget, nor
  // the selection.
  centre.SetVersionQueryRunning(true);
  for (const char* other : {"imgOption", "imgServiceState"}) {
    Click(other);
    EXPECT_EQ(centre.page(), CentrePage::Versions) << other;
    EXPECT_EQ(centre.PageWidget(), versions) << other;
    EXPECT_EQ(Tag(other), kSkinNormal) << other;
  }
  EXPECT_EQ(Tag("imgPreviousVersions"), kSkinSelected);
  centre.SetVersionQueryRunning(false);
  Click("imgOption");
  EXPECT_EQ(centre.page(), CentrePage::Option);
}

TEST_F(ServiceCentreTest, UsageLineAndLowSpace) {
  struct Case {
    const char* quota;
    std::int64_t used;
    bool shown;
    const char* text;
    bool low_space;
  };
  // Free space of 209715200 bytes (200 MiB) or less is low: 2 GiB minus exactly that is low, and
  // one byte less used is not. Both print 1.8 GB, because 1.8046875 rounds to 1.8; 1.9 GiB used
  // leaves 0.1 GiB free, which is low, and 1.7 leaves 0.3, which is not.
  const Case cases[] = {
      {"2", static_cast<std::int64_t>(1.9 * kGib), true, "1.9 GB of 2 GB in use.", true},
      {"2", static_cast<std::int64_t>(1.7 * kGib), true, "1.7 GB of 2 GB in use.", false},
      {"2", 2 * kGib - 209715200, true, "1.8 GB of 2 GB in use.", true},
      {"2", 2 * kGib - 209715201, true, "1.8 GB of 2 GB in use.", false},
      {"9999", 5 * kGib, true, "5 GB of Unlimited GB.", false},
      {"0", 5 * kGib, false, "", false},
  };
  // One centre takes every status in turn, so each case also checks that the previous case's
  // labels were reset.
  for (const Case& c : cases) {
    centre.ShowStatus(Account(c.quota, c.used));
    QLabel* usage = Label("lblActive");
    EXPECT_EQ(!usage->isHidden(), c.shown) << c.quota << " " << c.used;
    if (c.shown) {
      EXPECT_EQ(usage->text().toStdString(), c.text);
    }
    EXPECT_EQ(!Label("lblLowSpace")->isHidden(), c.low_space) << c.quota << " " << c.used;
    // Referrals earn space: an account without a limit is not offered them.
    const bool unlimited = std::string(c.quota) == "9999";
    EXPECT_EQ(Picture("imgReferFriends")->isHidden(), unlimited) << c.quota;
    EXPECT_EQ(Label("imgInviteText")->isHidden(), unlimited) << c.quota;
    if (c.shown) {
      // The usage line sits 75 pixels into the panel when the low-space label shows and 123 when
      // it does not.
      EXPECT_EQ(usage->x() - centre.findChild<QWidget*>(QStringLiteral("pnlServiceCentre"))->x(),
                c.low_space ? 75 : 123);
    }
  }
}

TEST_F(ServiceCentreTest, AboutShowsTheAccountsSpaceFigures) {
  // 1.9 GiB used, of which 1 GiB is active.
  centre.ShowStatus(Account("2", static_cast<std::int64_t>(1.9 * kGib), kGib));
  centre.SetFirstSyncFinished(true);
  Click("imgServiceState");
  QWidget* about = centre.PageWidget();
  ASSERT_NE(about, nullptr);
  auto text = [about](const char* name) {
    auto* label = about->findChild<QLabel*>(QString::fromLatin1(name));
    return label == nullptr ? std::string("(none)") : label->text().toStdString();
  };
  // 1.9 of 2 GiB is 95%.
  EXPECT_EQ(text("lblTotal"), "1.9 GB of 2 GB in use( 95% of 2 GB used )");
  EXPECT_EQ(text("lblUse"), "1 GB");
  // 1.9 GiB used minus 1 GiB active leaves 0.9 GiB, which is under one GB and so shown as 0.9 ×
  // 1024 = 921.6 MB.
  EXPECT_EQ(text("lblPrevious"), "921.6 MB");  // older versions and deleted files
  EXPECT_EQ(text("lblAccount"), "ann@example.com");
  // Shown in local time; the conversion's own cases are the presentation's.
  EXPECT_EQ(text("lblRegDate"), presentation::ServiceTimeAsLocal("2024-03-05 10:20:30"));
  EXPECT_EQ(text("lblVersion"), "1.0.2.1");
  EXPECT_FALSE(about->findChild<QLabel*>(QStringLiteral("lblLowSpace"))->isHidden());

  // New figures reach the page shown.
  centre.ShowStatus(Account("9999", 3 * kGib, kGib));
  EXPECT_EQ(text("lblTotal"), "3 GB of Unlimited GB.");
  EXPECT_EQ(text("lblPrevious"), "2 GB");
  EXPECT_TRUE(about->findChild<QLabel*>(QStringLiteral("lblLowSpace"))->isHidden());
}

}  // namespace
}  // namespace vh::ui
