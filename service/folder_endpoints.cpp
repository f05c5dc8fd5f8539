/*
 * Handlers for creating, renaming and deleting an account's sub-folders, each registered as a
 * signed endpoint in a transaction, for the caller's own computer and a folder of the account.
 * Each handler checks its fields, takes a change stamp just before writing, calls the folder-tree
 * store and commits before replying. Creation and rename refuse a name that another live folder
 * holds in the parent, and reply with that folder's id. Deletion replies with the ids of the
 * folders that stayed.
 */
#include <string>

#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/folder_tree.h"
#include "service/signed_endpoint.h"
#include "service/time_text.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// The parent is looked up as the call's folder.
EndpointReply CreateFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFolderName]);
  if (!name) return Refuse("bad foldername", account);
  // The new folder's id has not been looked up yet, so its form is checked here: 32 upper-case
  // hexadecimal digits.
  if (!IsFolderIdText(call[field::kFolderId])) return Refuse("bad folderid", account);
  store::Database& db = call.db();
  // The fourth member is false, so the new folder starts live.
  const FolderNode folder{call[field::kFolderId], call.folder->id, *name, false};
  if (auto existing = FindAccountFolder(db, account, folder.id)) {
    // A retry of a creation the client did not hear answered.
    if (existing->parent_id == folder.parent_id && existing->name == folder.name) return Accept(account);
    // The same id with another parent or name is a different folder, not a retry.
    return Refuse("folderid taken", account);
  }
  // This catches an id used by any account, which FindAccountFolder cannot see.
  if (AnyFolderHasId(db, folder.id)) return Refuse("folderid taken", account);
  if (auto same = FindLiveSubFolder(db, folder.parent_id, folder.name)) {
    // A second creation of one folder (reported twice, or by two computers): a final refusal
    // that names the folder to use instead.
    return {ReplyLines{protocol::status::kFinalRefusal, *same}, account, "folder name taken"};
  }
  const ChangeClock::Stamp stamp = call.context.changes.Begin();
  // CreateSubFolder also moves a live file of the same name aside and revives deleted folders
  // above the new one.
  if (!CreateSubFolder(db, account, folder, call.computer, stamp.Time()))
    return Refuse("folder not written", account);
  call.Commit();
  return Accept(account);
}

EndpointReply UpdateFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFolderName]);
  if (!name) return Refuse("bad foldername", account);
  if (call[field::kAct] != "A") return Refuse("bad act", account);  // the client only renames live folders
  // A root has no parent, so there is no sibling to clash with, and RenameFolder only renames its
  // row.
  if (!call.folder->IsRoot())
    if (auto same = FindLiveSubFolder(call.db(), call.folder->parent_id, *name); same && *same != call.folder->id) {
      // As for a creation: one live folder of a name in a parent, and the one to use instead.
      return {ReplyLines{protocol::status::kFinalRefusal, *same}, account, "folder name taken"};
    }
  const ChangeClock::Stamp stamp = call.context.changes.Begin();
  if (!RenameFolder(call.db(), *call.folder, *name, call.computer, stamp.Time()))
    return Refuse("folder not written", account);
  call.Commit();
  return Accept(account);
}

EndpointReply DeleteFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  std::optional<std::string> seen;
  if (call.form.Has(field::kSeen)) {
    // Without seen, MarkFolderTreeDeleted deletes every live file below the folder; when seen is
    // given, it must be a service time.
    seen = call.form.Single(field::kSeen).value_or("");
    if (!IsServiceTime(*seen)) return Refuse("bad seen", account);
  }
  std::vector<std::string> kept;
  const ChangeClock::Stamp stamp = call.context.changes.Begin();
  // kept receives the live sub-folders that stay because they, or folders below them, hold a file
  // changed after seen by another computer.
  if (!MarkFolderTreeDeleted(call.db(), *call.folder, call.computer, stamp.Time(), seen, &kept))
    return Refuse("folder not written", account);
  call.Commit();
  ReplyLines reply{protocol::status::kAccepted};
  // The reply is the accepted status followed by one line per kept folder id.
  reply.insert(reply.end(), kept.begin(), kept.end());
  return {std::move(reply), account, ""};
}

}  // namespace

void AddFolderEndpoints(httplib::Server& server, ServiceContext& context) {
  AddSignedEndpoint(server, context, protocol::kCreateFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kParentFolderId,
                                  field::kFolderName, field::kComputerId},
                     .signed_fields = {field::kUserId, field::kFolderId, field::kParentFolderId,
                                       field::kComputerId},
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kOfAccount,
                     .folder_field = field::kParentFolderId},
                    CreateFolderEndpoint);
  AddSignedEndpoint(server, context, protocol::kUpdateFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kFolderName, field::kAct,
                                  field::kComputerId},
                     .signed_fields = {field::kUserId, field::kFolderId, field::kAct, field::kComputerId},
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kOfAccount},
                    UpdateFolderEndpoint);
  AddSignedEndpoint(server, context, protocol::kDeleteFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kComputerId},
                     .signed_fields = {field::kUserId, field::kFolderId, field::kComputerId},
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kOfAccount},
                    DeleteFolderEndpoint);
}

}  // namespace vh::service
