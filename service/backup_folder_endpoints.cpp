#include <string>
#include <vector>

#include "service/backup_folders.h"
#include "service/endpoints.h"
#include "service/field_checks.h"
#include "service/files.h"
#include "service/folder_tree.h"
#include "service/s3_access.h"
#include "service/s3_objects.h"
#include "service/signed_form.h"
#include "base/error_log.h"

namespace vh::service {
namespace {

// A local path as the client sent it: Base64 of UTF-8, not empty. Only kept, never used here.
std::optional<std::string> DecodeLocalPath(std::string_view base64) {
  auto path = DecodeTextField(base64);
  if (!path || path->empty()) return std::nullopt;
  return path;
}

EndpointReply AddBackupFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                      const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form,
                          {"userid", "folderid", "foldername", "folderpath", "pcid"},
                          {"userid", "folderid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  const std::string& id = (*f)["folderid"];
  if (!IsFolderIdText(id)) return Refuse("bad folderid", account);
  auto name = DecodeEntryName((*f)["foldername"]);
  if (!name) return Refuse("bad foldername", account);
  auto path = DecodeLocalPath((*f)["folderpath"]);
  if (!path) return Refuse("bad folderpath", account);

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  if (auto existing = FindBackupFolder(db, account, id)) {
    // A retry of an addition the client did not hear answered.
    if (existing->name != *name) return Refuse("folderid taken", account);
  } else {
    if (AnyFolderHasId(db, id)) return Refuse("folderid taken", account);
    if (BackupFolderNameTaken(db, account, *name)) return Refuse("folder name taken", account);
    if (!CreateFolder(db, id, account, *name, false)) return Refuse("folder not written", account);
  }
  if (!BindFolder(db, id, *computer, *path)) return Refuse("binding not written", account);
  transaction.Commit();
  return Accept(account);
}

EndpointReply BindBackupFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                       const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "folderpath", "pcid"},
                          {"userid", "folderid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  auto path = DecodeLocalPath((*f)["folderpath"]);
  if (!path) return Refuse("bad folderpath", account);

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto folder = FindBackupFolder(db, account, (*f)["folderid"]);
  if (!folder) return Refuse("not a backup folder of the account", account);
  if (!RebindFolder(db, folder->id, *computer, *path)) return Refuse("binding not written", account);
  transaction.Commit();
  return Accept(account);
}

EndpointReply UnbindBackupFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                         const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "pcid"},
                          {"userid", "folderid", "pcid"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;

  store::Transaction transaction(db);
  auto computer = ComputerOfAccount(db, account, (*f)["pcid"]);
  if (!computer) return Refuse("computer of another account", account);
  auto folder = FindBackupFolder(db, account, (*f)["folderid"]);
  if (!folder) return Refuse("not a backup folder of the account", account);
  if (folder->is_default) return Refuse("default folder", account);
  if (!UnbindFolder(db, folder->id, *computer)) return Refuse("binding not removed", account);
  transaction.Commit();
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

EndpointReply RemoveBackupFolderEndpoint(ServiceContext& context, const httplib::Request& req,
                                         const RequestForm& form) {
  std::string note;
  auto f = ReadSignedForm(context, req, form, {"userid", "folderid", "iswatcherdir"},
                          {"userid", "folderid", "iswatcherdir"}, note);
  if (!f) return Refuse(note);
  store::Database& db = context.db;
  const std::int64_t account = f->signer.id;
  if ((*f)["iswatcherdir"] != "Y") return Refuse("bad iswatcherdir", account);

  std::vector<std::string> unused;
  {
    store::Transaction transaction(db);
    auto folder = FindBackupFolder(db, account, (*f)["folderid"]);
    if (!folder) return Refuse("not a backup folder of the account", account);
    if (folder->is_default) return Refuse("default folder", account);
    // The client asks only for folders it does not hold: a binding is another computer's.
    if (FolderIsBound(db, folder->id)) return {StatusReply("9"), account, "folder still bound"};
    auto removed = RemoveBackupFolder(db, account, folder->id);
    if (!removed) return Refuse("folder not removed", account);
    transaction.Commit();
    unused = std::move(*removed);
  }
  DeleteUnusedObjects(context, account, unused);
  return Accept(account);
}

}  // namespace

void AddBackupFolderEndpoints(httplib::Server& server, ServiceContext& context) {
  const auto endpoint = [&](const char* path, auto handler) {
    AddFormEndpoint(server, path, [&context, handler](const httplib::Request& req, const RequestForm& form) {
      return handler(context, req, form);
    });
  };
  endpoint("/interface/win/addwatchdir_d.php", AddBackupFolderEndpoint);
  endpoint("/interface/win/bindwatchdir_d.php", BindBackupFolderEndpoint);
  endpoint("/interface/win/unbindwatchdir_d.php", UnbindBackupFolderEndpoint);
  endpoint("/interface/win/permanentdelfolder_d.php", RemoveBackupFolderEndpoint);
}

}  // namespace vh::service
