/*
 * Builds and sends the address book's requests. Each starts from AccountForm, so only the account
 * number is signed, then adds its ids and Base64 names as unsigned fields and sends once through
 * SendSigned. Requests that create a group or contact read their reply through NewIdOf for the new
 * id. The rest only test IsAccepted.
 */
#include "web/contact_calls.h"

#include <charconv>

#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/account_form.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

// Appends group id, name and email after whatever the form already holds and returns the form so
// it can go straight to SendSigned. EditFriend adds the contact id first to get its field order.
OutgoingForm& AddContactFields(OutgoingForm& form, const ContactFields& contact) {
  return form.Unsigned(field::kGroupId, std::to_string(contact.group_id))
      .Unsigned(field::kContactName, base::Base64Encode(contact.name))
      .Unsigned(field::kEmail, base::Base64Encode(contact.email));
}

}  // namespace

// A refused reply yields {false, 0}. For example, an accepted reply whose id line is "42" yields
// {true, 42}, while "0", "-3", "42x" or an empty line yield {false, 0}.
NewIdReply NewIdOf(const TextReply& reply) {
  if (!IsAccepted(reply)) return {};
  const std::string& line = reply.Line(protocol::kNewIdLine);
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), id);
  // The id must fill the whole line; from_chars accepts a minus sign, which the id <= 0 test then
  // rejects.
  if (line.empty() || error != std::errc() || end != line.data() + line.size() || id <= 0) return {};
  return {true, id};
}

NewIdReply AddGroup(const Caller& caller, const std::string& name) {
  OutgoingForm form = AccountForm(caller);
  form.Unsigned(field::kGroupName, base::Base64Encode(name));
  return NewIdOf(SendSigned(caller, protocol::kAddGroupPath, form));
}

bool RenameGroup(const Caller& caller, std::int64_t group_id, const std::string& name) {
  OutgoingForm form = AccountForm(caller);
  form.Unsigned(field::kGroupId, std::to_string(group_id)).Unsigned(field::kGroupName, base::Base64Encode(name));
  return IsAccepted(SendSigned(caller, protocol::kRenameGroupPath, form));
}

bool DeleteGroup(const Caller& caller, std::int64_t group_id) {
  OutgoingForm form = AccountForm(caller);
  form.Unsigned(field::kGroupId, std::to_string(group_id));
  return IsAccepted(SendSigned(caller, protocol::kDeleteGroupPath, form));
}

NewIdReply AddFriend(const Caller& caller, const ContactFields& contact) {
  OutgoingForm form = AccountForm(caller);
  return NewIdOf(SendSigned(caller, protocol::kAddContactPath, AddContactFields(form, contact)));
}

bool EditFriend(const Caller& caller, std::int64_t contact_id, const ContactFields& contact) {
  OutgoingForm form = AccountForm(caller);
  form.Unsigned(field::kContactId, std::to_string(contact_id));
  return IsAccepted(SendSigned(caller, protocol::kEditContactPath, AddContactFields(form, contact)));
}

bool DeleteFriend(const Caller& caller, std::int64_t contact_id) {
  OutgoingForm form = AccountForm(caller);
  form.Unsigned(field::kContactId, std::to_string(contact_id));
  return IsAccepted(SendSigned(caller, protocol::kDeleteContactPath, form));
}

}  // namespace vh::web
