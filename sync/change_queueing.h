#pragma once

#include <string>

#include "sync/worker_context.h"

namespace vh::sync {

// The time a task was queued, as tasks record it (seconds since 1970).
double TaskTimeNow();

// Queueing routines shared by change intake, reconciliation and the workers. Each appends one
// task to its list with a new guid, the time now and no attempts yet; paths are full paths.

// Queues an upload unless the file's busy mark says it is queued or being uploaded already;
// the shell is told the file is busy. False when it was already queued.
bool QueueUploadFile(WorkerContext& ctx, const std::string& path);
void QueueDeleteFile(WorkerContext& ctx, const std::string& path);
// The same for a name of the folder `folder_id` (looked up by the path when empty).
void QueueDeleteFile(WorkerContext& ctx, const std::string& path, const std::string& folder_id);
void QueueDeleteFolder(WorkerContext& ctx, const std::string& path);
// A folder the index knows at that path (re-created after a deletion) is revived on the
// service by a rename to its own name; an unknown one is created.
void QueueCreateFolder(WorkerContext& ctx, const std::string& path);
// A folder that is new to the service with whatever it holds (moved in with its content, or
// never created): the folder and every folder and file in it are queued; stored contents make
// each upload one question.
void QueueNewTree(WorkerContext& ctx, const std::string& folder);
// Below a folder that was just moved (renamed here or by a report applied here): every folder
// and file the index does not name is queued, as QueueNewTree does for the whole tree. A task
// under way when the folder moved read the old path and ends without a trace; its entry goes up
// again (one still in flight is queued once more at most).
void QueueWhatTheIndexLacks(WorkerContext& ctx, const std::string& folder);
void QueueRenameFolder(WorkerContext& ctx, const std::string& old_path, const std::string& new_path);
// Whether the rename is one the client made itself (recorded in cannotrenamelist); its record
// is dropped then.
bool TakeOwnRename(WorkerContext& ctx, const std::string& old_path, const std::string& new_path);
// A rename the client made itself (recorded in cannotrenamelist) is dropped with its record;
// false then.
bool QueueRenameFile(WorkerContext& ctx, const std::string& old_path, const std::string& new_path);

// Queues the download of the version `task` names (a report or a comparison record) into
// `path`. `replaceable_md5` names the local content the download may replace; empty when only
// indexed contents may be replaced.
template <typename FileTask>
void QueueDownloadFile(WorkerContext& ctx, const FileTask& task, const std::string& path,
                       const std::string& replaceable_md5) {
  TDownloadFileInfo download;
  download.Userid = ctx.userid;
  download.UserName = ctx.user_name;
  download.s3fileid = task.s3fileid;
  download.LocalFileMD5 = replaceable_md5;
  download.folderid = task.folderid;
  download.FileName = task.FileName;
  download.FullFilename = path;
  download.version = task.version;
  download.act = task.act;
  download.filesize = task.filesize;
  if constexpr (requires { task.lastmodifiedtime; }) download.lastmodifiedtime = task.lastmodifiedtime;
  download.pcid = task.pcid;
  download.InTime = TaskTimeNow();
  ctx.engine.DownloadFileList.Append(std::move(download));
}

}  // namespace vh::sync
