// Folder sharing: the shares an account makes of its folders, their members and invitations, and
// what a member may read of a share.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/folder_tree.h"
#include "service/outbox.h"
#include "service/shares.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

EndpointReply DocumentOf(std::int64_t account, IndexDocument document) {
  return {{protocol::status::kAccepted}, account, "", std::make_shared<const IndexDocument>(std::move(document))};
}

EndpointReply Created(std::int64_t account, std::int64_t id) {
  return {{protocol::status::kAccepted, std::to_string(id)}, account, "", nullptr};
}

// The shares other accounts made that `call`'s signer is a member of, and their members.
EndpointReply JoinedShares(SignedCall& call) {
  const std::int64_t account = call.account;
  constexpr const char* kJoined =
      " FROM shares s JOIN accounts o ON o.account_id = s.account_id"
      " WHERE s.account_id <> ?1 AND EXISTS (SELECT 1 FROM share_members m JOIN accounts a"
      " ON a.username = m.email COLLATE NOCASE WHERE m.share_id = s.share_id AND a.account_id = ?1)"
      " AND NOT EXISTS (SELECT 1 FROM subfolders d WHERE d.folder_id = s.folder_id AND d.act = 'D')";
  IndexDocument document(call.db());
  document.Table("sharefolder",
                 std::string("SELECT s.share_id AS id, s.account_id AS userid, s.status, s.folder_id AS folderid,"
                             " o.username, s.display_name AS surname, s.token AS shareaddr, s.remark,"
                             " ifnull((SELECT folder_name FROM folders WHERE folder_id = s.folder_id),"
                             " (SELECT folder_name FROM subfolders WHERE folder_id = s.folder_id)) AS foldername,"
                             " s.created_at AS createtime") +
                     kJoined + " ORDER BY s.share_id",
                 {account},
                 {"id", "userid", "status", "folderid", "username", "surname", "shareaddr", "remark", "foldername",
                  "createtime"},
                 {"username", "surname", "shareaddr", "remark", "foldername"});
  document.Table("sharefolderfriend",
                 std::string("SELECT m.member_id AS id, s.account_id AS userid, m.share_id AS sharefolderid,"
                             " m.contact_id AS friendid, m.email, m.created_at AS createtime"
                             " FROM share_members m JOIN shares s ON s.share_id = m.share_id"
                             " WHERE m.share_id IN (SELECT s.share_id") +
                     kJoined + ") ORDER BY m.member_id",
                 {account}, {"id", "userid", "sharefolderid", "friendid", "email", "createtime"}, {"email"});
  return DocumentOf(account, std::move(document));
}

// A folder of a share, for its owner or a member. The request names the owner by `userid` but
// is signed with the reader's password, so the signature is checked against the owner and every
// member of a share covering the folder: one of them must have signed it.
EndpointReply ShareItems(ServiceContext& context, const httplib::Request& req, const RequestForm& form) {
  const auto owner_text = form.Single(field::kUserId);
  const auto folder_id = form.Single(field::kFolderId);
  if (form.HasRepeatedField() || !owner_text || !folder_id) return Refuse("missing or repeated field");
  const std::optional<std::int64_t> owner = ParseCount(*owner_text);
  if (!owner) return Refuse("bad userid");
  store::Database& db = context.db;
  std::string note;
  const std::optional<Account> reader =
      VerifyWebRequestByAnyOf(context, req, form, *owner_text + *folder_id, ReadersOfFolder(db, *owner, *folder_id), note);
  if (!reader) return Refuse(note);
  // The owner reads any live folder of its own; a member was found through a share covering it.
  if (LiveFolderChain(db, *owner, *folder_id).empty()) return Refuse("no live folder of the owner", reader->id);
  IndexDocument document(db);
  document.Table("folderlist",
                 "SELECT rowid AS id, account_id AS userid, folder_id AS folderid, parent_id AS prefolderid,"
                 " folder_name AS foldername, modified_at AS lastmodifiedtime FROM subfolders"
                 " WHERE parent_id = ? AND account_id = ? AND act <> 'D' ORDER BY folder_name",
                 {*folder_id, *owner}, {"id", "userid", "folderid", "prefolderid", "foldername", "lastmodifiedtime"},
                 {"foldername"});
  document.Table("s3synchronize",
                 "SELECT file_id AS id, content_id AS s3fileid, folder_id AS folderid, act, file_name AS filename,"
                 " version, size, computer_id AS pcid, modified_at AS lastmodifiedtime FROM files"
                 " WHERE folder_id = ? AND account_id = ? AND act <> 'D' ORDER BY file_name",
                 {*folder_id, *owner},
                 {"id", "s3fileid", "folderid", "act", "filename", "version", "size", "pcid", "lastmodifiedtime"},
                 {"filename"});
  return DocumentOf(reader->id, std::move(document));
}

// The share named by `sharefolderid` when the signer owns it.
std::optional<Share> OwnShare(SignedCall& call) {
  const std::optional<std::int64_t> id = ParseCount(call[field::kShareId]);
  return id ? FindOwnShare(call.db(), call.account, *id) : std::nullopt;
}

EndpointReply Unshare(SignedCall& call) {
  const std::optional<Share> share = OwnShare(call);
  if (!share) return Refuse("not a share of the account", call.account);
  if (!DeleteShare(call.db(), share->id)) return Refuse("share not deleted", call.account);
  call.Commit();
  return Accept(call.account);
}

// The e-mail field is the leaving account's own name; another address is refused, so no member
// can take someone else off a share.
EndpointReply Leave(SignedCall& call) {
  const std::int64_t account = call.account;
  const std::optional<std::int64_t> id = ParseCount(call[field::kShareId]);
  const std::optional<std::string> email = DecodeTextField(call[field::kEmail]);
  if (!id || !email) return Refuse("bad field", account);
  if (*email != call.signed_form.signer.username) return Refuse("not the signer's address", account);
  const std::optional<Share> share = FindShare(call.db(), *id);
  if (!share || share->owner == account || !IsShareMember(call.db(), share->id, call.signed_form.signer))
    return Refuse("not a member of the share", account);
  if (!RemoveMemberAccount(call.db(), share->id, call.signed_form.signer)) return Refuse("not left", account);
  call.Commit();
  return Accept(account);
}

// A display name as the invitations show it: any UTF-8 text up to this length.
constexpr std::size_t kMaxDisplayName = 200;

EndpointReply ShareFolder(SignedCall& call) {
  const std::int64_t account = call.account;
  const std::optional<std::string> token = DecodeTextField(call[field::kShareAddress]);
  const std::optional<std::string> name = DecodeTextField(call[field::kUserName]);
  const std::optional<std::string> display = DecodeTextField(call[field::kDisplayName]);
  if (!token || !name || !display || display->size() > kMaxDisplayName) return Refuse("bad field", account);
  if (!IsShareToken(*token)) return Refuse("bad share address", account);
  if (*name != call.signed_form.signer.username) return Refuse("not the signer's name", account);
  if (call.folder->deleted) return Refuse("deleted folder", account);
  Share share;
  share.owner = account;
  share.folder_id = call.folder->id;
  share.token = *token;
  share.display_name = *display;
  share.created_at = ServiceTimeNow();
  const std::optional<std::int64_t> id = CreateShare(call.db(), share);
  if (!id) return Refuse("folder shared or address used already", account);
  call.Commit();
  return Created(account, *id);
}

// Invites a contact of the signer to the signer's share: the contact becomes a member, and the
// message goes to the outbox. Contact 0 is the owner's own row, which records no message. What
// the message says of the sender, the folder and its address is taken from the account and the
// share, never from the request's unsigned fields.
EndpointReply Invite(SignedCall& call) {
  const std::int64_t account = call.account;
  const std::optional<Share> share = OwnShare(call);
  if (!share) return Refuse("not a share of the account", account);
  const std::optional<std::int64_t> contact_id = ParseCount(call[field::kContactId]);
  if (!contact_id) return Refuse("bad friendid", account);
  for (const char* name : {field::kInviterEmail, field::kInviterName, field::kShareUrl, field::kInviteMessage,
                           field::kShareName, field::kInviteeName, field::kInviteeEmail})
    if (!DecodeTextField(call[name])) return Refuse("bad field", account);
  store::Database& db = call.db();
  const std::string now = ServiceTimeNow();
  const Account& owner = call.signed_form.signer;
  if (*contact_id == 0) {
    if (!AddShareMember(db, share->id, 0, owner.username, now)) return Refuse("member not added", account);
    call.Commit();
    return Accept(account);
  }
  auto contact = db.Query("SELECT contact_name, email FROM contacts WHERE contact_id = ? AND account_id = ?",
                          {*contact_id, account});
  if (contact.Eof()) return Refuse("not a contact of the account", account);
  const std::string message = *DecodeTextField(call[field::kInviteMessage]);
  OutboxMessage mail;
  mail.share_id = share->id;
  mail.to_name = contact.AsString("contact_name");
  mail.to_email = contact.AsString("email");
  mail.from_name = share->display_name.empty() ? owner.username : share->display_name;
  mail.from_email = owner.username;
  mail.subject = InvitationSubject(mail.from_name, FindAccountFolder(db, account, share->folder_id)->name);
  mail.share_url = PublicFolderUrl(call.req, share->token);
  mail.message = message;
  mail.sent_at = now;
  if (!AddShareMember(db, share->id, *contact_id, mail.to_email, now) ||
      !db.Execute("UPDATE shares SET remark = ? WHERE share_id = ?", {message, share->id}) ||
      !db.Execute("UPDATE contacts SET used_at = ? WHERE contact_id = ?", {now, *contact_id}) ||
      !RecordInvitation(db, mail))
    return Refuse("invitation not recorded", account);
  call.Commit();
  return Accept(account);
}

EndpointReply RemoveMember(SignedCall& call) {
  const std::optional<Share> share = OwnShare(call);
  const std::optional<std::int64_t> contact_id = ParseCount(call[field::kContactId]);
  if (!share || !contact_id) return Refuse("not a share of the account", call.account);
  if (!RemoveShareMember(call.db(), share->id, *contact_id)) return Refuse("member not removed", call.account);
  call.Commit();
  return Accept(call.account);
}

}  // namespace

void AddShareEndpoints(httplib::Server& server, ServiceContext& context) {
  // The account name must be the signer's (the verification checks that both name one account).
  AddSignedEndpoint(server, context, protocol::kJoinedSharesPath,
                    {.required = {field::kUserId, field::kUserName}, .signed_fields = {field::kUserId}},
                    JoinedShares);
  AddFormEndpoint(server, context, protocol::kShareItemsPath, ShareItems);
  const std::vector<std::string_view> share{field::kUserId, field::kShareId};
  AddSignedEndpoint(server, context, protocol::kUnshareFolderPath,
                    {.required = share, .signed_fields = share, .transaction = true}, Unshare);
  AddSignedEndpoint(server, context, protocol::kLeaveShareFolderPath,
                    {.required = {field::kUserId, field::kShareId, field::kEmail},
                     .signed_fields = share,
                     .transaction = true},
                    Leave);
  // Signed with the account and folder: the folder is checked to be the signer's, the address
  // and names are checked against the signer.
  AddSignedEndpoint(server, context, protocol::kShareFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kShareAddress, field::kUserName,
                                  field::kDisplayName},
                     .signed_fields = {field::kUserId, field::kFolderId},
                     .transaction = true,
                     .folder = Folder::kOfAccount,
                     .username_is_data = true},
                    ShareFolder);
  // The invitation carries `userid` twice (first and fourth), both the signer's.
  AddSignedEndpoint(server, context, protocol::kInvitePath,
                    {.required = {field::kUserId, field::kShareId, field::kContactId, field::kInviterEmail,
                                  field::kInviterName, field::kShareUrl, field::kInviteMessage, field::kShareName,
                                  field::kInviteeName, field::kInviteeEmail},
                     .signed_fields = {field::kUserId, field::kContactId, field::kShareId},
                     .transaction = true,
                     .sent_twice = {field::kUserId}},
                    Invite);
  AddSignedEndpoint(server, context, protocol::kRemoveMemberPath,
                    {.required = {field::kUserId, field::kShareId, field::kContactId},
                     .signed_fields = {field::kUserId, field::kShareId, field::kContactId},
                     .transaction = true},
                    RemoveMember);
}

}  // namespace vh::service
