/*
 * Tests the contacts and groups commands on the two computers of TwoComputersTest, a and b.
 * Vanehold returns a Said holding the exit code, out, err and Lines. Done asserts exit 0 and names
 * the command on failure. Each step depends on the ones before it: groups exist before contacts
 * are put in them, and each side lists what the other changed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/two_computers_fixture.h"

// The address book end to end: what one computer of the account changes with the command line,
// the other reads from its own index download, and back.
namespace vh::cli {
namespace {

class ContactsTest : public TwoComputersTest {
 protected:
  // On failure the message names the first two arguments, such as "groups add", with standard
  // error.
  static void Done(const Computer& c, std::vector<std::string> args) {
    const Said said = Vanehold(c, args);
    ASSERT_EQ(said.code, 0) << args[0] << " " << args[1] << ": " << said.err;
  }
  using Lines = std::vector<std::string>;
};

TEST_F(ContactsTest, WhatOneComputerChangesTheOtherListsAndChangesBack) {
  Done(a, {"groups", "add", "Family"});
  Done(a, {"groups", "add", "Work"});
  Done(a, {"contacts", "add", "cy@example.org", "--name", "Cy O'Neil", "--group", "Family"});
  // No name or group is given: the listing shows the part before the @, "dee", as the name and
  // "All Contacts" as the group.
  Done(a, {"contacts", "add", "dee@example.org"});

  // Refused before anything is sent.
  const Said taken = Vanehold(a, {"groups", "add", "Family"});
  // Both refusals exit 1 with their messages; "Sport" fails because no such group was added.
  EXPECT_EQ(taken.code, 1);
  EXPECT_NE(taken.err.find("The Group Already exists. Please try again."), std::string::npos) << taken.err;
  const Said bad = Vanehold(a, {"contacts", "add", "dee.lee@example.org"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("The Email you entered is incorrect."), std::string::npos) << bad.err;
  const Said no_group = Vanehold(a, {"contacts", "add", "eve@example.org", "--group", "Sport"});
  EXPECT_EQ(no_group.code, 1);
  EXPECT_NE(no_group.err.find("No group \"Sport\""), std::string::npos) << no_group.err;

  // The laptop reads them from its own index download.
  EXPECT_EQ(Vanehold(b, {"groups", "list"}).Lines(), (Lines{"Family", "Work"}));
  EXPECT_EQ(Vanehold(b, {"contacts", "list"}).Lines(),
            (Lines{"Cy O'Neil\tcy@example.org\tFamily", "dee\tdee@example.org\tAll Contacts"}));

  Done(b, {"groups", "rename", "Work", "Office"});
  // Renaming Office to "Office " succeeds without sending anything, so the trailing space does not
  // make a different name.
  const Said same = Vanehold(b, {"groups", "rename", "Office", "Office "});
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_NE(same.out.find("nothing was sent"), std::string::npos) << same.out;
  // Without --yes the confirmation is answered No, the command exits 1 and the group stays.
  const Said unconfirmed = Vanehold(b, {"groups", "remove", "Family"});
  EXPECT_EQ(unconfirmed.code, 1);
  EXPECT_NE(unconfirmed.err.find("Are you sure you would like to remove\"Family\"?"), std::string::npos)
      << unconfirmed.err;
  Done(b, {"groups", "remove", "Family", "--yes"});

  // Back on the desk: the group is gone and its contact stays, in no group.
  EXPECT_EQ(Vanehold(a, {"groups", "list"}).Lines(), Lines{"Office"});
  EXPECT_EQ(Vanehold(a, {"contacts", "list"}).Lines(),
            (Lines{"Cy O'Neil\tcy@example.org\tAll Contacts", "dee\tdee@example.org\tAll Contacts"}));
  const Said kept = Vanehold(a, {"contacts", "remove", "CY@example.org"});
  EXPECT_EQ(kept.code, 1);
  EXPECT_NE(kept.err.find("Answered No"), std::string::npos) << kept.err;
  Done(a, {"contacts", "remove", "CY@example.org", "--yes"});
  EXPECT_EQ(Vanehold(b, {"contacts", "list"}).Lines(), Lines{"dee\tdee@example.org\tAll Contacts"});
}

TEST_F(ContactsTest, ARunningClientMakesTheChangeAndTheOtherComputerGetsIt) {
  // With a client running on a's data folder, the changes go through that client. Both computers
  // must then list the contact with its group.
  a.client = a.Start({"run", "--headless"});
  ASSERT_TRUE(test::WaitUntil([&] { return a.Log().find("engine started") != std::string::npos; })) << a.Log();
  Done(a, {"groups", "add", "Team"});
  Done(a, {"contacts", "add", "fay@example.org", "--name", "Fay", "--group", "Team"});
  EXPECT_EQ(Vanehold(a, {"contacts", "list"}).Lines(), Lines{"Fay\tfay@example.org\tTeam"});
  EXPECT_EQ(Vanehold(b, {"contacts", "list"}).Lines(), Lines{"Fay\tfay@example.org\tTeam"});
}

}  // namespace
}  // namespace vh::cli
