/*
 * Registers signed POST endpoints that add, rename and delete an account's contact groups and
 * contacts. AddSignedEndpoint verifies the request and opens a transaction, then hands each
 * handler a SignedCall. The handler resolves every id against the signing account with GroupOf or
 * ContactOf and decodes the names and address. It writes its rows and calls Commit only on
 * success, so a refusal returns with nothing committed. Inserts read the new key back with
 * RETURNING and send it on the reply's id line through Inserted.
 */
#include <optional>
#include <string>

#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;

// Group and contact names are kept up to this many bytes of UTF-8.
constexpr std::size_t kMaxNameBytes = 255;

// Each of these requests signs the account alone: every id and name it carries is checked
// against the signer here, so a changed field can never reach another account's rows.

std::optional<std::string> DecodeName(std::string_view base64) {
  auto name = DecodeTextField(base64);
  // The limit counts bytes, not characters. A name of 128 two-byte characters is 256 bytes and is
  // refused, while 85 three-byte characters (255 bytes) pass.
  if (!name || name->empty() || name->size() > kMaxNameBytes) return std::nullopt;
  return name;
}

// "1" with the new row's id on its line, once the row is committed.
EndpointReply Inserted(SignedCall& call, const store::ResultTable& made) {
  // An empty result means the insert produced no row, so the reply is a refusal without a commit.
  if (made.Eof()) return Refuse("not stored", call.account);
  call.Commit();
  ReplyLines lines{protocol::status::kAccepted};
  // The lines are grown so that the id lands at index kNewIdLine. Any lines between the status and
  // the id stay empty.
  lines.resize(protocol::kNewIdLine + 1);
  // Both inserts alias their key column AS id, so the same name reads either kind of row.
  lines[protocol::kNewIdLine] = std::to_string(made.AsInt("id"));
  return {lines, call.account, "", nullptr};
}

// The id when `text` names a group of the account.
std::optional<std::int64_t> GroupOf(store::Database& db, std::int64_t account, std::string_view text) {
  const std::optional<std::int64_t> id = ParseCount(text);
  // An id that does not parse and an id of no group of this account get the same nothing, so the
  // caller cannot tell another account's group from a missing one.
  if (!id || db.Query("SELECT 1 FROM contact_groups WHERE group_id = ? AND account_id = ?", {*id, account}).Eof())
    return std::nullopt;
  return id;
}

// A contact's group: one of the account's, or 0 for none.
std::optional<std::int64_t> GroupOrNone(store::Database& db, std::int64_t account, std::string_view text) {
  // Only the exact text "0" means no group and skips the lookup; any other text has to name one of
  // the account's groups.
  if (text == "0") return 0;
  return GroupOf(db, account, text);
}

std::optional<std::int64_t> ContactOf(store::Database& db, std::int64_t account, std::string_view text) {
  const std::optional<std::int64_t> id = ParseCount(text);
  if (!id || db.Query("SELECT 1 FROM contacts WHERE contact_id = ? AND account_id = ?", {*id, account}).Eof())
    return std::nullopt;
  return id;
}

// Another group of the account already has the name (`except`: the group being renamed).
bool NameTaken(store::Database& db, std::int64_t account, const std::string& name, std::int64_t except = 0) {
  // The group being renamed is left out, so keeping its own name is not counted as a clash.
  return !db.Query("SELECT 1 FROM contact_groups WHERE account_id = ? AND group_name = ? AND group_id <> ?",
                   {account, name, except})
              .Eof();
}

EndpointReply AddGroup(SignedCall& call) {
  const auto name = DecodeName(call[field::kGroupName]);
  if (!name) return Refuse("bad gname", call.account);
  if (NameTaken(call.db(), call.account, *name)) return Refuse("group name taken", call.account);
  // The name check just above runs first; the returned key is read by Inserted as "id".
  return Inserted(call, call.db().Query("INSERT INTO contact_groups(account_id, group_name, created_at)"
                                        " VALUES(?, ?, ?) RETURNING group_id AS id",
                                        {call.account, *name, ServiceTimeNow()}));
}

EndpointReply RenameGroup(SignedCall& call) {
  // The group is resolved before the name, so a foreign id gets its own refusal even when the name
  // is also bad.
  const auto group = GroupOf(call.db(), call.account, call[field::kGroupId]);
  if (!group) return Refuse("group of another account", call.account);
  const auto name = DecodeName(call[field::kGroupName]);
  if (!name) return Refuse("bad gname", call.account);
  if (NameTaken(call.db(), call.account, *name, *group)) return Refuse("group name taken", call.account);
  // Matching on group_id alone is enough here, because GroupOf has already tied the id to the
  // account.
  if (!call.db().Execute("UPDATE contact_groups SET group_name = ? WHERE group_id = ?", {*name, *group}))
    return Refuse("group not stored", call.account);
  call.Commit();
  return Accept(call.account);
}

// The group goes; its contacts stay, in no group.
EndpointReply DeleteGroup(SignedCall& call) {
  const auto group = GroupOf(call.db(), call.account, call[field::kGroupId]);
  if (!group) return Refuse("group of another account", call.account);
  // Contacts are moved to group 0 (the "none" that GroupOrNone accepts) before the group row goes.
  // If either statement fails, the refusal returns without Commit.
  if (!call.db().Execute("UPDATE contacts SET group_id = 0 WHERE group_id = ? AND account_id = ?",
                         {*group, call.account}) ||
      !call.db().Execute("DELETE FROM contact_groups WHERE group_id = ?", {*group}))
    return Refuse("group not deleted", call.account);
  call.Commit();
  return Accept(call.account);
}

// The validated values of a contact, with group 0 meaning none.
struct ContactFields {
  std::int64_t group = 0;
  std::string name, email;
};

// The group, name and address of addfriend and editfriend; `note` says what was wrong.
std::optional<ContactFields> ReadContact(SignedCall& call, std::string& note) {
  // All three fields are read before the note is chosen.
  const auto group = GroupOrNone(call.db(), call.account, call[field::kGroupId]);
  const auto name = DecodeName(call[field::kContactName]);
  const auto email = DecodeTextField(call[field::kEmail]);
  // The first failure in the order group, name, email sets the note. For example, a foreign group
  // together with a bad email gives "group of another account".
  note = !group ? "group of another account" : !name ? "bad fname" : !email || !IsEmailAddress(*email) ? "bad email" : "";
  if (!note.empty()) return std::nullopt;
  return ContactFields{*group, *name, *email};
}

EndpointReply AddContact(SignedCall& call) {
  std::string note;
  const auto contact = ReadContact(call, note);
  if (!contact) return Refuse(note, call.account);
  return Inserted(call, call.db().Query("INSERT INTO contacts(account_id, group_id, contact_name, email, created_at)"
                                        " VALUES(?, ?, ?, ?, ?) RETURNING contact_id AS id",
                                        {call.account, contact->group, contact->name, contact->email,
                                         ServiceTimeNow()}));
}

EndpointReply EditContact(SignedCall& call) {
  // The contact id is resolved before its fields, so a foreign contact is refused as such whatever
  // else the request carries.
  const auto id = ContactOf(call.db(), call.account, call[field::kContactId]);
  if (!id) return Refuse("contact of another account", call.account);
  std::string note;
  const auto contact = ReadContact(call, note);
  if (!contact) return Refuse(note, call.account);
  // Matching on contact_id alone suffices, because ContactOf already checked the account.
  if (!call.db().Execute("UPDATE contacts SET group_id = ?, contact_name = ?, email = ? WHERE contact_id = ?",
                         {contact->group, contact->name, contact->email, *id}))
    return Refuse("contact not stored", call.account);
  call.Commit();
  return Accept(call.account);
}

EndpointReply DeleteContact(SignedCall& call) {
  const auto id = ContactOf(call.db(), call.account, call[field::kContactId]);
  if (!id) return Refuse("contact of another account", call.account);
  if (!call.db().Execute("DELETE FROM contacts WHERE contact_id = ?", {*id}))
    return Refuse("contact not deleted", call.account);
  call.Commit();
  return Accept(call.account);
}

}  // namespace

void AddContactEndpoints(httplib::Server& server, ServiceContext& context) {
  // Each of these endpoints signs only the user id, and each runs in a transaction. The required
  // list also names the fields its handler reads.
  auto rules = [](std::vector<std::string_view> required) {
    return SignedEndpointRules{.required = std::move(required), .signed_fields = {field::kUserId}, .transaction = true};
  };
  AddSignedEndpoint(server, context, protocol::kAddGroupPath, rules({field::kUserId, field::kGroupName}), AddGroup);
  AddSignedEndpoint(server, context, protocol::kRenameGroupPath,
                    rules({field::kUserId, field::kGroupId, field::kGroupName}), RenameGroup);
  AddSignedEndpoint(server, context, protocol::kDeleteGroupPath, rules({field::kUserId, field::kGroupId}),
                    DeleteGroup);
  AddSignedEndpoint(server, context, protocol::kAddContactPath,
                    rules({field::kUserId, field::kGroupId, field::kContactName, field::kEmail}), AddContact);
  AddSignedEndpoint(server, context, protocol::kEditContactPath,
                    rules({field::kUserId, field::kContactId, field::kGroupId, field::kContactName, field::kEmail}),
                    EditContact);
  AddSignedEndpoint(server, context, protocol::kDeleteContactPath, rules({field::kUserId, field::kContactId}),
                    DeleteContact);
}

}  // namespace vh::service
