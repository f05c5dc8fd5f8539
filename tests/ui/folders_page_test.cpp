/*
 * Drives the folders page against a running service through the client API, checking what its list
 * and detail labels show and what each user gesture sends, asks and reports. The fixture registers
 * and signs in an account, wires each page command to the matching API call, and replaces the
 * folder browser and the question box with lambdas that record their input and return whatever the
 * test put in chosen and answer. OpenPage builds the page and waits for listShown and, when a
 * folder is selected, detailShown, so tests arrange the service's folders first and open the page
 * after. Message boxes the page raises are found by object name and deleted by the test or in
 * TearDown.
 */
#include "ui/folders_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/client_api.h"
#include "tests/app/controller_test_fixture.h"
#include "tests/platform/scoped_env.h"
#include "tests/support/service_fixture.h"
#include "tests/ui/link_catcher.h"
#include "ui/folder_list.h"
#include "ui/navigation_picture.h"
#include "ui/service_centre.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

namespace fs = std::filesystem;
using presentation::FolderPicture;

// Turns UTF-8 std::string values into QString so expectations can be compared with widget text.
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A page on a real controller signed in to the real stand-in service, its account registered
// for the test; the folder browser and the questions are answered by the test.
class FoldersPageTest : public app::ControllerTest {
 protected:
  // Order matters: the service address and certificate are set before the controller is made, the
  // API needs that controller, and registering then signing in with the stored account leaves the
  // session every later API call uses. Each ASSERT stops the test at the first failed step, since
  // without an account nothing after it means anything.
  void SetUp() override {
    ASSERT_TRUE(UseService(service.Url(), service.CertPath()));
    Make().FormCreate();
    api = std::make_unique<app::ClientApi>(*controller);
    using app::AccountOutcome;
    // Await blocks until the callback passed as done fires and returns its outcome, so
    // asynchronous calls read as plain values.
    ASSERT_EQ(app::Await<AccountOutcome>([&](auto done) {
                api->Register({"ann@example.com", "Ann", "annpassword1", "DESK"}, done);
              }).result,
              app::AccountResult::kSignedIn);
    ASSERT_EQ(app::Await<AccountOutcome>([&](auto done) { api->SignInStored(done); }).result,
              app::AccountResult::kSignedIn);
    // After sign-in the default folder must exist under the test home; tests write files into it
    // and compare its path with what the first row shows.
    default_path = dir.PathOf("home/Desktop/My VaneHold");
    ASSERT_TRUE(fs::is_directory(default_path));

    // Each operation notes whether the busy mark was up when the page gave it.
    auto noted = [this] { busy_when_given.push_back(page_ && page_->findChild<WaitingPanel*>()->running()); };
    // Listing and counting are not recorded, so busy_when_given gets exactly one entry per
    // changing operation the page gave, which the operations test compares with {true}.
    commands.list_folders = [this](app::Done<std::vector<app::BackupFolder>> done) { api->ListFolders(done); };
    commands.count_folder = [this](std::string path, app::Done<app::FolderCount> done) {
      api->CountFolder(std::move(path), done);
    };
    // Each changing command records before forwarding, so the entry reflects the busy mark at the
    // moment the page handed the operation over, not when the service answered.
    commands.add_folder = [this, noted](std::string path, app::Done<app::FolderOutcome> done) {
      noted();
      api->AddFolder(std::move(path), done);
    };
    commands.bind_folder = [this, noted](std::string id, std::string path, app::Done<app::FolderOutcome> done) {
      noted();
      api->BindFolder(std::move(id), std::move(path), done);
    };
    commands.unbind_folder = [this, noted](std::string id, app::Done<app::FolderOutcome> done) {
      noted();
      api->UnbindFolder(std::move(id), done);
    };
    commands.remove_folder = [this, noted](std::string id, app::Done<app::FolderOutcome> done) {
      noted();
      api->RemoveFolder(std::move(id), done);
    };
    // Every title the browser was opened with is kept, and chosen is returned; an empty chosen
    // yields an empty QString, which the page takes as a cancelled browse.
    questions.choose_folder = [this](QWidget*, const QString& title) {
      browser_titles.push_back(title);
      return Q(chosen);
    };
    // Questions are kept with their icon and answered with answer, so a test sets answer before
    // the gesture that asks.
    questions.ask = [this](QWidget*, const presentation::QuestionText& question, QMessageBox::Icon icon) {
      asked.push_back(question);
      icons.push_back(icon);
      return answer;
    };
  }

  // Message boxes the test did not take are deleted before the page goes, so none is found by
  // Message in the next test.
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
    page_.reset();
  }

  // Adds a folder straight through the API, bypassing the page and its commands, and returns the
  // same path so calls nest, as in fs::remove_all(Add(...)); a failed add is reported but the test
  // goes on.
  std::string Add(const std::string& path) {
    const app::FolderOutcome outcome = app::Await<app::FolderOutcome>([&](auto done) { api->AddFolder(path, done); });
    EXPECT_TRUE(outcome.done) << path;
    return path;
  }

  // The page as the centre shows it, once its folders and the first folder's counts are shown.
  FoldersPage& OpenPage() {
    // The spies are attached before show so a signal emitted while showing or during the first
    // listing is still counted.
    page_ = std::make_unique<FoldersPage>(commands, questions);
    QSignalSpy listed(page_.get(), &FoldersPage::listShown);
    QSignalSpy detailed(page_.get(), &FoldersPage::detailShown);
    // A fixed size gives the row rectangles and drawn pixels the tests inspect a stable layout.
    page_->resize(614, 454);
    page_->show();
    EXPECT_TRUE(listed.wait(5000));
    // Counts are only requested when the list selected a folder, so an empty account waits for
    // listShown alone; count() > 0 covers counts that arrived before wait was entered.
    if (List().SelectedFolder() != nullptr) {
      EXPECT_TRUE(detailed.count() > 0 || detailed.wait(5000));
    }
    return *page_;
  }
  // The list and labels are found by object name; these helpers assume the page built them.
  FolderList& List() { return *page_->findChild<FolderList*>(QStringLiteral("lstVHFolder")); }
  // Gives the label's text, or "(hidden)" when it is missing or not visible, so one comparison
  // checks both what is shown and whether it is shown.
  QString Label(const char* name) {
    auto* label = page_->findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    return label && label->isVisible() ? label->text() : QStringLiteral("(hidden)");
  }
  // Row rectangles are in viewport coordinates, the same ones Press clicks in.
  QRect RowRect(int row) { return List().visualItemRect(List().item(row)); }
  void Press(const QPoint& at) {
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();  // the list says what was pressed once the press is over
  }
  void SelectAndWaitForCounts(int row) {
    // The spy is made before the selection so counts answered during setCurrentRow still count.
    QSignalSpy detailed(page_.get(), &FoldersPage::detailShown);
    List().setCurrentRow(row);
    ASSERT_TRUE(detailed.wait(5000)) << row;
  }
  QMessageBox* Message() {
    // Only a visible box named folderMessage counts, so other top-level boxes and hidden ones are
    // ignored.
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->objectName() == QStringLiteral("folderMessage") && widget->isVisible())
        return qobject_cast<QMessageBox*>(widget);
    return nullptr;
  }
  // "name here" or "name not here", row by row below the header.
  std::vector<std::string> Listed() {
    std::vector<std::string> listed;
    // Row 0 is the header, so folders start at row 1; an empty or folded list yields nothing.
    for (int row = 1; row < List().count(); ++row)
      listed.push_back(List().FolderAt(row)->folder.name + (List().FolderAt(row)->folder.present ? " here" : " not here"));
    return listed;
  }

  // HOME and XDG_CONFIG_HOME point into the test directory for the fixture's lifetime; as members
  // they are set before SetUp runs, so the client's home and configuration land there.
  test::ScopedEnv home{"HOME", dir.MakeDir("home")};
  test::ScopedEnv config_home{"XDG_CONFIG_HOME", dir.MakeDir("config")};
  // One service per test; SetUp hands its URL and certificate path to UseService.
  test::ServiceProcess service;
  std::unique_ptr<app::ClientApi> api;
  std::string default_path;
  TrayCommands commands;
  UserQuestions questions;
  std::string chosen;  // what the folder browser returns
  bool answer = false;  // what the user answers to a question
  std::vector<QString> browser_titles;
  std::vector<presentation::QuestionText> asked;
  std::vector<QMessageBox::Icon> icons;
  // One entry per changing operation the page gave, true when the waiting panel was running at
  // that moment.
  std::vector<bool> busy_when_given;
  std::unique_ptr<FoldersPage> page_;
};

TEST_F(FoldersPageTest, AnAccountWithoutFoldersShowsAnEmptyListWithoutHeader) {
  // Emptying the local folder table leaves the page nothing to list: no header row, hidden detail
  // labels, and a remove press with nothing selected that neither asks nor warns.
  ASSERT_TRUE(controller->SqliteDB->Execute("delete from watcherfolderlist"));
  OpenPage();
  EXPECT_EQ(List().count(), 0);
  EXPECT_EQ(Label("lblAName"), QStringLiteral("(hidden)"));
  EXPECT_EQ(Label("lblFilesCount"), QStringLiteral("(hidden)"));
  page_->findChild<NavigationPicture*>(QStringLiteral("imgPemanentlyRemove"))->click();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Message(), nullptr);
}

// The default folder holds 2 files and a folder; one added folder has a path of 80 characters;
// another was added and its directory has gone since.
TEST_F(FoldersPageTest, RowsAndDetailsShowEachFolderAsThisComputerSeesIt) {
  // 1000 + 1500 = 2500 bytes, and 2500 / 1024 ≈ 2.44, the size the first row's detail expects; the
  // dot file is counted and sub is the one folder.
  dir.WriteFile("home/Desktop/My VaneHold/a.bin", std::string(1000, 'a'));
  dir.WriteFile("home/Desktop/My VaneHold/.b", std::string(1500, 'b'));
  dir.MakeDir("home/Desktop/My VaneHold/sub");
  // The path is padded with 'o' up to 80 characters so its shown form, the first 75 characters
  // followed by "...", proves the shortening.
  std::string long_path = dir.PathOf("L");
  long_path += std::string(80 - long_path.size(), 'o');
  ASSERT_EQ(long_path.size(), 80u);
  Add(dir.MakeDir(fs::path(long_path).filename().string()));
  // After the add the folder holds Desktop.ini, the one file its counts show; its size is read
  // back rather than assumed.
  const std::string mark_size = std::to_string(fs::file_size(long_path + "/Desktop.ini"));
  // Added and then removed on disk, so the service still lists the folder while it is not present
  // on this computer.
  const std::string gone = Add(dir.MakeDir("Gone"));
  fs::remove_all(gone);

  OpenPage();
  // Three folders plus the header make four rows, and the header text counts the folders.
  ASSERT_EQ(List().count(), 4);
  EXPECT_TRUE(List().IsHeader(0));
  EXPECT_EQ(List().item(0)->text(), QStringLiteral("3 Vanehold folders"));
  EXPECT_EQ(List().currentRow(), 1) << "the first folder is selected";
  EXPECT_EQ(RowRect(0).height(), FolderList::kHeaderHeight);
  EXPECT_EQ(RowRect(1).height(), FolderList::kFolderHeight);

  const std::string long_name = fs::path(long_path).filename().string();
  // Each case gives a row, what that row holds, and what the detail labels show once it is
  // selected; only the added folder that is present can be stopped.
  struct Case {
    int row;
    std::string name, shown_path;
    FolderPicture picture;
    bool can_stop;
    std::string files, size, description;
  } cases[] = {
      {1, "My Vanehold", default_path, FolderPicture::kDefaultHere, false, "2 Files,1 Folders", "2.44 KB",
       "The \"My Vanehold\" folder will be synced to:\n" + default_path},
      {2, long_name, long_path.substr(0, 75) + "...", FolderPicture::kHere, true, "1 Files,0 Folders",
       mark_size + " Byte", "The \"" + long_name + "\" folder will be synced to:\n" + long_path},
      {3, "Gone", gone, FolderPicture::kNotHere, false, "0 Files,0 Folders", "0 Byte",
       "The \"Gone\" folder does not currerutly exist at the specified location.\n"
       "Vanehold will copy the folder from your other computer to this location."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Row 1 was selected and counted by OpenPage; every other row is selected and its counts
    // awaited.
    if (c.row != 1) SelectAndWaitForCounts(c.row);
    const presentation::FolderRow* row = List().FolderAt(c.row);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->folder.name, c.name);
    EXPECT_EQ(row->shown_path, c.shown_path);
    EXPECT_EQ(row->picture, c.picture);
    EXPECT_EQ(row->can_stop, c.can_stop);
    EXPECT_EQ(Label("lblAName"), Q(c.name));
    EXPECT_EQ(Label("lblFilesCount"), Q(c.files));
    EXPECT_EQ(Label("lblTolalSize"), Q(c.size));
    EXPECT_EQ(Label("lblDesc"), Q(c.description));

    // The cross is drawn on the selected row only where it acts: elsewhere its corner stays the
    // selected row's colour, and pressing there asks nothing.
    const QImage drawn = List().viewport()->grab().toImage();
    // The scan covers the cross's area right of the button, keeping 2 pixels off the edges; plain
    // stays true only while every pixel has the one colour, so any drawn cross breaks it.
    const QRect cross = FolderList::CrossArea(RowRect(c.row));
    const QRect button = FolderList::ButtonArea(RowRect(c.row));
    bool plain = true;
    for (int y = cross.top() + 2; y < cross.bottom() - 2; ++y)
      for (int x = button.right() + 1; x < cross.right() - 2; ++x) plain = plain && drawn.pixel(x, y) == 0xFFD9F2FF;
    EXPECT_EQ(plain, !c.can_stop);
    if (!c.can_stop) {
      // Where no cross is drawn, a press there must not begin stopping the folder, so no question
      // may be recorded.
      Press(cross.center());
      EXPECT_TRUE(asked.empty());
    }
  }
}

TEST_F(FoldersPageTest, TheHeaderFoldsByItsArrowAndUnfoldsByADoubleClick) {
  Add(dir.MakeDir("Docs"));
  OpenPage();
  ASSERT_EQ(List().count(), 3);
  // A press on the header's arrow folds the list to the header alone and clears the selection, so
  // the detail labels hide.
  Press(FolderList::ArrowArea(RowRect(0)).center());
  EXPECT_FALSE(List().expanded());
  EXPECT_EQ(List().count(), 1) << "the header stays alone";
  EXPECT_EQ(List().item(0)->text(), QStringLiteral("2 Vanehold folders"));
  EXPECT_EQ(Label("lblAName"), QStringLiteral("(hidden)")) << "no folder is selected";

  // A double click anywhere on the header unfolds it, with the folders back in their order.
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, RowRect(0).center());
  EXPECT_TRUE(List().expanded());
  ASSERT_EQ(List().count(), 3);
  EXPECT_EQ(List().FolderAt(2)->folder.name, "Docs");
  // 200 pixels right of the arrow lands on the header's text, outside the arrow area, so the list
  // must stay unfolded.
  Press(FolderList::ArrowArea(RowRect(0)).center() + QPoint(200, 0));  // the header's text: no toggle
  EXPECT_EQ(List().count(), 3);
}

// The operations in the order a user meets them, each against the service through the API: the
// row below the header that was selected is selected again after the list is read anew.
TEST_F(FoldersPageTest, EachOperationAsksWhatItMustAndShowsTheFoldersAfterwards) {
  // Photos holds a file that must survive permanent removal, Restored is the new location for the
  // stopped folder, and inner lies inside the default folder, where the add is refused.
  const std::string photos = dir.MakeDir("Photos");
  dir.WriteFile("Photos/cat.jpg", "meow");
  const std::string restored = dir.MakeDir("Restored");
  const std::string inside_default = dir.MakeDir("home/Desktop/My VaneHold/inner");
  LinkCatcher links;
  // File URLs the page opens go to LinkCatcher's Open slot instead of the desktop, so the open
  // step can check the URL.
  QDesktopServices::setUrlHandler(QStringLiteral("file"), &links, "Open");

  enum class Gesture { kAddPicture, kRemovePicture, kRowButton, kRowCross };
  // A step selects its row, sets what the browser returns and the answer, performs one gesture,
  // then checks the question, any message, whether an operation reached the client and the rows
  // listed.
  struct Step {
    const char* what;
    Gesture gesture;
    int row;  // selected first
    std::string chosen;
    bool yes;
    std::optional<presentation::QuestionText> question;
    std::optional<presentation::MessageText> message;
    bool given;  // an operation went to the client
    std::vector<std::string> listed;
  };
  using presentation::MessageKind;
  // The open step expects the URL of the canonical path of Photos rather than the path as created.
  const std::string added_at = fs::canonical(photos).string();
  // Photos becomes not here after the stop, is here again once bound to Restored, and permanent
  // removal leaves only the default folder.
  const Step steps[] = {
      {"add", Gesture::kAddPicture, 1, photos, false, {}, {}, true, {"My Vanehold here", "Photos here"}},
      {"add refused", Gesture::kAddPicture, 2, inside_default, false, {},
       presentation::MessageText{MessageKind::Warning, "Vanehold - Add folder", "The folder has been synchronized."},
       true, {"My Vanehold here", "Photos here"}},
      {"add cancelled", Gesture::kAddPicture, 2, "", false, {}, {}, false, {"My Vanehold here", "Photos here"}},
      {"open", Gesture::kRowButton, 2, "", false, {}, {}, false, {"My Vanehold here", "Photos here"}},
      {"remove a folder that is here", Gesture::kRemovePicture, 2, "", true, {},
       presentation::MessageText{MessageKind::Warning, "Vanehold - Remove folder",
                                 "Cannot permanently remove the activity sync folder.please stop backing up first."},
       false, {"My Vanehold here", "Photos here"}},
      {"stop backing up, No", Gesture::kRowCross, 2, "", false,
       presentation::QuestionText{"Vanehold-Stop backing up folder",
                                  "Are you sure you would like to stop backing up \"Photos\"? No files will be deleted."},
       {}, false, {"My Vanehold here", "Photos here"}},
      {"stop backing up, Yes", Gesture::kRowCross, 2, "", true,
       presentation::QuestionText{"Vanehold-Stop backing up folder",
                                  "Are you sure you would like to stop backing up \"Photos\"? No files will be deleted."},
       {}, true, {"My Vanehold here", "Photos not here"}},
      {"choose a location", Gesture::kRowButton, 2, restored, false, {}, {}, true,
       {"My Vanehold here", "Photos here"}},
      {"stop backing up again", Gesture::kRowCross, 2, "", true,
       presentation::QuestionText{"Vanehold-Stop backing up folder",
                                  "Are you sure you would like to stop backing up \"Restored\"? No files will be deleted."},
       {}, true, {"My Vanehold here", "Photos not here"}},
      {"remove the default folder", Gesture::kRemovePicture, 1, "", true, {},
       presentation::MessageText{MessageKind::Warning, "Vanehold - Remove folder",
                                 "Cannot permanently remove the default sync folder."},
       false, {"My Vanehold here", "Photos not here"}},
      {"remove permanently", Gesture::kRemovePicture, 2, "", true,
       presentation::QuestionText{"Vanehold-Pemanently Remove Folder",
                                  "Are you sure you would like to permanently remove\"Photos\"? Server files will be "
                                  "permanently deleted."},
       {}, true, {"My Vanehold here"}},
  };

  FoldersPage& page = OpenPage();
  auto* add = page.findChild<NavigationPicture*>(QStringLiteral("imgAddFolder"));
  auto* remove = page.findChild<NavigationPicture*>(QStringLiteral("imgPemanentlyRemove"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    List().setCurrentRow(step.row);
    // Each step starts from cleared records so its checks see only what its own gesture caused.
    chosen = step.chosen;
    answer = step.yes;
    asked.clear();
    browser_titles.clear();
    busy_when_given.clear();
    links.opened.clear();
    // Made before the gesture so an operation that ends quickly is still counted.
    QSignalSpy ended(&page, &FoldersPage::operationEnded);
    switch (step.gesture) {
      case Gesture::kAddPicture: add->click(); break;
      case Gesture::kRemovePicture: remove->click(); break;
      case Gesture::kRowButton: Press(FolderList::ButtonArea(RowRect(step.row)).center()); break;
      case Gesture::kRowCross: Press(FolderList::CrossArea(RowRect(step.row)).center()); break;
    }
    if (step.given) {
      // Right after the gesture the add picture is disabled; once operationEnded arrives it is
      // enabled again with the panel stopped, and the single true shows the busy mark was up when
      // the command ran.
      EXPECT_FALSE(add->isEnabled()) << "the buttons wait with the busy mark";
      ASSERT_TRUE(ended.count() == 1 || ended.wait(10000));
      EXPECT_EQ(busy_when_given, std::vector<bool>{true});
      EXPECT_TRUE(add->isEnabled());
      EXPECT_FALSE(page.findChild<WaitingPanel*>()->running());
    } else {
      // Nothing should be sent, so a short wait lets a stray operation show up before checking
      // that none did.
      QTest::qWait(50);
      EXPECT_TRUE(busy_when_given.empty());
      EXPECT_EQ(ended.count(), 0);
    }
    // Add always browses; the row button browses only in the step with a non-empty chosen, where
    // the folder is not here, and otherwise opens the folder.
    const bool browsed = step.gesture == Gesture::kAddPicture || (step.gesture == Gesture::kRowButton && !step.chosen.empty());
    EXPECT_EQ(browser_titles, browsed ? std::vector<QString>{QStringLiteral("Choose Another Location.")}
                                      : std::vector<QString>{});
    ASSERT_EQ(asked.size(), step.question ? 1u : 0u);
    if (step.question) {
      EXPECT_EQ(asked[0].caption, step.question->caption);
      EXPECT_EQ(asked[0].text, step.question->text);
    }
    QMessageBox* message = Message();
    ASSERT_EQ(message != nullptr, step.message.has_value());
    if (message) {
      EXPECT_EQ(message->windowTitle(), Q(step.message->caption));
      EXPECT_EQ(message->text(), Q(step.message->text));
      EXPECT_EQ(message->icon(), QMessageBox::Warning);
      // Deleted so the next step's Message sees only its own box.
      delete message;
    }
    EXPECT_EQ(Listed(), step.listed);
    // The selected row survives the relisting, clamped to the last row when the list shrank: after
    // the permanent removal min(2, 1) = 1.
    EXPECT_EQ(List().currentRow(), std::min(step.row, List().count() - 1));
    const std::vector<QUrl> opened =
        std::string(step.what) == "open" ? std::vector<QUrl>{QUrl::fromLocalFile(Q(added_at))} : std::vector<QUrl>{};
    EXPECT_EQ(links.opened, opened);
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
  // The last question, the permanent removal, carries a warning icon.
  EXPECT_EQ(icons.back(), QMessageBox::Warning);
  // Permanent removal deletes server files only: the local file keeps its content while the local
  // folder table loses the Photos row.
  EXPECT_EQ(test::TempDir::ReadFile(photos + "/cat.jpg"), "meow") << "no file was deleted here";
  EXPECT_EQ(controller->SqliteDB->Query("select * from watcherfolderlist where foldername = 'Photos'").Count(), 0);
}

// The centre hosts the page on its folders' navigation; the picture is kept for a person to see.
TEST_F(FoldersPageTest, TheCentreShowsThePageOnItsNavigation) {
  dir.WriteFile("home/Desktop/My VaneHold/notes.txt", std::string(3000, 'n'));
  // Archive is added and then removed on disk, and Old Laptop Backup is unbound through the API,
  // so the centre lists three folders in differing states.
  Add(dir.MakeDir("Old Laptop Backup"));
  fs::remove_all(Add(dir.MakeDir("Archive")));
  for (const app::BackupFolder& folder :
       app::Await<std::vector<app::BackupFolder>>([&](auto done) { api->ListFolders(done); }))
    if (folder.name == "Old Laptop Backup") {
      ASSERT_TRUE(app::Await<app::FolderOutcome>([&](auto done) { api->UnbindFolder(folder.folder_id, done); }).done);
    }
  ServiceCentre centre;
  // The centre gets the same commands as the page in the other tests and is marked as past its
  // first sync before it switches to the folders page.
  centre.SetCommands(commands);
  centre.SetFirstSyncFinished(true);
  ASSERT_TRUE(centre.SwitchTo(CentrePage::VHFolder));
  auto* page = qobject_cast<FoldersPage*>(centre.PageWidget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->objectName(), QStringLiteral("frmVHFolder"));
  QSignalSpy detailed(page, &FoldersPage::detailShown);
  centre.show();
  // The wait ends once the first folder's counts are shown, after the page has listed its folders.
  ASSERT_TRUE(detailed.wait(5000));
  auto* list = page->findChild<FolderList*>(QStringLiteral("lstVHFolder"));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("3 Vanehold folders"));

  // VH_BINARY_DIR is a compile-time string, so the picture lands in the build tree; mkpath creates
  // the directory when it is absent.
  const QString shots = QStringLiteral(VH_BINARY_DIR "/screenshots");
  QDir().mkpath(shots);
  EXPECT_TRUE(centre.grab().save(shots + QStringLiteral("/folders-page.png")));
}

}  // namespace
}  // namespace vh::ui
