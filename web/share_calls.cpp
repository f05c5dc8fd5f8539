/*
 * Sends the shared-folder requests. Unlike the link requests, these build their forms from
 * scratch, signing userid first (the caller's, or the folder owner's in GetShareItem) and then the
 * share or folder id. Listings go through FetchSignedDocument and the rest through SendSigned and
 * IsAccepted. The exception is SendMail, which signs and posts by hand so that its signed order
 * can differ from its field order.
 */
#include "web/share_calls.h"

#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "web/contact_calls.h"
#include "web/signature.h"
#include "web/web_request.h"

namespace vh::web {
namespace {

namespace field = protocol::field;

std::string Number(std::int64_t value) { return std::to_string(value); }

// The signed text is userid then share id: userid 12 and share 7 give "127". Callers may append
// further signed values after these.
OutgoingForm ShareForm(const Caller& caller, std::int64_t share_id) {
  OutgoingForm form;
  form.Signed(field::kUserId, Number(caller.userid)).Signed(field::kShareId, Number(share_id));
  return form;
}

}  // namespace

// The account name goes into the form exactly as given, with no encoding.
DocumentReply GetOtherShareFolder(const Caller& caller, const std::string& user_name,
                                  std::chrono::milliseconds read_timeout) {
  OutgoingForm form;
  form.Signed(field::kUserId, Number(caller.userid)).Unsigned(field::kUserName, user_name);
  return FetchSignedDocument(caller, protocol::kJoinedSharesPath, form, read_timeout);
}

DocumentReply GetShareItem(const Caller& caller, const ShareItemsRequest& request,
                           std::chrono::milliseconds read_timeout) {
  OutgoingForm form;
  form.Signed(field::kUserId, Number(request.owner_id)).Signed(field::kFolderId, request.folder_id);
  return FetchSignedDocument(caller, protocol::kShareItemsPath, form, read_timeout);
}

std::optional<std::int64_t> AddShareFolder(const Caller& caller, const NewShareRequest& request) {
  OutgoingForm form;
  form.Signed(field::kUserId, Number(caller.userid))
      .Signed(field::kFolderId, request.folder_id)
      .Unsigned(field::kShareAddress, base::Base64Encode(request.token))
      .Unsigned(field::kUserName, base::Base64Encode(request.user_name))
      .Unsigned(field::kDisplayName, base::Base64Encode(request.display_name));
  // The id is read out of the reply only when NewIdOf marks it accepted.
  const NewIdReply made = NewIdOf(SendSigned(caller, protocol::kShareFolderPath, form));
  return made.accepted ? std::optional(made.id) : std::nullopt;
}

bool SendMail(const Caller& caller, const InvitationRequest& r) {
  // The signed text is account + contact + share, while the fields travel as share, contact:
  // OutgoingForm joins its signed values in the order of its fields, so this one is signed here.
  OutgoingForm form;
  form.Unsigned(field::kUserId, Number(caller.userid))
      .Unsigned(field::kShareId, Number(r.share_id))
      .Unsigned(field::kContactId, Number(r.contact_id))
      .Unsigned(field::kUserId, Number(caller.userid))
      .Unsigned(field::kInviterEmail, base::Base64Encode(r.inviter_email))
      .Unsigned(field::kInviterName, base::Base64Encode(r.inviter_name))
      .Unsigned(field::kShareUrl, base::Base64Encode(r.share_url))
      .Unsigned(field::kInviteMessage, base::Base64Encode(r.message))
      .Unsigned(field::kShareName, base::Base64Encode(r.share_name))
      .Unsigned(field::kInviteeName, base::Base64Encode(r.invitee_name))
      .Unsigned(field::kInviteeEmail, base::Base64Encode(r.invitee_email));
  const std::string date = DateTextNow();
  // With userid 12, contact 3 and share 7 this signs "1237", while DelShareFolderFriend with the
  // same ids signs "1273".
  const std::string signature = RequestSignature(
      Number(caller.userid) + Number(r.contact_id) + Number(r.share_id), date, caller.password_digest);
  TextReply reply;
  // A single attempt, posted with the same date string that was signed above, as SendSigned also
  // does.
  reply.delivered = PostToWeb(caller.web, protocol::kInvitePath, date, signature, form.Fields(), reply.lines, caller.stop);
  return IsAccepted(reply);
}

bool DelShareFolderFriend(const Caller& caller, std::int64_t share_id, std::int64_t contact_id) {
  OutgoingForm form = ShareForm(caller, share_id);
  // Added after ShareForm's two signed values, so the signed text is account, share, contact.
  form.Signed(field::kContactId, Number(contact_id));
  return IsAccepted(SendSigned(caller, protocol::kRemoveMemberPath, form));
}

bool DelShareFolder(const Caller& caller, std::int64_t share_id) {
  return IsAccepted(SendSigned(caller, protocol::kUnshareFolderPath, ShareForm(caller, share_id)));
}

bool LeaveShareFolder(const Caller& caller, std::int64_t share_id, const std::string& user_name) {
  OutgoingForm form = ShareForm(caller, share_id);
  // The e-mail field is Base64 and unsigned, so the signed text stays account then share.
  form.Unsigned(field::kEmail, base::Base64Encode(user_name));
  return IsAccepted(SendSigned(caller, protocol::kLeaveShareFolderPath, form));
}

}  // namespace vh::web
