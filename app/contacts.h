#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vh::app {

// A contact group of the account, as this computer's tables hold it.
struct ContactGroup {
  std::int64_t id = 0;  // the service's id; never 0
  std::string name;
  std::string created;  // as stored: the service's time, or the local time of a group made here
};

// A contact of the account's address book.
struct Contact {
  std::int64_t id = 0;        // the service's id; never 0
  std::int64_t group_id = 0;  // 0: in no group
  std::string group_name;     // empty when in no group or the group is not held here
  std::string name;
  std::string email;
  std::string created;
  std::optional<std::string> last_used;  // when last invited to a share; none: never
};

// Which contacts to list, each ordered by last use, most recent first (never used last).
struct ContactQuery {
  enum class View {
    kAll,     // every contact ("All Contacts")
    kRecent,  // the 30 used most recently, none that was never used ("Recent Contacts")
    kGroup,   // the contacts of `group_id` (0: those in no group)
  };
  View view = View::kAll;
  std::int64_t group_id = 0;
};

// What a name, address or group of a change must be; the texts are presentation's.
struct ContactForm {
  std::string name;           // trimmed before it is checked and sent
  std::string email;          // checked and sent as given
  std::int64_t group_id = 0;  // 0: in no group; otherwise one of the groups held here
  // The pattern the address must match: the contact dialog's (IsContactEmail), or the share
  // dialog's "Add" (IsAccountEmail), which adds the contact it invites.
  enum class Pattern { kContactDialog, kShareDialog };
  Pattern pattern = Pattern::kContactDialog;
};

enum class ContactResult {
  kDone,              // the service accepted it and the local tables hold it
  kNotSignedIn,
  kEmptyGroupName,    // "Enter a group name."
  kGroupExists,       // a group of that exact name is held here: nothing sent
  kUnchanged,         // a rename to the group's own name (trimmed): nothing sent
  kEmptyContactName,  // "Enter your friend name."
  kBadEmail,          // "The Email you entered is incorrect."
  kNoSuchGroup,       // the group id is not one held here
  kNoSuchContact,     // the contact id is not one held here
  kFailed,            // the service did not accept it (or gave no new id): nothing changed here
};

struct ContactOutcome {
  ContactResult result = ContactResult::kFailed;
  // The new group's or contact's id after an add; otherwise the id the command was given.
  std::int64_t id = 0;
};

}  // namespace vh::app
