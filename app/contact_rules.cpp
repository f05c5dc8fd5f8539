/*
 * Holds the pure checks the contact commands run before calling the service. Each check returns
 * nullopt when the input may be sent, or else the first problem it finds.
 */
#include "app/contact_rules.h"

#include <algorithm>

#include "base/text_helpers.h"

namespace vh::app {
namespace {

bool IsHeld(std::string_view name, const std::vector<std::string>& held_names) {
  return std::find(held_names.begin(), held_names.end(), name) != held_names.end();
}

}  // namespace

bool IsContactEmail(std::string_view address) {
  return base::MatchesPattern(address, R"(^[a-zA-Z0-9_-]+@[a-zA-Z0-9_-]+\.[a-zA-Z0-9_-]+$)");
}

bool IsAccountEmail(std::string_view address) {
  return base::MatchesPattern(address, R"(^\w+([\-+.]\w+)*@\w+([\-.]\w+)*\.\w+([\-.]\w+)*$)");
}

std::optional<ContactResult> NewGroupProblem(std::string_view name, const std::vector<std::string>& held_names) {
  if (name.empty()) return ContactResult::kEmptyGroupName;
  // The comparison is exact and case-sensitive. " Work" is not a duplicate of "Work".
  if (IsHeld(name, held_names)) return ContactResult::kGroupExists;
  return std::nullopt;
}

std::optional<ContactResult> RenameGroupProblem(std::string_view old_name, std::string_view new_name,
                                                const std::vector<std::string>& held_names) {
  if (const auto problem = NewGroupProblem(new_name, held_names)) return problem;
  // Duplicates are checked first, so renaming "Work" to "Work" gives kGroupExists. "Work " is not
  // held exactly, but it trims to the old name and gives kUnchanged.
  if (base::TrimBlanks(new_name) == old_name) return ContactResult::kUnchanged;
  return std::nullopt;
}

std::optional<ContactResult> ContactProblem(const ContactForm& form) {
  if (base::TrimBlanks(form.name).empty()) return ContactResult::kEmptyContactName;
  const bool matches = form.pattern == ContactForm::Pattern::kShareDialog ? IsAccountEmail(form.email)
                                                                          : IsContactEmail(form.email);
  if (!matches) return ContactResult::kBadEmail;
  return std::nullopt;
}

}  // namespace vh::app
