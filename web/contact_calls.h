#pragma once

#include <cstdint>
#include <string>

#include "web/service_call.h"

namespace vh::web {

// The address book's requests: contact groups and contacts. One attempt each (the windows never
// repeat them), signed with the account number alone: the ids and names travel unsigned, so the
// service checks each against the signer. Names and addresses go as Base64 of their UTF-8 bytes.

// The reply of a request that makes something: accepted only when line 0 is "1" and line 1 is
// the new id, a decimal number above 0. A "1" whose id is 0, missing or not a number is a
// failure: the client would otherwise store a row no later request can name.
struct NewIdReply {
  bool accepted = false;
  std::int64_t id = 0;
};
NewIdReply NewIdOf(const TextReply& reply);

// addgroup: the name as typed (the contacts window sends it untrimmed).
NewIdReply AddGroup(const Caller& caller, const std::string& name);
bool RenameGroup(const Caller& caller, std::int64_t group_id, const std::string& name);
// The service keeps the group's contacts, in no group (0).
bool DeleteGroup(const Caller& caller, std::int64_t group_id);

struct ContactFields {
  std::int64_t group_id = 0;  // 0: in no group ("All Contacts")
  std::string name;
  std::string email;
};
NewIdReply AddFriend(const Caller& caller, const ContactFields& contact);
// Sent in the form's order: friendid, groupid, fname, email.
bool EditFriend(const Caller& caller, std::int64_t contact_id, const ContactFields& contact);
bool DeleteFriend(const Caller& caller, std::int64_t contact_id);

}  // namespace vh::web
