/*
 * Serves the requests that add, bind, unbind and remove an account's backup folders, and the
 * wizard's single request that adds several at once. AddSignedEndpoint checks each request's
 * signature, required fields and computer, and the backup folder where one is asked for, before a
 * handler runs. Each handler then works inside the call's transaction and calls Commit only after
 * every step succeeded. A refusal returns without the commit. Removal deletes the folder's unused
 * objects only after its commit.
 */
#include <array>
#include <string>
#include <vector>

#include "service/backup_folders.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/folder_tree.h"
#include "service/signed_endpoint.h"
#include "service/unused_objects.h"
#include "base/paths.h"
#include "protocol/endpoints.h"
#include "protocol/fields.h"
#include "protocol/replies.h"

namespace vh::service {
namespace {

namespace field = protocol::field;
using Folder = SignedEndpointRules::Folder;

// A local path as the client sent it: Base64 of UTF-8, not empty. Only kept, never used here.
std::optional<std::string> DecodeLocalPath(std::string_view base64) {
  // Bad Base64 or text yields nothing, and an empty path is refused as well.
  auto path = DecodeTextField(base64);
  if (!path || path->empty()) return std::nullopt;
  return path;
}

// Makes a new backup folder of the account bound on the computer; why not, when it cannot be.
// The caller holds the transaction.
std::optional<std::string> AddBackupFolder(store::Database& db, std::int64_t account, std::int64_t computer,
                                           const std::string& id, const std::string& name,
                                           const std::string& path) {
  if (!IsFolderIdText(id)) return "bad folderid";
  // The same id under the same name counts as a retry: no new folder is made, but the binding
  // below is still written. A different name is refused.
  if (auto existing = FindBackupFolder(db, account, id)) {
    // A retry of an addition the client did not hear answered.
    if (existing->name != name) return "folderid taken";
  } else {
    // An id used by any folder at all is refused, not just one of this account's backup folders.
    if (AnyFolderHasId(db, id)) return "folderid taken";
    if (BackupFolderNameTaken(db, account, name)) return "folder name taken";
    if (!CreateFolder(db, id, account, name, false)) return "folder not written";
  }
  // New and retried folders alike are bound to this computer at the path.
  if (!BindFolder(db, id, computer, path)) return "binding not written";
  return std::nullopt;
}

EndpointReply AddBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto name = DecodeEntryName(call[field::kFolderName]);
  if (!name) return Refuse("bad foldername", account);
  auto path = DecodeLocalPath(call[field::kFolderPath]);
  if (!path) return Refuse("bad folderpath", account);
  // The folder id is passed undecoded; AddBackupFolder checks its form.
  if (auto refusal = AddBackupFolder(call.db(), account, call.computer, call[field::kFolderId], *name, *path))
    return Refuse(*refusal, account);
  call.Commit();
  return Accept(account);
}

// The folder list: "id|name|path*" for each folder, Base64 of its UTF-8 as a whole. Nothing when
// it is malformed or empty, or a name is not one safe entry name.
std::optional<std::vector<std::array<std::string, 3>>> DecodeFolderList(std::string_view base64) {
  auto text = DecodeTextField(base64);
  // Requiring a final '*' ends every entry with one, so the find below never returns npos.
  // "7|Docs|C:\x*8|Pics|D:\y*" gives two folders.
  if (!text || text->empty() || text->back() != '*') return std::nullopt;
  std::vector<std::array<std::string, 3>> folders;
  std::size_t start = 0;
  while (start < text->size()) {
    const std::size_t end = text->find('*', start);
    const std::string entry = text->substr(start, end - start);
    start = end + 1;
    const std::size_t first = entry.find('|');
    // With no first '|', the second is npos as well, so one test refuses any entry with fewer than
    // two bars. Extra bars stay in the path: "a|b|c|d" gives path "c|d".
    const std::size_t second = first == std::string::npos ? first : entry.find('|', first + 1);
    if (second == std::string::npos) return std::nullopt;
    std::array<std::string, 3> folder{entry.substr(0, first), entry.substr(first + 1, second - first - 1),
                                      entry.substr(second + 1)};
    // Ids are not checked here; AddBackupFolder checks them.
    if (!base::IsSafeEntryName(folder[1]) || folder[2].empty()) return std::nullopt;
    folders.push_back(std::move(folder));
  }
  return folders;
}

// The folders a new user picked in the wizard: all are added, or none.
EndpointReply CreateBackupFoldersEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto folders = DecodeFolderList(call[field::kFolderList]);
  if (!folders) return Refuse("bad folderlist", account);
  // Folders are added in list order. The first refusal returns before Commit, so no folder of this
  // request is committed.
  for (const auto& [id, name, path] : *folders)
    if (auto refusal = AddBackupFolder(call.db(), account, call.computer, id, name, path))
      return Refuse(*refusal, account);
  call.Commit();
  return Accept(account);
}

EndpointReply BindBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  auto path = DecodeLocalPath(call[field::kFolderPath]);
  if (!path) return Refuse("bad folderpath", account);
  // backup_folder is set because this endpoint asks for Folder::kBackupFolder.
  if (!RebindFolder(call.db(), call.backup_folder->id, call.computer, *path))
    return Refuse("binding not written", account);
  call.Commit();
  return Accept(account);
}

EndpointReply UnbindBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  // The default folder cannot be unbound or removed.
  if (call.backup_folder->is_default) return Refuse("default folder", account);
  if (!UnbindFolder(call.db(), call.backup_folder->id, call.computer))
    return Refuse("binding not removed", account);
  call.Commit();
  return Accept(account);
}

EndpointReply RemoveBackupFolderEndpoint(SignedCall& call) {
  const std::int64_t account = call.account;
  // Only the exact text "Y" is accepted.
  if (call[field::kIsBackupFolder] != "Y") return Refuse("bad iswatcherdir", account);
  const BackupFolder& folder = *call.backup_folder;
  if (folder.is_default) return Refuse("default folder", account);
  // The client asks only for folders it does not hold: a binding is another computer's.
  if (FolderIsBound(call.db(), folder.id))
    return {StatusReply(protocol::status::kFinalRefusal), account, "folder still bound"};
  // RemoveBackupFolder's result is what DeleteUnusedObjects takes after the commit.
  auto removed = RemoveBackupFolder(call.db(), account, folder.id);
  if (!removed) return Refuse("folder not removed", account);
  call.Commit();
  // Outside the transaction: the objects go only once the removal is for good.
  DeleteUnusedObjects(call.context, account, *removed);
  return Accept(account);
}

}  // namespace

void AddBackupFolderEndpoints(httplib::Server& server, ServiceContext& context) {
  // Add, bind and unbind sign userid, folderid and pcid in this order; the order is part of the
  // signature.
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
  // The wizard's request signs only userid and pcid; the folder list itself is not signed.
  const std::vector<std::string_view> computer{field::kUserId, field::kComputerId};
  AddSignedEndpoint(server, context, protocol::kCreateBackupFoldersPath,
                    {.required = {field::kUserId, field::kComputerId, field::kFolderList},
                     .signed_fields = computer,
                     .transaction = true,
                     .own_computer = true},
                    CreateBackupFoldersEndpoint);
  // Removal signs iswatcherdir, takes no pcid and sets no own_computer rule, so the request names
  // no computer.
  const std::vector<std::string_view> removal{field::kUserId, field::kFolderId, field::kIsBackupFolder};
  AddSignedEndpoint(server, context, protocol::kRemoveBackupFolderPath,
                    {.required = removal,
                     .signed_fields = removal,
                     .transaction = true,
                     .folder = Folder::kBackupFolder},
                    RemoveBackupFolderEndpoint);
}

}  // namespace vh::service
