#pragma once

#include <string>

#include "app/contacts.h"
#include "presentation/notice_texts.h"

namespace vh::presentation {

// The contacts window's fixed entries of the group list, and the group column of a contact in
// no group.
inline constexpr const char* kAllContacts = "All Contacts";
inline constexpr const char* kRecentContacts = "Recent Contacts";
// The caption of a new group's entry while its name is typed.
inline constexpr const char* kNewGroupPrompt = "Enter a group name";

// The group column of a contact: its group's name, or "All Contacts" when it is in none (or in
// a group not held here).
std::string GroupColumn(const app::Contact& contact);

// The message of a change that was not made, as the window shows it; kDone and kUnchanged show
// nothing (an empty text). Group changes use the caption "Vanehold - Group"; a contact's checks
// "Vanehold - friend", the failure of its add or edit "Vanehold - Friend", and the failure of its
// deletion "Vanehold - Group" (the window's own captions).
enum class AddressBookChange { kGroup, kContactForm, kContactDeletion };
MessageText AddressBookMessage(AddressBookChange change, app::ContactResult result);

// Asked before a group or a contact is deleted.
QuestionText DeleteGroupQuestion(const std::string& group_name);
QuestionText DeleteContactQuestion(const std::string& email);

}  // namespace vh::presentation
