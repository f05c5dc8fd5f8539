/*
 * Widget tests for EventsPage on a real controller and its SQLite file. The fixture wraps the
 * controller in ClientApi, builds the tray commands, and replaces the question dialog with a
 * recorder that returns a chosen answer. Record writes operationlog rows. OpenPage shows the page
 * and waits for its first eventsShown signal, and AndWait does the same around any change. The
 * tests check newest-first ordering, size and action formatting, the detail labels, tree-node
 * filtering bounded by the date picker, and the confirmation-guarded Empty and the Refresh
 * actions.
 */
#include "ui/events_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QSignalSpy>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "app/client_api.h"
#include "tests/app/controller_test_fixture.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"

namespace vh::ui {
namespace {

// The page on a real controller's client commands and its SQLite file, into which the test
// writes the events the workers would have recorded.
class EventsPageTest : public app::ControllerTest {
 protected:
  void SetUp() override {
    Make().FormCreate();
    api = std::make_unique<app::ClientApi>(*controller);
    commands = CommandsOf(*api, {});
    // Records caption|text and the icon of every question and returns `answer`, so a test picks
    // the user's reply without any dialog.
    questions.ask = [this](QWidget*, const presentation::QuestionText& question, QMessageBox::Icon icon) {
      asked.push_back(question.caption + "|" + question.text);
      icons.push_back(icon);
      return answer;
    };
  }
  // Destroys the page explicitly while the api and controller it uses are still alive.
  void TearDown() override { page_.reset(); }

  void Record(const char* time, const char* type, const char* act, const char* name, std::int64_t size,
              const char* path) {
    // The bound values fill type, name, act, size, path and time in that order. userid and pcid
    // are always 1.
    ASSERT_TRUE(controller->SqliteDB->Execute(
        "insert into operationlog (userid, logtype, logname, act, filesize, pcid, local_path, logtime) "
        "values (1, ?, ?, ?, ?, 1, ?, ?)",
        {type, name, act, size, path, time}));
  }
  // Eight events over six days, as the workers write them (some words in lower case).
  void RecordWeek() {
    Record("2024-03-01 09:00:00", "folder", "Add", "Photos", 0, "/home/a/Photos");
    Record("2024-03-02 10:00:00", "file", "Add", "cat.jpg", 1536, "/home/a/Photos/cat.jpg");
    // 5368709120 is 5 * 1024^3 bytes and is expected as "5120.00 MB". The lower-case "edit" is
    // expected back as "Edit".
    Record("2024-03-03 07:30:00", "file", "edit", "notes.txt", 5368709120, "/home/a/Docs/notes.txt");
    Record("2024-03-04 11:00:00", "file", "Restore", "draft.txt", 2048, "/home/a/Docs/draft.txt");
    Record("2024-03-05 06:15:00", "file", "Delete", "old.doc", 100, "/home/a/Docs/old.doc");
    // The events at 23:59:59 and 00:00:00 sit on either side of midnight before 2024-03-06, to
    // test the day boundary.
    Record("2024-03-05 23:59:59", "folder", "Rename", "Papers", 0, "/home/a/Papers");
    Record("2024-03-06 00:00:00", "file", "Download", "song.mp3", 3000000, "/home/a/Music/song.mp3");
    Record("2024-03-06 12:00:00", "folder", "Delete", "Trash", 0, "/home/a/Trash");
  }

  EventsPage& OpenPage() {
    page_ = std::make_unique<EventsPage>(commands, questions);
    // The spy is created before show() so the first listing cannot be missed. The same holds for
    // AndWait below.
    QSignalSpy shown(page_.get(), &EventsPage::eventsShown);
    page_->resize(614, 454);
    page_->show();
    EXPECT_TRUE(shown.wait(5000));
    return *page_;
  }
  // Waits for the list that `change` asks for.
  void AndWait(const std::function<void()>& change) {
    QSignalSpy shown(page_.get(), &EventsPage::eventsShown);
    change();
    ASSERT_TRUE(shown.wait(5000));
  }
  // Widgets are looked up by object name, and each is assumed to exist.
  ReportList& List() { return *page_->findChild<ReportList*>(QStringLiteral("lvVanehold")); }
  QTreeWidget& Tree() { return *page_->findChild<QTreeWidget*>(QStringLiteral("tvVanehold")); }
  QTreeWidgetItem* Node(const char* caption) {
    const auto found = Tree().findItems(QString::fromLatin1(caption), Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_EQ(found.size(), 1) << caption;
    // If the caption matches more than one item, the EXPECT fails but the first item is still
    // returned.
    return found.isEmpty() ? nullptr : found.first();
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const QString& name : List().ColumnTexts(EventsPage::kName)) names.push_back(name.toStdString());
    return names;
  }
  QString Label(const char* name) {
    auto* label = page_->findChild<QLabel*>(QString::fromLatin1(name));
    EXPECT_NE(label, nullptr) << name;
    // A missing label and a hidden label both read "(hidden)", so one comparison checks both
    // visibility and text.
    return label && label->isVisible() ? label->text() : QStringLiteral("(hidden)");
  }

  std::unique_ptr<app::ClientApi> api;
  TrayCommands commands;
  UserQuestions questions;
  bool answer = false;
  std::vector<std::string> asked;
  std::vector<QMessageBox::Icon> icons;
  std::unique_ptr<EventsPage> page_;
};

TEST_F(EventsPageTest, ListsEveryEventNewestFirstWithTheFirstInTheDetail) {
  RecordWeek();
  OpenPage();
  ASSERT_EQ(List().rowCount(), 8);
  // The path column is hidden, but Text still reads it as column 5.
  EXPECT_TRUE(List().isColumnHidden(EventsPage::kPath));
  // Expected sizes: 3000000/1048576 ≈ 2.86 MB, 1536/1024 = 1.5 KB, 2048 is "2 KB", 100 is "100
  // Byte", and folders are blank.
  const std::vector<std::vector<QString>> expected = {
      {"2024-03-06 12:00:00", "folder", "Delete", "Trash", "", "/home/a/Trash"},
      {"2024-03-06 00:00:00", "file", "Download", "song.mp3", "2.86 MB", "/home/a/Music/song.mp3"},
      {"2024-03-05 23:59:59", "folder", "Rename", "Papers", "", "/home/a/Papers"},
      {"2024-03-05 06:15:00", "file", "Delete", "old.doc", "100 Byte", "/home/a/Docs/old.doc"},
      {"2024-03-04 11:00:00", "file", "Restore", "draft.txt", "2 KB", "/home/a/Docs/draft.txt"},
      {"2024-03-03 07:30:00", "file", "Edit", "notes.txt", "5120.00 MB", "/home/a/Docs/notes.txt"},
      {"2024-03-02 10:00:00", "file", "Add", "cat.jpg", "1.5 KB", "/home/a/Photos/cat.jpg"},
      {"2024-03-01 09:00:00", "folder", "Add", "Photos", "", "/home/a/Photos"},
  };
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 6; ++column)
      EXPECT_EQ(List().Text(row, column), expected[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)])
          << row << "," << column;
  EXPECT_EQ(Label("lblAName"), QStringLiteral("Trash"));
  EXPECT_EQ(Label("lblDesc"), QStringLiteral("/home/a/Trash"));
  EXPECT_NE(Label("imgFolder"), QStringLiteral("(hidden)"));
  EXPECT_EQ(Label("lblNoEvents"), QStringLiteral("(hidden)"));

  // A file's row shows the file's picture, a folder's the folder's.
  auto* picture = page_->findChild<QLabel*>(QStringLiteral("imgFolder"));
  // Row 0 (Trash) is a folder, so this captures the folder picture.
  const QImage folder_picture = picture->pixmap().toImage();
  // Row 3 is old.doc, a file, so the picture must change. Row 2 (Papers) is a folder and restores
  // it.
  List().selectRow(3);
  EXPECT_EQ(Label("lblAName"), QStringLiteral("old.doc"));
  EXPECT_EQ(Label("lblDesc"), QStringLiteral("/home/a/Docs/old.doc"));
  EXPECT_NE(picture->pixmap().toImage(), folder_picture);
  List().selectRow(2);
  EXPECT_EQ(picture->pixmap().toImage(), folder_picture);
}

// Each node lists its kind up to the end of the day in the picker (2024-03-05 here).
TEST_F(EventsPageTest, EachNodeOfTheTreeListsItsKindUpToTheChosenDay) {
  RecordWeek();
  OpenPage();
  AndWait([&] { page_->findChild<QDateEdit*>(QStringLiteral("dtpEvents"))->setDate(QDate(2024, 3, 5)); });
  // The bound is the day after the picked date. The events at exactly 2024-03-06 00:00:00 and
  // later (song.mp3 and Trash) are therefore left out.
  EXPECT_EQ(page_->query().before, "2024-03-06");
  const std::vector<std::string> to_the_day = {"Papers", "old.doc", "draft.txt", "notes.txt", "cat.jpg", "Photos"};
  EXPECT_EQ(Names(), to_the_day);

  struct Case {
    const char* node;
    std::vector<std::string> names;
  } cases[] = {
      {"All", to_the_day},
      {"Folder", {"Papers", "Photos"}},
      {"Folder add", {"Photos"}},
      {"Folder rename", {"Papers"}},
      {"Folder delete", {}},
      {"File", {"old.doc", "draft.txt", "notes.txt", "cat.jpg"}},
      {"File add", {"cat.jpg"}},
      {"File edit", {"notes.txt"}},
      {"File restore", {"draft.txt"}},
      {"File delete", {"old.doc"}},
      {"File download", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    AndWait([&] { Tree().setCurrentItem(Node(c.node)); });
    EXPECT_EQ(Names(), c.names);
    // An empty list hides the detail; otherwise it shows the first event.
    EXPECT_EQ(Label("lblAName"), c.names.empty() ? QStringLiteral("(hidden)") : QString::fromStdString(c.names[0]));
    EXPECT_EQ(Label("lblNoEvents") == QStringLiteral("(hidden)"), !c.names.empty());
  }

  // The root lists nothing and leaves the list as it was.
  Tree().setCurrentItem(Node("File edit"));
  QSignalSpy shown(page_.get(), &EventsPage::eventsShown);
  ASSERT_TRUE(shown.wait(5000));
  Tree().setCurrentItem(Node("Show Events For"));
  EXPECT_FALSE(shown.wait(300));
  EXPECT_EQ(Names(), std::vector<std::string>{"notes.txt"});

  // Another day lists every kind again, whatever node is chosen.
  AndWait([&] { page_->findChild<QDateEdit*>(QStringLiteral("dtpEvents"))->setDate(QDate(2024, 3, 6)); });
  // Picking 2024-03-06 moves the bound to 2024-03-07, so all eight events are listed again with
  // the root still selected.
  EXPECT_EQ(Names().size(), 8u);
}

TEST_F(EventsPageTest, EmptyAsksFirstThenClearsTheRecordAndRefreshShowsNewEvents) {
  RecordWeek();
  EventsPage& page = OpenPage();
  auto* empty = page.findChild<NavigationPicture*>(QStringLiteral("imgEmpty"));
  auto* refresh = page.findChild<NavigationPicture*>(QStringLiteral("imgRefresh"));
  ASSERT_NE(empty, nullptr);
  ASSERT_NE(refresh, nullptr);

  // With a declined answer, no new listing appears, and both the table and the database keep all
  // eight events.
  answer = false;
  empty->click();
  QSignalSpy shown(&page, &EventsPage::eventsShown);
  EXPECT_FALSE(shown.wait(300));
  EXPECT_EQ(List().rowCount(), 8);
  EXPECT_EQ(controller->SqliteDB->Query("select * from operationlog").Count(), 8);

  answer = true;
  AndWait([&] { empty->click(); });
  // Both the declined and the accepted click ask the same question, so two identical entries are
  // recorded.
  EXPECT_EQ(asked, (std::vector<std::string>(2, "Vanehold|Are you sure you want to Empty events?")));
  EXPECT_EQ(icons, (std::vector<QMessageBox::Icon>(2, QMessageBox::Information)));
  EXPECT_EQ(List().rowCount(), 0);
  EXPECT_EQ(controller->SqliteDB->Query("select * from operationlog").Count(), 0);
  for (const char* hidden : {"lblAName", "lblDesc", "imgFolder"}) EXPECT_EQ(Label(hidden), QStringLiteral("(hidden)"));
  EXPECT_NE(Label("lblNoEvents"), QStringLiteral("(hidden)"));

  // Refresh on an emptied record lists nothing. An event written afterwards appears only after the
  // next refresh.
  AndWait([&] { refresh->click(); });
  EXPECT_EQ(List().rowCount(), 0);
  Record("2024-03-07 08:00:00", "file", "Add", "new.txt", 10, "/home/a/new.txt");
  AndWait([&] { refresh->click(); });
  EXPECT_EQ(Names(), std::vector<std::string>{"new.txt"});
  EXPECT_EQ(Label("lblAName"), QStringLiteral("new.txt"));
}

}  // namespace
}  // namespace vh::ui
