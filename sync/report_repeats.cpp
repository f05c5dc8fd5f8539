/*
 * Answers whether the local index already records a reported change, by a query for any row
 * matching every reported field in localsynchronize or folderlist.
 */
#include "sync/report_repeats.h"

namespace vh::sync {

bool IndexHoldsFileChange(store::Database& db, const TReportFileInfo& task) {
  // A reported deletion matches only a row indexed as deleted, and any other act matches only a
  // live row, so a live and a deleted version never count as the same change.
  const char* sql = task.act == "D"
                        ? "select 1 from localsynchronize where folderid = ? and filename = ? and s3fileid = ?"
                          " and version = ? and act = 'D'"
                        : "select 1 from localsynchronize where folderid = ? and filename = ? and s3fileid = ?"
                          " and version = ? and act <> 'D'";
  return db.Query(sql, {task.folderid, task.FileName, task.s3fileid, task.version}).Count() > 0;
}

bool IndexHoldsFolderChange(store::Database& db, const TReportFolderInfo& task) {
  return db.Query("select 1 from folderlist where folderid = ? and prefolderid = ? and foldername = ? and Act = ?",
                  {task.folderid, task.prefolderid, task.foldername, task.act})
             .Count() > 0;
}

}  // namespace vh::sync
