// The shared folders page, the share options window and the unshare window on Ann's real client
// and the real stand-in; Ben, whose folder Ann joins, runs the command-line client beside it.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QToolBox>

#include <csignal>
#include <regex>

#include "presentation/history_texts.h"
#include "store/database.h"
#include "tests/support/sync_computer.h"
#include "tests/ui/history_engine_fixture.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/share_download_panel.h"
#include "ui/share_option_window.h"
#include "ui/sharing_page.h"
#include "ui/unshare_window.h"

namespace vh::ui {
namespace {

// Builds on the history engine fixture, whose host, service, commands, questions, answer, asked,
// chosen and browser_titles the tests use, and adds a second client computer in ben and the
// sharing page under test.
class ShareWindowsTest : public HistoryEngineTest {
 protected:
  // The page is destroyed first, while the fixture it was built from still stands; then the second
  // client's background run is stopped with SIGTERM and reaped before the base tear-down.
  void TearDown() override {
    page_.reset();
    // ben.client is set only once the sharing helper has started the headless run.
    if (ben.client) {
      ben.client->Signal(SIGTERM);
      ben.client->Wait();
    }
    HistoryEngineTest::TearDown();
  }

  // Ben signs up on his own computer, backs up `files` (relative path, content) and shares his
  // folder "Project" with Ann.
  void BenSharesProjectWithAnn(const std::vector<std::pair<std::string, std::string>>& files) {
    // Registers the second account against the test service, its S3 endpoint and its certificate,
    // reading the password from standard input.
    auto made = ben.Start({"register", "--email", "ben@example.com", "--name", "Ben", "--password-stdin", "--pc-name",
                           "BOX", "--service-url", service.Url(), "--s3-url", service.S3Url(), "--ca-file",
                           service.CertPath()},
                          "Ben_password_1\n");
    ASSERT_EQ(made->Wait(), 0) << made->Stderr();
    for (const auto& [name, content] : files) ben.Write("Project/" + name, content);
    // The headless run keeps backing up in the background until TearDown stops it.
    ben.client = ben.Start({"run", "--headless"});
    // Reads the service's own database until every file is recorded once, with its content's MD5
    // and not marked deleted, so the share made next holds the files.
    ASSERT_TRUE(Within([&] {
      auto db = store::Database::Open(service.DataDir() + "/service.db", "");
      for (const auto& [name, content] : files)
        if (db->QueryText("select count(*) from files where file_name = ? and content_id = ? and act <> 'D'",
                          {std::filesystem::path(name).filename().string(), base::MD5Hex(content)}) != "1")
          return false;
      return true;
    })) << ben.Log();
    auto shared = ben.Start({"share", "folder", ben.Path("Project"), "--invite", "ann@example.com"});
    ASSERT_EQ(shared->Wait(), 0) << shared->Stdout() << shared->Stderr();
  }

  SharingPage& OpenPage() {
    // Replaces any page the test opened before.
    page_ = std::make_unique<SharingPage>(commands, questions);
    // The spy is attached before show, so a sharesShown emitted while showing is still counted;
    // the wait allows 30 seconds.
    QSignalSpy shown(page_.get(), &SharingPage::sharesShown);
    page_->resize(620, 460);
    page_->show();
    EXPECT_TRUE(shown.wait(30000));
    return *page_;
  }
  QTreeWidget& Tree() { return *page_->findChild<QTreeWidget*>(QStringLiteral("tvVanehold")); }
  ReportList& List() { return *page_->findChild<ReportList*>(QStringLiteral("lvVanehold")); }
  template <typename Widget>
  Widget& On(QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return *found;
  }
  // Children of the single root: 0 holds the folders owned, 1 the folders joined.
  QTreeWidgetItem* Group(int index) { return Tree().topLevelItem(0)->child(index); }
  // Chooses the node and waits for its contents.
  void Browse(QTreeWidgetItem* node) {
    // The spy is attached before the node is chosen, so a contentsShown emitted at once is not
    // missed.
    QSignalSpy shown(page_.get(), &SharingPage::contentsShown);
    Tree().setCurrentItem(node);
    ASSERT_TRUE(shown.wait(30000));
  }
  int RowNamed(const QString& name) {
    // Scans the name column; returns -1 when no row has that name.
    for (int row = 0; row < List().rowCount(); ++row)
      if (List().Text(row, SharingPage::kName) == name) return row;
    return -1;
  }
  void Download() {
    // Waits for the download panel's answer, not for the file, which may arrive later.
    QSignalSpy answered(page_->findChild<ShareDownloadPanel*>(), &ShareDownloadPanel::downloadAnswered);
    On<NavigationPicture>(*page_, "imgDownload").click();
    ASSERT_TRUE(answered.wait(10000));
  }
  // "caption|text" of the one share message on screen, which is closed; empty when none is.
  static std::string TakeShareMessage() {
    // Only visible top-level message boxes named shareMessage count, so other dialogs do not
    // affect the result.
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget);
          box && box->isVisible() && box->objectName() == QStringLiteral("shareMessage"))
        boxes.push_back(box);
    // Two or more boxes give a marker that fails any exact comparison.
    if (boxes.size() != 1) return boxes.empty() ? std::string() : "several messages";
    const std::string shown = boxes[0]->windowTitle().toStdString() + "|" + boxes[0]->text().toStdString();
    // Deleting the box takes it off screen, so the next call starts from none.
    delete boxes[0];
    return shown;
  }
  app::ShareListing Shares() {
    // Asks the engine's API for the share listing and blocks until it answers.
    return app::Await<app::ShareListing>([&](auto done) { host->api().ListShares(done); });
  }
  // Creating a group or contact must succeed; the returned id serves as the group of later
  // contacts.
  std::int64_t Added(const app::ContactOutcome& outcome) {
    EXPECT_EQ(outcome.result, app::ContactResult::kDone);
    return outcome.id;
  }

  test::SyncComputer ben;
  std::unique_ptr<SharingPage> page_;
};

TEST_F(ShareWindowsTest, AJoinedFolderIsBrowsedItsFilesDownloadedAndItIsLeft) {
  // 9 + 30000 = 30009 bytes, whose size text the list must show.
  const std::string plan = "the plan\n" + std::string(30000, 'p');
  BenSharesProjectWithAnn({{"plan.txt", plan}, {"notes/idea.txt", "an idea"}});
  OpenPage();
  QTreeWidgetItem* root = Tree().topLevelItem(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("Shared Folders"));
  // The root has the owned and joined groups; nothing is owned here.
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(Group(0)->text(0), QStringLiteral("Folders i own"));
  EXPECT_EQ(Group(0)->childCount(), 0);
  EXPECT_EQ(Group(1)->text(0), QStringLiteral("Folders i joined"));
  ASSERT_EQ(Group(1)->childCount(), 1);
  QTreeWidgetItem* project = Group(1)->child(0);
  // A joined share is labelled with its name and its inviter's.
  EXPECT_EQ(project->text(0), QStringLiteral("Project(Invited by Ben)"));

  // The groups have nothing to show; the share its folder and file, the folder growing under it.
  Tree().setCurrentItem(Group(1));
  EXPECT_EQ(List().rowCount(), 0);
  Browse(project);
  EXPECT_EQ(page_->SelectTreeNode(), project);
  // One folder and one file; the folder also becomes the share node's only child.
  ASSERT_EQ(List().rowCount(), 2);
  const int notes = RowNamed(QStringLiteral("notes"));
  const int file = RowNamed(QStringLiteral("plan.txt"));
  ASSERT_GE(notes, 0);
  ASSERT_GE(file, 0);
  EXPECT_EQ(List().Text(notes, SharingPage::kType), QStringLiteral("folder"));
  EXPECT_EQ(List().Text(notes, SharingPage::kSize), QString());
  EXPECT_EQ(List().Text(file, SharingPage::kType), QStringLiteral("file"));
  EXPECT_EQ(List().Text(file, SharingPage::kSize),
            QString::fromStdString(presentation::SizeText(static_cast<std::int64_t>(plan.size()), UserDecimalSeparator())));
  EXPECT_FALSE(List().Text(file, SharingPage::kChanged).isEmpty());
  ASSERT_EQ(project->childCount(), 1);
  EXPECT_EQ(project->child(0)->text(0), QStringLiteral("notes"));

  // A folder row allows no download; another account's file only a chosen folder.
  auto& other = On<QRadioButton>(*page_, "rbOther");
  auto& original = On<QRadioButton>(*page_, "rbOriginal");
  List().selectRow(notes);
  EXPECT_FALSE(other.isEnabled());
  EXPECT_FALSE(original.isEnabled());
  List().selectRow(file);
  EXPECT_TRUE(other.isEnabled());
  EXPECT_TRUE(other.isChecked());
  EXPECT_FALSE(original.isEnabled());

  // With no path chosen yet, download gives a message and starts nothing.
  On<NavigationPicture>(*page_, "imgDownload").click();
  EXPECT_EQ(TakeShareMessage(), "Vanehold - sharing|Please choose a download path.");
  test::TempDir target;
  // chosen is what the fixture's folder browser returns; the browse button records the browser's
  // title and fills the path field with the returned path.
  chosen = target.Path();
  On<QPushButton>(*page_, "btnRestoreBrowse").click();
  ASSERT_EQ(browser_titles.size(), 1u);
  EXPECT_EQ(browser_titles[0], QStringLiteral("Choose a download path"));
  EXPECT_EQ(On<QLineEdit>(*page_, "edtDownloadeDirectory").text().toStdString(), target.Path());
  Download();
  auto* panel = page_->findChild<ShareDownloadPanel*>();
  ASSERT_TRUE(panel->outcome().has_value());
  // The first download is only queued and the file lands later, so the test polls for it; the
  // second finds the file already there and the status label says so.
  EXPECT_EQ(panel->outcome()->result, app::FetchResult::kQueued);
  EXPECT_EQ(panel->outcome()->target, target.Path() + "/plan.txt");
  ASSERT_TRUE(Within([&] { return test::TempDir::ReadFile(target.Path() + "/plan.txt") == plan; }))
      << "Ben's file was not downloaded";
  Download();
  EXPECT_EQ(panel->outcome()->result, app::FetchResult::kAlreadyThere);
  EXPECT_NE(On<QLabel>(*page_, "lblDownloadStatus").text().indexOf(QStringLiteral("already holds this file")), -1);

  // A double-click on the folder row shows that folder through its node.
  {
    QSignalSpy shown(page_.get(), &SharingPage::contentsShown);
    // The list's double-click signal is emitted directly with the folder row.
    Q_EMIT List().cellDoubleClicked(notes, 0);
    ASSERT_TRUE(shown.wait(30000));
  }
  EXPECT_EQ(page_->SelectTreeNode(), project->child(0));
  ASSERT_EQ(List().rowCount(), 1);
  EXPECT_EQ(List().Text(0, SharingPage::kName), QStringLiteral("idea.txt"));

  // The joined share's menu offers leaving only; No leaves it joined.
  Browse(project);
  // The right button opens a node's menu without choosing the node.
  QTest::mousePress(Tree().viewport(), Qt::RightButton, {}, Tree().visualItemRect(Group(0)).center());
  EXPECT_EQ(Tree().currentItem(), project);
  EXPECT_TRUE(Tree().isEnabled());
  EXPECT_TRUE(On<QAction>(*page_, "mniLeavethissharedfolder").isVisible());
  EXPECT_FALSE(On<QAction>(*page_, "mniUnsharethisfolder").isVisible());
  EXPECT_FALSE(On<QAction>(*page_, "mniOption").isVisible());
  // answer is the fixture's reply to questions; asked records each question as caption|text.
  answer = false;
  On<QAction>(*page_, "mniLeavethissharedfolder").trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Vanehold-sharing|Are you sure you would like to Leave this shared folder?");
  EXPECT_EQ(Group(1)->childCount(), 1);
  EXPECT_EQ(Shares().joined.size(), 1u);
  answer = true;
  // The spy is attached before the trigger, so the answer is caught.
  QSignalSpy answered(page_.get(), &SharingPage::changeAnswered);
  On<QAction>(*page_, "mniLeavethissharedfolder").trigger();
  ASSERT_TRUE(answered.wait(10000));
  // Leaving succeeds with no message and removes the node, the rows and the service's record.
  EXPECT_EQ(TakeShareMessage(), "");
  EXPECT_EQ(Group(1)->childCount(), 0);
  EXPECT_EQ(List().rowCount(), 0);
  EXPECT_TRUE(Shares().joined.empty());
}

TEST_F(ShareWindowsTest, AFolderIsSharedWithContactsTheirListIsManagedAndTheShareEnds) {
  WriteVersion("Docs/a.txt", "alpha");
  // The group's id is passed to the first contact; the second gets group 0 and so belongs to no
  // group.
  const std::int64_t family = Added(app::Await<app::ContactOutcome>([&](auto done) {
    host->api().AddGroup("Family", done);
  }));
  Added(app::Await<app::ContactOutcome>([&](auto done) {
    host->api().AddContact({"Cy", "cy@example.org", family}, done);
  }));
  Added(app::Await<app::ContactOutcome>([&](auto done) { host->api().AddContact({"Dee", "dee@example.org", 0}, done); }));

  // A folder not shared yet: the owner's row, not counted, and the address it will have.
  QPointer<ShareOptionWindow> window = new ShareOptionWindow(PathOf("Docs"), commands, questions);
  window->setAttribute(Qt::WA_DeleteOnClose);
  {
    QSignalSpy contacts(window.data(), &ShareOptionWindow::contactsShown);
    window->show();
    ASSERT_TRUE(contacts.wait(20000));
  }
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Shared Folder Option"));
  EXPECT_FALSE(window->shared());
  // The owner's row is shown but not counted, so an unshared folder reads Members(0).
  EXPECT_EQ(On<QLabel>(*window, "lblMembers").text(), QStringLiteral("Members(0)"));
  auto& members = On<ReportList>(*window, "lvFriend");
  EXPECT_EQ(members.ColumnTexts(ShareOptionWindow::kName), std::vector<QString>{QStringLiteral("Ann(ann@example.com)")});
  const std::string address = On<QLineEdit>(*window, "edtLinkAddr").text().toStdString();
  // Dots in the service URL are escaped to match literally; the address must be that URL, then
  // /folder/, then 32 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(address, std::regex(std::regex_replace(service.Url(), std::regex("\\."), "\\.") +
                                                   "/folder/[0-9a-f]{32}")))
      << address;
  auto& all = On<QListWidget>(*window, "lvGroup");
  EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("CpnlAllContacts")), nullptr);
  // The all-contacts list holds both contacts; the toolbox has that page plus one page per group.
  ASSERT_EQ(all.count(), 2);
  auto& toolbox = On<QToolBox>(*window, "tbContacts");
  ASSERT_EQ(toolbox.count(), 2);
  EXPECT_EQ(toolbox.itemText(1), QStringLiteral("Family"));
  EXPECT_NE(window->findChild<QWidget*>(QStringLiteral("CategoryPanel_1")), nullptr);
  auto& family_list = On<QListWidget>(*window, "ListView1");
  ASSERT_EQ(family_list.count(), 1);
  EXPECT_EQ(family_list.item(0)->text(), QStringLiteral("Cy(cy@example.org)"));

  // Picking Cy twice adds him once; the owner's own address adds nothing.
  Q_EMIT family_list.itemDoubleClicked(family_list.item(0));
  Q_EMIT family_list.itemDoubleClicked(family_list.item(0));
  EXPECT_EQ(members.rowCount(), 2);
  EXPECT_EQ(On<QLabel>(*window, "lblMembers").text(), QStringLiteral("Members(1)"));
  auto& email = On<QLineEdit>(*window, "edtEmail");
  email.setText(QStringLiteral("ann@example.com"));
  On<QPushButton>(*window, "btnAdd").click();
  // The add gets a moment to act before the count is rechecked, since it changes nothing and sends
  // no answer signal.
  QTest::qWait(200);
  EXPECT_EQ(members.rowCount(), 2);
  EXPECT_EQ(TakeShareMessage(), "");
  // A malformed address is refused with a message.
  email.setText(QStringLiteral("not an address"));
  On<QPushButton>(*window, "btnAdd").click();
  EXPECT_EQ(TakeShareMessage(), "Vanehold - friend|The Email you entered is incorrect.");
  // A new address becomes a contact, then a member.
  {
    // An unknown address first becomes a contact, named from the part before the @, then a member
    // with no invite time yet.
    QSignalSpy answered(window.data(), &ShareOptionWindow::changeAnswered);
    email.setText(QStringLiteral("eve@example.org"));
    On<QPushButton>(*window, "btnAdd").click();
    ASSERT_TRUE(answered.wait(10000));
  }
  EXPECT_EQ(all.count(), 3);
  EXPECT_EQ(members.Text(2, ShareOptionWindow::kName), QStringLiteral("eve(eve@example.org)"));
  EXPECT_EQ(members.Text(2, ShareOptionWindow::kInTime), QString());
  // A member not invited yet is simply taken off again, without a question; the owner never.
  for (int row = 0; row < all.count(); ++row)
    if (all.item(row)->text().startsWith(QStringLiteral("Dee"))) Q_EMIT all.itemDoubleClicked(all.item(row));
  ASSERT_EQ(members.rowCount(), 4);
  members.selectRow(0);
  // The owner's row cannot be removed.
  EXPECT_FALSE(On<QAction>(*window, "menuRemove").isEnabled());
  members.selectRow(3);
  // Removing the member not yet invited asks nothing.
  On<QAction>(*window, "menuRemove").trigger();
  EXPECT_EQ(members.rowCount(), 3);
  EXPECT_TRUE(asked.empty());

  On<QPlainTextEdit>(*window, "mmoMessage").setPlainText(QStringLiteral("Our documents"));
  // Inviting shares the folder with the members and the message, then the window closes and
  // deletes itself.
  On<NavigationPicture>(*window, "imgInvite").click();
  ASSERT_TRUE(Within([&] { return window.isNull(); })) << "the window did not close after inviting";
  app::ShareListing listing = Shares();
  ASSERT_EQ(listing.own.size(), 1u);
  const app::OwnShare share = listing.own[0];
  EXPECT_EQ(share.url, address);
  EXPECT_EQ(share.remark, "Our documents");
  std::vector<std::string> emails;
  for (const app::ShareMember& member : share.members) emails.push_back(member.email);
  // The listing keeps the owner first, then the members in the order they were added.
  EXPECT_EQ(emails, (std::vector<std::string>{"ann@example.com", "cy@example.org", "eve@example.org"}));

  // The page lists the own share; its contents come from this computer.
  OpenPage();
  ASSERT_EQ(Group(0)->childCount(), 1);
  QTreeWidgetItem* docs = Group(0)->child(0);
  EXPECT_EQ(docs->text(0), QStringLiteral("Docs"));
  Browse(docs);
  // An own share's contents come from this computer.
  ASSERT_EQ(List().rowCount(), 1);
  EXPECT_EQ(List().Text(0, SharingPage::kName), QStringLiteral("a.txt"));
  List().selectRow(0);
  auto& original = On<QRadioButton>(*page_, "rbOriginal");
  EXPECT_TRUE(original.isEnabled());
  // The original location is allowed for an own file; since the file is still there, the download
  // ends as already there, at its own path.
  original.setChecked(true);
  Download();
  EXPECT_EQ(page_->findChild<ShareDownloadPanel*>()->outcome()->result, app::FetchResult::kAlreadyThere);
  EXPECT_EQ(page_->findChild<ShareDownloadPanel*>()->outcome()->target, PathOf("Docs/a.txt"));

  EXPECT_TRUE(On<QAction>(*page_, "mniUnsharethisfolder").isVisible());
  EXPECT_FALSE(On<QAction>(*page_, "mniLeavethissharedfolder").isVisible());
  // Copying the share URL puts the address created earlier on the clipboard.
  On<QAction>(*page_, "CopySharedURL1").trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), address);

  // "Option" opens the members of the share: every row invited, the owner's counted.
  On<QAction>(*page_, "mniOption").trigger();
  // The page opens the option window and exposes it through OptionWindow.
  QPointer<ShareOptionWindow> option = page_->OptionWindow();
  ASSERT_NE(option, nullptr);
  {
    QSignalSpy contacts(option.data(), &ShareOptionWindow::contactsShown);
    ASSERT_TRUE(contacts.wait(20000));
  }
  EXPECT_TRUE(option->shared());
  // Once shared, the owner is counted: three members, each with an invite time.
  EXPECT_EQ(On<QLabel>(*option, "lblMembers").text(), QStringLiteral("Members(3)"));
  auto& listed = On<ReportList>(*option, "lvFriend");
  ASSERT_EQ(listed.rowCount(), 3);
  for (int row = 0; row < 3; ++row) EXPECT_FALSE(listed.Text(row, ShareOptionWindow::kInTime).isEmpty()) << row;
  EXPECT_EQ(On<QPlainTextEdit>(*option, "mmoMessage").toPlainText(), QStringLiteral("Our documents"));
  listed.selectRow(1);
  // A No answer keeps the member; the following Yes removes it here and on the service.
  answer = false;
  On<QAction>(*option, "menuRemove").trigger();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "Vanehold-Sharing|Are you sure you would like to remove \"Cy(cy@example.org)\"? ");
  EXPECT_EQ(listed.rowCount(), 3);
  answer = true;
  {
    QSignalSpy answered(option.data(), &ShareOptionWindow::changeAnswered);
    On<QAction>(*option, "menuRemove").trigger();
    ASSERT_TRUE(answered.wait(10000));
  }
  EXPECT_EQ(listed.rowCount(), 2);
  EXPECT_EQ(On<QLabel>(*option, "lblMembers").text(), QStringLiteral("Members(2)"));
  EXPECT_EQ(Shares().own[0].members.size(), 2u);
  option->close();

  // Ending the share (still the node chosen): asked first, then gone from the page and the tables.
  ASSERT_EQ(Tree().currentItem(), docs);
  asked.clear();
  QSignalSpy answered(page_.get(), &SharingPage::changeAnswered);
  On<QAction>(*page_, "mniUnsharethisfolder").trigger();
  ASSERT_TRUE(answered.wait(10000));
  // Exactly one question is asked.
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold-sharing|Are you sure you would like to unshare this folder?"});
  EXPECT_EQ(Group(0)->childCount(), 0);
  EXPECT_EQ(List().rowCount(), 0);
  EXPECT_TRUE(Shares().own.empty());
}

TEST_F(ShareWindowsTest, TheUnshareWindowEndsAShareAndDoesNothingForAFolderNotShared) {
  WriteVersion("Docs/a.txt", "alpha");
  const std::string docs = PathOf("Docs");
  // Clicks the unshare button and waits for the window's answer, whatever it is.
  auto unshare = [&](UnshareWindow& window) {
    QSignalSpy answered(&window, &UnshareWindow::unshareAnswered);
    On<QPushButton>(window, "btnUnshare").click();
    ASSERT_TRUE(answered.wait(10000));
  };
  QPointer<UnshareWindow> window = new UnshareWindow(docs, commands);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Unshare \"Docs\""));
  // For a folder not shared, the window answers, stays open and shows no message.
  unshare(*window);
  EXPECT_TRUE(window && window->isVisible()) << "a folder that is not shared closed the window";
  EXPECT_EQ(TakeShareMessage(), "");

  // Shares the folder through the API, with no further details.
  ASSERT_EQ(app::Await<app::ShareFolderOutcome>([&](auto done) {
              host->api().ShareFolder({docs, {}, {}, {}}, done);
            }).result,
            app::ShareResult::kDone);
  unshare(*window);
  // The brief wait lets the window's deferred deletion run before the pointer is checked.
  QTest::qWait(50);
  EXPECT_TRUE(window.isNull());
  EXPECT_TRUE(Shares().own.empty());
}

TEST_F(ShareWindowsTest, WithoutTheServiceTheWindowsSaySoAndChangeNothing) {
  WriteVersion("Docs/a.txt", "alpha");
  const std::string docs = PathOf("Docs");
  ASSERT_EQ(app::Await<app::ShareFolderOutcome>([&](auto done) {
              host->api().ShareFolder({docs, {}, {}, {}}, done);
            }).result,
            app::ShareResult::kDone);
  // The service stops after the share is recorded, so later requests to it fail.
  service.Stop();

  // The joined folders could not be asked for: the tree stays empty.
  OpenPage();
  // The joined folders cannot be fetched, so a message shows and the tree gets no root at all.
  EXPECT_EQ(TakeShareMessage(), "Vanehold - Share|We encountered an internal error. Please try again.");
  EXPECT_EQ(Tree().topLevelItemCount(), 0);

  // A stack window without delete-on-close, so it can be checked after the failure.
  UnshareWindow window(docs, commands);
  window.show();
  QSignalSpy answered(&window, &UnshareWindow::unshareAnswered);
  On<QPushButton>(window, "btnUnshare").click();
  ASSERT_TRUE(answered.wait(30000));
  // The failed unshare shows a message, keeps the window open and leaves the share listed.
  EXPECT_EQ(TakeShareMessage(), "Vanehold - Sharing|We encountered an internal error. Please try again.");
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(Shares().own.size(), 1u);
}

}  // namespace
}  // namespace vh::ui
