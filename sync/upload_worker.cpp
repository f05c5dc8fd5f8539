#include "sync/upload_worker.h"

#include <mutex>
#include <optional>
#include <shared_mutex>

#include "platform/stoppable_thread.h"
#include "base/digest.h"
#include "base/error_log.h"
#include "sync/change_queueing.h"
#include "sync/folder_id_wait.h"
#include "sync/local_scan.h"
#include "sync/queue_again.h"
#include "sync/upload_gates.h"
#include "sync/upload_report.h"
#include "sync/upload_store.h"
#include "watch/backup_entries.h"
#include "watch/content_identity.h"
#include "watch/entry_kinds.h"
#include "watch/index_lookup.h"
#include "watch/file_ops.h"
#include "base/paths.h"
#include "web/account.h"
#include "protocol/replies.h"
#include "web/file_calls.h"

namespace vh::sync {
namespace {

// Closes the busy mark and announces the path on every way out of the task.
struct TaskEnd {
  WorkerContext& ctx;
  TUploadFileInfo& task;
  const std::string& path;
  ~TaskEnd() {
    task.HMutex.reset();
    ctx.notifier.ItemUpdated(path);
  }
};

// False when the file vanished meanwhile or the stop came first.
bool WaitUntilNotInUse(WorkerContext& ctx, const std::string& path) {
  while (watch::IsFileInUse(path)) {
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return false;
    if (!watch::IsRegularFile(path)) return false;
  }
  return watch::IsRegularFile(path) && !ctx.stop.stop_requested();
}

bool IsRefusedByQuota(WorkerContext& ctx, std::int64_t size) {
  const std::string user_space = ctx.user_space ? ctx.user_space() : std::string();
  return web::CheckStorageQuota(size, user_space, ctx.total_use_size.load(), ctx.show_low_space,
                                ctx.warn);
}

// The file is in the index of its folder with exactly this content, and not as deleted (a
// deleted file made again with its old content is sent, which restores it on the service).
bool IsIndexedWithContent(WorkerContext& ctx, const TUploadFileInfo& task, const std::string& md5) {
  const store::ResultTable row = FindFileRow(ctx.db, task.ParentDir, task.FileName);
  return row.Count() > 0 && row.AsString("s3fileid") == md5 && row.AsString("act") != "D";
}

enum class Identified { kReady, kEnd };

// Fills in the content's identity and size, both read through one descriptor of the file opened
// below its backup folder without following a link. A file that cannot be read gets the digest of
// no bytes, which the caller tells from an empty one by size.
enum class Identity { kIdentified, kChanging, kGone };
Identity IdentifyContent(ContentToStore& content) {
  const std::optional<watch::ContentIdentity> identity = watch::IdentifyContentBelow(content.root, content.path);
  if (!identity) return Identity::kGone;  // vanished, or behind a link (logged)
  if (!identity->steady) return Identity::kChanging;
  content.md5 = identity->md5;
  content.size = identity->size;
  return Identity::kIdentified;
}

// Waits for the file, identifies its content and makes sure the service stores it. Repeats when
// the file changed while it was being stored. `turn` keeps uploads of an equal content waiting
// until this one has stored and reported it.
Identified IdentifyAndStore(WorkerContext& ctx, TUploadFileInfo& task, const std::string& root,
                            const std::string& path, ContentToStore& content,
                            std::optional<ContentTurn>& turn) {
  for (;;) {
    turn.reset();
    task.Status = "WaitForFileInUse....";
    if (!WaitUntilNotInUse(ctx, path)) return Identified::kEnd;
    content = {path, root, task.FileName, {}, 0};
    switch (IdentifyContent(content)) {
      case Identity::kIdentified: break;
      case Identity::kGone: return Identified::kEnd;
      case Identity::kChanging:
        // Being written: a size read before the write and a digest read after it would name a
        // content the store never gets.
        if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return Identified::kEnd;
        continue;
    }
    if (IsRefusedByQuota(ctx, content.size)) return Identified::kEnd;
    if (content.md5 == base::kEmptyContentMD5 && content.size > 0) {
      // The digest of no bytes for a file with bytes: it could not be read. Reporting it would
      // tell every other computer the file is empty.
      base::WriteErrorLog("UploadFileWorker", "cannot read " + path);
      return Identified::kEnd;
    }
    if (content.md5 == base::kEmptyContentMD5 || content.size <= 0)
      return Identified::kReady;  // nothing to store, only to report
    ctx.engine.LandingFiles.WaitWhileLanding(path);
    if (IsIndexedWithContent(ctx, task, content.md5)) return Identified::kEnd;
    // The service knows a content once a file naming it is reported, not when its object is put.
    turn.emplace(ObjectNameOf(ctx.userid, content.md5), ctx.stop);
    if (!turn->Held()) return Identified::kEnd;
    if (CheckWebSameFile(ctx, content.md5)) return Identified::kReady;
    if (ctx.stop.stop_requested()) return Identified::kEnd;
    switch (StoreContent(ctx, content)) {
      case StoreResult::kStored: return Identified::kReady;
      case StoreResult::kChanged: continue;
      case StoreResult::kFailed:
      case StoreResult::kStopped: return Identified::kEnd;
    }
  }
}

// What an upload did: the content identity the file had when it was identified, as long as the
// file keeps its name here (empty when there is nothing to look at again: not identified, moved
// aside by a conflict, stopped), and whether the service was told of it.
struct Sent {
  std::string md5;
  bool reported = false;
  std::string folder_id;  // the folder it was reported in; its folder may have had no id at the start
};

// Carries the file to the service.

Sent UploadIdentifiedFile(WorkerContext& ctx, TUploadFileInfo& task, const std::string& path) {
  if (task.FileName.empty()) {
    ctx.db.Execute("delete from localsynchronize where filename = '' or filename is null");
    return {};
  }
  ctx.notifier.ItemUpdated(path);
  if (!watch::IsRegularFile(path)) return {};

  const std::string root = watch::BackupRootOf(ctx.db, path);
  ContentToStore content;
  std::optional<ContentTurn> turn;
  if (IdentifyAndStore(ctx, task, root, path, content, turn) != Identified::kReady) return {content.md5, false, {}};

  // A folder that no task will create any more is queued for creation here, so the upload
  // neither waits for ever nor is lost.
  const std::string folder_id =
      WaitForFolderId(ctx, task.ParentDir, WhenNoIdCanCome::kCreateIfThere,
                      [&path] { return watch::IsRegularFile(path); });
  UploadReportInfo report{task.ParentDir, task.FileName, folder_id, content.md5, content.size};
  if (report.folder_id.empty()) return {content.md5, false, {}};
  auto row = ctx.db.Query("select * from localsynchronize where folderid=? and filename=?",
                          {report.folder_id, task.FileName});
  if (row.Count() > 0) {
    report.version = row.AsInt("version");
    // The service has it so.
    if (row.AsString("act") != "D" && row.AsString("s3fileid") == watch::ContentMD5Below(root, path))
      return {content.md5, false, {}};
  }
  task.Status = "UploadFileInfoToWeb....";
  if (ReportUploadedFile(ctx, report) == protocol::upload_line::kConflictCode) return {};
  return {content.md5, true, report.folder_id};
}

// The index has the file live in its folder. Not so when the folder was deleted elsewhere while
// the upload ran: the service then keeps the upload deleted with its folder, and the folder goes
// up again as a new one here while the file's mark kept it out of that new upload.
bool IsLiveOnService(WorkerContext& ctx, const std::string& path) {
  const store::ResultTable row = FindFileRow(ctx.db, base::ParentOf(path), base::NameOf(path));
  return row.Count() > 0 && row.AsString("act") != "D";
}

// The file's folder was moved by this client while the upload ran (a rename made elsewhere): the
// file is now below the folder's new path, and its move, the client's own, reaches no intake.
std::optional<std::string> MovedWithItsFolder(WorkerContext& ctx, const std::string& path,
                                              const std::string& folder_id) {
  if (folder_id.empty()) return std::nullopt;
  const std::string folder_now = watch::LiveFolderPath(ctx.db, folder_id);
  if (folder_now.empty() || folder_now == base::ParentOf(path)) return std::nullopt;
  const std::string moved = base::JoinPath(folder_now, base::NameOf(path));
  if (!watch::IsRegularFile(moved)) return std::nullopt;
  return moved;
}

// The file's folder is gone from its path here while the index still has it there: the user
// moved (or deleted) it and its task has not reached the index yet. The file may be below the
// folder's new place, where no intake saw it: the upload waits to follow the folder by its id.
bool FolderLeavingItsIndexedPath(WorkerContext& ctx, const std::string& path, const std::string& folder_id) {
  const std::string folder = base::ParentOf(path);
  return !folder_id.empty() && !watch::IsDirectory(folder) && watch::LiveFolderPath(ctx.db, folder_id) == folder;
}

// How often an upload waits for its folder's move here to reach the index.
constexpr int kFolderMoveAttempts = 20;

// What the user did to the file while the task ran was passed over, since the busy mark was
// held; once the mark is gone the file is looked at again. A save is queued again (after a pause,
// so that a file written all the time is not uploaded back to back). A file removed or renamed
// meanwhile may have been reported under its name after the deletion worker found no index row
// and let it be: its deletion is queued again so the name does not outlive the file. A file the
// service holds deleted goes up again.
void FollowUpChangesMadeMeanwhile(WorkerContext& ctx, TUploadFileInfo& task, const std::string& path,
                                  const std::string& id_at_start, const Sent& sent) {
  const std::string& folder_id = sent.folder_id.empty() ? id_at_start : sent.folder_id;
  if (ctx.stop.stop_requested()) return;
  if (!watch::IsRegularFile(path)) {
    // A reported folder move being applied has the file at its new path before the index names
    // that path: it is awaited, or the file would be taken as gone and its edit lost.
    std::unique_lock landed(ctx.engine.LandingChanges);
    if (const std::optional<std::string> moved = MovedWithItsFolder(ctx, path, folder_id)) {
      QueueUploadFile(ctx, *moved);
      return;
    }
    if (FolderLeavingItsIndexedPath(ctx, path, folder_id)) {
      landed.unlock();
      task.folderid = folder_id;
      QueueAgainAfterPause(ctx, ctx.engine.UploadFileList, task, kFolderMoveAttempts, "UploadFileWorker",
                           "Dropped the upload of " + path + ": its folder left that path and did not arrive elsewhere");
      return;
    }
    // By the folder's id: the folder may have moved since, and its old path names no folder now.
    if (!sent.md5.empty()) QueueDeleteFile(ctx, path, folder_id);
    return;
  }
  if (sent.md5.empty()) return;
  if (watch::ContentMD5Below(watch::BackupRootOf(ctx.db, path), path) == sent.md5 &&
      (!sent.reported || IsLiveOnService(ctx, path)))
    return;
  if (platform::SleepFor(ctx.stop, ctx.repeat_time)) QueueUploadFile(ctx, path);
}

}  // namespace

bool CheckWebSameFile(WorkerContext& ctx, const std::string& md5) {
  return web::CheckContentStored(ctx.ServiceCaller(), {md5}, ctx.repeat_time).yes;
}

void UploadFileWorker(WorkerContext& ctx, TUploadFileInfo task) {
  const std::string path = base::JoinPath(task.ParentDir, task.FileName);
  // Its path names no folder when a rename made elsewhere moved the folder here after the upload
  // was queued: the folder's id then leads the follow-up to the file's new place.
  std::string folder_id = watch::GetFolderIdByPath(ctx.db, task.ParentDir);
  if (folder_id.empty()) folder_id = task.folderid;
  Sent sent;
  {
    const TaskEnd end{ctx, task, path};
    sent = UploadIdentifiedFile(ctx, task, path);
  }
  FollowUpChangesMadeMeanwhile(ctx, task, path, folder_id, sent);
}

}  // namespace vh::sync
