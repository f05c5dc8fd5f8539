/*
 * Keeps the registry of backup folders: which folders the account has, which are bound to a local
 * path here, and which wait for the user to accept a path. Add, Bind and Accept refuse a path that
 * fails watch::IsLocalFixedPath or overlaps a held folder. They then write the binding to the main
 * and shell databases, mark the folder and hand it to ctx_.reconcile. Add, Bind, Unbind and
 * RemovePermanently ask the service first and change local records only once it agrees.
 */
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

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  // An empty path counts as absent, and a filesystem error reads as not a directory instead of
  // throwing.
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

// The overlap class of one query's rows: none, or `found` unless a row is the path itself.
FolderOverlap ClassOf(store::ResultTable rows, const std::string& path, FolderOverlap found) {
  // Held /data with path /data gives a row equal to the path, so kOverlapIsHeld; held /data with
  // path /data/x gives only a different row, so `found`.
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
  // weakly_canonical resolves ".", ".." and links, so any of them changes the text: /home/u/../x
  // becomes /home/x and is refused. An error also refuses.
  return !ec && resolved.string() == path;
}

// Safe to paste into a shell as one word.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                             "0123456789._-+/") == std::string::npos;
  // Otherwise the text goes inside single quotes and each quote in it becomes '\'' , so it's
  // becomes 'it'\''s' and an empty text becomes ''.
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// For example, the name My Photos gives vanehold folder accept 'My Photos'.
std::string AcceptCommand(const std::string& name) { return "vanehold folder accept " + ShellWord(name); }

// Deletes the folder's rows in folderlist and localsynchronize, then those of each child found
// through prefolderid, depth first. The caller supplies the transaction.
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

// One entry per row of watcherfolderlist, in id order. Each sub-select is limited to one row, so a
// folder gets at most one local and one waiting path.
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
    // Held paths that are a prefix of `path`. With held /data and path /data/x, substr('/data/x',
    // 1, 5) is /data, so the result is kOverlapUnderHeld.
    FolderOverlap overlap = ClassOf(
        ctx_.main.Query("select a.folderpath from localwatcherfolderlist a, watcherfolderlist b"
                        " where a.folderid = b.folderid"
                        " and a.folderpath = substr(?, 1, length(a.folderpath))",
                        {path}),
        path, kOverlapUnderHeld);
    // The reverse is asked only when nothing holds `path`: held paths that start with `path`. Held
    // /data/x with path /data gives kOverlapHoldsHeld.
    if (overlap != kOverlapNone) return overlap;
    return ClassOf(
        ctx_.main.Query("select a.folderpath from localwatcherfolderlist a, watcherfolderlist b"
                        " where a.folderid = b.folderid"
                        " and substr(a.folderpath, 1, length(?)) = ?",
                        {path, path}),
        path, kOverlapHoldsHeld);
  } catch (const std::exception& e) {
    base::WriteErrorLog("CheckFolder", e.what());
    // RefusalOfOverlap's default case lets kOverlapCheckFailed through, so a failed query refuses
    // nothing on overlap.
    return kOverlapCheckFailed;
  }
}

std::optional<FolderOutcome> FolderRegistry::RefusalToHold(const std::string& path, NoticeTopic topic) {
  // The drive check comes first, so a path that fails both checks is refused as kNotLocalDisk.
  if (auto refusal = RefusalOfDrive(path, topic)) return refusal;
  return RefusalOfOverlap(path, topic);
}

std::optional<FolderOutcome> FolderRegistry::RefusalOfDrive(const std::string& path, NoticeTopic topic) {
  if (watch::IsLocalFixedPath(path)) return std::nullopt;
  return FolderOutcome::Refused(NoticeId::kNotLocalDisk, topic);
}

std::optional<FolderOutcome> FolderRegistry::RefusalOfOverlap(const std::string& path, NoticeTopic topic) {
  switch (CheckFolder(path)) {
    case kOverlapUnderHeld:
    case kOverlapIsHeld:
      return FolderOutcome::Refused(NoticeId::kFolderHeld, topic);
    case kOverlapHoldsHeld:
      return FolderOutcome::Refused(NoticeId::kSubfolderHeld, topic);
    default:
      return std::nullopt;
  }
}

FolderOutcome FolderRegistry::Add(const std::string& path) {
  constexpr NoticeTopic kTopic = NoticeTopic::kAddFolder;
  if (auto refusal = RefusalToHold(path, kTopic)) return *refusal;
  const std::string id = base::NewGuidText();
  const std::string name = base::NameOf(path);
  if (ctx_.main.Query("select foldername from watcherfolderlist where foldername = ?", {name}).Count() > 0)
    return FolderOutcome::Refused(NoticeId::kNameTaken, kTopic, {name});
  // The service is asked before anything is written, so its refusal leaves both databases
  // unchanged.
  if (!web::AddWatcherDir(ctx_.requester, id, name, path)) return FolderOutcome::Refused(NoticeId::kAddFailed, kTopic);
  const std::int64_t user = ctx_.requester.userid, pc = ctx_.requester.pcid;
  {
    // The two list rows and the binding record commit together. The shell database's watcherpath
    // row is written after this transaction, outside it.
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
  return FolderOutcome::Done();
}

FolderOutcome FolderRegistry::Bind(const BackupFolder& folder, const std::string& path) {
  constexpr NoticeTopic kTopic = NoticeTopic::kBindFolder;
  if (auto refusal = RefusalToHold(path, kTopic)) return *refusal;
  if (!web::BindWatcherDir(ctx_.requester, folder.folder_id, path))
    return FolderOutcome::Refused(NoticeId::kAddFailed, kTopic);
  HoldHere(folder.folder_id, path);
  return FolderOutcome::Done();
}

FolderOutcome FolderRegistry::Accept(const BackupFolder& folder) {
  constexpr NoticeTopic kTopic = NoticeTopic::kAcceptFolder;
  const std::string& path = folder.waiting_path;
  if (folder.folder_id.empty() || path.empty()) return {};
  if (!IsPlainPath(path)) return FolderOutcome::Refused(NoticeId::kNotPlainPath, kTopic, {path});
  // Nothing is made inside or around a folder already held before the path is known to be free.
  if (auto refusal = RefusalOfOverlap(path, kTopic)) return *refusal;
  std::error_code ignored;
  // A failure to create the folder is ignored here; the drive check that follows runs on the path
  // as it now is.
  std::filesystem::create_directories(path, ignored);
  if (auto refusal = RefusalOfDrive(path, kTopic)) return *refusal;
  HoldHere(folder.folder_id, path);
  return FolderOutcome::Done();
}

void FolderRegistry::HoldHere(const std::string& folder_id, const std::string& path) {
  {
    // Any earlier local path or waiting path of the folder is replaced by `path` in one
    // transaction, so the folder keeps a single binding here.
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
    // RebuildFolderPaths runs in its own transaction after the new binding is committed, so the
    // new binding is already in place.
    store::Transaction transaction(ctx_.main);
    watch::RebuildFolderPaths(ctx_.main);
    transaction.Commit();
  }
  MarkAndNotify(path);
  if (ctx_.reconcile) ctx_.reconcile(folder_id, path);
}

FolderOutcome FolderRegistry::Unbind(const BackupFolder& folder) {
  // A folder without an id and the default folder are never unbound; a default FolderOutcome comes
  // back instead.
  if (folder.folder_id.empty() || folder.is_default) return {};
  if (!web::RemoveWatcherDir(ctx_.requester, folder.folder_id))
    return FolderOutcome::Refused(NoticeId::kRemoveFailed, NoticeTopic::kRemoveFolder);
  ForgetBindingHere(folder.folder_id);
  // A waiting path was never this client's to mark, so it is left alone.
  if (!folder.local_path.empty()) {
    ForgetLocalPath(folder.local_path);
    if (ctx_.stop_watching) ctx_.stop_watching(folder.folder_id, folder.local_path);
  }
  return FolderOutcome::Done();
}

std::optional<Notice> RemovalRefusal(const BackupFolder& folder) {
  if (folder.is_default) return Notice{NoticeId::kDefaultNotRemovable, {}, NoticeTopic::kRemoveFolder};
  // Only a folder that is not the default and whose local path is not a directory on disk gets
  // past this check.
  if (folder.present) return Notice{NoticeId::kPresentNotRemovable, {}, NoticeTopic::kRemoveFolder};
  return std::nullopt;
}

FolderOutcome FolderRegistry::RemovePermanently(const BackupFolder& folder) {
  constexpr NoticeTopic kTopic = NoticeTopic::kRemoveFolder;
  if (folder.folder_id.empty()) return {};
  if (auto refusal = RemovalRefusal(folder)) return {false, refusal};
  // Only a reply of 1 goes on; 9 becomes kUsedElsewhere and any other value kRemoveFailed, all
  // before any local row changes.
  switch (web::PemanentlyDelFolder(ctx_.requester, folder.folder_id, "Y")) {
    case 1:
      break;
    case 9:
      return FolderOutcome::Refused(NoticeId::kUsedElsewhere, kTopic);
    default:
      return FolderOutcome::Refused(NoticeId::kRemoveFailed, kTopic);
  }
  bool removed = false;
  {
    store::Transaction transaction(ctx_.main);
    // The folderlist and localsynchronize rows of the folder's tree go in one transaction. The
    // watcherfolderlist row and the binding go only when removed is set.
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
  return FolderOutcome::Done();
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

void FolderRegistry::MarkAndNotify(const std::string& path) {
  // A Desktop.ini the user already has is left as it is.
  std::error_code ec;
  // With an error code, exists returns false on failure, so the folder is then marked.
  if (!std::filesystem::exists(path + "/Desktop.ini", ec)) watch::MarkBackupFolder(path, ctx_.icon_path);
  ctx_.notifier.ItemUpdated(path);
}

void FolderRegistry::ForgetLocalPath(const std::string& path) {
  // Whoever wrote it: the folder is no longer marked as ours.
  for (const char* name : {"/Desktop.ini", "/desktop.ini"}) ::unlink((path + name).c_str());
  ctx_.notifier.ItemUpdated(path);
}

}  // namespace vh::app
