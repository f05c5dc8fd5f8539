/*
 * Moves the contents of one folder into another under the same backup root, recursing into folders
 * both hold and setting aside files whose name is taken. The emptied source is removed at the end.
 * Each disk change is marked as the client's own while it is made.
 */
#include "sync/folder_merge.h"

#include <vector>

#include "base/error_log.h"
#include "base/paths.h"
#include "sync/change_queueing.h"
#include "sync/own_disk_changes.h"
#include "watch/backup_entries.h"
#include "watch/file_ops.h"
#include "watch/folder_entries.h"
#include "watch/index_lookup.h"

namespace vh::sync {
namespace {

constexpr const char* kTag = "FolderMerge";

std::vector<std::string> NamesIn(const std::string& folder) {
  std::vector<std::string> names;
  watch::ForEachEntry(folder, [&names](std::string_view name, bool) { names.emplace_back(name); });
  return names;
}

// A file of a name both folders hold: the one coming in goes aside first, so both are kept.
void MoveBesideTakenName(WorkerContext& ctx, const std::string& root, const std::string& source,
                         const std::string& folder) {
  // The source is first renamed in place to a conflict name and only then moved across, so the
  // file already at the target is never replaced.
  const std::string aside = watch::RenameConflictFile(ctx.db, source, ctx.computer_name);
  if (aside.empty()) return;  // logged; it stays where it was
  const std::string target = base::JoinPath(folder, base::NameOf(aside));
  auto own = MarkOwn(ctx, {aside, target});
  if (!watch::RenameOnDisk(root, aside, target)) {
    base::WriteErrorLog(kTag, "Cannot move " + aside + " to " + target);
    return;
  }
  QueueUploadFile(ctx, target);
}

void Merge(WorkerContext& ctx, const std::string& root, const std::string& from, const std::string& to) {
  for (const std::string& name : NamesIn(from)) {
    const std::string source = base::JoinPath(from, name);
    const std::string target = base::JoinPath(to, name);
    {
      // The own-mark covers only the rename attempt. When it fails, the cases below apply: for
      // example, a folder "docs" held by both sides is merged entry by entry.
      auto own = MarkOwn(ctx, {target});
      if (watch::RenameOnDisk(root, source, target)) continue;
    }
    if (watch::IsDirectory(source) && watch::IsDirectory(target))
      Merge(ctx, root, source, target);
    else if (watch::IsRegularFile(source))
      MoveBesideTakenName(ctx, root, source, to);
    else
      base::WriteErrorLog(kTag, "Cannot move " + source + " to " + target);
  }
  // Runs after every entry has been tried, so a source that still holds something it could not
  // move is left in place.
  watch::RemoveEmptyFolderBelow(root, from);
}

}  // namespace

void MergeFolderInto(WorkerContext& ctx, const std::string& from, const std::string& to) {
  const std::string root = watch::BackupRootOf(ctx.db, to);
  // Every move is made relative to one root, so both folders must share it; an unknown root ends
  // the merge before anything moves.
  if (root.empty() || root != watch::BackupRootOf(ctx.db, from)) return;
  // Everything leaving `from` is this merge, its removal at the end too.
  auto own = MarkOwn(ctx, {from});
  Merge(ctx, root, from, to);
}

}  // namespace vh::sync
