/*
 * Tests the address book's texts by exact string comparison: the caption and text shown for each
 * refusal of a change, the delete questions, and the group column. Every expected string is
 * compared character for character, so spacing and letter case are part of what is checked.
 */
#include "presentation/address_book_texts.h"

#include <gtest/gtest.h>

namespace vh::presentation {
namespace {

using app::ContactResult;
using Change = AddressBookChange;

TEST(AddressBookTexts, EachRefusalHasItsWindowsMessageAndCaption) {
  struct Case {
    Change change;
    ContactResult result;
    const char* caption;
    const char* text;
  };
  // Each row pairs a change with a result. The two contact-form captions differ in the case of
  // their last word. The results that need no message expect an empty caption and text.
  const Case cases[] = {
      {Change::kGroup, ContactResult::kEmptyGroupName, "Vanehold - Group", "Enter a group name."},
      {Change::kGroup, ContactResult::kGroupExists, "Vanehold - Group", "The Group Already exists. Please try again."},
      {Change::kGroup, ContactResult::kFailed, "Vanehold - Group", "We encountered an internal error. Please try again."},
      {Change::kContactForm, ContactResult::kEmptyContactName, "Vanehold - friend", "Enter your friend name."},
      {Change::kContactForm, ContactResult::kBadEmail, "Vanehold - friend", "The Email you entered is incorrect."},
      {Change::kContactForm, ContactResult::kFailed, "Vanehold - Friend",
       "We encountered an internal error. Please try again."},
      // A contact's deletion fails under the group caption, as the window shows it.
      {Change::kContactDeletion, ContactResult::kFailed, "Vanehold - Group",
       "We encountered an internal error. Please try again."},
      {Change::kGroup, ContactResult::kDone, "", ""},
      {Change::kGroup, ContactResult::kUnchanged, "", ""},
      {Change::kContactForm, ContactResult::kDone, "", ""},
  };
  for (const Case& c : cases) {
    const MessageText message = AddressBookMessage(c.change, c.result);
    // Each check streams the other field, so a failing row can be picked out by the text or
    // caption it expected.
    EXPECT_EQ(message.caption, c.caption) << c.text;
    EXPECT_EQ(message.text, c.text) << c.caption;
  }
}

TEST(AddressBookTexts, TheQuestionsQuoteTheGroupOrTheAddress) {
  const QuestionText group = DeleteGroupQuestion("Family");
  EXPECT_EQ(group.caption, "Vanehold - Group");
  EXPECT_EQ(group.text, "Are you sure you would like to remove\"Family\"? ");
  const QuestionText contact = DeleteContactQuestion("cy@example.org");
  EXPECT_EQ(contact.caption, "Vanehold - friend");
  EXPECT_EQ(contact.text, "Are you sure you would like to Delete \"cy@example.org\"? ");
}

// The column is taken from group_name alone: a set group_id with no name still shows All Contacts.
TEST(AddressBookTexts, AContactInNoGroupOrInAGroupNotHeldShowsAllContacts) {
  app::Contact contact;
  EXPECT_EQ(GroupColumn(contact), "All Contacts");
  contact.group_id = 7;
  EXPECT_EQ(GroupColumn(contact), "All Contacts");
  contact.group_name = "Family";
  EXPECT_EQ(GroupColumn(contact), "Family");
}

}  // namespace
}  // namespace vh::presentation
