// Contact groups and contacts, against the real service process: what each request keeps, what
// the index then lists, and that ids of another account are refused although only the account
// is signed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service/file_requests.h"

namespace vh::service {
namespace {

using test::Client;

std::string B64(const std::string& text) { return base::Base64Encode(text); }

// Two signed-up clients share one running service. service is declared first because the clients
// are built against it.
class ContactEndpointsTest : public ::testing::Test {
 protected:
  test::ServiceProcess service;
  Client ann{service, "ann@example.com", "pw-ann"};
  Client bob{service, "bob@example.com", "pw-bob"};

  // Every request here signs the account alone; fields as "name=value", sent as given.
  static std::vector<std::string> Send(const Client& who, const char* path, web::FormFields fields,
                                       const std::string& password = "") {
    // fields is taken by value, so inserting userid leaves the caller's vector alone. Failure
    // messages that print c.fields[0] therefore show the case's own first field.
    fields.insert(fields.begin(), "userid=" + who.userid);
    // Only the userid is signed; the group and contact ids in fields are not.
    return who.Post(path, fields, who.userid, password).Lines();
  }
  // The new id of an accepted addgroup or addfriend; fails the test otherwise.
  static std::string NewId(const std::vector<std::string>& lines) {
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(0), "1");
    EXPECT_NE(lines.at(1), "0");
    // If the reply is shorter than two lines, the expectations above fail and an empty id is
    // returned instead of reading past the end.
    return lines.size() > 1 ? lines[1] : "";
  }
  static std::string AddGroup(const Client& who, const std::string& name) {
    return NewId(Send(who, protocol::kAddGroupPath, {"gname=" + B64(name)}));
  }
  static std::string AddContact(const Client& who, const std::string& group, const std::string& name,
                                const std::string& email) {
    // A group of "0" adds the contact to no group, as the tests below use it.
    return NewId(Send(who, protocol::kAddContactPath, {"groupid=" + group, "fname=" + B64(name), "email=" + B64(email)}));
  }

  // The index's rows of the two tables, names decoded: "id name" and "id group name email used".
  std::vector<std::string> Groups(const Client& who) {
    std::vector<std::string> out;
    // Every row must carry the caller's userid and a creation time. A name that does not decode
    // shows as "?".
    for (auto& row : test::IndexRows(who.Index(), "vhgroup")) {
      EXPECT_EQ(row["userid"], who.userid);
      EXPECT_FALSE(row["createtime"].empty());
      out.push_back(row["id"] + " " + base::Base64Decode(row["gname"]).value_or("?"));
    }
    return out;
  }
  std::vector<std::string> Contacts(const Client& who) {
    std::vector<std::string> out;
    for (auto& row : test::IndexRows(who.Index(), "vhfriend")) {
      EXPECT_EQ(row["userid"], who.userid);
      // Activetime is printed in brackets, so "[]" in the expectations means it is empty.
      out.push_back(row["id"] + " " + row["groupid"] + " " + base::Base64Decode(row["fname"]).value_or("?") + " " +
                    base::Base64Decode(row["email"]).value_or("?") + " [" + row["Activetime"] + "]");
    }
    return out;
  }
  // Both tables' raw columns are joined row by row into one string, so a write to either table by
  // a refused request shows up as a difference.
  std::string State() {
    auto db = test::OpenStateOf(service);
    return db->QueryText("SELECT group_concat(group_id || account_id || group_name, ';') FROM contact_groups") + "|" +
           db->QueryText("SELECT group_concat(contact_id || account_id || group_id || contact_name || email, ';')"
                         " FROM contacts");
  }
};

TEST_F(ContactEndpointsTest, GroupsAndContactsAreKeptAndListedInTheIndex) {
  EXPECT_TRUE(Groups(ann).empty());
  EXPECT_TRUE(Contacts(ann).empty());
  // Names with & and non-Latin letters travel as Base64 and come back decoded intact.
  const std::string family = AddGroup(ann, "Family & friends"), work = AddGroup(ann, "Wörk");
  EXPECT_NE(family, work);
  const std::string cy = AddContact(ann, family, "Cy O'Neil", "cy@example.org");
  const std::string dee = AddContact(ann, "0", "Dee", "dee@example.org");
  EXPECT_EQ(Groups(ann), (std::vector<std::string>{family + " Family & friends", work + " Wörk"}));
  EXPECT_EQ(Contacts(ann), (std::vector<std::string>{cy + " " + family + " Cy O'Neil cy@example.org []",
                                                     dee + " 0 Dee dee@example.org []"}));

  EXPECT_EQ(Send(ann, protocol::kRenameGroupPath, {"groupid=" + work, "gname=" + B64("Office")}).at(0), "1");
  // Moves dee from no group into work and changes both the name and the email.
  EXPECT_EQ(Send(ann, protocol::kEditContactPath,
                 {"friendid=" + dee, "groupid=" + work, "fname=" + B64("Dee Dee"), "email=" + B64("dd@example.org")})
                .at(0),
            "1");
  EXPECT_EQ(Groups(ann), (std::vector<std::string>{family + " Family & friends", work + " Office"}));
  EXPECT_EQ(Contacts(ann)[1], dee + " " + work + " Dee Dee dd@example.org []");

  // A deleted group's contacts stay, in no group; a deleted contact is gone.
  EXPECT_EQ(Send(ann, protocol::kDeleteGroupPath, {"groupid=" + family}).at(0), "1");
  EXPECT_EQ(Groups(ann), std::vector<std::string>{work + " Office"});
  // Deleting family moved cy to group "0" rather than removing cy.
  EXPECT_EQ(Contacts(ann)[0], cy + " 0 Cy O'Neil cy@example.org []");
  EXPECT_EQ(Send(ann, protocol::kDeleteContactPath, {"friendid=" + cy}).at(0), "1");
  EXPECT_EQ(Contacts(ann), std::vector<std::string>{dee + " " + work + " Dee Dee dd@example.org []"});
  // bob sees none of ann's rows.
  EXPECT_TRUE(Groups(bob).empty());
  EXPECT_TRUE(Contacts(bob).empty());
}

// Only the account is signed, so a changed id must not reach another account's rows.
TEST_F(ContactEndpointsTest, IdsOfAnotherAccountAreRefusedAndChangeNothing) {
  const std::string anns_group = AddGroup(ann, "Family");
  const std::string anns_contact = AddContact(ann, anns_group, "Cy", "cy@example.org");
  const std::string bobs_group = AddGroup(bob, "Mates");
  const std::string bobs_contact = AddContact(bob, "0", "Eve", "eve@example.org");
  const std::string before = State();
  struct Case {
    const char* path;
    web::FormFields fields;
  };
  // In each case bob names one of ann's ids. The second edit moves bob's own contact into ann's
  // group, which must fail as well.
  const Case cases[] = {
      {protocol::kRenameGroupPath, {"groupid=" + anns_group, "gname=" + B64("Taken")}},
      {protocol::kDeleteGroupPath, {"groupid=" + anns_group}},
      {protocol::kAddContactPath, {"groupid=" + anns_group, "fname=" + B64("X"), "email=" + B64("x@example.org")}},
      {protocol::kEditContactPath,
       {"friendid=" + anns_contact, "groupid=0", "fname=" + B64("X"), "email=" + B64("x@example.org")}},
      {protocol::kEditContactPath,
       {"friendid=" + bobs_contact, "groupid=" + anns_group, "fname=" + B64("X"), "email=" + B64("x@example.org")}},
      {protocol::kDeleteContactPath, {"friendid=" + anns_contact}},
  };
  for (const Case& c : cases) EXPECT_EQ(Send(bob, c.path, c.fields).at(0), "0") << c.path << " " << c.fields[0];
  EXPECT_EQ(State(), before);
  // The same rename on bob's own group is accepted, so the refusals above came from the ids and
  // not from bob's signing.
  EXPECT_EQ(Send(bob, protocol::kRenameGroupPath, {"groupid=" + bobs_group, "gname=" + B64("Pals")}).at(0), "1");
}

TEST_F(ContactEndpointsTest, MalformedOrTakenValuesAreRefused) {
  AddGroup(ann, "Family");
  const std::string work = AddGroup(ann, "Work");
  const std::string cy = AddContact(ann, "0", "Cy", "cy@example.org");
  const std::string before = State();
  struct Case {
    const char* path;
    web::FormFields fields;
    std::string password = "";
  };
  const std::string contact = "fname=" + B64("Dee");
  // password is empty unless a case sets it. A repeated gname is refused as well as a malformed
  // one, and groupid "0" is not a group that can be deleted.
  const Case cases[] = {
      {protocol::kAddGroupPath, {"gname=" + B64("Family")}},                   // taken
      {protocol::kAddGroupPath, {"gname="}},                                   // empty
      {protocol::kAddGroupPath, {"gname=not base64!"}},
      {protocol::kAddGroupPath, {"gname=" + B64(std::string(256, 'g'))}},      // too long
      {protocol::kAddGroupPath, {"gname=" + B64("New")}, "wrong password"},
      {protocol::kAddGroupPath, {"gname=" + B64("New"), "gname=" + B64("Two")}},  // repeated
      {protocol::kRenameGroupPath, {"groupid=" + work, "gname=" + B64("Family")}},  // another group's
      {protocol::kRenameGroupPath, {"groupid=x" + work, "gname=" + B64("New")}},
      {protocol::kRenameGroupPath, {"gname=" + B64("New")}},                   // no group
      {protocol::kDeleteGroupPath, {"groupid=0"}},
      {protocol::kAddContactPath, {"groupid=0", contact, "email=" + B64("no address")}},
      {protocol::kAddContactPath, {"groupid=0", "fname=", "email=" + B64("dee@example.org")}},
      {protocol::kAddContactPath, {"groupid=99999", contact, "email=" + B64("dee@example.org")}},
      {protocol::kAddContactPath, {"groupid=-1", contact, "email=" + B64("dee@example.org")}},
      {protocol::kEditContactPath, {"friendid=0", "groupid=0", contact, "email=" + B64("dee@example.org")}},
      {protocol::kEditContactPath, {"friendid=" + cy, "groupid=0", contact, "email=" + B64("@example.org")}},
      {protocol::kDeleteContactPath, {"friendid=99999"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Send(ann, c.path, c.fields, c.password).at(0), "0") << c.path << " " << c.fields[0];
  // No refused request changed either table.
  EXPECT_EQ(State(), before);
  // Renaming a group to its own name changes nothing and is no refusal.
  EXPECT_EQ(Send(ann, protocol::kRenameGroupPath, {"groupid=" + work, "gname=" + B64("Work")}).at(0), "1");
}

}  // namespace
}  // namespace vh::service
