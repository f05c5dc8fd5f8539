#include "sync/download_worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <shared_mutex>
#include <string_view>

#include "platform/stoppable_thread.h"
#include "base/digest.h"
#include "base/object_decryptor.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/download_folder.h"
#include "sync/download_target.h"
#include "sync/index_record.h"
#include "sync/download_waits.h"
#include "sync/incoming_file.h"
#include "sync/own_disk_changes.h"
#include "sync/queue_again.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

constexpr std::string_view kTag = "DownloadFileWorker";
// A fetch that arrives but does not hold the content it is named after (it fails to decrypt, or
// the file cannot be made) will not improve by repeating it for ever.
constexpr int kBadContentAttempts = 3;

// kRefused: the store denies this account another account's object (a shared file whose share
// this account has left or been taken off); asking again will not change that.
enum class Fetch { kPlaced, kMissing, kRefused, kRetry, kBadContent };

// The stored object fetched into `incoming`, decrypted as it arrives. The folder and the file are
// made only once a 200 reply's body starts (or ends empty), so a refused or missing object
// leaves no trace in the target folder.
Fetch FetchObject(WorkerContext& ctx, const TDownloadFileInfo& task, IncomingFile& incoming,
                  bool make_folder) {
  const std::string object = std::to_string(task.Userid) + "_" + task.s3fileid;
  bool no_file = false;
  bool write_failed = false;
  base::ObjectDecryptor decryptor(base::FileKeyOf(task.UserName), base::KeyType::Aes256,
                                  [&](std::string_view plain) {
                                    write_failed = !incoming.Append(plain);
                                    return !write_failed;
                                  });
  const long status = ctx.s3.GetS3Object(ctx.bucket, object, [&](std::string_view chunk) {
    if (!incoming.IsOpen() && !incoming.Open(make_folder)) {
      no_file = true;
      return false;
    }
    return decryptor.Feed(chunk);
  });
  // An empty body never reached the sink: its file is made now.
  if (status == 200 && !incoming.IsOpen() && !incoming.Open(make_folder)) no_file = true;
  if (no_file) {
    base::WriteErrorLog(kTag, "Cannot create the download's file in " + base::ParentOf(task.FullFilename));
    // A folder that had to exist may have moved: the caller looks. One it failed to make will
    // not come by repeating the fetch for ever.
    return make_folder ? Fetch::kBadContent : Fetch::kRetry;
  }
  if (write_failed) {
    base::WriteErrorLog(kTag, "Cannot write the download of " + task.FullFilename);
    return Fetch::kRetry;  // a full disk is waited on before the next attempt
  }
  if (status == 404) return Fetch::kMissing;
  // A refusal of the account's own object (its keys, its clock) may pass: it is tried again.
  if (status == 403 && task.Userid != ctx.userid) return Fetch::kRefused;
  if (status != 200) return Fetch::kRetry;
  if (decryptor.Complete() && incoming.Digest() == task.s3fileid) return Fetch::kPlaced;
  base::WriteErrorLog(kTag, "The stored object " + object +
                                 " did not give its content; nothing written to " +
                                 task.FullFilename);
  return Fetch::kBadContent;
}

// One attempt at the content: from a local file with the same content when there is one, else
// from the object store once the service answers and the disk has room. `make_folder` says
// whether the file's folder may be made: only when it was missing from the start, since one
// renamed away meanwhile must not come back under its old name.
Fetch Obtain(WorkerContext& ctx, const TDownloadFileInfo& task,
             const std::string& local_copy, IncomingFile& incoming, bool make_folder) {
  incoming.Discard();
  if (task.s3fileid == base::kEmptyContentMD5 || !local_copy.empty()) {
    if (!incoming.Open(make_folder)) {
      base::WriteErrorLog(kTag, "Cannot create the folder " + base::ParentOf(task.FullFilename));
      return make_folder ? Fetch::kBadContent : Fetch::kRetry;
    }
    if (task.s3fileid == base::kEmptyContentMD5) return Fetch::kPlaced;
    // The local copy may have changed since it was found: only a verified copy counts.
    const platform::Beneath source = watch::OpenFileBelow(watch::BackupRootOf(ctx.db, local_copy), local_copy);
    if (source.Ok() && incoming.CopyFrom(source.fd.Get()) && incoming.Digest() == task.s3fileid)
      return Fetch::kPlaced;
    incoming.Discard();
  }
  const std::string folder = base::ParentOf(task.FullFilename);
  if (!WaitForService(ctx) || !WaitForFreeSpace(ctx, folder, task.filesize, task.FullFilename))
    return Fetch::kRetry;
  return FetchObject(ctx, task, incoming, make_folder);
}

enum class Placement {
  kPlaced,
  kNotPlaced,
  kFolderMoved,
  kNotAFile,
  kAfterUpload,  // a restore met an edit whose upload runs: it lands once that is done
};

// The folder the download set out for was renamed or removed while the content was on its way
// (the content then cannot be written, or would go to a folder made again under the old name).
// `folder` is null when the folder is made for this download.
bool FolderMoved(const FolderIdentity* folder, const TDownloadFileInfo& task) {
  return folder != nullptr && !folder->StillAt(base::ParentOf(task.FullFilename));
}

// Gathers the content into `incoming`; kNotPlaced when the task ends without it.
Placement GatherContent(WorkerContext& ctx, const TDownloadFileInfo& task, IncomingFile& incoming,
                        const FolderIdentity* folder) {
  const std::string local_copy = task.s3fileid == base::kEmptyContentMD5
                                     ? std::string()
                                     : FindLocalCopyByContent(ctx.db, task.s3fileid);
  int bad_attempts = 0;
  for (;;) {
    const Fetch fetch = Obtain(ctx, task, local_copy, incoming, folder == nullptr);
    if (fetch == Fetch::kPlaced) return Placement::kPlaced;
    if (fetch == Fetch::kMissing) {
      base::WriteErrorLog(kTag, "The stored object of " + task.FullFilename + " version " +
                                     std::to_string(task.version) + " is missing; nothing written");
      return Placement::kNotPlaced;
    }
    if (fetch == Fetch::kRefused) {
      base::WriteErrorLog(kTag, "The object store refused the file " + task.FullFilename +
                                     " of another account (no longer shared with this one); nothing written");
      return Placement::kNotPlaced;
    }
    if (FolderMoved(folder, task)) return Placement::kFolderMoved;
    if (fetch == Fetch::kBadContent && ++bad_attempts >= kBadContentAttempts) {
      base::WriteErrorLog(kTag, "Giving up the download of " + task.FullFilename);
      return Placement::kNotPlaced;
    }
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return Placement::kNotPlaced;
  }
}

// A folder of the name may be on its way out (renamed or deleted elsewhere, not applied here
// yet): the download waits for it a while. Anything else there, a link or a device, is kept.
void WaitForNameOrKeep(WorkerContext& ctx, TDownloadFileInfo& task) {
  if (watch::IsDirectory(task.FullFilename)) {
    QueueAgainAfterPause(ctx, ctx.engine.DownloadFileList, task, kDownloadFolderAttempts, kTag,
                         "Dropped the download of " + task.FullFilename + ": a folder of its name stays");
    return;
  }
  base::WriteErrorLog(kTag, "Not replacing " + task.FullFilename + ": it is not a plain file");
}

// Edited here while the version made elsewhere was on its way: both are kept. The local content
// goes aside under a conflict name and up as a new file, and the name is free for the download.
// An upload already queued for the file settles it instead: the service answers it as a
// conflict and keeps both. False when the download must not be placed.
bool MoveLocalEditAside(WorkerContext& ctx, const std::string& root, const TDownloadFileInfo& task) {
  // A file in a folder the user chose is kept as it is; one a restore meets is kept aside.
  if (!task.ChosenFolder.empty() && !task.Restore) {
    base::WriteErrorLog(kTag, "Not replacing " + task.FullFilename + ": a different file is there");
    return false;
  }
  if (ctx.marks.Exists(task.FullFilename)) {
    base::WriteErrorLog(kTag, "Not replacing " + task.FullFilename + ": its upload comes first");
    return false;
  }
  const std::string aside = watch::RenameConflictFile(ctx.db, task.FullFilename, ctx.computer_name, root);
  if (aside.empty()) {
    base::WriteErrorLog(kTag, "Not replacing " + task.FullFilename + ": it cannot be moved aside");
    return false;
  }
  if (watch::IsInsideBackupFolder(ctx.db, aside)) QueueUploadFile(ctx, aside);
  return true;
}

// The content is on disk now, so the index may name its version (a backup folder's only).
void RecordDownload(WorkerContext& ctx, const TDownloadFileInfo& task) {
  struct stat info{};
  const std::int64_t size =
      stat(task.FullFilename.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
  if (task.ChosenFolder.empty()) {
    RecordIndexedVersion(ctx.db, {.userid = ctx.userid,
                                  .folderid = task.folderid,
                                  .filename = task.FileName,
                                  .local_path = task.FullFilename,
                                  .s3fileid = task.s3fileid,
                                  .act = task.act,
                                  .version = task.version,
                                  .filesize = size >= 0 ? size : task.filesize,
                                  .pcid = task.pcid,
                                  .lastmodifiedtime = task.lastmodifiedtime});
  }
  // A deleted file brought back into a backup folder: the upload that follows records it, as the
  // service takes it back ("R"), or as a new file where its folder is made anew.
  const bool restored_by_upload =
      task.Restore && watch::IsInsideBackupFolder(ctx.db, task.FullFilename) &&
      LiveContentOf(ctx.db, task.folderid, task.FileName).empty();
  if (!restored_by_upload)
    ctx.db.Execute(
      "insert into operationlog(userid,logtype,proid,selfid,logname,act,filesize,pcid,local_path)"
      "values(?,'file',?,?,?,?,?,?,?)",
      {ctx.userid, task.folderid, task.s3fileid, task.FileName, task.Restore ? "Restore" : "Download", size,
       task.pcid, task.FullFilename});
  ctx.engine.nDownloadFileCount.fetch_add(1);
}

// Gathers the content beside the target and moves it into place after reading the target's
// state afresh, since the file may have changed while the content was on its way. A placed
// content is indexed before a folder deletion told by the service may look at the folder.
Placement PlaceContent(WorkerContext& ctx, const std::string& root, const TDownloadFileInfo& task,
                       const FolderIdentity* folder) {
  IncomingFile incoming(root, base::ParentOf(task.FullFilename));
  const Placement gathered = GatherContent(ctx, task, incoming, folder);
  if (gathered != Placement::kPlaced) return gathered;
  const std::shared_lock landing(ctx.engine.LandingChanges);
  switch (CheckTarget(ctx, root, task)) {
    case TargetState::kChangedLocally:
      if (!MoveLocalEditAside(ctx, root, task))
        return task.Restore && ctx.marks.Exists(task.FullFilename) ? Placement::kAfterUpload : Placement::kNotPlaced;
      break;
    case TargetState::kNotAFile:
      return Placement::kNotAFile;
    case TargetState::kSuperseded:
    case TargetState::kStopped:
      return Placement::kNotPlaced;
    case TargetState::kAlreadyCurrent:
      RecordDownload(ctx, task);
      return Placement::kPlaced;
    case TargetState::kAbsent:
    case TargetState::kReplaceable:
      break;
  }
  if (FolderMoved(folder, task)) return Placement::kFolderMoved;
  const LandingPaths::Claim landing_file(ctx.engine.LandingFiles, task.FullFilename);
  if (incoming.MoveOnto(task.FullFilename)) {
    RecordDownload(ctx, task);
    return Placement::kPlaced;
  }
  if (FolderMoved(folder, task)) return Placement::kFolderMoved;
  base::WriteErrorLog(kTag, "Cannot move the download into place: " + task.FullFilename);
  return Placement::kNotPlaced;
}

// The outermost folder on the way to `folder` that does not exist yet; empty when it exists.
std::string OutermostMissingFolder(std::string folder) {
  std::string missing;
  while (folder.size() > 1 && access(folder.c_str(), F_OK) != 0) {
    missing = folder;
    folder = base::ParentOf(folder);
  }
  return missing;
}

// Removes `folder` and its parents up to `outermost` while they are empty.
void RemoveEmptyFolders(const std::string& root, std::string folder, const std::string& outermost) {
  if (outermost.empty()) return;
  while (watch::RemoveEmptyFolderBelow(root, folder) && folder != outermost) folder = base::ParentOf(folder);
}

}  // namespace

std::string FindLocalCopyByContent(store::Database& db, const std::string& s3fileid) {
  store::ResultTable rows = db.Query(
      "select *,(select local_path from folderlist where folderid = localsynchronize.folderid) "
      "as parentdir from localsynchronize where s3fileid = ?",
      {s3fileid});
  for (; !rows.Eof(); rows.Next()) {
    const std::string dir = rows.AsString("parentdir");
    const std::string name = rows.AsString("filename");
    if (dir.empty() || !base::IsSafeEntryName(name)) continue;
    const std::string candidate = base::JoinPath(dir, name);
    if (access(candidate.c_str(), F_OK) == 0 &&
        watch::ContentMD5Below(watch::BackupRootOf(db, candidate), candidate) == s3fileid)
      return candidate;
  }
  return {};
}

void DownloadFileWorker(WorkerContext& ctx, TDownloadFileInfo task) {
  const ChangesInFlight::Claim applying{ctx.engine.ChangesBeingApplied, task.lastmodifiedtime, {task.folderid}};
  if (task.FileName.empty()) {
    ctx.db.Execute("delete from localsynchronize where filename = '' or filename is null");
    return;
  }
  const std::string root = DownloadRootOf(ctx.db, task);
  if (root.empty()) {
    base::WriteErrorLog(kTag, "Refused a download whose path leaves its folder: " +
                                   task.FullFilename);
    return;
  }
  // A chosen folder is not followed through renames: the index knows nothing of it.
  const bool in_backup_folder = task.ChosenFolder.empty();
  if (in_backup_folder ? !DownloadFolderReady(ctx, root, task)
                       : watch::OpenFolderBelow(root, base::ParentOf(task.FullFilename)).problem ==
                             platform::BeneathProblem::kLink)
    return;
  // Looked at before fetching (nothing to do, or nothing we may do), and again just before the
  // rename, since the file may change while the content is on its way.
  switch (CheckTarget(ctx, root, task)) {
    case TargetState::kAlreadyCurrent:
      RecordDownload(ctx, task);
      return;
    case TargetState::kNotAFile:
      WaitForNameOrKeep(ctx, task);
      return;
    case TargetState::kSuperseded:
    case TargetState::kStopped:
      return;
    case TargetState::kAbsent:
    case TargetState::kReplaceable:
    case TargetState::kChangedLocally:  // settled once the content is here
      break;
  }

  const std::string folder = base::ParentOf(task.FullFilename);
  const std::string outermost_new = OutermostMissingFolder(folder);
  // The folders made for the file are our own doing. The file itself is not marked: its arrival
  // is a rename from an ignored name, whose upload finds the content indexed and stops there,
  // while a mark would also hide the user's own change of the file in the next moment. No change
  // intake watches a chosen folder.
  std::optional<watch::OwnChanges::Guard> own;
  if (in_backup_folder && !outermost_new.empty()) own.emplace(MarkOwn(ctx, {outermost_new}));
  std::optional<FolderIdentity> existing_folder;
  if (outermost_new.empty()) existing_folder.emplace(root, folder);
  switch (PlaceContent(ctx, root, task, existing_folder ? &*existing_folder : nullptr)) {
    case Placement::kPlaced:
      return;
    case Placement::kNotPlaced:
      // Folders made for a content that never arrived would reach the service as new folders.
      RemoveEmptyFolders(root, folder, outermost_new);
      return;
    case Placement::kFolderMoved:
      // The task follows the folder once the index has its new path.
      QueueDownloadAgain(ctx, task);
      return;
    case Placement::kNotAFile:
      WaitForNameOrKeep(ctx, task);
      return;
    case Placement::kAfterUpload:
      QueueAgainAfterPause(ctx, ctx.engine.DownloadFileList, task, kDownloadFolderAttempts, kTag,
                           "Dropped the restore of " + task.FullFilename + ": the file's upload did not end");
      return;
  }
}

}  // namespace vh::sync
