#pragma once

#include <string>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// True when task.FullFilename lies inside a backup folder bound on this computer, every
// component below that folder's root is a safe entry name, and task.FileName is one too; so
// nothing a service reply names can be written elsewhere.
bool IsSafeDownloadTarget(store::Database& db, const TDownloadFileInfo& task);

// What is at the target path now, read afresh just before it would be replaced.
enum class TargetState {
  kAbsent,          // nothing there
  kReplaceable,     // the content the index (or the task's producer) last knew: may be replaced
  kAlreadyCurrent,  // already holds the content being downloaded
  kChangedLocally,  // a content nobody recorded: an edit made here, to be kept
  kNotAFile,        // a folder, link or other entry: left alone
  kSuperseded,      // the index records a later version of the name, or its deletion
  kStopped,         // shut-down came while the file was in use
};

// First asks the index whether the task's version is still wanted. Then waits (every
// repeat_time, until shut-down) while the file is in use by another program, and compares its
// content, read below `root`, with what the index records for (folderid, FileName), with the
// task's LocalFileMD5 (the content its producer saw there, when it set one) and with the new
// content.
TargetState CheckTarget(WorkerContext& ctx, const std::string& root, const TDownloadFileInfo& task);

}  // namespace vh::sync
