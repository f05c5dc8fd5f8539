#include "index/index_store.h"

#include <exception>
#include <string>

#include "base/error_log.h"
#include "store/local_bindings.h"

namespace vh::index {
namespace {

using store::Params;
using store::Value;

// A statement that fails ends the whole batch: half an index is worse than the old one.
class Batch {
 public:
  explicit Batch(store::Database& db) : db_(db) {}
  void Run(std::string_view sql, const Params& params = {}) {
    if (!db_.Execute(sql, params)) throw store::DatabaseError("index statement failed: " + std::string(sql));
  }
  store::Database& db() { return db_; }

 private:
  store::Database& db_;
};

void StoreFolders(Batch& batch, const IndexDocument& index, std::int64_t userid) {
  batch.Run("delete from folderlisttmp");
  for (const FolderRow& row : index.folders) {
    batch.Run("insert into folderlisttmp(userid,folderid,prefolderid,local_path,foldername,Act,lastmodifiedtime,pcid) "
              "values(?,?,?,'',?,?,?,?)",
              {userid, row.folderid, row.prefolderid, row.foldername, row.act, row.lastmodifiedtime, row.pcid});
  }
}

// A file this computer knows is updated in place. Its local path, the mark that the version was
// on disk here, stays only while the service still names that version: start-up reconciliation
// reads a missing file with a path as deleted here, one without as not arrived yet. An unknown
// file is inserted without a local path, unless it was deleted elsewhere before this computer
// saw it.
void MergeFiles(Batch& batch, const IndexDocument& index, std::int64_t userid) {
  for (const FileRow& row : index.files) {
    const bool known = batch.db()
                           .Query("select count(*) n from localsynchronize where folderid = ? and filename = ?",
                                  {row.folderid, row.filename})
                           .AsInt("n") > 0;
    if (known) {
      batch.Run("update localsynchronize set local_path = case when version is ? and s3fileid is ? then local_path"
                " else '' end, s3fileid = ?,act = ?,version = ?,pcid = ?,lastmodifiedtime = ?,"
                "filesize = ? where folderid = ? and filename = ?",
                {row.version, row.s3fileid, row.s3fileid, row.act, row.version, row.pcid, row.lastmodifiedtime,
                 row.size, row.folderid, row.filename});
    } else if (row.act != "D") {
      batch.Run("insert into localsynchronize(userid,s3fileid,folderid,local_path,act,filename,version,filesize,"
                "pcid,lastmodifiedtime) values(?,?,?,'',?,?,?,?,?,?)",
                {userid, row.s3fileid, row.folderid, row.act, row.filename, row.version, row.size, row.pcid,
                 row.lastmodifiedtime});
    }
  }
}

// The download time doubles as the point from which change reports continue.
void StoreLastUpdate(Batch& batch, const IndexDocument& index, std::int64_t userid, std::int64_t pcid) {
  for (const std::string& time : index.last_login_times) {
    batch.Run("delete from userlastupdate");
    batch.Run("insert into userlastupdate(userid,lastupdatetime,reporttime,pcid) values(?,?,?,?)",
              {userid, time, time, pcid});
  }
}

// The service's list of this computer's bindings decides where a folder is synced only where
// this computer made the binding itself. Any other (a reinstall, another installation signed in
// as this computer, a replayed request) is held until the user accepts it. The folder names are
// stored first: the default folder is told by its name.
void StoreBindings(Batch& batch, const IndexDocument& index, std::int64_t userid) {
  batch.Run("delete from localwatcherfolderlist");
  batch.Run("delete from heldbindings");
  for (const LocalBackupFolderRow& row : index.local_backup_folders) {
    const Params values{userid, row.folderpath, row.folderid, row.pcid};
    if (store::MadeHere(batch.db(), row.folderid, row.folderpath))
      batch.Run("insert into localwatcherfolderlist(userid,folderpath,folderid,pcid) values(?,?,?,?)", values);
    else
      batch.Run("insert into heldbindings(userid,folderpath,folderid,pcid) values(?,?,?,?)", values);
  }
}

void StoreAccountTables(Batch& batch, const IndexDocument& index, std::int64_t userid) {
  batch.Run("delete from userpclist");
  for (const ComputerRow& row : index.computers) {
    batch.Run("insert into userpclist(userid,pcname,pcid) values(?,?,?)", {userid, row.pcname, row.pcid});
  }
  batch.Run("delete from watcherfolderlist");
  for (const BackupFolderRow& row : index.backup_folders) {
    batch.Run("insert into watcherfolderlist(userid,foldername,folderid,lastmodifiedtime,pcid) values(?,?,?,?,?)",
              {userid, row.foldername, row.folderid, row.lastmodifiedtime, row.pcid});
  }
  StoreBindings(batch, index, userid);
}

// Contacts, groups and shares carry their own userid column.
void StoreContactTables(Batch& batch, const IndexDocument& index) {
  batch.Run("delete from vhgroup");
  for (const GroupRow& row : index.groups) {
    batch.Run("insert into vhgroup(groupid,userid,gname,createtime) values(?,?,?,?)",
              {row.id, row.userid, row.gname, row.createtime});
  }
  batch.Run("delete from vhfriend");
  for (const ContactRow& row : index.contacts) {
    const Value active = row.activetime ? Value(*row.activetime) : Value(nullptr);
    batch.Run("insert into vhfriend(friendid,userid,groupid,fname,email,createtime,Activetime) values(?,?,?,?,?,?,?)",
              {row.id, row.userid, row.groupid, row.fname, row.email, row.createtime, active});
  }
  batch.Run("delete from sharefolder");
  for (const ShareRow& row : index.shares) {
    batch.Run("insert into sharefolder(sharefolderid,userid,status,folderid,username,surname,shareaddr,remark,"
              "createtime) values(?,?,?,?,?,?,?,?,?)",
              {row.id, row.userid, row.status, row.folderid, row.username, row.surname, row.shareaddr, row.remark,
               row.createtime});
  }
  batch.Run("delete from sharefolderfriend");
  for (const ShareMemberRow& row : index.share_members) {
    batch.Run("insert into sharefolderfriend(id,userid,sharefolderid,friendid,email,createtime) values(?,?,?,?,?,?)",
              {row.id, row.userid, row.sharefolderid, row.friendid, row.email, row.createtime});
  }
}

}  // namespace

bool StoreIndex(store::Database& db, const IndexDocument& index, std::int64_t userid, std::int64_t pcid) {
  try {
    store::Transaction transaction(db);
    Batch batch(db);
    StoreFolders(batch, index, userid);
    MergeFiles(batch, index, userid);
    StoreLastUpdate(batch, index, userid, pcid);
    StoreAccountTables(batch, index, userid);
    StoreContactTables(batch, index);
    transaction.Commit();
    return true;
  } catch (const std::exception& e) {  // the transaction has rolled back on the way out
    base::WriteErrorLog("StoreIndex", e.what());
    return false;
  }
}

}  // namespace vh::index
