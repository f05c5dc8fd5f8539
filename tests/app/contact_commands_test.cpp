// The address book's commands against the real stand-in: what reaches the service, what the
// local tables then hold, and that a change the checks or the service refuse changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/client_api.h"
#include "tests/app/service_api_fixture.h"

namespace vh::app {
namespace {

// Runs each command against the service the ServiceApiTest fixture provides. SetUp registers an
// account, so the commands act as a signed-in user.
class ContactCommandsTest : public ServiceApiTest {
 protected:
  void SetUp() override {
    ServiceApiTest::SetUp();
    Register();
  }

  // Each of these helpers awaits the ContactOutcome of the matching ClientApi call.
  ContactOutcome AddGroup(const std::string& name) {
    return Await<ContactOutcome>([&](auto done) { api->AddGroup(name, done); });
  }
  ContactOutcome RenameGroup(std::int64_t id, const std::string& name) {
    return Await<ContactOutcome>([&](auto done) { api->RenameGroup(id, name, done); });
  }
  ContactOutcome DeleteGroup(std::int64_t id) {
    return Await<ContactOutcome>([&](auto done) { api->DeleteGroup(id, done); });
  }
  ContactOutcome AddContact(const ContactForm& form) {
    return Await<ContactOutcome>([&](auto done) { api->AddContact(form, done); });
  }
  ContactOutcome EditContact(std::int64_t id, const ContactForm& form) {
    return Await<ContactOutcome>([&](auto done) { api->EditContact(id, form, done); });
  }
  ContactOutcome DeleteContact(std::int64_t id) {
    return Await<ContactOutcome>([&](auto done) { api->DeleteContact(id, done); });
  }
  // Each listed contact as "name email group-id group-name".
  std::vector<std::string> Listed(ContactQuery query = {}) {
    std::vector<std::string> out;
    // A contact in no group has group_id 0 and an empty group name, so its line ends in a blank.
    for (const Contact& c : Await<std::vector<Contact>>([&](auto done) { api->ListContacts(query, done); }))
      out.push_back(c.name + " " + c.email + " " + std::to_string(c.group_id) + " " + c.group_name);
    return out;
  }
  std::vector<std::string> GroupNames() {
    std::vector<std::string> out;
    for (const ContactGroup& g : Await<std::vector<ContactGroup>>([&](auto done) { api->ListGroups(done); }))
      out.push_back(g.name);
    return out;
  }
  // Both local tables as text, to see that nothing changed.
  std::string Local() {
    // The two tables are joined into one text, in the same field order ServiceCopy uses, so the
    // local copy can be compared string for string with the service's copy.
    return controller->SqliteDB->QueryText("select group_concat(groupid || ':' || gname, ';') from vhgroup") + "|" +
           controller->SqliteDB->QueryText(
               "select group_concat(friendid || ':' || groupid || ':' || fname || ':' || email, ';') from vhfriend");
  }
  // The service's own copy, as the index download would bring it.
  std::string ServiceCopy() {
    // This opens the service's own database file in its data directory, independently of the API.
    auto db = store::Database::Open(service.DataDir() + "/service.db", "");
    return db->QueryText("select group_concat(group_id || ':' || group_name, ';') from contact_groups") + "|" +
           db->QueryText("select group_concat(contact_id || ':' || group_id || ':' || contact_name || ':' || email, ';')"
                         " from contacts");
  }

};

TEST_F(ContactCommandsTest, EachAcceptedChangeIsWrittenHereAsTheServiceHoldsIt) {
  const ContactOutcome family = AddGroup("Family");
  ASSERT_EQ(family.result, ContactResult::kDone);
  ASSERT_GT(family.id, 0);
  const ContactOutcome work = AddGroup("Work");
  ASSERT_EQ(work.result, ContactResult::kDone);
  // The name's surrounding blanks are trimmed before it is stored, and the apostrophe is kept.
  const ContactOutcome cy = AddContact({"  Cy O'Neil ", "cy@example.org", family.id});
  ASSERT_EQ(cy.result, ContactResult::kDone);
  // Group id 0 means the contact belongs to no group.
  const ContactOutcome dee = AddContact({"Dee", "dee@example.org", 0});
  ASSERT_EQ(dee.result, ContactResult::kDone);
  EXPECT_EQ(GroupNames(), (std::vector<std::string>{"Family", "Work"}));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Cy O'Neil cy@example.org " + std::to_string(family.id) + " Family",
                                                "Dee dee@example.org 0 "}));
  // The userid stored with each contact is the signed-in account number.
  EXPECT_EQ(controller->SqliteDB->QueryText("select userid from vhfriend where friendid = ?", {cy.id}),
            std::to_string(controller->identity.account_number));

  // The new name is sent trimmed, so the group is then listed as Office.
  EXPECT_EQ(RenameGroup(work.id, " Office ").result, ContactResult::kDone);
  EXPECT_EQ(EditContact(dee.id, {"Dee Dee", "dd@example.org", work.id}).result, ContactResult::kDone);
  // The kGroup view lists only the contacts whose group id matches.
  EXPECT_EQ(Listed({ContactQuery::View::kGroup, work.id}),
            std::vector<std::string>{"Dee Dee dd@example.org " + std::to_string(work.id) + " Office"});
  EXPECT_EQ(Local(), ServiceCopy());

  // The group goes; its contact stays, in no group, here as on the service.
  EXPECT_EQ(DeleteGroup(family.id).result, ContactResult::kDone);
  EXPECT_EQ(GroupNames(), std::vector<std::string>{"Office"});
  EXPECT_EQ(Listed({ContactQuery::View::kGroup, 0}), std::vector<std::string>{"Cy O'Neil cy@example.org 0 "});
  EXPECT_EQ(DeleteContact(cy.id).result, ContactResult::kDone);
  EXPECT_EQ(Local(), ServiceCopy());
  // Only the renamed contact is left.
  EXPECT_EQ(Listed().size(), 1u);
}

TEST_F(ContactCommandsTest, ARefusedChangeSendsNothingAndAFailedOneChangesNothingHere) {
  const ContactOutcome work = AddGroup("Work");
  const ContactOutcome cy = AddContact({"Cy", "cy@example.org", work.id});
  ASSERT_EQ(cy.result, ContactResult::kDone);
  const std::string before = Local();
  // With the service gone, a change that were sent would fail: these are decided here.
  service.Stop();
  EXPECT_EQ(AddGroup("Work").result, ContactResult::kGroupExists);
  EXPECT_EQ(AddGroup("").result, ContactResult::kEmptyGroupName);
  // After trimming, the typed name equals the group's own name, so nothing is sent.
  EXPECT_EQ(RenameGroup(work.id, "Work ").result, ContactResult::kUnchanged);
  EXPECT_EQ(RenameGroup(work.id + 100, "Other").result, ContactResult::kNoSuchGroup);
  // The contact dialog's pattern refuses a dot before the at sign.
  EXPECT_EQ(AddContact({"Dee", "dee.x@example.org", 0}).result, ContactResult::kBadEmail);
  EXPECT_EQ(AddContact({" ", "dee@example.org", 0}).result, ContactResult::kEmptyContactName);
  EXPECT_EQ(AddContact({"Dee", "dee@example.org", work.id + 100}).result, ContactResult::kNoSuchGroup);
  EXPECT_EQ(EditContact(cy.id + 100, {"Dee", "dee@example.org", 0}).result, ContactResult::kNoSuchContact);
  EXPECT_EQ(DeleteContact(cy.id + 100).result, ContactResult::kNoSuchContact);
  // These are sent, and fail.
  EXPECT_EQ(AddGroup("Sport").result, ContactResult::kFailed);
  EXPECT_EQ(RenameGroup(work.id, "Office").result, ContactResult::kFailed);
  EXPECT_EQ(DeleteGroup(work.id).result, ContactResult::kFailed);
  EXPECT_EQ(AddContact({"Dee", "dee@example.org", 0}).result, ContactResult::kFailed);
  EXPECT_EQ(EditContact(cy.id, {"Cy", "cy@example.net", 0}).result, ContactResult::kFailed);
  EXPECT_EQ(DeleteContact(cy.id).result, ContactResult::kFailed);
  // The local tables are unchanged after every refusal and every failure.
  EXPECT_EQ(Local(), before);
}

TEST_F(ContactCommandsTest, AGroupHeldHereThatTheServiceDoesNotKnowIsRefusedThere) {
  // This group exists only in the local table. The local checks accept it, the service refuses
  // each command, and nothing changes here.
  ASSERT_TRUE(controller->SqliteDB->Execute("insert into vhgroup(groupid,userid,gname) values(9999,1,'Stale')"));
  const std::string before = Local();
  EXPECT_EQ(RenameGroup(9999, "Fresh").result, ContactResult::kFailed);
  EXPECT_EQ(AddContact({"Cy", "cy@example.org", 9999}).result, ContactResult::kFailed);
  EXPECT_EQ(DeleteGroup(9999).result, ContactResult::kFailed);
  EXPECT_EQ(Local(), before);
}

TEST_F(ContactCommandsTest, RecentContactsAreTheThirtyUsedLast) {
  store::Database& db = *controller->SqliteDB;
  // 33 used contacts with distinct times, inserted out of order, and two never used.
  for (int i = 0; i < 33; ++i) {
    // Because 7 and 33 share no factor, i from 0 to 32 gives every minute from 0 to 32 exactly
    // once, out of order: 0, 7, 14, then 2 at i=5. Adding 100 to the minute keeps each friendid
    // unique.
    const int minute = (i * 7) % 33;
    char time[32];
    std::snprintf(time, sizeof time, "2024-05-01 10:%02d:00", minute);
    ASSERT_TRUE(db.Execute("insert into vhfriend(friendid,groupid,userid,fname,email,Activetime) values(?,0,1,?,?,?)",
                           {static_cast<std::int64_t>(100 + minute), "m" + std::to_string(minute),
                            "m" + std::to_string(minute) + "@example.org", std::string(time)}));
  }
  // These two rows have no Activetime, so they count as never used.
  for (int i : {1, 2})
    ASSERT_TRUE(db.Execute("insert into vhfriend(friendid,groupid,userid,fname,email) values(?,0,1,?,'n@example.org')",
                           {static_cast<std::int64_t>(i), "never" + std::to_string(i)}));
  const auto recent = Await<std::vector<Contact>>([&](auto done) { api->ListContacts({ContactQuery::View::kRecent}, done); });
  // The recent view keeps the 30 newest, newest first, so the list runs from m32 down to m3.
  ASSERT_EQ(recent.size(), 30u);
  for (std::size_t i = 0; i < recent.size(); ++i) {
    EXPECT_EQ(recent[i].name, "m" + std::to_string(32 - i));
    ASSERT_TRUE(recent[i].last_used);
  }
  const auto all = Await<std::vector<Contact>>([&](auto done) { api->ListContacts({}, done); });
  // The full list has all 35 contacts. The 33 used ones come first, newest first, and the two
  // never used take the last places, 33 and 34.
  ASSERT_EQ(all.size(), 35u);
  EXPECT_EQ(all.front().name, "m32");
  EXPECT_EQ(all[33].name, "never1");  // never used: last, in the order they were stored
  EXPECT_FALSE(all[34].last_used);
}

}  // namespace
}  // namespace vh::app
