#pragma once

#include <string>

#include "sync/task_records.h"
#include "sync/worker_context.h"

namespace vh::sync {

// The folder a download's path is reached from without following a link: the root of the bound
// backup folder task.FullFilename lies in, or task.ChosenFolder when one is set. Empty when the
// path lies in neither, or a component below the root or task.FileName is not a safe entry name
// ("..", "/" and the like); so nothing a service reply names can be written elsewhere.
std::string DownloadRootOf(store::Database& db, const TDownloadFileInfo& task);
bool IsSafeDownloadTarget(store::Database& db, const TDownloadFileInfo& task);

// What is at the target path now, read afresh just before it would be replaced.
enum class TargetState {
  kAbsent,          // nothing there
  kReplaceable,     // the content the index (or the task's producer) last knew: may be replaced
  kAlreadyCurrent,  // already holds the content being downloaded
  kChangedLocally,  // a content nobody recorded: an edit made here, to be kept
  kNotAFile,        // a folder, link or other entry: left alone
  kSuperseded,      // the index records a later version of the name, or its deletion, or this
                    // version was on disk at the path and has been removed here since, or the
                    // name's folder is deleted
  kStopped,         // shut-down came while the file was in use
};

// First asks the index whether the task's version is still wanted (not for a chosen folder,
// which the index does not cover). Then waits (every repeat_time, until shut-down) while the
// file is in use by another program, and compares its content, read below `root`, with what the
// index records for (folderid, FileName), with the task's LocalFileMD5 (the content its producer
// saw there, when it set one) and with the new content.
TargetState CheckTarget(WorkerContext& ctx, const std::string& root, const TDownloadFileInfo& task);

}  // namespace vh::sync
