/*
 * Sends the folder requests, each repeated through SendUntilDecided until the service decides.
 * Create and rename share ReadFolderNameReply: on a final refusal, it records the id line of the
 * folder the service already holds under that name. Delete sends the optional seen field unsigned
 * and, when accepted, collects the ids of folders the service kept from a fixed line onward.
 */
#include "web/folder_calls.h"

#include "base/base64.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::web {

namespace field = protocol::field;

namespace {

FolderNameReply ReadFolderNameReply(const TextReply& reply) {
  FolderNameReply result;
  result.accepted = IsAccepted(reply);
  // existing_folder_id is filled only on a delivered final refusal; after an acceptance or an
  // undelivered reply it stays empty.
  if (reply.delivered && reply.Status() == protocol::status::kFinalRefusal)
    result.existing_folder_id = reply.Line(protocol::kExistingFolderLine);
  return result;
}

}  // namespace

CreateFolderReply CreateFolder(const Caller& caller, const CreateFolderRequest& request,
                               std::chrono::milliseconds repeat_time) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Signed(field::kFolderId, request.folder_id)
      .Signed(field::kParentFolderId, request.parent_id)
      .Unsigned(field::kFolderName, base::Base64Encode(request.name))
      .Signed(field::kComputerId, std::to_string(caller.pcid));
  return ReadFolderNameReply(SendUntilDecided(caller, protocol::kCreateFolderPath, form, repeat_time));
}

FolderNameReply RenameFolder(const Caller& caller, const RenameFolderRequest& request,
                             std::chrono::milliseconds repeat_time) {
  // Only live folders are renamed: the act is always "A".
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Signed(field::kFolderId, request.folder_id)
      .Unsigned(field::kFolderName, base::Base64Encode(request.new_name))
      .Signed(field::kAct, "A")
      .Signed(field::kComputerId, std::to_string(caller.pcid));
  return ReadFolderNameReply(SendUntilDecided(caller, protocol::kUpdateFolderPath, form, repeat_time));
}

DeleteFolderReply DeleteFolder(const Caller& caller, const DeleteFolderRequest& request,
                               std::chrono::milliseconds repeat_time) {
  OutgoingForm form;
  form.Signed(field::kUserId, std::to_string(caller.userid))
      .Signed(field::kFolderId, request.folder_id)
      .Signed(field::kComputerId, std::to_string(caller.pcid));
  // seen is sent only when it is not empty, and it is unsigned.
  if (!request.seen.empty()) form.Unsigned(field::kSeen, request.seen);
  const TextReply reply = SendUntilDecided(caller, protocol::kDeleteFolderPath, form, repeat_time);
  DeleteFolderReply result;
  result.accepted = IsAccepted(reply);
  // Kept ids are read only from accepted replies. Every line from kFirstKeptFolderLine to the end
  // becomes one id, exactly as received; a reply with no such lines leaves the list empty.
  if (result.accepted && reply.lines.size() > protocol::kFirstKeptFolderLine)
    result.kept_folder_ids.assign(reply.lines.begin() + protocol::kFirstKeptFolderLine, reply.lines.end());
  return result;
}

}  // namespace vh::web
