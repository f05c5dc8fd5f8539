/*
 * Words the contacts window's warnings and delete questions. AddressBookMessage first looks up the
 * text of a result. Only when there is one does it pick a caption from the kind of change, so
 * results with nothing to report give an Information message with no caption or text.
 */
#include "presentation/address_book_texts.h"

namespace vh::presentation {
namespace {

using app::ContactResult;

constexpr const char* kGroupCaption = "Vanehold - Group";
constexpr const char* kFormCaption = "Vanehold - friend";
constexpr const char* kFailedFormCaption = "Vanehold - Friend";

const char* CaptionOf(AddressBookChange change, ContactResult result) {
  // Group changes and contact deletions share the group caption whatever the result. A contact
  // form uses the capitalised "Friend" caption only for kFailed.
  if (change == AddressBookChange::kGroup || change == AddressBookChange::kContactDeletion) return kGroupCaption;
  return result == ContactResult::kFailed ? kFailedFormCaption : kFormCaption;
}

std::string TextOf(ContactResult result) {
  switch (result) {
    case ContactResult::kDone:
    case ContactResult::kUnchanged:
      return {};
    case ContactResult::kNotSignedIn:
      return "Vanehold has not signed in to the service yet. Try again once it has.";
    case ContactResult::kEmptyGroupName:
      return "Enter a group name.";
    case ContactResult::kGroupExists:
      return "The Group Already exists. Please try again.";
    case ContactResult::kEmptyContactName:
      return "Enter your friend name.";
    case ContactResult::kBadEmail:
      return "The Email you entered is incorrect.";
    case ContactResult::kNoSuchGroup:
      return "There is no such group.";
    case ContactResult::kNoSuchContact:
      return "There is no such contact.";
    case ContactResult::kFailed:
      return "We encountered an internal error. Please try again.";
  }
  return {};
}

}  // namespace

std::string GroupColumn(const app::Contact& contact) {
  // A group id of 0 and a missing group name both fall back to "All Contacts".
  return contact.group_id == 0 || contact.group_name.empty() ? kAllContacts : contact.group_name;
}

MessageText AddressBookMessage(AddressBookChange change, app::ContactResult result) {
  std::string text = TextOf(result);
  // kDone, kUnchanged and out-of-range results all land here, so callers can test the text for
  // emptiness.
  if (text.empty()) return {MessageKind::Information, "", ""};
  return {MessageKind::Warning, CaptionOf(change, result), std::move(text)};
}

QuestionText DeleteGroupQuestion(const std::string& group_name) {
  return {kGroupCaption, "Are you sure you would like to remove\"" + group_name + "\"? "};
}

QuestionText DeleteContactQuestion(const std::string& email) {
  return {kFormCaption, "Are you sure you would like to Delete \"" + email + "\"? "};
}

}  // namespace vh::presentation
