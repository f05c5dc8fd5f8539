#include "sync/download_target.h"

#include <sys/stat.h>

#include <string_view>

#include "platform/stoppable_thread.h"
#include "base/digest.h"
#include "watch/file_ops.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

// Every "/"-separated component of `relative` is a safe entry name (so none is empty, "." or
// "..").
bool AllComponentsSafe(std::string_view relative) {
  for (;;) {
    const std::size_t slash = relative.find('/');
    if (!base::IsSafeEntryName(relative.substr(0, slash))) return false;
    if (slash == std::string_view::npos) return true;
    relative.remove_prefix(slash + 1);
  }
}

}  // namespace

bool IsSafeDownloadTarget(store::Database& db, const TDownloadFileInfo& task) {
  if (!base::IsSafeEntryName(task.FileName)) return false;
  const std::string& target = task.FullFilename;
  store::ResultTable roots = db.Query("select folderpath from localwatcherfolderlist");
  for (; !roots.Eof(); roots.Next()) {
    std::string root = roots.AsString("folderpath");
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root.empty() || root.front() != '/') continue;
    const std::string prefix = root == "/" ? root : root + "/";
    if (target.size() > prefix.size() && target.starts_with(prefix) &&
        AllComponentsSafe(std::string_view(target).substr(prefix.size())))
      return true;
  }
  return false;
}

TargetState CheckTarget(WorkerContext& ctx, const TDownloadFileInfo& task) {
  store::ResultTable indexed = ctx.db.Query(
      "select s3fileid, version, act from localsynchronize where folderid = ? and filename = ?",
      {task.folderid, task.FileName});
  // A deletion keeps the version of the content it removed.
  if (indexed.Count() > 0 &&
      (indexed.AsInt("version") > task.version ||
       (indexed.AsString("act") == "D" && indexed.AsInt("version") >= task.version)))
    return TargetState::kSuperseded;

  const std::string& target = task.FullFilename;
  for (;;) {
    struct stat info{};
    if (lstat(target.c_str(), &info) != 0) return TargetState::kAbsent;
    if (!S_ISREG(info.st_mode)) return TargetState::kNotAFile;
    if (!watch::IsFileInUse(target)) break;
    if (!platform::SleepFor(ctx.stop, ctx.repeat_time)) return TargetState::kStopped;
  }
  const std::string content = base::MD5File(target);
  if (content == task.s3fileid) return TargetState::kAlreadyCurrent;
  if (!task.LocalFileMD5.empty() && content == task.LocalFileMD5)
    return TargetState::kReplaceable;
  if (indexed.Count() > 0 && indexed.AsString("s3fileid") == content)
    return TargetState::kReplaceable;
  return TargetState::kChangedLocally;
}

}  // namespace vh::sync
