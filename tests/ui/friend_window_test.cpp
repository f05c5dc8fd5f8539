// The contacts window and its dialog on a real client signed up to the real stand-in: what the
// lists show, what each change sends, and what the user is told when one is refused or fails.
#include "ui/friend_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/client_api.h"
#include "tests/app/controller_test_fixture.h"
#include "store/database.h"
#include "tests/support/service_fixture.h"
#include "ui/add_friend_dialog.h"
#include "ui/navigation_picture.h"
#include "ui/report_list.h"

namespace vh::ui {
namespace {

using app::ContactOutcome;

// Registers an account, builds commands from the API, and creates two groups and two contacts
// through the API before any window opens: Cy in Family and Dee with group id 0, shown under All
// Contacts.
class FriendWindowTest : public app::ControllerTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UseService(service.Url(), service.CertPath()));
    Make().FormCreate();
    api = std::make_unique<app::ClientApi>(*controller);
    ASSERT_EQ(app::Await<app::AccountOutcome>([&](auto done) {
                api->Register({"ann@example.com", "Ann", "annpassword1", "DESK"}, done);
              }).result,
              app::AccountResult::kSignedIn);
    // CommandsOf wires every command to the API; questions are answered by the test and recorded
    // as caption and text joined by |.
    commands = CommandsOf(*api, {});
    questions.ask = [this](QWidget*, const presentation::QuestionText& question, QMessageBox::Icon) {
      asked.push_back(question.caption + "|" + question.text);
      return answer;
    };
    // The ids the service returns are kept so expected rows carry the group and contact ids of the
    // hidden columns.
    family = Added(app::Await<ContactOutcome>([&](auto done) { api->AddGroup("Family", done); }));
    work = Added(app::Await<ContactOutcome>([&](auto done) { api->AddGroup("Work", done); }));
    cy = Added(app::Await<ContactOutcome>([&](auto done) { api->AddContact({"Cy", "cy@example.org", family}, done); }));
    dee = Added(app::Await<ContactOutcome>([&](auto done) { api->AddContact({"Dee", "dee@example.org", 0}, done); }));
  }
  // The window goes first, then any message box left over, so TakeMessage in the next test never
  // sees a box from this one.
  void TearDown() override {
    window_.reset();
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(widget)) delete widget;
  }

  // Reports a change that was not done but still returns its id, so the test goes on with whatever
  // came back.
  static std::int64_t Added(const ContactOutcome& outcome) {
    EXPECT_EQ(outcome.result, app::ContactResult::kDone);
    return outcome.id;
  }

  // The spy is attached before show, and the wait ends when the first contact list is shown.
  FriendWindow& Open() {
    window_ = std::make_unique<FriendWindow>(commands, questions);
    QSignalSpy shown(window_.get(), &FriendWindow::contactsShown);
    window_->show();
    EXPECT_TRUE(shown.wait(10000));
    return *window_;
  }
  QListWidget& Groups() { return *window_->findChild<QListWidget*>(QStringLiteral("lvGroup")); }
  ReportList& Contacts() { return *window_->findChild<ReportList*>(QStringLiteral("lvFriend")); }
  QAction& Action(const char* name) { return *window_->findChild<QAction*>(QString::fromLatin1(name)); }
  // The dialog is reached through the window; these helpers dereference it and its children
  // without checks.
  AddFriendDialog& Dialog() { return *window_->Dialog(); }
  template <typename Widget>
  Widget& InDialog(const char* name) {
    return *Dialog().findChild<Widget*>(QString::fromLatin1(name));
  }

  std::vector<std::string> GroupEntries() {
    std::vector<std::string> entries;
    for (int row = 0; row < Groups().count(); ++row) entries.push_back(Groups().item(row)->text().toStdString());
    return entries;
  }
  // Each row of the contact list as "name|email|group|group id|contact id".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < Contacts().rowCount(); ++row) {
      std::string text;
      for (int column = 0; column < Contacts().columnCount(); ++column)
        text += (column ? "|" : "") + Contacts().Text(row, column).toStdString();
      rows.push_back(text);
    }
    return rows;
  }
  // Builds the string Rows gives for one contact, so expectations read like the table; group id 0
  // goes with All Contacts.
  std::string Row(const char* name, const char* email, const char* group, std::int64_t group_id, std::int64_t id) {
    return std::string(name) + "|" + email + "|" + group + "|" + std::to_string(group_id) + "|" + std::to_string(id);
  }
  // Choosing the entry already current emits nothing and waiting would time out, so that case
  // returns before the wait.
  void Choose(const char* entry) {
    QSignalSpy shown(window_.get(), &FriendWindow::contactsShown);
    const auto found = Groups().findItems(QString::fromLatin1(entry), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << entry;
    if (Groups().currentItem() == found.first()) return;  // listed already
    Groups().setCurrentItem(found.first());
    ASSERT_TRUE(shown.wait(10000)) << entry;
  }
  // Selects the first row whose email column matches; ADD_FAILURE records a miss without stopping
  // the test.
  void ChooseContact(const char* email) {
    for (int row = 0; row < Contacts().rowCount(); ++row)
      if (Contacts().Text(row, FriendWindow::kEmail) == QLatin1String(email)) return Contacts().selectRow(row);
    ADD_FAILURE() << email << " is not listed";
  }
  // Runs the action and waits until its change was answered.
  void AndWait(const std::function<void()>& change) {
    QSignalSpy answered(window_.get(), &FriendWindow::changeAnswered);
    change();
    // count() > 0 covers an answer emitted during change itself, which wait alone would miss.
    ASSERT_TRUE(answered.count() > 0 || answered.wait(10000));
  }
  // Types `text` into the group name being edited and ends the edit with `key`.
  void TypeGroupName(const QString& text, Qt::Key key = Qt::Key_Return) {
    // The editor of an earlier edit may still wait for its deletion, hidden.
    QLineEdit* editor = nullptr;
    for (QLineEdit* line : Groups().viewport()->findChildren<QLineEdit*>())
      if (line->isVisible()) editor = line;
    ASSERT_NE(editor, nullptr) << "no group name is being edited";
    SCOPED_TRACE(text.toStdString());
    // The text is set directly and the key ends the edit; Return commits, Escape gives up, and
    // both a refusal and a send end in changeAnswered.
    editor->setText(text);
    AndWait([&] { QTest::keyClick(editor, key); });
  }
  // Fills the dialog and presses OK; waits for the answer when `sent`.
  void FillAndSend(const char* name, const char* email, const char* group, bool sent) {
    InDialog<QLineEdit>("edtName").setText(QString::fromUtf8(name));
    InDialog<QLineEdit>("edtEmail").setText(QString::fromUtf8(email));
    auto& groups = InDialog<QComboBox>("cbbGroupName");
    groups.setCurrentIndex(groups.findText(QString::fromUtf8(group)));
    // Refused input sends nothing, so only a send that reaches the service is awaited; waiting on
    // a refused one would time out.
    if (sent)
      AndWait([&] { InDialog<NavigationPicture>("OK").click(); });
    else
      InDialog<NavigationPicture>("OK").click();
  }

  // Takes the one visible friendMessage box as title|text and deletes it; none gives an empty
  // string and more than one gives "several messages", so duplicates fail the expectation.
  static std::string TakeMessage() {
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget);
          box && box->isVisible() && box->objectName() == QStringLiteral("friendMessage"))
        boxes.push_back(box);
    if (boxes.size() != 1) return boxes.empty() ? std::string() : "several messages";
    const std::string shown = boxes[0]->windowTitle().toStdString() + "|" + boxes[0]->text().toStdString();
    delete boxes[0];
    return shown;
  }
  // Reads the service's own database, ordered by group id, to show what the service stored; no
  // rows give an empty string, which the split turns into an empty vector.
  std::vector<std::string> ServiceGroups() {
    auto db = store::Database::Open(service.DataDir() + "/service.db", "");
    const QString names = QString::fromStdString(
        db->QueryText("select group_concat(group_name, ';') from (select group_name from contact_groups order by group_id)"));
    std::vector<std::string> split;
    for (const QString& name : names.split(u';', Qt::SkipEmptyParts)) split.push_back(name.toStdString());
    return split;
  }
  // One string of id:group:name:email per contact joined by ;, compared whole or searched.
  std::string ServiceContacts() {
    auto db = store::Database::Open(service.DataDir() + "/service.db", "");
    return db->QueryText(
        "select group_concat(contact_id || ':' || group_id || ':' || contact_name || ':' || email, ';') from contacts");
  }

  test::ServiceProcess service;
  std::unique_ptr<app::ClientApi> api;
  TrayCommands commands;
  UserQuestions questions;
  bool answer = false;
  std::vector<std::string> asked;
  std::int64_t family = 0, work = 0, cy = 0, dee = 0;
  std::unique_ptr<FriendWindow> window_;
};

// The text every failed request shows after its caption once the service is stopped.
constexpr const char* kFailed = "We encountered an internal error. Please try again.";

TEST_F(FriendWindowTest, TheGroupsFrameTheAccountsGroupsAndEachListsItsContacts) {
  Open();
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("My Friend"));
  // Fixed entries frame the account's groups: All Contacts first, Recent Contacts last.
  EXPECT_EQ(GroupEntries(), (std::vector<std::string>{"All Contacts", "Family", "Work", "Recent Contacts"}));
  EXPECT_EQ(Contacts().horizontalHeaderItem(FriendWindow::kGroupId)->text(), QStringLiteral("Groupid"));
  EXPECT_EQ(Contacts().horizontalHeaderItem(FriendWindow::kFriendId)->text(), QStringLiteral("Frendid"));
  // The id columns keep their headers but are hidden; Rows still reads them.
  EXPECT_TRUE(Contacts().isColumnHidden(FriendWindow::kGroupId));
  EXPECT_TRUE(Contacts().isColumnHidden(FriendWindow::kFriendId));
  EXPECT_EQ(Rows(), (std::vector<std::string>{Row("Cy", "cy@example.org", "Family", family, cy),
                                              Row("Dee", "dee@example.org", "All Contacts", 0, dee)}));
  // Rename and Delete of groups are for the account's groups only; Edit and Delete of contacts
  // need a contact.
  EXPECT_FALSE(Action("MenuEditFriend").isEnabled());
  EXPECT_FALSE(Action("MenuDeleteFriend").isEnabled());
  // Only the account's groups can be renamed or deleted; the two fixed entries cannot.
  for (const char* entry : {"All Contacts", "Family", "Work", "Recent Contacts"}) {
    Choose(entry);
    const bool group = std::string(entry) == "Family" || std::string(entry) == "Work";
    EXPECT_EQ(Action("MenuRenameGroup").isEnabled(), group) << entry;
    EXPECT_EQ(Action("MenuDeleteGroup").isEnabled(), group) << entry;
  }
  Choose("Family");
  EXPECT_EQ(Rows(), std::vector<std::string>{Row("Cy", "cy@example.org", "Family", family, cy)});
  ChooseContact("cy@example.org");
  EXPECT_TRUE(Action("MenuEditFriend").isEnabled());
  EXPECT_TRUE(Action("MenuDeleteFriend").isEnabled());
  Choose("Work");
  EXPECT_TRUE(Rows().empty());

  // Recent: only contacts that were used, the most recent first.
  Choose("Recent Contacts");
  EXPECT_TRUE(Rows().empty());
  // An active time on both contacts puts them in Recent Contacts, newest first, so Dee with the
  // later time comes before Cy.
  ASSERT_TRUE(controller->SqliteDB->Execute("update vhfriend set Activetime = '2026-01-02 10:00:00' where friendid = ?", {dee}));
  ASSERT_TRUE(controller->SqliteDB->Execute("update vhfriend set Activetime = '2026-01-01 10:00:00' where friendid = ?", {cy}));
  // Another entry is chosen first because choosing the current one does not reload the list.
  Choose("All Contacts");
  Choose("Recent Contacts");
  EXPECT_EQ(Rows(), (std::vector<std::string>{Row("Dee", "dee@example.org", "All Contacts", 0, dee),
                                              Row("Cy", "cy@example.org", "Family", family, cy)}));
}

TEST_F(FriendWindowTest, ANewGroupIsTypedInPlaceAndAddedOnceTheServiceTookIt) {
  Open();
  // The add action inserts an editable placeholder before Recent Contacts and sets the edit kind;
  // once the service took the name the entry carries it and is selected, and the edit kind is
  // cleared.
  Action("MenuAddGroup").trigger();
  EXPECT_EQ(window_->EditKind(), QStringLiteral("add"));
  EXPECT_EQ(GroupEntries(),
            (std::vector<std::string>{"All Contacts", "Family", "Work", "Enter a group name", "Recent Contacts"}));
  TypeGroupName(QStringLiteral("Sport"));
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_EQ(GroupEntries(), (std::vector<std::string>{"All Contacts", "Family", "Work", "Sport", "Recent Contacts"}));
  EXPECT_EQ(Groups().currentItem()->text(), QStringLiteral("Sport"));
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Work", "Sport"}));
  EXPECT_TRUE(window_->EditKind().isEmpty());

  // Refused here: nothing is sent and the entry goes.
  struct Case {
    QString typed;
    std::string message;
  };
  // A name like an existing group and an empty name are refused by the window itself; the message
  // says which and the placeholder goes.
  for (const Case& c : {Case{QStringLiteral("Work"), "Vanehold - Group|The Group Already exists. Please try again."},
                        Case{QString(), "Vanehold - Group|Enter a group name."}}) {
    window_->findChild<QToolButton*>(QStringLiteral("lblAddGroup"))->click();
    TypeGroupName(c.typed);
    EXPECT_EQ(TakeMessage(), c.message);
    const std::vector<std::string> groups{"All Contacts", "Family", "Work", "Sport", "Recent Contacts"};
    EXPECT_EQ(GroupEntries(), groups);
  }
  // Escape gives up the new group.
  Action("MenuAddGroup").trigger();
  TypeGroupName(QStringLiteral("Chess"), Qt::Key_Escape);
  const std::vector<std::string> groups{"All Contacts", "Family", "Work", "Sport", "Recent Contacts"};
  EXPECT_EQ(GroupEntries(), groups);
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Work", "Sport"}));
}

TEST_F(FriendWindowTest, ARenameToTheGroupsOwnNameSendsNothingAndAnotherNameIsSent) {
  Open();
  Choose("Work");
  Action("MenuRenameGroup").trigger();
  EXPECT_EQ(window_->EditKind(), QStringLiteral("rename"));
  // The trailing space is trimmed, so the name equals the group's own and nothing is sent; "
  // Office " below is sent as Office.
  TypeGroupName(QStringLiteral("Work "));
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Work"}));
  const std::vector<std::string> before{"All Contacts", "Family", "Work", "Recent Contacts"};
  EXPECT_EQ(GroupEntries(), before);

  Action("MenuRenameGroup").trigger();
  TypeGroupName(QStringLiteral(" Office "));
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Office"}));
  const std::vector<std::string> renamed{"All Contacts", "Family", "Office", "Recent Contacts"};
  EXPECT_EQ(GroupEntries(), renamed);
  EXPECT_EQ(Groups().currentItem()->text(), QStringLiteral("Office"));

  // Renamed like another group: refused, and the caption is as before.
  Action("MenuRenameGroup").trigger();
  // Office renamed to Family collides, so the message shows and the entry keeps Office.
  TypeGroupName(QStringLiteral("Family"));
  EXPECT_EQ(TakeMessage(), "Vanehold - Group|The Group Already exists. Please try again.");
  EXPECT_EQ(GroupEntries(), renamed);
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Office"}));
}

TEST_F(FriendWindowTest, DeletingAGroupAsksFirstAndMovesItsContactsToAllContacts) {
  Open();
  Choose("Family");
  answer = false;
  Action("MenuDeleteGroup").trigger();
  // Answering No leaves the group on the service and asks exactly once.
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold - Group|Are you sure you would like to remove\"Family\"? "});
  EXPECT_EQ(ServiceGroups(), (std::vector<std::string>{"Family", "Work"}));

  answer = true;
  // Answering Yes removes it; Cy moves to group id 0 and the selection goes to All Contacts.
  AndWait([&] { Action("MenuDeleteGroup").trigger(); });
  EXPECT_EQ(ServiceGroups(), std::vector<std::string>{"Work"});
  const std::vector<std::string> groups{"All Contacts", "Work", "Recent Contacts"};
  EXPECT_EQ(GroupEntries(), groups);
  EXPECT_EQ(Groups().currentItem()->text(), QStringLiteral("All Contacts"));
  const std::vector<std::string> rows{Row("Cy", "cy@example.org", "All Contacts", 0, cy),
                                      Row("Dee", "dee@example.org", "All Contacts", 0, dee)};
  EXPECT_EQ(Rows(), rows);
}

TEST_F(FriendWindowTest, TheDialogChecksNameAndAddressThenAddsAndEditsAContact) {
  Open();
  Choose("Work");
  // The add button opens the dialog with the window's chosen group preset; its choices are the
  // account's groups plus All Contacts, without Recent Contacts.
  window_->findChild<QToolButton*>(QStringLiteral("lblAddFriend"))->click();
  ASSERT_TRUE(Dialog().isVisible());
  EXPECT_EQ(Dialog().windowTitle(), QStringLiteral("Add a Friend"));
  EXPECT_STREQ(Dialog().Kind(), "add");
  EXPECT_TRUE(InDialog<QLineEdit>("edtName").text().isEmpty());
  EXPECT_EQ(InDialog<QComboBox>("cbbGroupName").currentText(), QStringLiteral("Work"));
  std::vector<std::string> choices;
  for (int i = 0; i < InDialog<QComboBox>("cbbGroupName").count(); ++i)
    choices.push_back(InDialog<QComboBox>("cbbGroupName").itemText(i).toStdString());
  EXPECT_EQ(choices, (std::vector<std::string>{"All Contacts", "Family", "Work"}));

  const std::string before = ServiceContacts();
  struct Case {
    const char* name;
    const char* email;
    const char* message;
    const char* focused;
  };
  // Each refused input keeps the dialog open and focuses the field at fault: a blank name, then
  // addresses with a dot before the @, a subdomain after it, or a leading space.
  for (const Case& c : {Case{"  ", "eve@example.org", "Vanehold - friend|Enter your friend name.", "edtName"},
                        Case{"Eve", "eve.x@example.org", "Vanehold - friend|The Email you entered is incorrect.", "edtEmail"},
                        Case{"Eve", "eve@mail.example.org", "Vanehold - friend|The Email you entered is incorrect.", "edtEmail"},
                        Case{"Eve", " eve@example.org", "Vanehold - friend|The Email you entered is incorrect.", "edtEmail"}}) {
    FillAndSend(c.name, c.email, "Work", false);
    EXPECT_EQ(TakeMessage(), c.message) << c.email;
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Dialog().focusWidget(), &InDialog<QLineEdit>(c.focused)) << c.email;
  }
  // None of the refused inputs reached the service.
  EXPECT_EQ(ServiceContacts(), before);

  // Spaces around the name are trimmed; the new contact is listed in Work, the entry still chosen.
  FillAndSend(" Eve ", "eve@example.org", "Work", true);
  EXPECT_EQ(TakeMessage(), "");
  EXPECT_FALSE(Dialog().isVisible());
  ASSERT_EQ(Contacts().rowCount(), 1);
  EXPECT_EQ(Contacts().Text(0, FriendWindow::kName), QStringLiteral("Eve"));
  EXPECT_EQ(Contacts().Text(0, FriendWindow::kGroup), QStringLiteral("Work"));

  // Edit: the dialog comes with the contact, and the change is listed where the contact now is.
  Choose("All Contacts");
  ChooseContact("cy@example.org");
  Action("MenuEditFriend").trigger();
  ASSERT_TRUE(Dialog().isVisible());
  EXPECT_STREQ(Dialog().Kind(), "edit");
  EXPECT_EQ(InDialog<QLineEdit>("edtName").text(), QStringLiteral("Cy"));
  EXPECT_EQ(InDialog<QLineEdit>("edtEmail").text(), QStringLiteral("cy@example.org"));
  EXPECT_EQ(InDialog<QComboBox>("cbbGroupName").currentText(), QStringLiteral("Family"));
  // The edit moves Cy to All Contacts, group id 0, keeping the same contact id.
  FillAndSend("Cy Young", "cy@example.net", "All Contacts", true);
  EXPECT_NE(ServiceContacts().find(std::to_string(cy) + ":0:Cy Young:cy@example.net"), std::string::npos)
      << ServiceContacts();
  const std::vector<std::string> rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), Row("Cy Young", "cy@example.net", "All Contacts", 0, cy)), rows.end());
}

TEST_F(FriendWindowTest, DeletingAContactAsksForItsAddress) {
  Open();
  ChooseContact("cy@example.org");
  answer = false;
  Action("MenuDeleteFriend").trigger();
  // The question names the contact by its address; No leaves both rows, and Yes below leaves only
  // Dee, locally and on the service.
  EXPECT_EQ(asked, std::vector<std::string>{"Vanehold - friend|Are you sure you would like to Delete \"cy@example.org\"? "});
  EXPECT_EQ(Contacts().rowCount(), 2);
  answer = true;
  AndWait([&] { Action("MenuDeleteFriend").trigger(); });
  const std::vector<std::string> rows{Row("Dee", "dee@example.org", "All Contacts", 0, dee)};
  EXPECT_EQ(Rows(), rows);
  EXPECT_EQ(ServiceContacts(), std::to_string(dee) + ":0:Dee:dee@example.org");
}

TEST_F(FriendWindowTest, AFailedRequestSaysSoAndChangesNothing) {
  Open();
  // With the service stopped every request fails; each change shows its failure message and leaves
  // the lists as they were.
  service.Stop();
  // A new group: the message, and the entry goes.
  Action("MenuAddGroup").trigger();
  TypeGroupName(QStringLiteral("Sport"));
  EXPECT_EQ(TakeMessage(), std::string("Vanehold - Group|") + kFailed);
  const std::vector<std::string> groups{"All Contacts", "Family", "Work", "Recent Contacts"};
  EXPECT_EQ(GroupEntries(), groups);

  // A rename: the message, and the caption as it was.
  Choose("Work");
  Action("MenuRenameGroup").trigger();
  TypeGroupName(QStringLiteral("Office"));
  EXPECT_EQ(TakeMessage(), std::string("Vanehold - Group|") + kFailed);
  EXPECT_EQ(GroupEntries(), groups);

  // A new contact: the dialog stays open with what was typed.
  window_->findChild<QToolButton*>(QStringLiteral("lblAddFriend"))->click();
  FillAndSend("Eve", "eve@example.org", "Work", true);
  EXPECT_EQ(TakeMessage(), std::string("Vanehold - Friend|") + kFailed);
  EXPECT_TRUE(Dialog().isVisible());
  EXPECT_EQ(InDialog<QLineEdit>("edtName").text(), QStringLiteral("Eve"));
  // Rejected so the dialog does not stay open over the next steps.
  Dialog().reject();

  // Deleting a contact or a group.
  answer = true;
  Choose("All Contacts");
  ChooseContact("cy@example.org");
  AndWait([&] { Action("MenuDeleteFriend").trigger(); });
  EXPECT_EQ(TakeMessage(), std::string("Vanehold - Group|") + kFailed);
  Choose("Family");
  AndWait([&] { Action("MenuDeleteGroup").trigger(); });
  EXPECT_EQ(TakeMessage(), std::string("Vanehold - Group|") + kFailed);
  Choose("All Contacts");
  // Both contacts and both groups remain after the failed deletes.
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(GroupEntries(), (std::vector<std::string>{"All Contacts", "Family", "Work", "Recent Contacts"}));
}

}  // namespace
}  // namespace vh::ui
