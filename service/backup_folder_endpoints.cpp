#include <string>
#include <vector>

#include "service/backup_folders.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/s3_access.h"
#include "service/s3_objects.h"
#include "service/signed_endpoint.h"
#include "base/error_log.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// A local path as the client sent it: Base64 of UTF-8, not empty. Only kept, never used here.
std::optional<std::string> DecodeLocalPath(std::string_view base64) {
  auto path = DecodeTextField(base64);
  if (!path || path->empty()) return std::nullopt;
  return path;
}

EndpointReply AddBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  const std::string& id = call[field::kFolderId];
  if (!IsFolderIdText(id)) return Refuse("bad folderid", account);
  auto name = DecodeEntryName(call[field::kFolderName]);
  if (!name) return Refuse("bad foldername", account);
  auto path = DecodeLocalPath(call[field::kFolderPath]);
  if (!path) return Refuse("bad folderpath", account);
  store::Database& db = call.db();
  if (auto existing = FindBackupFolder(db, account, id)) {
    // A retry of an addition the client did not hear answered.
    if (existing->name != *name) return Refuse("folderid taken", account);
  } else {
    if (AnyFolderHasId(db, id)) return Refuse("folderid taken", account);
    if (BackupFolderNameTaken(db, account, *name)) return Refuse("folder name taken", account);
    if (!CreateFolder(db, id, account, *name, false)) return Refuse("folder not written", account);
  }
  if (!BindFolder(db, id, call.computer, *path)) return Refuse("binding not written", account);
  call.Commit();
  return Accept(account);
}

EndpointReply BindBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto path = DecodeLocalPath(call[field::kFolderPath]);
  if (!path) return Refuse("bad folderpath", account);
  if (!RebindFolder(call.db(), call.backup_folder->id, call.computer, *path))
    return Refuse("binding not written", account);
  call.Commit();
  return Accept(account);
}

EndpointReply UnbindBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  if (call.backup_folder->is_default) return Refuse("default folder", account);
  if (!UnbindFolder(call.db(), call.backup_folder->id, call.computer))
    return Refuse("binding not removed", account);
  call.Commit();
  return Accept(account);
}

// Removes the objects of contents no version of the account names any more. Checked again one
// by one, since an upload report may have named a content again since the removal committed.
void DeleteUnusedObjects(ServiceContext& context, std::int64_t account,
                         const std::vector<std::string>& contents) {
  if (context.objects == nullptr) return;
  for (const std::string& content : contents) {
    if (AccountStoresContent(context.db, account, content)) continue;
    if (context.objects->DeleteObject(kSharedBucket, SharedKeyPrefix(account) + content) ==
        StoreResult::Failed)
      base::WriteErrorLog("BackupFolders", "an object of a removed folder was not deleted");
  }
}

EndpointReply RemoveBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  if (call[field::kIsBackupFolder] != "Y") return Refuse("bad iswatcherdir", account);
  const BackupFolder& folder = *call.backup_folder;
  if (folder.is_default) return Refuse("default folder", account);
  // The client asks only for folders it does not hold: a binding is another computer's.
  if (FolderIsBound(call.db(), folder.id))
    return {StatusReply(protocol::status::kFinalRefusal), account, "folder still bound"};
  auto removed = RemoveBackupFolder(call.db(), account, folder.id);
  if (!removed) return Refuse("folder not removed", account);
  call.Commit();
  // Outside the transaction: the objects go only once the removal is for good.
  DeleteUnusedObjects(call.context, account, *removed);
  return Accept(account);
}

}  // namespace

void AddBackupFolderEndpoints(httplib::Server& server, ServiceContext& context) {
  const std::vector<std::string_view> signed_fields{field::kUserId, field::kFolderId, field::kComputerId};
  AddSignedEndpoint(server, context, protocol::kAddBackupFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kFolderName,
                                  field::kFolderPath, field::kComputerId},
                     .signed_fields = signed_fields,
                     .transaction = true,
                     .own_computer = true},
                    AddBackupFolderEndpoint);
  AddSignedEndpoint(server, context, protocol::kBindBackupFolderPath,
                    {.required = {field::kUserId, field::kFolderId, field::kFolderPath, field::kComputerId},
                     .signed_fields = signed_fields,
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kBackupFolder},
                    BindBackupFolderEndpoint);
  AddSignedEndpoint(server, context, protocol::kUnbindBackupFolderPath,
                    {.required = signed_fields,
                     .signed_fields = signed_fields,
                     .transaction = true,
                     .own_computer = true,
                     .folder = Folder::kBackupFolder},
                    UnbindBackupFolderEndpoint);
  const std::vector<std::string_view> removal{field::kUserId, field::kFolderId, field::kIsBackupFolder};
  AddSignedEndpoint(server, context, protocol::kRemoveBackupFolderPath,
                    {.required = removal,
                     .signed_fields = removal,
                     .transaction = true,
                     .folder = Folder::kBackupFolder},
                    RemoveBackupFolderEndpoint);
}

}  // namespace vh::service
