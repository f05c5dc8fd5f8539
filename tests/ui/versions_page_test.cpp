/*
 * Tests the versions page against a real client engine from the history fixture. SetUp writes
 * notes.txt three times, so the file has three versions of known sizes and digests. The page is
 * opened with the fixture's commands and questions. The tests choose tree nodes, wait on the
 * page's signals for the answers from the engine, then check the version list, the centre's
 * switching and restores. Restores are checked both to another folder and in place, including over
 * local changes made while the client is paused.
 */
#include "ui/versions_page.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTreeWidget>

#include <filesystem>
#include <memory>

#include "base/digest.h"
#include "presentation/service_time.h"
#include "tests/ui/history_engine_fixture.h"
#include "ui/navigation_picture.h"
#include "ui/restore_panel.h"
#include "ui/service_centre.h"
#include "ui/version_list.h"
#include "ui/waiting_panel.h"

namespace vh::ui {
namespace {

namespace fs = std::filesystem;

// The three contents are 100, 1536 and 2048 bytes, shown as "100 Byte", "1.5 KB" (1536 / 1024) and
// "2 KB". Their distinct MD5 digests identify each version.
const std::string kFirst(100, '1');
const std::string kSecond(1536, '2');
const std::string kThird(2048, '3');

// The page on the real client, after notes.txt was written and edited twice.
class VersionsPageTest : public HistoryEngineTest {
 protected:
  void SetUp() override {
    HistoryEngineTest::SetUp();
    // Stops early when the base setup or a write has failed, so no test runs on a folder without
    // its three versions.
    if (HasFatalFailure()) return;
    for (const std::string* content : {&kFirst, &kSecond, &kThird}) {
      WriteVersion("notes.txt", *content);
      if (HasFatalFailure()) return;
    }
  }
  void TearDown() override {
    // The page is destroyed before the base fixture tears down the engine and folder it was built
    // on.
    page_.reset();
    HistoryEngineTest::TearDown();
  }

  VersionsPage& OpenPage() {
    // Replaces any page opened before, and shows the new one at a fixed size until its tree is
    // filled.
    page_ = std::make_unique<VersionsPage>(commands, questions);
    Show(*page_);
    return *page_;
  }
  static void Show(VersionsPage& page) {
    QSignalSpy shown(&page, &VersionsPage::treeShown);
    page.resize(614, 454);
    page.show();
    // treeShown may fire during show() itself, so a count already above zero is accepted before
    // waiting up to ten seconds.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
  }
  // Chooses the node of `path` and waits for its versions.
  static void ChooseAndWait(VersionsPage& page, const std::string& path) {
    // NodeOf finds the node for a full path, opening the folders above it on the way.
    QTreeWidgetItem* node = page.NodeOf(path);
    ASSERT_NE(node, nullptr) << path;
    QSignalSpy shown(&page, &HistoryPane::versionsShown);
    Tree(page).setCurrentItem(node);
    ASSERT_TRUE(shown.wait(10000)) << path;
  }
  // The page must contain these widgets: findChild's result is dereferenced without a null check.
  static QTreeWidget& Tree(QWidget& page) { return *page.findChild<QTreeWidget*>(QStringLiteral("tvVanehold")); }
  static VersionList& List(QWidget& page) { return *page.findChild<VersionList*>(QStringLiteral("lvVanehold")); }
  template <typename Widget>
  Widget* Control(const char* name) {
    auto* control = page_->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  // Selects the row and presses Restore; waits for the client's answer when one is due.
  void Restore(int row, bool answered) {
    List(*page_).selectRow(row);
    auto* panel = page_->findChild<RestorePanel*>();
    QSignalSpy spy(panel, &RestorePanel::restoreAnswered);
    Control<NavigationPicture>("imgRestore")->click();
    // When no answer is due, it waits 200 ms and expects none, which shows the restore was refused
    // before reaching the client.
    if (answered) {
      ASSERT_TRUE(spy.wait(10000));
    } else {
      EXPECT_FALSE(spy.wait(200));
    }
  }
  QString Status() {
    auto* status = Control<QLabel>("lblRestoreStatus");
    // A hidden status label counts as no status, so stale text is never compared.
    return status->isVisible() ? status->text() : QString();
  }

  std::unique_ptr<VersionsPage> page_;
};

TEST_F(VersionsPageTest, TheTreeHoldsTheFoldersContentWithoutTheNamesTheClientLeavesAlone) {
  fs::create_directories(PathOf("sub/deeper"));
  std::ofstream(PathOf("sub/deeper/plan.txt")) << "plan";
  // A temporary download file, a dot file and a symbolic link are placed next to notes.txt. Only
  // the dot file is expected in the tree.
  std::ofstream(PathOf("~vhdl-0123456789ABCDEF0123456789ABCDEF.tmp")) << "half a download";
  std::ofstream(PathOf(".hidden")) << "dot";
  fs::create_symlink(PathOf("notes.txt"), PathOf("link.txt"));
  OpenPage();
  QTreeWidgetItem* root = page_->Root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), QStringLiteral("My Vanehold Folders"));
  EXPECT_TRUE(root->isExpanded());
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* folder = root->child(0);
  EXPECT_EQ(folder->text(0), QStringLiteral("My Vanehold"));
  EXPECT_EQ(folder->toolTip(0), QString::fromStdString(Folder()));
  // A folder's children are read only when it is expanded, so it starts empty.
  EXPECT_EQ(folder->childCount(), 0) << "read when opened";

  folder->setExpanded(true);
  QStringList names;
  for (int i = 0; i < folder->childCount(); ++i) names << folder->child(i)->text(0);
  EXPECT_EQ(names, QStringList({"sub", ".hidden", "notes.txt"})) << "folders first; no Desktop.ini, temporary file "
                                                                   "or link";
  ASSERT_NE(page_->NodeOf(PathOf("sub/deeper/plan.txt")), nullptr);
  // Finding the deep file opened "sub" on the way.
  EXPECT_TRUE(folder->child(0)->isExpanded());
}

TEST_F(VersionsPageTest, AFilesVersionsAreListedNewestFirstAndTheNewestIsCurrent) {
  OpenPage();
  ChooseAndWait(*page_, PathOf("notes.txt"));
  // VersionsOf lists the versions oldest first, while the page shows them newest first.
  const std::vector<app::FileVersion> kept = VersionsOf(PathOf("notes.txt"));
  ASSERT_EQ(kept.size(), 3u);
  VersionList& list = List(*page_);
  ASSERT_EQ(list.rowCount(), 3);
  EXPECT_TRUE(list.isColumnHidden(VersionList::kId));
  using Texts = std::vector<QString>;
  EXPECT_EQ(list.ColumnTexts(VersionList::kVersion), (Texts{"Current", "2", "1"}));
  EXPECT_EQ(list.ColumnTexts(VersionList::kEvent), (Texts{"Edit", "Edit", "Add"}));
  // Row 0 is the newest version, marked "Current". The older ones are numbered 2 and 1, and the
  // oldest was the Add event.
  EXPECT_EQ(list.ColumnTexts(VersionList::kSize), (Texts{"2 KB", "1.5 KB", "100 Byte"}));
  EXPECT_EQ(list.ColumnTexts(VersionList::kChangedBy), (Texts{"DESK", "DESK", "DESK"}));
  EXPECT_EQ(list.ColumnTexts(VersionList::kId),
            (Texts{QString::fromStdString(base::MD5Hex(kThird)), QString::fromStdString(base::MD5Hex(kSecond)),
                   QString::fromStdString(base::MD5Hex(kFirst))}));
  // Row r shows kept[2 - r]. Row 0 is kept[2], the newest, and row 2 is kept[0], the oldest. The
  // time is the service time shown as local time.
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(list.Text(row, VersionList::kChanged).toStdString(),
              presentation::ServiceTimeAsLocal(kept[static_cast<std::size_t>(2 - row)].service_time));

  // A folder and the root have no versions: the list empties and nothing is asked.
  for (QTreeWidgetItem* node : {page_->NodeOf(Folder()), page_->Root()}) {
    QSignalSpy shown(page_.get(), &HistoryPane::versionsShown);
    Tree(*page_).setCurrentItem(node);
    // Choosing a folder or the root starts no query, clears the list at once, and emits no
    // versionsShown within 200 ms.
    EXPECT_FALSE(page_->QueryRunning());
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(shown.wait(200));
  }
}

// While the versions are asked for, the tree waits under the busy mark and the centre keeps the
// page; once they are shown, it switches again.
TEST_F(VersionsPageTest, TheCentreRefusesToSwitchWhileAVersionQueryRuns) {
  ServiceCentre centre;
  centre.SetCommands(commands);
  // The versions page is available only once the first sync has finished, so the switch would fail
  // without this.
  centre.SetFirstSyncFinished(true);
  ASSERT_TRUE(centre.SwitchTo(CentrePage::Versions));
  auto* page = qobject_cast<VersionsPage*>(centre.PageWidget());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->windowTitle(), QStringLiteral("Versions Management"));
  centre.show();
  Show(*page);
  QTreeWidgetItem* node = page->NodeOf(PathOf("notes.txt"));
  ASSERT_NE(node, nullptr);

  QSignalSpy shown(page, &HistoryPane::versionsShown);
  Tree(*page).setCurrentItem(node);  // the answer comes through the GUI's events, not yet handled
  EXPECT_TRUE(page->QueryRunning());
  EXPECT_FALSE(Tree(*page).isEnabled());
  EXPECT_TRUE(page->findChild<WaitingPanel*>()->running());
  EXPECT_FALSE(centre.SwitchAllowed(CentrePage::Option));
  auto* about = centre.findChild<QAbstractButton*>(QStringLiteral("imgServiceState"));
  // Both a press and a full click on the service-state button are tried. Neither may leave the
  // running query's page.
  Q_EMIT about->pressed();
  about->click();
  EXPECT_FALSE(centre.SwitchTo(CentrePage::About));
  EXPECT_EQ(centre.page(), CentrePage::Versions);
  EXPECT_EQ(centre.PageWidget(), page);

  // Once the answer arrives, the query has ended, the tree is usable again, and the centre
  // switches freely.
  ASSERT_TRUE(shown.wait(10000));
  EXPECT_FALSE(page->QueryRunning());
  EXPECT_TRUE(Tree(*page).isEnabled());
  EXPECT_FALSE(page->findChild<WaitingPanel*>()->running());
  EXPECT_EQ(List(*page).rowCount(), 3);
  EXPECT_TRUE(centre.SwitchTo(CentrePage::About));
}

TEST_F(VersionsPageTest, RestoresToAnotherFolderOrInPlaceAndTheVersionArrives) {
  const std::string elsewhere = home.MakeDir("Restored");
  OpenPage();
  ChooseAndWait(*page_, PathOf("notes.txt"));

  // The current version, or another place without a folder, queue nothing.
  struct Refusal {
    int row;
    const char* message;
  } refusals[] = {{0, "Vanehold - restore|The current version cannot restore."},
                  {2, "Vanehold - restore|Please choose a restore path."}};
  for (const Refusal& refusal : refusals) {
    Restore(refusal.row, false);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    EXPECT_EQ(TakeMessage(&icon), refusal.message);
    EXPECT_EQ(icon, QMessageBox::Warning);
  }

  // The fixture's folder browser answers with this folder, and the title it was shown is recorded.
  chosen = elsewhere;
  Control<QPushButton>("btnRestoreBrowse")->click();
  EXPECT_EQ(browser_titles, std::vector<QString>{QStringLiteral("Choose a restore path")});
  EXPECT_EQ(Control<QLineEdit>("edtRestoreDirectory")->text(), QString::fromStdString(elsewhere));
  EXPECT_TRUE(Control<QLineEdit>("edtRestoreDirectory")->isReadOnly());
  // Row 2 is version 1, so the new copy holds kFirst while notes.txt still holds kThird.
  Restore(2, true);
  auto* panel = page_->findChild<RestorePanel*>();
  ASSERT_TRUE(panel->outcome());
  EXPECT_EQ(panel->outcome()->result, app::RestoreResult::kQueued);
  EXPECT_EQ(panel->outcome()->target, elsewhere + "/notes.txt");
  EXPECT_EQ(Status(), QString::fromStdString("Version 1 of \u201cnotes.txt\u201d is being restored to " + elsewhere +
                                             "/notes.txt."));
  EXPECT_TRUE(Within([&] { return test::TempDir::ReadFile(elsewhere + "/notes.txt") == kFirst; }));
  EXPECT_EQ(test::TempDir::ReadFile(PathOf("notes.txt")), kThird) << "the file itself is left alone";

  // Choosing the original location disables the folder field, so the target is the file itself.
  Control<QRadioButton>("rbOriginalLocation")->setChecked(true);
  EXPECT_FALSE(Control<QLineEdit>("edtRestoreDirectory")->isEnabled());
  // Row 1 is version 2. Because notes.txt has no unsent changes, no local copy is kept.
  Restore(1, true);
  EXPECT_EQ(panel->outcome()->result, app::RestoreResult::kQueued);
  EXPECT_EQ(panel->outcome()->target, PathOf("notes.txt"));
  EXPECT_FALSE(panel->outcome()->keeps_local_copy) << "the file's content is backed up";
  EXPECT_TRUE(Within([&] { return test::TempDir::ReadFile(PathOf("notes.txt")) == kSecond; }));
  // The restored content goes up as the file's newest version.
  EXPECT_TRUE(Within([&] {
    const auto versions = VersionsOf(PathOf("notes.txt"));
    // The restore makes a fourth version, the newest and last in VersionsOf's order, whose digest
    // is kSecond's.
    return versions.size() == 4 && versions.back().object_id == base::MD5Hex(kSecond);
  }));

  // What the file holds already is not fetched again.
  Restore(1, true);
  EXPECT_EQ(panel->outcome()->result, app::RestoreResult::kAlreadyThere);
  EXPECT_EQ(Status(), QString::fromStdString(PathOf("notes.txt") + " already holds this version; nothing needs "
                                                                     "restoring."));
}

// Changes not yet sent are never lost to a restore in place: they are moved aside, and the user
// is told so. While the client is paused the download waits, and the pane counts it.
TEST_F(VersionsPageTest, ARestoreOverUnsentChangesKeepsThemAndSaysSo) {
  OpenPage();
  ChooseAndWait(*page_, PathOf("notes.txt"));
  // While the client is paused, the overwrite below is not sent, so notes.txt has changes that are
  // not backed up yet.
  ASSERT_TRUE(app::Await<bool>([&](auto done) { host->api().Pause(done); }));
  std::ofstream(PathOf("notes.txt"), std::ios::trunc) << "typed while paused";

  Control<QRadioButton>("rbOriginalLocation")->setChecked(true);
  // Row 2 is version 1 (kFirst). Restoring it in place over the unsent content keeps that content
  // as a conflict copy.
  Restore(2, true);
  auto* panel = page_->findChild<RestorePanel*>();
  ASSERT_TRUE(panel->outcome());
  EXPECT_EQ(panel->outcome()->result, app::RestoreResult::kQueued);
  EXPECT_TRUE(panel->outcome()->keeps_local_copy);
  EXPECT_TRUE(Status().endsWith(QStringLiteral("The file there has changes that are not backed up yet: they are "
                                               "kept beside it as a conflict copy.")))
      << Status().toStdString();
  auto* downloads = Control<QLabel>("lblRestore");
  // While paused, the restore's download waits, and the pane shows a count of one pending file
  // within five seconds.
  EXPECT_TRUE(Within([&] { return downloads->isVisible(); }, std::chrono::seconds(5)));
  EXPECT_EQ(downloads->text(), QStringLiteral("1 files download..."));

  // After resuming, the typed content goes up first, then version 1 lands and the download count
  // disappears.
  ASSERT_TRUE(app::Await<bool>([&](auto done) { host->api().Resume(done); }));
  EXPECT_TRUE(Within([&] { return test::TempDir::ReadFile(PathOf("notes.txt")) == kFirst; }))
      << "the restore lands once the changes have gone up";
  EXPECT_TRUE(Within([&] { return downloads->isHidden(); }, std::chrono::seconds(5)));
  // The typed content is kept: beside the file, or by the service as one of its versions.
  const std::string typed = base::MD5Hex("typed while paused");
  // The typed content counts as kept if any file in the folder has its digest, or if the service
  // holds it as one of notes.txt's versions.
  bool kept = false;
  for (const auto& entry : fs::directory_iterator(Folder()))
    kept = kept || base::MD5File(entry.path().string()) == typed;
  for (const app::FileVersion& version : VersionsOf(PathOf("notes.txt"))) kept = kept || version.object_id == typed;
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace vh::ui
