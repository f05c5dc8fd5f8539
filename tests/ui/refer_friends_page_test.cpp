// The referral page on a real client signed up to the real stand-in: the link with its ways to
// pass it on, the friends who registered through it, and what is said when the service fails.
#include "ui/refer_friends_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/paths.h"
#include "presentation/service_time.h"
#include "presentation/share_on.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "tests/app/service_api_fixture.h"
#include "tests/service/https_client.h"
#include "tests/ui/link_catcher.h"
#include "ui/link_label.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "web/form_encoding.h"

namespace vh::ui {
namespace {

// Each test starts from a newly registered account, with tray commands bound to that account's
// API.
class ReferFriendsPageTest : public app::ServiceApiTest {
 protected:
  void SetUp() override {
    ServiceApiTest::SetUp();
    // The account is registered before CommandsOf binds the commands to the API.
    Register();
    commands = CommandsOf(*api, {});
  }
  void TearDown() override {
    page_.reset();
    // Visible message boxes are deleted so that Messages in a later test sees only its own.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
  }

  // A friend registering with the code of the referral link (a field only tests send).
  void FriendRegisters(const std::string& username, const std::string& code) {
    // The surname, computer name and folder path are sent base64-encoded, and the referral field
    // carries the code taken from the link.
    const std::string body = web::EncodeFormBody(
        {"username=" + username, "surname=" + base::Base64Encode("F"), "pwd=pw", "pcname=" + base::Base64Encode("PC"),
         "folderid=" + base::NewGuidText(), "folderpath=" + base::Base64Encode("/home/f/V"), "mac=AA",
         "language=English", std::string(protocol::field::kReferral) + "=" + code});
    const auto reply = test::HttpsRequest(service.Url() + protocol::kRegisterPath, service.CertPath(), &body,
                                          {"date;", "Authorization;"});
    // The test counts the registration as accepted when the first line of the reply is "1"; the
    // body is printed if it is not.
    ASSERT_EQ(reply.Lines().at(0), "1") << reply.body;
  }
  std::string Code() {
    const app::ReferralLink link = app::Await<app::ReferralLink>([&](auto done) { api->GetReferralLink(done); });
    EXPECT_TRUE(link.found);
    // The code is the text after the last '/'; with no slash, rfind gives npos, npos + 1 wraps to
    // 0, and the whole link is returned.
    return link.link.substr(link.link.rfind('/') + 1);
  }

  ReferFriendsPage& Open() {
    page_ = std::make_unique<ReferFriendsPage>(commands);
    // The spy is made before show so the referral answer is not missed; the service round trip
    // gets up to fifteen seconds.
    QSignalSpy shown(page_.get(), &ReferFriendsPage::referralShown);
    page_->show();
    EXPECT_TRUE(shown.wait(15000));
    return *page_;
  }
  template <typename Widget>
  Widget& In(const char* name) {
    auto* found = page_->findChild<Widget*>(QString::fromLatin1(name));
    // A missing widget records a failure naming it.
    if (found == nullptr) ADD_FAILURE() << name << " is missing";
    return *found;
  }
  std::vector<std::string> Rows() {
    auto& list = In<ReportList>("lvVanehold");
    std::vector<std::string> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
      std::string text;
      for (int column = 0; column < list.columnCount(); ++column)
        text += (column ? "|" : "") + list.Text(row, column).toStdString();
      rows.push_back(text);
    }
    return rows;
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> shown;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
        shown.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
                        (box->icon() == QMessageBox::Warning ? "warning" : "other"));
    return shown;
  }

  TrayCommands commands;
  std::unique_ptr<ReferFriendsPage> page_;
};

TEST_F(ReferFriendsPageTest, ANewAccountSeesItsLinkAndAnEmptyListWithoutAMessage) {
  Open();
  // The expected title begins with a space.
  EXPECT_EQ(page_->windowTitle(), QStringLiteral(" Refer Friends, Get more free space"));
  const std::string link = In<QLineEdit>("edtReferalLink").text().toStdString();
  EXPECT_EQ(link, service.Url() + "/referral/" + Code());
  EXPECT_TRUE(In<QLineEdit>("edtReferalLink").isReadOnly());
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Messages().empty());
  auto& list = In<ReportList>("lvVanehold");
  const char* captions[] = {"NO", "Email", "State", "Date"};
  for (int column = 0; column < 4; ++column)
    EXPECT_EQ(list.horizontalHeaderItem(column)->text().toStdString(), captions[column]);
  // The number column is expected to be 40 pixels wide.
  EXPECT_EQ(list.columnWidth(ReferFriendsPage::kNumber), 40);

  // The copy picture puts exactly the shown link on the clipboard.
  In<NavigationPicture>("imgCopy").click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), link);
}

TEST_F(ReferFriendsPageTest, TheFriendsAreNumberedInTheOrderTheyRegistered) {
  const std::string code = Code();
  // The three friends are registered out of alphabetical order, so the list has to follow the
  // order of registration rather than the names.
  for (const char* friend_name : {"zed@example.com", "amy@example.com", "bo@example.com"})
    FriendRegisters(friend_name, code);
  Open();
  const auto friends = app::Await<app::ReferralListing>([&](auto done) { api->ListReferredFriends(done); }).friends;
  ASSERT_EQ(friends.size(), 3u);
  const std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  const char* emails[] = {"zed@example.com", "amy@example.com", "bo@example.com"};
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(rows[i], std::to_string(i + 1) + "|" + emails[i] + "|Registered|" +
                           presentation::ServiceTimeAsLocal(friends[i].date.substr(0, 19)));
  EXPECT_TRUE(Messages().empty());
  // As the service centre hosts it, for a person to look at.
  page_->resize(616, 456);
  // VH_BINARY_DIR comes from the build; the test only checks that the image is saved, so the
  // screenshot is for people to look at.
  const QString shots = QStringLiteral(VH_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(page_->grab().save(shots + QStringLiteral("/refer-friends-offscreen.png")));
}

TEST_F(ReferFriendsPageTest, TheShareLabelsAndTheWebMailProvidersOpenTheirPages) {
  Open();
  const std::string link = In<QLineEdit>("edtReferalLink").text().toStdString();
  LinkCatcher opened;
  // https addresses go to the catcher's Open slot instead of a browser, and the handler is removed
  // afterwards so it does not affect other code.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "Open");
  QTest::mouseClick(&In<LinkLabel>("lblFacebook"), Qt::LeftButton);
  QTest::mouseClick(&In<LinkLabel>("lblTwitter"), Qt::LeftButton);
  const char* providers[] = {"lblHotmail", "lblAOL", "lblGmail", "lblYahoo", "lblAtt", "lblComcast", "lblVerizon"};
  for (const char* provider : providers) QTest::mouseClick(&In<LinkLabel>(provider), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

  // The expected order is the two share addresses, then the providers in the order
  // WebMailProviders returns them, which must match the order of the clicks above.
  std::vector<std::string> expected = {presentation::ReferralFacebookAddress(link),
                                       presentation::ReferralTwitterAddress(link)};
  for (const presentation::WebMailProvider& provider : presentation::WebMailProviders())
    expected.push_back(provider.address);
  std::vector<std::string> got;
  for (const QUrl& url : opened.opened) got.push_back(url.toString(QUrl::FullyEncoded).toStdString());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(In<LinkLabel>("lblHotmail").text(), QStringLiteral(" Hotmail,"));
  EXPECT_EQ(In<LinkLabel>("lblFacebook").text(), QStringLiteral("Share on Facebook "));
}

TEST_F(ReferFriendsPageTest, TheServiceOutOfReachIsSaidOnce) {
  // With the service stopped before the page opens, exactly one warning is expected, and the link
  // and the list stay empty.
  service.Stop();
  Open();
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Vanehold - Refer Friends|We encountered an internal error. Please try again.|warning"});
  EXPECT_TRUE(In<QLineEdit>("edtReferalLink").text().isEmpty());
  EXPECT_TRUE(Rows().empty());
}

}  // namespace
}  // namespace vh::ui
