// The address book's calls: the reading of a new id, and each call against the real stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/service_fixture.h"
#include "tests/web/web_test_support.h"
#include "web/account.h"
#include "web/contact_calls.h"

namespace vh::web {
namespace {

// A reply counts as a new id only if it was delivered, its first line is exactly "1" and its
// second line is a positive decimal that fits in int64. Any other reply gives accepted false and
// id 0.
TEST(ContactCalls, ANewIdIsAcceptedOnlyAsAPositiveDecimalAfterAOne) {
  struct Case {
    bool delivered;
    std::vector<std::string> lines;
    bool accepted;
    std::int64_t id;
  };
  // 9223372036854775807 is the int64 maximum and is accepted, with the trailing empty line
  // ignored. 99999999999999999999 overflows and is refused. A sign, a leading space and trailing
  // letters are all refused.
  const Case cases[] = {
      {true, {"1", "42"}, true, 42},
      {true, {"1", "9223372036854775807", ""}, true, 9223372036854775807},
      {true, {"1", "0"}, false, 0},  // an accepted "1" whose id is 0 is a failure
      {true, {"1"}, false, 0},
      {true, {"1", ""}, false, 0},
      {true, {"1", "-3"}, false, 0},
      {true, {"1", "4x"}, false, 0},
      {true, {"1", " 4"}, false, 0},
      {true, {"1", "99999999999999999999"}, false, 0},
      {true, {"0", "42"}, false, 0},
      {true, {"9", "42"}, false, 0},
      {false, {}, false, 0},
  };
  for (const Case& c : cases) {
    TextReply reply{c.delivered, c.lines};
    const NewIdReply read = NewIdOf(reply);
    EXPECT_EQ(read.accepted, c.accepted) << (c.lines.size() > 1 ? c.lines[1] : "(short)");
    EXPECT_EQ(read.id, c.id) << (c.lines.size() > 1 ? c.lines[1] : "(short)");
  }
}

// Runs against a real service process and creates two accounts, each of which signs its own calls.
TEST(ContactCalls, EachRoundTripsAgainstTheServiceForItsOwnAccountOnly) {
  vh::test::ServiceProcess service;
  vh::test::TempDir dir;
  const WebContext ctx = test::ContextFor(dir, service.Url(), service.CertPath());
  AccountInfo ann, bob;
  ASSERT_EQ(CreateUser(ctx, "ann@example.com", "", "ann pw", "Desk", ann, {}), kAccountSignedIn);
  ASSERT_EQ(CreateUser(ctx, "bob@example.com", "", "bob pw", "Desk", bob, {}), kAccountSignedIn);
  // A Caller carries the context plus the account number, computer number and password digest that
  // the calls sign with.
  const Caller as_ann{ctx, ann.account_number, ann.computer_number, ann.password_digest, {}};
  const Caller as_bob{ctx, bob.account_number, bob.computer_number, bob.password_digest, {}};

  const NewIdReply family = AddGroup(as_ann, "Famille élargie");
  ASSERT_TRUE(family.accepted);
  const NewIdReply work = AddGroup(as_ann, "Work");
  ASSERT_TRUE(work.accepted);
  EXPECT_NE(family.id, work.id);
  // A second group with the same name in the same account is refused.
  EXPECT_FALSE(AddGroup(as_ann, "Work").accepted) << "a name the account has";
  const NewIdReply cy = AddFriend(as_ann, {family.id, "Cy", "cy@example.org"});
  ASSERT_TRUE(cy.accepted);
  // A group id of 0 is accepted for a new contact.
  const NewIdReply dee = AddFriend(as_ann, {0, "Dee", "dee@example.org"});
  ASSERT_TRUE(dee.accepted);
  EXPECT_NE(cy.id, dee.id);

  // Bob signs his own requests correctly, yet names Ann's group and contacts.
  EXPECT_FALSE(AddFriend(as_bob, {family.id, "Eve", "eve@example.org"}).accepted);
  EXPECT_FALSE(EditFriend(as_bob, cy.id, {0, "Eve", "eve@example.org"}));
  EXPECT_FALSE(DeleteFriend(as_bob, cy.id));
  EXPECT_FALSE(RenameGroup(as_bob, family.id, "Mine"));
  EXPECT_FALSE(DeleteGroup(as_bob, family.id));

  // The edit moves Dee into the work group just before that group is deleted, and the deletion
  // still succeeds.
  EXPECT_TRUE(EditFriend(as_ann, dee.id, {work.id, "Dee Dee", "dd@example.org"}));
  EXPECT_TRUE(RenameGroup(as_ann, work.id, "Office"));
  EXPECT_FALSE(RenameGroup(as_ann, work.id, "Famille élargie")) << "another group's name";
  EXPECT_TRUE(DeleteGroup(as_ann, work.id));
  EXPECT_TRUE(DeleteFriend(as_ann, cy.id));
  // Deleting is not repeatable; a second delete of the same id is refused.
  EXPECT_FALSE(DeleteFriend(as_ann, cy.id)) << "gone already";
  EXPECT_FALSE(DeleteGroup(as_ann, work.id)) << "gone already";
}

}  // namespace
}  // namespace vh::web
