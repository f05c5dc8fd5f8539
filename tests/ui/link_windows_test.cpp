// The file link windows on a real client signed up to the real stand-in: the links and their
// files as listed, each command with what the service then holds, the link editor with its file
// picker, and what the user is told when the service fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/digest.h"
#include "presentation/share_on.h"
#include "store/database.h"
#include "tests/app/service_api_fixture.h"
#include "tests/ui/link_catcher.h"
#include "ui/link_editor.h"
#include "ui/link_label.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"
#include "ui/select_file_dialog.h"
#include "ui/service_centre.h"
#include "ui/share_file_window.h"
#include "ui/tray_shell.h"
#include "web/file_calls.h"

namespace vh::ui {
namespace {

using app::Await;
using app::LinkResult;

// Milliseconds each signal wait and qWaitFor in these tests may take, so 15000 gives every single
// step fifteen seconds rather than the whole test.
constexpr int kWait = 15000;

// Builds on the service API fixture: after its sign-up it binds one folder on disk, Docs, as the
// account's default and sole backup folder in the client's local tables, then wires the window
// commands and a scripted yes or no answer, so every test drives the windows against the running
// test service.
class LinkWindowsTest : public app::ServiceApiTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first so that service, controller, api and dir exist; Register comes
    // before the rows below, which are keyed by the account number.
    ServiceApiTest::SetUp();
    Register();
    // The default folder is here at `folder`, as the index download would note it.
    root = store::Database::Open(service.DataDir() + "/service.db", "")->QueryText("select folder_id from folders");
    // Photos exists only on disk, never in the index; the editor test uses it to show that the
    // picker lists such a folder but offers no files from it.
    std::filesystem::create_directories(folder + "/Photos");
    // Binds the service folder id to the local path with action 'A', as the index download would
    // have written it.
    ASSERT_TRUE(controller->SqliteDB->Execute(
        "insert into folderlist(userid,folderid,prefolderid,local_path,Act) values(?,?,'',?,'A')",
        {controller->identity.account_number, root, folder}));
    // It is the account's backup folder bound here, as the picker lists them.
    for (const char* sql : {"delete from watcherfolderlist", "delete from localwatcherfolderlist"})
      ASSERT_TRUE(controller->SqliteDB->Execute(sql));
    // With both watcher tables emptied just above, this leaves exactly one backup folder, named
    // Docs, which is why the picker's root has a single child.
    ASSERT_TRUE(controller->SqliteDB->Execute(
        "insert into watcherfolderlist(userid,foldername,folderid) values(?,'Docs',?)",
        {controller->identity.account_number, root}));
    // The local half of the same binding: the on-disk path paired with the same folder id as the
    // row above.
    ASSERT_TRUE(controller->SqliteDB->Execute(
        "insert into localwatcherfolderlist(userid,folderpath,folderid) values(?,?,?)",
        {controller->identity.account_number, folder, root}));
    // One set of commands, built on the fixture's api with an empty second argument, serves every
    // window, editor, shell and centre in these tests.
    commands = CommandsOf(*api, {});
    // Records each question as caption|text and returns answer, so a test picks Yes or No by
    // setting answer before it triggers a command; the icon is ignored.
    questions.ask = [this](QWidget*, const presentation::QuestionText& question, QMessageBox::Icon) {
      asked.push_back(question.caption + "|" + question.text);
      return answer;
    };
  }
  // Destroys the window and editor, then any top-level QMessageBox left behind, shown or hidden,
  // so a message a test did not take cannot be counted by the next test's TakeMessage.
  void TearDown() override {
    window_.reset();
    editor_.reset();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
  }

  // A file of the folder: here, on the service and in the index, as after its upload.
  void Backup(const std::string& name, const std::string& content) {
    // The file is written locally first; the report below only tells the service about it, and the
    // links window takes sizes from the file here.
    std::ofstream(folder + "/" + name, std::ios::binary) << content;
    // Reports the upload straight through the web call instead of a sync: folder, MD5 of the
    // content, name, a zero passed as is, and the byte size; only code 1 is accepted.
    ASSERT_EQ(web::ReportUpload(controller->ServiceCaller(),
                                {root, base::MD5Hex(content), name, 0, static_cast<std::int64_t>(content.size())})
                  .code,
              1);
    // The matching index row, so the client treats the file as already sent; its s3fileid is the
    // same MD5 the service got, and for "alpha" filesize is 5, the "5 Byte" the lists show.
    ASSERT_TRUE(controller->SqliteDB->Execute(
        "insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize) "
        "values(1,?,?,?,'A',?,1,?)",
        {base::MD5Hex(content), root, folder + "/" + name, name, static_cast<std::int64_t>(content.size())}));
  }
  // Asks the service for the file's link by its full local path; a result other than kDone fails
  // the test but the answer is still returned for use.
  app::OpenedLink LinkOf(const std::string& name) {
    app::OpenedLink opened = Await<app::OpenedLink>([&](auto done) { api->OpenFileLink(folder + "/" + name, done); });
    EXPECT_EQ(opened.result, LinkResult::kDone) << name;
    return opened;
  }
  // Names on the link in the order the service lists them, read from the service and not from any
  // window, so assertions check what it really holds.
  std::vector<std::string> FilesOnLink(std::int64_t link_id) {
    std::vector<std::string> names;
    for (const app::LinkedFile& f : Await<app::LinkFilesListing>([&](auto done) { api->ListLinkFiles(link_id, done); }).files)
      names.push_back(f.file_name);
    return names;
  }

  // Replaces any earlier window with a new one; the spy is made before show() so a linksShown
  // emitted while showing is counted.
  ShareFileWindow& OpenLinks() {
    window_ = std::make_unique<ShareFileWindow>(commands, questions);
    QSignalSpy shown(window_.get(), &ShareFileWindow::linksShown);
    window_->show();
    EXPECT_TRUE(shown.wait(kWait));
    return *window_;
  }
  template <typename Widget>
  static Widget& In(QWidget& window, const char* name) {
    auto* found = window.findChild<Widget*>(QString::fromLatin1(name));
    if (found == nullptr) ADD_FAILURE() << name << " is missing";
    return *found;
  }
  QTreeWidget& Tree() { return In<QTreeWidget>(*window_, "tvShareFile"); }
  ReportList& Files() { return In<ReportList>(*window_, "lvShareFile"); }
  // Texts of the children of the one top-level node, that is the links in tree order; with no top
  // node the list is empty.
  std::vector<std::string> LinkNodes() {
    std::vector<std::string> names;
    QTreeWidgetItem* top = Tree().topLevelItem(0);
    for (int i = 0; top != nullptr && i < top->childCount(); ++i) names.push_back(top->child(i)->text(0).toStdString());
    return names;
  }
  // Chooses the link's node and waits for its files.
  void ChooseLink(const std::string& name) {
    // The spy is made before setCurrentItem because choosing the node is what asks for its files;
    // the first node whose text matches wins.
    QTreeWidgetItem* top = Tree().topLevelItem(0);
    ASSERT_NE(top, nullptr);
    for (int i = 0; i < top->childCount(); ++i) {
      if (top->child(i)->text(0).toStdString() != name) continue;
      QSignalSpy shown(window_.get(), &ShareFileWindow::filesShown);
      Tree().setCurrentItem(top->child(i));
      ASSERT_TRUE(shown.wait(kWait)) << name;
      return;
    }
    ADD_FAILURE() << name << " is not in the tree";
  }
  // Joins each row's column texts with '|', hidden columns included; a.txt of five bytes in the
  // links window becomes a.txt|0|5 Byte|time|folder/a.txt.
  static std::vector<std::string> Rows(const ReportList& list) {
    std::vector<std::string> rows;
    for (int row = 0; row < list.rowCount(); ++row) {
      std::string text;
      for (int column = 0; column < list.columnCount(); ++column)
        text += (column ? "|" : "") + list.Text(row, column).toStdString();
      rows.push_back(text);
    }
    return rows;
  }
  // Selects the first row whose first column matches exactly; returning the call ends the search
  // there, and no match fails the test.
  static void SelectRow(ReportList& list, const std::string& first_column) {
    for (int row = 0; row < list.rowCount(); ++row)
      if (list.Text(row, 0).toStdString() == first_column) return list.selectRow(row);
    ADD_FAILURE() << first_column << " is not listed";
  }
  // Runs the command and waits for its answer.
  template <typename Window, typename Signal>
  static void AndWait(Window* window, Signal signal, const std::function<void()>& command) {
    // The spy exists before the command runs, and a count already above zero passes, so an answer
    // emitted inside the command itself needs no wait.
    QSignalSpy answered(window, signal);
    command();
    ASSERT_TRUE(answered.count() > 0 || answered.wait(kWait));
  }
  // "caption|text" of the one link message on screen, which is closed; empty when none is.
  static std::string TakeMessage(const char* object_name = "linkMessage") {
    // Only visible boxes carrying the given object name count; with more than one, nothing is
    // deleted and "several messages" makes the comparison fail visibly.
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
        if (box->objectName() == QLatin1String(object_name)) boxes.push_back(box);
    if (boxes.size() != 1) return boxes.empty() ? std::string() : "several messages";
    const std::string shown = boxes[0]->windowTitle().toStdString() + "|" + boxes[0]->text().toStdString();
    // Deleting the box closes it, so the next call sees only messages shown after this one.
    delete boxes[0];
    return shown;
  }

  // Saves a picture of the window for a person to look at.
  static void Shoot(QWidget& window, const char* name) {
    // VH_BINARY_DIR is a string macro joined to the literal at compile time; mkpath makes the
    // folder and its parents when missing.
    const QString shots = QStringLiteral(VH_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    // grab renders the widget to a picture without a screen; a failed save is a non-fatal failure
    // naming the file.
    EXPECT_TRUE(window.grab().save(shots + QLatin1Char('/') + QLatin1String(name))) << name;
  }

  // Service folder id of Docs, read in SetUp and used in every index row and upload report.
  std::string root;
  // Built with the fixture object, before SetUp runs, from the base fixture's temporary dir.
  const std::string folder = dir.PathOf("Docs");
  TrayCommands commands;
  UserQuestions questions;
  // Reply to every question asked; false, that is No, until a test sets it.
  bool answer = false;
  std::vector<std::string> asked;
  // Held here so TearDown can destroy them before the message boxes; OpenLinks replaces window_ on
  // each call.
  std::unique_ptr<ShareFileWindow> window_;
  std::unique_ptr<LinkEditor> editor_;
};

// Two links: the first opened for a.txt and given b.txt too, the second for c.txt; each tree node
// is named after the file its link was opened for.
TEST_F(LinkWindowsTest, TheTreeListsTheLinksAndTheListTheFilesOfTheChosenOne) {
  Backup("a.txt", "alpha");
  Backup("b.txt", std::string(3000, 'b'));
  Backup("c.txt", "charlie");
  const app::OpenedLink first = LinkOf("a.txt");
  ASSERT_EQ(Await<LinkResult>([&](auto done) { api->AddLinkFile(first.link.id, folder + "/b.txt", done); }),
            LinkResult::kDone);
  const app::OpenedLink second = LinkOf("c.txt");
  std::filesystem::remove(folder + "/b.txt");  // on the link, gone from here: no size to show

  OpenLinks();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("Shared Files"));
  ASSERT_EQ(Tree().topLevelItemCount(), 1);
  EXPECT_EQ(Tree().topLevelItem(0)->text(0), QStringLiteral("Shared Files"));
  EXPECT_TRUE(Tree().topLevelItem(0)->isExpanded());
  EXPECT_EQ(LinkNodes(), (std::vector<std::string>{"a.txt", "c.txt"}));
  EXPECT_EQ(Files().rowCount(), 0) << "the root lists nothing";

  ChooseLink("a.txt");
  EXPECT_EQ(In<QLineEdit>(*window_, "lbledtLink").text().toStdString(), first.link.public_url);
  // First 16 characters of the service's created time; the size check makes a shorter value fail
  // here instead of as a row mismatch below.
  const std::string time = first.files[0].created.substr(0, 16);
  ASSERT_EQ(time.size(), 16u);
  const std::vector<std::string> rows = Rows(Files());
  ASSERT_EQ(rows.size(), 2u);
  // Columns are name, a 0, size, time and full path; "alpha" is 5 bytes, hence "5 Byte".
  EXPECT_EQ(rows[0], "a.txt|0|5 Byte|" + time + "|" + folder + "/a.txt");
  // b.txt is gone from disk, so only its first nine characters, "b.txt|0||" with an empty size,
  // are compared.
  EXPECT_EQ(rows[1].substr(0, 9), "b.txt|0||") << rows[1];
  EXPECT_TRUE(Files().isColumnHidden(ShareFileWindow::kPath));

  // The copy picture puts the chosen link's public address on the system clipboard.
  In<NavigationPicture>(*window_, "imgCopy").click();
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), first.link.public_url);

  // Each share-on label opens its site's page for the link; none does while no link is chosen.
  LinkCatcher links;
  // Sends https and mailto openings to the catcher's Open slot by name, so no browser or mail
  // program starts.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &links, "Open");
  const std::pair<const char*, presentation::ShareSite> sites[] = {
      {"lblFacebook", presentation::ShareSite::kFacebook}, {"lblTwitter", presentation::ShareSite::kTwitter},
      {"lblFriendster", presentation::ShareSite::kFriendster}, {"lblDigg", presentation::ShareSite::kDigg},
      {"lblStumbleUpon", presentation::ShareSite::kStumbleUpon}};
  // Each label must open exactly one address, equal to the one ShareLinkAddress builds from the
  // site, link and file name; clearing lets the next label be counted alone.
  for (auto [label, site] : sites) {
    QTest::mouseClick(&In<LinkLabel>(*window_, label), Qt::LeftButton);
    ASSERT_EQ(links.opened.size(), 1u) << label;
    EXPECT_EQ(links.opened[0].toString(QUrl::FullyEncoded).toStdString(),
              presentation::ShareLinkAddress(site, first.link.public_url, "a.txt"))
        << label;
    links.opened.clear();
  }
  // Back on the root node the address and list empty, and a share label then opens nothing.
  Tree().setCurrentItem(Tree().topLevelItem(0));
  EXPECT_TRUE(In<QLineEdit>(*window_, "lbledtLink").text().isEmpty());
  EXPECT_EQ(Files().rowCount(), 0);
  QTest::mouseClick(&In<LinkLabel>(*window_, "lblTwitter"), Qt::LeftButton);
  EXPECT_TRUE(links.opened.empty());
  // Removed so that nothing is sent to the catcher once it is destroyed at the end of the test.
  for (const char* scheme : {"https", "mailto"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

  ChooseLink("c.txt");
  EXPECT_EQ(In<QLineEdit>(*window_, "lbledtLink").text().toStdString(), second.link.public_url);
  EXPECT_EQ(Files().ColumnTexts(ShareFileWindow::kFileName), std::vector<QString>{QStringLiteral("c.txt")});
}

TEST_F(LinkWindowsTest, DeletingALinkAndRemovingAFileAskFirstAndChangeTheService) {
  Backup("a.txt", "alpha");
  Backup("b.txt", "bravo");
  Backup("c.txt", "charlie");
  const app::OpenedLink first = LinkOf("a.txt");
  ASSERT_EQ(Await<LinkResult>([&](auto done) { api->AddLinkFile(first.link.id, folder + "/b.txt", done); }),
            LinkResult::kDone);
  const app::OpenedLink second = LinkOf("c.txt");
  OpenLinks();

  ChooseLink("a.txt");
  SelectRow(Files(), "a.txt");
  // With No the question is asked and nothing reaches the service: the link keeps both files.
  answer = false;
  In<QAction>(*window_, "MenuRemove").trigger();
  // The comparison is exact, including the space after the question mark.
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold|Are you sure you would like to remove \"a.txt\"? "});
  EXPECT_EQ(FilesOnLink(first.link.id), (std::vector<std::string>{"a.txt", "b.txt"})) << "No sends nothing";
  answer = true;
  // Now Yes: after changeAnswered the list shows only b.txt and the service agrees, with no
  // message shown.
  AndWait(window_.get(), &ShareFileWindow::changeAnswered, [&] { In<QAction>(*window_, "MenuRemove").trigger(); });
  EXPECT_EQ(Files().ColumnTexts(ShareFileWindow::kFileName), std::vector<QString>{QStringLiteral("b.txt")});
  EXPECT_EQ(FilesOnLink(first.link.id), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(TakeMessage(), "");

  ChooseLink("c.txt");
  asked.clear();
  answer = false;
  // The delete picture asks just as the MenuDelete action triggered below does.
  In<NavigationPicture>(*window_, "imgDelete").click();
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold|Are you sure you would like to delete \"c.txt\"? "});
  EXPECT_EQ(LinkNodes(), (std::vector<std::string>{"a.txt", "c.txt"}));
  answer = true;
  AndWait(window_.get(), &ShareFileWindow::changeAnswered, [&] { In<QAction>(*window_, "MenuDelete").trigger(); });
  EXPECT_EQ(LinkNodes(), std::vector<std::string>{"a.txt"});
  // After the delete the root becomes current, the list is empty and the address clears.
  EXPECT_EQ(Tree().currentItem(), Tree().topLevelItem(0));
  EXPECT_EQ(Files().rowCount(), 0);
  EXPECT_TRUE(In<QLineEdit>(*window_, "lbledtLink").text().isEmpty());
  const auto listed = Await<app::LinkListing>([&](auto done) { api->ListLinks(done); });
  ASSERT_EQ(listed.links.size(), 1u);
  EXPECT_EQ(listed.links[0].id, first.link.id);
  // Listing the deleted link's files gives an empty list.
  EXPECT_EQ(FilesOnLink(second.link.id), std::vector<std::string>{}) << "its files went with it";
}

TEST_F(LinkWindowsTest, FailuresAreSaidAndTheWindowOfItsOwnClosesWhenItCannotListFiles) {
  Backup("a.txt", "alpha");
  LinkOf("a.txt");
  OpenLinks();
  ASSERT_EQ(LinkNodes(), std::vector<std::string>{"a.txt"});
  Tree().setCurrentItem(Tree().topLevelItem(0)->child(0));
  QSignalSpy files(window_.get(), &ShareFileWindow::filesShown);
  // Waits for the link's files before the service goes away, so the a.txt row exists for the
  // remove below.
  ASSERT_TRUE(files.count() > 0 || files.wait(kWait));
  // The service stays stopped for the rest of the test, so every later call fails.
  service.Stop();

  answer = true;
  AndWait(window_.get(), &ShareFileWindow::changeAnswered, [&] { In<QAction>(*window_, "MenuDelete").trigger(); });
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  EXPECT_EQ(LinkNodes(), std::vector<std::string>{"a.txt"}) << "left as it was";

  SelectRow(Files(), "a.txt");
  AndWait(window_.get(), &ShareFileWindow::changeAnswered, [&] { In<QAction>(*window_, "MenuRemove").trigger(); });
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  // A failed remove leaves the row on screen.
  EXPECT_EQ(Files().rowCount(), 1);

  // Choosing the link again asks for its files: the window of its own says so and closes.
  Tree().setCurrentItem(Tree().topLevelItem(0));
  // Choosing the root first makes the link a new current item, so its files are asked for again
  // and that request fails.
  ChooseLink("a.txt");
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  // A links window with no parent closes once it cannot list the files.
  EXPECT_FALSE(window_->isVisible());

  // Opened while the service is away: the message, and an empty tree.
  OpenLinks();
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  EXPECT_EQ(Tree().topLevelItemCount(), 0);
}

TEST_F(LinkWindowsTest, TheEditorRenamesTheLinkWritesItsSummaryAndChangesItsFiles) {
  Backup("a.txt", "alpha");
  Backup("b.txt", "bravo");
  std::ofstream(folder + "/Photos/c.jpg") << "c";  // in a folder the index does not hold
  const app::OpenedLink first = LinkOf("a.txt");
  OpenLinks();
  ChooseLink("a.txt");
  In<QAction>(*window_, "MenuEdit").trigger();
  // MenuEdit opens an editor that the window keeps and hands out; linkShown comes once the link
  // has been read.
  LinkEditor* editor = window_->Editor();
  ASSERT_NE(editor, nullptr);
  QSignalSpy shown(editor, &LinkEditor::linkShown);
  ASSERT_TRUE(shown.wait(kWait));
  EXPECT_EQ(editor->windowTitle(), QStringLiteral("Shared Filse Option"));
  EXPECT_EQ(In<QLineEdit>(*editor, "edtLinkAddr").text().toStdString(), first.link.public_url);
  EXPECT_TRUE(In<QLineEdit>(*editor, "edtLinkAddr").isReadOnly());
  EXPECT_EQ(In<QLineEdit>(*editor, "edtLinkName").text(), QStringLiteral("a.txt"));
  auto& list = In<ReportList>(*editor, "lvFileList");
  // The editor's list holds the name and the 16-character created time.
  EXPECT_EQ(Rows(list), std::vector<std::string>{"a.txt|" + first.files[0].created.substr(0, 16)});

  // The picker: the backup folders here, the folders on disk below them, the files the index holds.
  In<NavigationPicture>(*editor, "imgFileAdd").click();
  // The add picture opens the editor's picker; foldersShown marks its tree as filled.
  SelectFileDialog& picker = *editor->Picker();
  QSignalSpy folders(&picker, &SelectFileDialog::foldersShown);
  ASSERT_TRUE(folders.wait(kWait));
  EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select File"));
  auto& tree = In<QTreeWidget>(picker, "tvFolder");
  QTreeWidgetItem* top = tree.topLevelItem(0);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->text(0), QStringLiteral("My Vanehold Folders"));
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0), QStringLiteral("Docs"));
  QSignalSpy read(&picker, &SelectFileDialog::folderRead);
  tree.setCurrentItem(top->child(0));
  ASSERT_TRUE(read.wait(kWait));
  auto& files = In<ReportList>(picker, "lvFile");
  // Files come from the index, not from the disk: the two Backup rows of 5 bytes each.
  EXPECT_EQ(Rows(files), (std::vector<std::string>{"a.txt|5 Byte", "b.txt|5 Byte"}));
  // Photos appears as a child of Docs once Docs is read, taken from the folders on disk.
  ASSERT_EQ(top->child(0)->childCount(), 1);
  EXPECT_EQ(top->child(0)->child(0)->text(0), QStringLiteral("Photos"));
  tree.setCurrentItem(top->child(0)->child(0));
  ASSERT_TRUE(read.wait(kWait));
  EXPECT_EQ(files.rowCount(), 0) << "a folder the index does not hold offers no file";
  tree.setCurrentItem(top->child(0));
  // Going back to Docs shows its two files again without waiting for folderRead.
  EXPECT_EQ(files.rowCount(), 2) << "read once, shown again";
  SelectRow(files, "b.txt");
  Shoot(picker, "select-file-offscreen.png");
  In<NavigationPicture>(picker, "imgOK").click();
  EXPECT_FALSE(picker.isVisible());
  // OK closes the picker and adds b.txt with an empty time, as it is not on the link yet.
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"a.txt|" + first.files[0].created.substr(0, 16), "b.txt|"}));
  // A name on the list is not added twice, from whichever folder.
  editor->AddChosenFile(QStringLiteral("b.txt"), QString::fromStdString(folder + "/Photos/b.txt"));
  // Still two rows: the same name from another folder is not added.
  EXPECT_EQ(list.rowCount(), 2);
  Shoot(*editor, "link-editor-offscreen.png");

  // A row not sent yet goes without a question; one on the link after one.
  editor->AddChosenFile(QStringLiteral("c.jpg"), QString::fromStdString(folder + "/Photos/c.jpg"));
  SelectRow(list, "c.jpg");
  In<QAction>(*editor, "MenuRemove").trigger();
  EXPECT_TRUE(asked.empty());
  // c.jpg was never sent, so it is dropped without a question, three rows back to two.
  EXPECT_EQ(list.rowCount(), 2);
  answer = true;
  SelectRow(list, "a.txt");
  // a.txt is on the link: the question is asked, answered Yes, and the service drops it before any
  // save.
  AndWait(editor, &LinkEditor::changeAnswered, [&] { In<QAction>(*editor, "MenuRemove").trigger(); });
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold|Are you sure you would like to remove \"a.txt\"? "});
  EXPECT_EQ(FilesOnLink(first.link.id), std::vector<std::string>{});

  // The surrounding spaces are trimmed: the link is found below as "Reports".
  In<QLineEdit>(*editor, "edtLinkName").setText(QStringLiteral("  Reports  "));
  In<QPlainTextEdit>(*editor, "mmoSummary").setPlainText(QStringLiteral("This week's, for the team."));
  // The spy is placed before saving, since saving makes the links window list its links again.
  QSignalSpy relisted(window_.get(), &ShareFileWindow::linksShown);
  AndWait(editor, &LinkEditor::saved, [&] { In<NavigationPicture>(*editor, "imgOK").click(); });
  const app::OpenedLink saved = Await<app::OpenedLink>([&](auto done) { api->OpenLinkNamed("Reports", done); });
  ASSERT_EQ(saved.result, LinkResult::kDone);
  // The same id shows the link was renamed, not replaced by a new one.
  EXPECT_EQ(saved.link.id, first.link.id);
  EXPECT_EQ(saved.link.summary, "This week's, for the team.");
  // b.txt, added in the editor, was sent on save, and a.txt stays removed.
  EXPECT_EQ(FilesOnLink(first.link.id), std::vector<std::string>{"b.txt"});
  // The links window reads its links again, the edited one still chosen.
  ASSERT_TRUE(relisted.count() > 0 || relisted.wait(kWait));
  EXPECT_EQ(LinkNodes(), std::vector<std::string>{"Reports"});
  QSignalSpy refiled(window_.get(), &ShareFileWindow::filesShown);
  ASSERT_TRUE(refiled.count() > 0 || refiled.wait(kWait));
  EXPECT_EQ(Files().ColumnTexts(ShareFileWindow::kFileName), std::vector<QString>{QStringLiteral("b.txt")});
}

TEST_F(LinkWindowsTest, TheEditorOfAFileAndWhatItRefuses) {
  Backup("a.txt", "alpha");
  editor_ = std::make_unique<LinkEditor>(commands, questions);
  QSignalSpy shown(editor_.get(), &LinkEditor::linkShown);
  editor_->OpenForFile(folder + "/a.txt");
  ASSERT_TRUE(shown.wait(kWait));
  const std::string url = In<QLineEdit>(*editor_, "edtLinkAddr").text().toStdString();
  // rfind from position 0 tests a prefix: 0 means the address begins with the service URL followed
  // by /file/.
  EXPECT_EQ(url.rfind(service.Url() + "/file/", 0), 0u) << url;
  EXPECT_EQ(In<QLineEdit>(*editor_, "edtLinkName").text(), QStringLiteral("a.txt"));
  EXPECT_EQ(In<ReportList>(*editor_, "lvFileList").rowCount(), 1);

  // A blank name is refused before anything is sent.
  In<QLineEdit>(*editor_, "edtLinkName").setText(QStringLiteral(" \t "));
  // Spaces and a tab count as blank: the name message shows and the service keeps the old name
  // a.txt.
  In<NavigationPicture>(*editor_, "imgOK").click();
  EXPECT_EQ(TakeMessage(), "Vanehold|Enter your link name.");
  EXPECT_EQ(Await<app::LinkListing>([&](auto done) { api->ListLinks(done); }).links.at(0).name, "a.txt");

  // The service fails: the message, and the editor stays open with what was typed.
  In<QLineEdit>(*editor_, "edtLinkName").setText(QStringLiteral("Alpha"));
  // Shown so that the visibility check after the failure means something.
  editor_->show();
  service.Stop();
  AndWait(editor_.get(), &LinkEditor::changeAnswered, [&] { In<NavigationPicture>(*editor_, "imgOK").click(); });
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  EXPECT_TRUE(editor_->isVisible());
  EXPECT_EQ(In<QLineEdit>(*editor_, "edtLinkName").text(), QStringLiteral("Alpha"));

  // A file no backup folder holds: the editor stays empty and sends nothing.
  auto outside = std::make_unique<LinkEditor>(commands, questions);
  QSignalSpy empty(outside.get(), &LinkEditor::linkShown);
  // A file under the base dir but outside Docs, so no backup folder holds it.
  outside->OpenForFile(dir.PathOf("elsewhere.txt"));
  ASSERT_TRUE(empty.wait(kWait));
  EXPECT_TRUE(In<QLineEdit>(*outside, "edtLinkAddr").text().isEmpty());
  EXPECT_EQ(In<ReportList>(*outside, "lvFileList").rowCount(), 0);
  EXPECT_NE(In<QLabel>(*outside, "lblStatus").text().indexOf(QStringLiteral("is not a file of a backup folder")), -1);
  In<NavigationPicture>(*outside, "imgFileAdd").click();
  // With no link, the add picture does not open the picker.
  EXPECT_FALSE(outside->Picker()->isVisible()) << "no link, no file to add";
  In<NavigationPicture>(*outside, "imgOK").click();
  EXPECT_EQ(TakeMessage(), "Vanehold|Enter your link name.");
}

TEST_F(LinkWindowsTest, TheFileManagersCommandsOpenTheLinkWindows) {
  Backup("a.txt", "alpha");
  Backup("b.txt", "bravo");
  // A shell given the same commands; both shell commands must have a window to open.
  TrayShell shell;
  shell.SetCommands(commands);
  for (auto command : {app::ShellCommand::kShowShareFile, app::ShellCommand::kFileShare})
    EXPECT_TRUE(TrayShell::HasWindow(command));

  shell.OpenShellWindow({app::ShellCommand::kShowShareFile, {}});
  ShareFileWindow* links = shell.shareFileWindow();
  ASSERT_NE(links, nullptr);
  EXPECT_TRUE(links->isVisible());
  shell.OpenShellWindow({app::ShellCommand::kShowShareFile, {}});
  // Asking for the links window again returns the same one.
  EXPECT_EQ(shell.shareFileWindow(), links) << "one of its kind";

  shell.OpenShellWindow({app::ShellCommand::kFileShare, folder + "/a.txt"});
  // QPointer turns null once the editor is destroyed, which the wait below relies on.
  QPointer<LinkEditor> editor = shell.linkEditor();
  ASSERT_FALSE(editor.isNull());
  QSignalSpy shown(editor.data(), &LinkEditor::linkShown);
  ASSERT_TRUE(shown.wait(kWait));
  EXPECT_EQ(In<QLineEdit>(*editor, "edtLinkName").text(), QStringLiteral("a.txt"));
  shell.OpenShellWindow({app::ShellCommand::kFileShare, folder + "/a.txt"});
  // The same file raises the open editor; another file replaces it with a new editor, and the old
  // one closes.
  EXPECT_EQ(shell.linkEditor(), editor.data()) << "the same file: raised";
  shell.OpenShellWindow({app::ShellCommand::kFileShare, folder + "/b.txt"});
  EXPECT_NE(shell.linkEditor(), editor.data()) << "another file: its own editor";
  EXPECT_EQ(shell.linkEditor()->FilePath(), folder + "/b.txt");
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, kWait)) << "the first one closed";
  QSignalSpy second(shell.linkEditor(), &LinkEditor::linkShown);
  ASSERT_TRUE(second.wait(kWait));
}

TEST_F(LinkWindowsTest, TheServiceCentresPageShowsTheLinksAndStaysWhenTheServiceFails) {
  Backup("a.txt", "alpha");
  LinkOf("a.txt");
  ServiceCentre centre;
  centre.SetCommands(commands);
  centre.SetFirstSyncFinished(true);
  centre.show();
  ASSERT_TRUE(centre.SwitchTo(CentrePage::ShareFiles));
  // The centre's page is a ShareFileWindow itself, under the object name frmShareFile.
  auto* page = qobject_cast<ShareFileWindow*>(centre.PageWidget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), QStringLiteral("frmShareFile"));
  QSignalSpy shown(page, &ShareFileWindow::linksShown);
  ASSERT_TRUE(shown.wait(kWait));
  QTreeWidgetItem* top = In<QTreeWidget>(*page, "tvShareFile").topLevelItem(0);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0), QStringLiteral("a.txt"));
  QSignalSpy listed(page, &ShareFileWindow::filesShown);
  In<QTreeWidget>(*page, "tvShareFile").setCurrentItem(top->child(0));
  ASSERT_TRUE(listed.wait(kWait));
  EXPECT_EQ(In<ReportList>(*page, "lvShareFile").rowCount(), 1);
  Shoot(centre, "centre-sharefiles-offscreen.png");

  service.Stop();
  // Root then link again, so a files request goes out with the service stopped.
  In<QTreeWidget>(*page, "tvShareFile").setCurrentItem(top);
  QSignalSpy files(page, &ShareFileWindow::filesShown);
  In<QTreeWidget>(*page, "tvShareFile").setCurrentItem(top->child(0));
  ASSERT_TRUE(files.wait(kWait));
  EXPECT_EQ(TakeMessage(), "Vanehold|We encountered an internal error. Please try again.");
  // The failure shows the message, but the page stays in the centre instead of closing.
  EXPECT_EQ(centre.PageWidget(), page) << "a page is not closed";
}

}  // namespace
}  // namespace vh::ui
