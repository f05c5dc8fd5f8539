/*
 * Writes and reads a file name's row in the local index, kept as one row per folder id and file
 * name.
 */
#include "sync/index_record.h"

namespace vh::sync {

bool RecordIndexedVersion(store::Database& db, const IndexedVersion& v) {
  // The update is skipped when the stored version is higher, and a row with no version counts as
  // 0. For example, a stored version 5 against an incoming 4 keeps 5, while an incoming 5 rewrites
  // the row.
  return db.Execute(
      "insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize,pcid,"
      "lastmodifiedtime) values(?,?,?,?,?,?,?,?,?,?)"
      " on conflict(folderid, filename) do update set s3fileid = excluded.s3fileid, act = excluded.act,"
      " local_path = excluded.local_path,"
      " version = excluded.version, filesize = excluded.filesize, pcid = excluded.pcid,"
      " lastmodifiedtime = excluded.lastmodifiedtime"
      " where ifnull(localsynchronize.version, 0) <= excluded.version",
      {v.userid, v.s3fileid, v.folderid, v.local_path, v.act, v.filename, v.version, v.filesize, v.pcid,
       v.lastmodifiedtime});
}

std::string LiveContentOf(store::Database& db, const std::string& folderid, const std::string& filename) {
  return db.QueryText(
      "select s3fileid from localsynchronize where folderid = ? and filename = ? and ifnull(act,'') <> 'D'",
      {folderid, filename});
}

}  // namespace vh::sync
