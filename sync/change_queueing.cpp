#include "sync/change_queueing.h"

#include <chrono>
#include <filesystem>

#include "watch/entry_kinds.h"
#include "watch/index_lookup.h"
#include "watch/paths.h"

namespace vh::sync {

double TaskTimeNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

bool QueueUploadFile(WorkerContext& ctx, const std::string& path) {
  auto mark = ctx.marks.CreateIfAbsent(path);
  if (!mark) return false;
  TUploadFileInfo task;
  task.guid = watch::NewGuidText();
  task.FileName = watch::NameOf(path);
  task.ParentDir = watch::ParentOf(path);
  task.HMutex = std::move(*mark);
  task.InTime = TaskTimeNow();
  ctx.engine.UploadFileList.Append(std::move(task));
  ctx.notifier.ItemUpdated(path);
  return true;
}

void QueueDeleteFile(WorkerContext& ctx, const std::string& path) {
  const std::string folder = watch::ParentOf(path);
  ctx.engine.DeleteFileList.Append({watch::NewGuidText(), watch::NameOf(path), folder,
                                    TaskTimeNow(), 0, watch::GetFolderIdByPath(ctx.db, folder)});
}

void QueueDeleteFolder(WorkerContext& ctx, const std::string& path) {
  ctx.engine.DeleteFolderList.Append(
      {watch::NewGuidText(), watch::NameOf(path), watch::ParentOf(path), TaskTimeNow(), 0});
}

void QueueCreateFolder(WorkerContext& ctx, const std::string& path) {
  const std::string name = watch::NameOf(path);
  if (ctx.db.Query("select folderid from folderlist where local_path = ?", {path}).Count() == 0) {
    ctx.engine.QueueFolderCreation(
        {watch::NewGuidText(), name, watch::ParentOf(path), TaskTimeNow(), 0});
    return;
  }
  ctx.engine.QueueFolderRename(
      {watch::NewGuidText(), name, name, watch::ParentOf(path), TaskTimeNow(), 0});
}

void QueueNewTree(WorkerContext& ctx, const std::string& folder) {
  QueueCreateFolder(ctx, folder);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (watch::IsIgnoredName(watch::NameOf(path))) continue;
    switch (watch::GetPathKind(path)) {
      case watch::kKindFolder:
        QueueNewTree(ctx, path);
        break;
      case watch::kKindFile:
        QueueUploadFile(ctx, path);
        break;
      default:
        break;
    }
  }
}

void QueueRenameFolder(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  ctx.engine.QueueFolderRename({watch::NewGuidText(), watch::NameOf(old_path),
                                watch::NameOf(new_path), watch::ParentOf(new_path), TaskTimeNow(), 0});
}

bool QueueRenameFile(WorkerContext& ctx, const std::string& old_path, const std::string& new_path) {
  const store::Params pair{old_path, new_path};
  if (ctx.db.Query("select 1 from cannotrenamelist where old_localpath = ? and new_localpath = ?", pair)
          .Count() > 0) {
    ctx.db.Execute("delete from cannotrenamelist where old_localpath = ? and new_localpath = ?", pair);
    return false;
  }
  const std::string folder = watch::ParentOf(new_path);
  ctx.engine.RenameFileList.Append({watch::NewGuidText(), watch::NameOf(old_path),
                                    watch::NameOf(new_path), folder, TaskTimeNow(), 0,
                                    watch::GetFolderIdByPath(ctx.db, folder)});
  return true;
}

}  // namespace vh::sync
