#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/contacts.h"

namespace vh::app {

// The checks the contacts window makes before it sends anything: pure, so they are tested by
// case and shared by every caller.

// An address the contact dialog takes: letters, digits, "_" and "-" before and after the "@",
// and exactly one "." after it. Checked untrimmed.
bool IsContactEmail(std::string_view address);
// An address the sign-up form and the share dialog's "Add" take: words joined by "-", "+" or "."
// before the "@"; words joined by "-" or "." after it, with at least one ".".
bool IsAccountEmail(std::string_view address);

// A new group's name as typed: nothing when it may be sent, else kEmptyGroupName or
// kGroupExists (a group held here has exactly that name).
std::optional<ContactResult> NewGroupProblem(std::string_view name, const std::vector<std::string>& held_names);
// A rename of the group now called `old_name`: as above, and kUnchanged when the trimmed new
// name is the old one. The exact name of a group held here (its own included) is kGroupExists.
std::optional<ContactResult> RenameGroupProblem(std::string_view old_name, std::string_view new_name,
                                                const std::vector<std::string>& held_names);
// A contact to add or edit: kEmptyContactName when the trimmed name is empty, kBadEmail when
// the address fails the form's pattern (IsContactEmail, or IsAccountEmail for the share dialog).
std::optional<ContactResult> ContactProblem(const ContactForm& form);

}  // namespace vh::app
