#include "sync/upload_conflict.h"

#include <chrono>
#include <optional>

#include "base/base64.h"
#include "base/error_log.h"
#include "sync/index_record.h"
#include "watch/backup_entries.h"
#include "watch/index_lookup.h"
#include "base/paths.h"

namespace vh::sync {
namespace {

constexpr const char* kLogTag = "UploadConflict";

// Removes the index row of a name: (folderid, filename).
constexpr const char* kDeleteIndexRow = "delete from localsynchronize where folderid=? and filename=?";

// The conflict copy's name, when it is one entry of the folder.
std::optional<std::string> ConflictNameOf(const web::UploadReportReply& reply) {
  auto name = base::Base64Decode(reply.conflict_name_base64);
  if (!name || !base::IsSafeEntryName(*name) || !base::IsValidUtf8(*name)) return std::nullopt;
  return name;
}

// Records the pair so change intake knows the coming rename is our own; true when this call
// added it (and so must take it back if the rename fails).
bool AnnounceRename(store::Database& db, const std::string& from, const std::string& to) {
  if (db.Query("select * from cannotrenamelist where old_localpath=?", {from}).Count() > 0)
    return false;
  return db.Execute("insert into cannotrenamelist(old_localpath,new_localpath)values(?,?)",
                    {from, to});
}

void QueueServiceVersion(WorkerContext& ctx, const UploadReportInfo& report,
                         const web::UploadReportReply& reply) {
  TDownloadFileInfo download;
  download.Userid = ctx.userid;
  download.UserName = ctx.user_name;
  download.s3fileid = reply.kept_content_id;
  download.folderid = report.folder_id;
  download.FileName = report.file_name;
  download.FullFilename = report.Path();
  download.version = reply.version;
  download.act = reply.act;
  download.lastmodifiedtime = reply.kept_time;
  download.InTime = std::chrono::duration<double>(
                        std::chrono::system_clock::now().time_since_epoch()).count();
  ctx.engine.DownloadFileList.Append(std::move(download));
}

}  // namespace

void MoveConflictAside(WorkerContext& ctx, const UploadReportInfo& report,
                       const web::UploadReportReply& reply) {
  const std::string path = report.Path();
  const auto name = ConflictNameOf(reply);
  if (!name) {
    base::WriteErrorLog(kLogTag, "refused the conflict copy's name for " + path);
    return;
  }
  const std::string aside = base::JoinPath(report.parent_dir, *name);

  // The index and the event follow the rename, so a failed move leaves them as they were.
  const bool announced = AnnounceRename(ctx.db, path, aside);
  if (!watch::RenameOnDisk(watch::BackupRootOf(ctx.db, path), path, aside)) {
    if (announced)
      ctx.db.Execute("delete from cannotrenamelist where old_localpath=? and new_localpath=?",
                     {path, aside});
    base::WriteErrorLog(kLogTag, "cannot move " + path + " aside to " + aside +
                                      "; the other version is not fetched");
    return;
  }
  ctx.db.Execute(kDeleteIndexRow, {report.folder_id, report.file_name});
  RecordIndexedVersion(ctx.db, {ctx.userid, report.folder_id, *name, aside, report.md5, "A", 1, report.size,
                                ctx.pcid, reply.time});
  ctx.db.Execute(
      "insert into operationlog(userid,logtype,proid,selfid,logname,act,filesize,pcid)"
      "values(?,'file',?,?,?,'Add',?,?)",
      {ctx.userid, report.folder_id, report.md5, *name, report.size, ctx.pcid});
  // No kept version: a folder made elsewhere holds the name, and arrives by its own report.
  if (!reply.kept_content_id.empty()) QueueServiceVersion(ctx, report, reply);
}

}  // namespace vh::sync
