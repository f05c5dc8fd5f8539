#include "app/contact_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vh::app {
namespace {

TEST(ContactRules, TheTwoAddressPatternsTakeWhatTheirWindowsTake) {
  struct Case {
    const char* address;
    bool contact;  // the contact dialog
    bool account;  // the sign-up form and the share dialog's "Add"
  };
  const Case cases[] = {
      {"ann@example.com", true, true},
      {"Ann_B-2@Example-1.COM", true, true},
      {"ann.lee@example.com", false, true},        // a dot before the "@": the dialog refuses it
      {"ann@mail.example.com", false, true},       // two dots after the "@": exactly one is allowed
      {"ann+tag@example.com", false, true},
      {"ann@example", false, false},               // no dot after the "@"
      {"ann@@example.com", false, false},
      {"@example.com", false, false},
      {"ann@.com", false, false},
      {"ann@example.", false, false},
      {" ann@example.com", false, false},          // checked untrimmed
      {"ann@example.com ", false, false},
      {"ann lee@example.com", false, false},
      {"ann@exa_mple.com", true, true},
      {"-ann@example.com", true, false},           // the share pattern wants a word first
      {"ann..lee@example.com", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsContactEmail(c.address), c.contact) << c.address;
    EXPECT_EQ(IsAccountEmail(c.address), c.account) << c.address;
  }
}

TEST(ContactRules, AGroupNameIsSentOnlyWhenNewAndARenameOnlyWhenItChangesTheName) {
  const std::vector<std::string> held = {"Family", "Work", "Old friends"};
  using R = ContactResult;
  struct Case {
    const char* old_name;  // null: a new group
    const char* typed;
    std::optional<R> problem;
  };
  const Case cases[] = {
      {nullptr, "Sport", std::nullopt},
      {nullptr, "", R::kEmptyGroupName},
      {nullptr, "Work", R::kGroupExists},
      {nullptr, "work", std::nullopt},        // names compare exactly, as the table's query does
      {nullptr, "Work ", std::nullopt},       // sent as typed; the service decides
      {"Work", "Office", std::nullopt},
      {"Work", "", R::kEmptyGroupName},
      {"Work", "Family", R::kGroupExists},
      {"Work", "Work", R::kGroupExists},      // the exact name is held: its own counts
      {"Work", "Work ", R::kUnchanged},       // its own name with a trailing blank sends nothing
      {"Work", "  Work\t", R::kUnchanged},
      {"Work", " Office ", std::nullopt},     // sent trimmed
      {"Old friends", "Old  friends", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<R> problem =
        c.old_name == nullptr ? NewGroupProblem(c.typed, held) : RenameGroupProblem(c.old_name, c.typed, held);
    EXPECT_EQ(problem, c.problem) << (c.old_name ? c.old_name : "(new)") << " -> '" << c.typed << "'";
  }
}

TEST(ContactRules, AContactNeedsANameAndAnAddressOfTheDialogsPattern) {
  using R = ContactResult;
  struct Case {
    ContactForm form;
    std::optional<R> problem;
  };
  const Case cases[] = {
      {{"Cy", "cy@example.org", 0}, std::nullopt},
      {{"  Cy  ", "cy@example.org", 3}, std::nullopt},
      {{"", "cy@example.org", 0}, R::kEmptyContactName},
      {{" \t", "cy@example.org", 0}, R::kEmptyContactName},
      {{"", "not an address", 0}, R::kEmptyContactName},  // the name is checked first
      {{"Cy", "cy.lee@example.org", 0}, R::kBadEmail},
      {{"Cy", "cy@example.org.uk", 0}, R::kBadEmail},
      {{"Cy", "cy@example.org ", 0}, R::kBadEmail},
      // The share dialog's "Add" takes the wider pattern.
      {{"cy.lee", "cy.lee@mail.example.org", 0, ContactForm::Pattern::kShareDialog}, std::nullopt},
      {{"Cy", "cy@example", 0, ContactForm::Pattern::kShareDialog}, R::kBadEmail},
      {{"", "cy@example.org", 0, ContactForm::Pattern::kShareDialog}, R::kEmptyContactName},
  };
  for (const Case& c : cases) EXPECT_EQ(ContactProblem(c.form), c.problem) << c.form.name << " " << c.form.email;
}

}  // namespace
}  // namespace vh::app
