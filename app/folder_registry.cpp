#include "app/folder_registry.h"

#include <unistd.h>

#include <filesystem>

#include "base/error_log.h"
#include "base/paths.h"
#include "store/local_bindings.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"

namespace vh::app {
namespace {

constexpr const char* kAddCaption = "Vanehold - Add folder";
constexpr const char* kAddCaptionWide = "Vanehold - Add  folder";
constexpr const char* kRemoveCaption = "Vanehold - Remove folder";
constexpr const char* kAcceptCaption = "Vanehold - Accept folder";
constexpr const char* kAddError = "The folder add error.Try again.";
constexpr const char* kRemoveError = "The folder remove error.Try again.";

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The overlap class of one query's rows: none, or `found` unless a row is the path itself.
FolderOverlap ClassOf(store::ResultTable rows, const std::string& path, FolderOverlap found) {
  if (rows.Eof()) return kOverlapNone;
  for (; !rows.Eof(); rows.Next())
    if (rows.AsString("folderpath") == path) return kOverlapIsHeld;
  return found;
}

// A path written as the client writes the paths it binds: absolute, without a trailing "/",
// ".", ".." or an empty component, and no link on the way. A path from the service must be
// this, so that the folder goes where the user was shown.
bool IsPlainPath(const std::string& path) {
  if (path.empty() || path.front() != '/' || (path.size() > 1 && path.back() == '/')) return false;
  std::error_code ec;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  return !ec && resolved.string() == path;
}

// Safe to paste into a shell as one word.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789._-+/") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string AcceptCommand(const std::string& name) { return "vanehold folder accept " + ShellWord(name); }

void InsertDelObject(store::Database& db, const std::string& folder_id, bool& success) {
  db.Execute("delete from folderlist where folderid = ?", {folder_id});
  db.Execute("delete from localsynchronize where folderid = ?", {folder_id});
  // The row is gone before its children are visited, so a damaged chain cannot loop.
  for (store::ResultTable children =
           db.Query("select folderid from folderlist where prefolderid = ?", {folder_id});
       !children.Eof(); children.Next())
    InsertDelObject(db, children.AsString("folderid"), success);
  success = true;
}

std::vector<BackupFolder> AccountFolders(store::Database& main) {
  std::vector<BackupFolder> folders;
  for (store::ResultTable rows = main.Query(
           "select w.folderid, w.foldername, (select l.folderpath from localwatcherfolderlist l"
           " where l.folderid = w.folderid limit 1) as folderpath, (select h.folderpath from heldbindings h"
           " where h.folderid = w.folderid limit 1) as waitingpath"
           " from watcherfolderlist w order by w.id");
       !rows.Eof(); rows.Next()) {
    BackupFolder folder;
    folder.folder_id = rows.AsString("folderid");
    folder.name = rows.AsString("foldername");
    folder.local_path = rows.AsString("folderpath");
    folder.waiting_path = rows.AsString("waitingpath");
    folder.present = IsDirectory(folder.local_path);
    folder.is_default = store::IsDefaultFolderName(folder.name);
    folders.push_back(std::move(folder));
  }
  return folders;
}

std::vector<BackupFolder> FolderRegistry::Folders() { return AccountFolders(ctx_.main); }

FolderOverlap FolderRegistry::CheckFolder(const std::string& path) {
  // Characters are compared, not path components: a held /data also holds /data2.
  try {
    FolderOverlap overlap = ClassOf(
        ctx_.main.Query("select a.folderpath from localwatcherfolderlist a, watcherfolderlist b"
                        " where a.folderid = b.folderid"
                        " and a.folderpath = substr(?, 1, length(a.folderpath))",
                        {path}),
        path, kOverlapUnderHeld);
    if (overlap != kOverlapNone) return overlap;
    return ClassOf(
        ctx_.main.Query("select a.folderpath from localwatcherfolderlist a, watcherfolderlist b"
                        " where a.folderid = b.folderid"
                        " and substr(a.folderpath, 1, length(?)) = ?",
                        {path, path}),
        path, kOverlapHoldsHeld);
  } catch (const std::exception& e) {
    base::WriteErrorLog("CheckFolder", e.what());
    return kOverlapCheckFailed;
  }
}

bool FolderRegistry::MayHold(const std::string& path, const char* overlap_caption) {
  return OnFixedDrive(path, overlap_caption) && OverlapsNone(path, overlap_caption);
}

bool FolderRegistry::OnFixedDrive(const std::string& path, const char* caption) {
  if (watch::IsLocalFixedPath(path)) return true;
  Warn(caption, "The disk is not effective physical disk.");
  return false;
}

bool FolderRegistry::OverlapsNone(const std::string& path, const char* caption) {
  switch (CheckFolder(path)) {
    case kOverlapUnderHeld:
    case kOverlapIsHeld:
      Warn(caption, "The folder has been synchronized.");
      return false;
    case kOverlapHoldsHeld:
      Warn(kAddCaptionWide,
           "As the subfolder has been synchronized in the current directory\n"
           "please first delete it and then add the new one.");
      return false;
    default:
      return true;
  }
}

bool FolderRegistry::Add(const std::string& path) {
  if (!MayHold(path, kAddCaption)) return false;
  const std::string id = base::NewGuidText();
  const std::string name = base::NameOf(path);
  if (ctx_.main.Query("select foldername from watcherfolderlist where foldername = ?", {name}).Count() > 0) {
    Warn(kAddCaptionWide, "An item with the name \"" + name + "\" already exists.");
    return false;
  }
  if (!web::AddWatcherDir(ctx_.requester, id, name, path)) {
    Warn(kAddCaption, kAddError);
    return false;
  }
  const std::int64_t user = ctx_.requester.userid, pc = ctx_.requester.pcid;
  {
    store::Transaction transaction(ctx_.main);
    ctx_.main.Execute("insert into watcherfolderlist(userid,foldername,folderid,pcid) values(?,?,?,?)",
                      {user, name, id, pc});
    ctx_.main.Execute(
        "insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(?,?,?,?)",
        {user, path, id, pc});
    store::RecordBinding(ctx_.main, id, path);
    transaction.Commit();
  }
  ctx_.shell_db.Execute("insert into watcherpath(folderid,local_path) values(?,?)", {id, path});
  MarkAndNotify(path);
  if (ctx_.reconcile) ctx_.reconcile(id, path);
  return true;
}

bool FolderRegistry::Bind(const BackupFolder& folder, const std::string& path) {
  if (!MayHold(path, kAddCaptionWide)) return false;
  if (!web::BindWatcherDir(ctx_.requester, folder.folder_id, path)) {
    Warn(kAddCaptionWide, kAddError);
    return false;
  }
  HoldHere(folder.folder_id, path);
  return true;
}

bool FolderRegistry::Accept(const BackupFolder& folder) {
  const std::string& path = folder.waiting_path;
  if (folder.folder_id.empty() || path.empty()) return false;
  if (!IsPlainPath(path)) {
    Warn(kAcceptCaption, "The folder \"" + path + "\" is not a plain local path, so it is not accepted.");
    return false;
  }
  // Nothing is made inside or around a folder already held before the path is known to be free.
  if (!OverlapsNone(path, kAcceptCaption)) return false;
  std::error_code ignored;
  std::filesystem::create_directories(path, ignored);
  if (!OnFixedDrive(path, kAcceptCaption)) return false;
  HoldHere(folder.folder_id, path);
  return true;
}

void FolderRegistry::HoldHere(const std::string& folder_id, const std::string& path) {
  {
    store::Transaction transaction(ctx_.main);
    ctx_.main.Execute("delete from localwatcherfolderlist where folderid = ?", {folder_id});
    ctx_.main.Execute("delete from heldbindings where folderid = ?", {folder_id});
    ctx_.main.Execute(
        "insert into localwatcherfolderlist(userid,folderid,folderpath,pcid) values(?,?,?,?)",
        {ctx_.requester.userid, folder_id, path, ctx_.requester.pcid});
    store::RecordBinding(ctx_.main, folder_id, path);
    transaction.Commit();
  }
  ctx_.shell_db.Execute("insert into watcherpath(folderid,local_path) values(?,?)", {folder_id, path});
  {
    store::Transaction transaction(ctx_.main);
    watch::RebuildFolderPaths(ctx_.main);
    transaction.Commit();
  }
  MarkAndNotify(path);
  if (ctx_.reconcile) ctx_.reconcile(folder_id, path);
}

bool FolderRegistry::Unbind(const BackupFolder& folder) {
  if (folder.folder_id.empty() || folder.is_default) return false;
  const std::string& shown_path = folder.local_path.empty() ? folder.waiting_path : folder.local_path;
  if (!ctx_.shell.AskYesNo("Vanehold-Stop backing up folder",
                           "Are you sure you would like to stop backing up \"" +
                               base::NameOf(shown_path) + "\"? No files will be deleted."))
    return false;
  if (!web::RemoveWatcherDir(ctx_.requester, folder.folder_id)) {
    Warn(kRemoveCaption, kRemoveError);
    return false;
  }
  ForgetBindingHere(folder.folder_id);
  // A waiting path was never this client's to mark, so it is left alone.
  if (!folder.local_path.empty()) {
    ForgetLocalPath(folder.local_path);
    if (ctx_.stop_watching) ctx_.stop_watching(folder.local_path);
  }
  return true;
}

bool FolderRegistry::RemovePermanently(const BackupFolder& folder) {
  if (folder.folder_id.empty()) return false;
  if (folder.is_default) {
    Warn(kRemoveCaption, "Cannot permanently remove the default sync folder.");
    return false;
  }
  if (folder.present) {
    Warn(kRemoveCaption,
         "Cannot permanently remove the activity sync folder.please stop backing up first.");
    return false;
  }
  if (!ctx_.shell.AskYesNo("Vanehold-Pemanently Remove Folder",
                           "Are you sure you would like to permanently remove\"" + folder.name +
                               "\"? Server files will be permanently deleted."))
    return false;
  switch (web::PemanentlyDelFolder(ctx_.requester, folder.folder_id, "Y")) {
    case 1:
      break;
    case 9:
      Warn(kRemoveCaption,
           "Other computers are using this folder for backup. Please remove the backup "
           "relationship before deletion.");
      return false;
    default:
      Warn(kRemoveCaption, kRemoveError);
      return false;
  }
  bool removed = false;
  {
    store::Transaction transaction(ctx_.main);
    InsertDelObject(ctx_.main, folder.folder_id, removed);
    transaction.Commit();
  }
  if (removed) {
    store::Transaction transaction(ctx_.main);
    ctx_.main.Execute("delete from watcherfolderlist where folderid = ?", {folder.folder_id});
    transaction.Commit();
    ForgetBindingHere(folder.folder_id);
  }
  if (!folder.local_path.empty()) ForgetLocalPath(folder.local_path);
  return true;
}

void FolderRegistry::ForgetBindingHere(const std::string& folder_id) {
  {
    store::Transaction transaction(ctx_.main);
    ctx_.main.Execute("delete from localwatcherfolderlist where folderid = ?", {folder_id});
    ctx_.main.Execute("delete from heldbindings where folderid = ?", {folder_id});
    store::ForgetBinding(ctx_.main, folder_id);
    transaction.Commit();
  }
  ctx_.shell_db.Execute("delete from watcherpath where folderid = ?", {folder_id});
}

void FolderRegistry::Warn(const std::string& caption, const std::string& text) {
  ctx_.shell.ShowMessage(MessageKind::Warning, caption, text);
}

void FolderRegistry::MarkAndNotify(const std::string& path) {
  // A Desktop.ini the user already has is left as it is.
  std::error_code ec;
  if (!std::filesystem::exists(path + "/Desktop.ini", ec)) watch::MarkBackupFolder(path, ctx_.icon_path);
  ctx_.notifier.ItemUpdated(path);
}

void FolderRegistry::ForgetLocalPath(const std::string& path) {
  // Whoever wrote it: the folder is no longer marked as ours.
  for (const char* name : {"/Desktop.ini", "/desktop.ini"}) ::unlink((path + name).c_str());
  ctx_.notifier.ItemUpdated(path);
}

}  // namespace vh::app
