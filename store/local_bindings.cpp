#include "store/local_bindings.h"

namespace vh::store {
namespace {

// The record's key for the default folder, whose id sign-in does not learn.
constexpr const char* kDefaultFolderKey = "";

}  // namespace

bool IsDefaultFolderName(std::string_view name) { return name == "MyVaneHold" || name == "My Vanehold"; }

bool RecordBinding(Database& db, const std::string& folder_id, const std::string& path) {
  return db.Execute("insert or replace into localbindings(folderid,folderpath) values(?,?)", {folder_id, path});
}

bool RecordDefaultFolderBinding(Database& db, const std::string& path) {
  return RecordBinding(db, kDefaultFolderKey, path);
}

bool ForgetBinding(Database& db, const std::string& folder_id) {
  return db.Execute("delete from localbindings where folderid = ?", {folder_id});
}

bool MadeHere(Database& db, const std::string& folder_id, const std::string& path) {
  if (folder_id.empty()) return false;  // no folder has it; the default folder's key must not match
  if (db.Query("select 1 from localbindings where folderid = ? and folderpath = ?", {folder_id, path}).Count() > 0)
    return true;
  return db.Query("select 1 from localbindings where folderid = ? and folderpath = ?", {kDefaultFolderKey, path})
                 .Count() > 0 &&
         IsDefaultFolderName(db.QueryText("select foldername from watcherfolderlist where folderid = ?", {folder_id}));
}

}  // namespace vh::store
