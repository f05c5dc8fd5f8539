/*
 * Tests the recycle page, which lists deleted files and their versions, on a client from the
 * history engine fixture. SetUp writes eight files, rewrites the report twice and deletes seven,
 * so the report has three versions and kept.txt still uses space. OpenPage builds a page with the
 * fixture's commands, this fixture's filter dialog and the fixture's question hooks, then shows it
 * and waits for listShown. The helpers walk the tree from the root to its single folder node and
 * then to file nodes, which they map back to files with DeletedFileOf. The tests cover listing and
 * restoring, filtering, purging one file or all, and hosting in ServiceCentre.
 */
#include "ui/recycle_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <memory>
#include <set>

#include "tests/ui/history_engine_fixture.h"
#include "ui/navigation_picture.h"
#include "ui/recycle_filter_dialog.h"
#include "ui/restore_panel.h"
#include "ui/service_centre.h"
#include "ui/version_list.h"

namespace vh::ui {
namespace {

// The page on the real client, after seven files of several kinds were sent and deleted (the
// report twice edited first); one file stays, so the account keeps bytes in use after a purge.
class RecyclePageTest : public HistoryEngineTest {
 protected:
  void SetUp() override {
    HistoryEngineTest::SetUp();
    // Each step returns after a fatal failure so that later writes and deletions do not run on a
    // half-built folder.
    if (HasFatalFailure()) return;
    // The names mix kinds and extension case for the filter cases below; kept.txt is the only file
    // that is not deleted.
    WriteVersions({{"Quarterly Report.doc", "q1"},
                   {"report.RTF", "rich"},
                   {"notes.rft", "rft"},
                   {"holiday.JPG", std::string(3000, 'j')},
                   {"clip.mp4", "movie"},
                   {"song.mp3", "tune"},
                   {"README", "read me"},
                   {"kept.txt", "stays"}});
    if (HasFatalFailure()) return;
    // These two rewrites give the report three versions; the last, "q2 final", is 8 bytes long,
    // which is how the restore test finds its row.
    WriteVersions({{"Quarterly Report.doc", "q2 draft"}});
    if (HasFatalFailure()) return;
    WriteVersions({{"Quarterly Report.doc", "q2 final"}});
    if (HasFatalFailure()) return;
    DeleteFiles(kDeleted);
  }
  void TearDown() override {
    // Destroys the page before the base fixture tears down.
    page_.reset();
    HistoryEngineTest::TearDown();
  }

  RecyclePage& OpenPage() {
    // Each call replaces the page from any earlier call, which is how a test reopens the page to
    // get a fresh listing.
    page_ = std::make_unique<RecyclePage>(commands, &filter, questions);
    QSignalSpy shown(page_.get(), &RecyclePage::listShown);
    page_->resize(614, 454);
    page_->show();
    EXPECT_TRUE(shown.wait(10000));
    return *page_;
  }
  QTreeWidget& Tree() { return *page_->findChild<QTreeWidget*>(QStringLiteral("tvVanehold")); }
  VersionList& List() { return *page_->findChild<VersionList*>(QStringLiteral("lvVanehold")); }
  QTreeWidgetItem* FolderNode() {
    QTreeWidgetItem* root = page_->Root();
    // Null unless the root has exactly one child, the single data folder these tests use.
    return root && root->childCount() == 1 ? root->child(0) : nullptr;
  }
  // The deleted files the tree shows, by name.
  std::set<std::string> Listed() {
    std::set<std::string> names;
    QTreeWidgetItem* folder = FolderNode();
    // If there is no folder node the loop does not run, and the set comes back empty.
    for (int i = 0; folder && i < folder->childCount(); ++i)
      names.insert(page_->DeletedFileOf(folder->child(i))->file_name);
    return names;
  }
  QTreeWidgetItem* FileNode(const std::string& name) {
    QTreeWidgetItem* folder = FolderNode();
    for (int i = 0; folder && i < folder->childCount(); ++i)
      if (page_->DeletedFileOf(folder->child(i))->file_name == name) return folder->child(i);
    // A missing name records a failure and returns null.
    ADD_FAILURE() << name << " is not listed";
    return nullptr;
  }
  void ChooseAndWait(const std::string& name) {
    // versionsShown comes from the HistoryPane base; the spy is made before the selection changes
    // so that the answer is caught.
    QSignalSpy shown(page_.get(), &HistoryPane::versionsShown);
    Tree().setCurrentItem(FileNode(name));
    ASSERT_TRUE(shown.wait(10000)) << name;
  }
  // Sets the filter dialog's controls and presses OK or Cancel.
  void SetFilter(const char* choice, const char* include, bool ok) {
    // The dialog's controls are used without a null check, so their object names must match the
    // dialog's.
    filter.findChild<QRadioButton*>(QString::fromLatin1(choice))->setChecked(true);
    filter.findChild<QLineEdit*>(QStringLiteral("edtInclude"))->setText(QString::fromLatin1(include));
    filter.findChild<NavigationPicture*>(QString::fromLatin1(ok ? "imgOK" : "imgCancel"))->click();
  }
  std::int64_t UsedBytes() {
    // Asks the client for its status and blocks until the answer arrives; only the used bytes are
    // kept.
    return app::Await<app::ClientStatus>([&](auto done) { host->api().Status(done); }).space.used_bytes;
  }

  // The seven deleted files, which are every file except kept.txt.
  const std::vector<std::string> kDeleted = {"Quarterly Report.doc", "report.RTF", "notes.rft", "holiday.JPG",
                                             "clip.mp4", "song.mp3", "README"};
  RecycleFilterDialog filter;
  std::unique_ptr<RecyclePage> page_;
};

TEST_F(RecyclePageTest, DeletedFilesStandUnderTheirFolderAndEachVersionIsRestorable) {
  OpenPage();
  ASSERT_NE(FolderNode(), nullptr);
  EXPECT_EQ(page_->Root()->text(0), QStringLiteral("My Vanehold Folders"));
  EXPECT_EQ(FolderNode()->text(0), QStringLiteral("My Vanehold"));
  EXPECT_EQ(Listed(), std::set<std::string>(kDeleted.begin(), kDeleted.end()));
  QTreeWidgetItem* report = FileNode("Quarterly Report.doc");
  ASSERT_NE(report, nullptr);
  // A file node shows the file name followed directly by its full path in parentheses.
  EXPECT_EQ(report->text(0).toStdString(), "Quarterly Report.doc(" + PathOf("Quarterly Report.doc") + ")");

  // "Delete" is offered on a deleted file only.
  auto* purge = page_->findChild<QAction*>(QStringLiteral("pmdelete"));
  ASSERT_NE(purge, nullptr);
  // Neither the root nor the folder node is a deleted file, so delete stays disabled and the
  // version list stays empty.
  for (QTreeWidgetItem* node : {page_->Root(), FolderNode()}) {
    Tree().setCurrentItem(node);
    EXPECT_FALSE(purge->isEnabled()) << node->text(0).toStdString();
    EXPECT_EQ(List().rowCount(), 0);
  }

  ChooseAndWait("Quarterly Report.doc");
  EXPECT_TRUE(purge->isEnabled());
  const app::FileVersion deleted = *page_->DeletedFileOf(report);
  // Asks the API for the deleted file's versions; the three writes mean there are at least three.
  const auto kept = app::Await<app::HistoryListing>([&](auto done) { host->api().ListDeletedVersions(deleted, done); }).rows;
  ASSERT_GE(kept.size(), 3u);
  ASSERT_EQ(List().rowCount(), static_cast<int>(kept.size()));
  // Rows are in the reverse order of the API's list: with three versions, row 0 shows kept[2] and
  // row 2 shows kept[0].
  for (int row = 0; row < List().rowCount(); ++row)
    EXPECT_EQ(List().Text(row, VersionList::kVersion),
              QString::number(kept[kept.size() - 1 - static_cast<std::size_t>(row)].version))
        << "no \"Current\" row, newest first";

  // The newest row, too, goes back in place; the version with its content is found by size.
  int final_row = -1;
  // The 8-byte row is the "q2 final" version, the newest one.
  for (int row = 0; row < List().rowCount() && final_row < 0; ++row)
    if (List().Text(row, VersionList::kSize) == QStringLiteral("8 Byte")) final_row = row;
  ASSERT_GE(final_row, 0);
  page_->findChild<QRadioButton*>(QStringLiteral("rbOriginalLocation"))->setChecked(true);
  List().selectRow(final_row);
  auto* panel = page_->findChild<RestorePanel*>();
  QSignalSpy answered(panel, &RestorePanel::restoreAnswered);
  page_->findChild<NavigationPicture*>(QStringLiteral("imgRestore"))->click();
  ASSERT_TRUE(answered.wait(10000));
  // The restore is queued, so the file's content is polled until it turns up at its old path.
  EXPECT_EQ(panel->outcome()->result, app::RestoreResult::kQueued);
  EXPECT_TRUE(Within([&] { return test::TempDir::ReadFile(PathOf("Quarterly Report.doc")) == "q2 final"; }));
}

// The filter narrows by kind, then by a text in the name; OK lists again at once, Cancel keeps
// the controls for the next listing.
TEST_F(RecyclePageTest, TheFilterDialogNarrowsTheListByKindAndName) {
  OpenPage();
  EXPECT_EQ(filter.windowTitle(), QStringLiteral("Filter"));
  struct Case {
    const char* choice;
    const char* include;
    std::set<std::string> listed;
  } cases[] = {
      {"rbDocumentfiles", "*", {"Quarterly Report.doc", "notes.rft"}},
      {"rbDocumentfiles", "REPORT", {"Quarterly Report.doc"}},
      {"rbPicturePhoto", "", {"holiday.JPG"}},
      {"rbMusic", "*", {"clip.mp4", "song.mp3"}},
      {"rbVideoMovies", " * ", {"clip.mp4"}},
      {"rbAllFiles", "report", {"Quarterly Report.doc", "report.RTF"}},
      {"rbAllFiles", "*.doc", {}},
      {"rbAllFiles", "*", {kDeleted.begin(), kDeleted.end()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.choice) + " \"" + c.include + "\"");
    SetFilter(c.choice, c.include, true);
    EXPECT_EQ(Listed(), c.listed);
    // The folder node is expanded again after each listing.
    EXPECT_TRUE(FolderNode()->isExpanded());
  }

  // Cancel leaves the list as it was but keeps the music choice, which the next page then uses.
  SetFilter("rbMusic", "*", false);
  EXPECT_EQ(Listed(), std::set<std::string>(kDeleted.begin(), kDeleted.end())) << "Cancel lists nothing anew";
  OpenPage();
  EXPECT_EQ(Listed(), (std::set<std::string>{"clip.mp4", "song.mp3"})) << "the next listing applies it";
}

TEST_F(RecyclePageTest, DeletePurgesOneFileAfterAskingAndEmptyPurgesThemAll) {
  RecyclePage& page = OpenPage();
  QSignalSpy space(&page, &RecyclePage::spaceChanged);
  auto* purge = page.findChild<QAction*>(QStringLiteral("pmdelete"));
  ChooseAndWait("song.mp3");

  // With a No answer the question is recorded as title and text joined by '|', and nothing is
  // purged.
  answer = false;
  purge->trigger();
  EXPECT_EQ(asked, std::vector<std::string>{
                       "Vanehold|Are you sure you would like to delete \"song.mp3\"?Server files will be permanently "
                       "deleted."});
  EXPECT_EQ(icons, std::vector<QMessageBox::Icon>{QMessageBox::Warning});
  EXPECT_EQ(Listed().size(), kDeleted.size());

  answer = true;
  // The spy is made before the trigger and is reused for the empty-all step, where it waits for a
  // second emission.
  QSignalSpy purged(&page, &RecyclePage::purgeAnswered);
  purge->trigger();
  ASSERT_TRUE(purged.wait(10000));
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  EXPECT_EQ(TakeMessage(&icon), "Vanehold|Deleted successfully.");
  EXPECT_EQ(icon, QMessageBox::Information);
  EXPECT_EQ(Listed().count("song.mp3"), 0u);
  EXPECT_EQ(Listed().size(), kDeleted.size() - 1);
  // Purging clears the version list, and the server no longer lists the file among the deleted
  // files.
  EXPECT_EQ(List().rowCount(), 0);
  for (const app::FileVersion& file : DeletedFiles()) EXPECT_NE(file.file_name, "song.mp3");
  // spaceChanged fires once per purge, carrying the used bytes that the client's status reports.
  ASSERT_EQ(space.count(), 1);
  EXPECT_EQ(space.at(0).at(0).toLongLong(), UsedBytes());

  asked.clear();
  page.findChild<NavigationPicture*>(QStringLiteral("imgEmptyDeletedFiles"))->click();
  ASSERT_TRUE(purged.wait(10000));
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold|Are you sure you would like to empty all deleted files? All "
                                            "deleted files will be permanently deleted."});
  // Emptying shows no success message, and the folder node stays with no children.
  EXPECT_EQ(TakeMessage(), "");
  ASSERT_NE(FolderNode(), nullptr);
  EXPECT_EQ(FolderNode()->childCount(), 0) << "the folders stay";
  EXPECT_TRUE(DeletedFiles().empty());
  ASSERT_EQ(space.count(), 2);
  EXPECT_EQ(space.at(1).at(0).toLongLong(), UsedBytes());
  // The used bytes fall after emptying but are still counted, because kept.txt was never deleted.
  EXPECT_LT(space.at(1).at(0).toLongLong(), space.at(0).at(0).toLongLong());
}

// Hosted by the centre, the page keeps it in place during a version query like the versions
// page, and its Filter picture opens the dialog kept for the run.
TEST_F(RecyclePageTest, TheCentreHostsThePageWithTheFilterKeptForTheRun) {
  ServiceCentre centre;
  centre.SetCommands(commands);
  centre.SetRecycleFilter(&filter);
  // Marks the first sync as finished before switching to the recycle page.
  centre.SetFirstSyncFinished(true);
  ASSERT_TRUE(centre.SwitchTo(CentrePage::Recycle));
  auto* page = qobject_cast<RecyclePage*>(centre.PageWidget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->windowTitle(), QStringLiteral("Undelete Files"));
  QSignalSpy shown(page, &RecyclePage::listShown);
  centre.show();
  ASSERT_TRUE(shown.wait(10000));
  page->findChild<NavigationPicture*>(QStringLiteral("imgFilter"))->click();
  EXPECT_TRUE(filter.isVisible());
  SetFilter("rbDocumentfiles", "*", true);
  EXPECT_FALSE(filter.isVisible());
  auto* tree = page->findChild<QTreeWidget*>(QStringLiteral("tvVanehold"));
  QTreeWidgetItem* folder = page->Root()->child(0);
  // The document filter leaves two files under the folder.
  ASSERT_EQ(folder->childCount(), 2);

  QSignalSpy versions(page, &HistoryPane::versionsShown);
  tree->setCurrentItem(folder->child(0));
  // Switching away is refused while the versions query is running and allowed again once the
  // versions are shown.
  EXPECT_FALSE(centre.SwitchTo(CentrePage::Events));
  ASSERT_TRUE(versions.wait(10000));
  EXPECT_TRUE(centre.SwitchAllowed(CentrePage::Events));
}

}  // namespace
}  // namespace vh::ui
