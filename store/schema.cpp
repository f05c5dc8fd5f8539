/*
 * Holds the table definitions of the two SQLite files as raw SQL texts and opens each file with
 * its own text. Each statement can run again on an existing file: tables and indexes are made only
 * when absent. The two one-time data fixes are each guarded by a check in sqlite_master for an
 * index that the next statement creates. After the first run that index exists, so the fixes match
 * no rows.
 */
#include "store/schema.h"

namespace vh::store {
namespace {

// Integer columns are declared exactly INTEGER: the result table reads a column as a number only
// when it is declared so. Everything else is TEXT. Times are local "yyyy-mm-dd hh:nn:ss" texts.
constexpr std::string_view kMainSchema = R"sql(
-- A folder of the account that this computer knows, backup-folder roots included (a root has no
-- prefolderid). Act 'D' marks a folder deleted here or elsewhere.
-- Written by start-up reconciliation (merged from folderlisttmp), change-report application,
-- the folder create/rename/delete workers, the backup folder registry and the path helpers that
-- rebuild local_path. Read by the path and folder-id lookups, change intake, the upload and
-- download workers, the versions and recycle-bin windows and the sharing pages.
CREATE TABLE IF NOT EXISTS folderlist (
  userid INTEGER,
  folderid TEXT,
  prefolderid TEXT,
  foldername TEXT,
  local_path TEXT,
  Act TEXT,
  lastmodifiedtime TEXT,
  pcid INTEGER
);
CREATE UNIQUE INDEX IF NOT EXISTS folderlist_folderid ON folderlist (folderid);
CREATE INDEX IF NOT EXISTS folderlist_local_path ON folderlist (local_path);
CREATE INDEX IF NOT EXISTS folderlist_prefolderid ON folderlist (prefolderid);

-- A folder of the service's index as last downloaded; local_path is always ''.
-- Replaced by every index download. Read by start-up reconciliation, which walks it by
-- prefolderid and merges it into folderlist.
CREATE TABLE IF NOT EXISTS folderlisttmp (
  userid INTEGER,
  folderid TEXT,
  prefolderid TEXT,
  local_path TEXT,
  foldername TEXT,
  Act TEXT,
  lastmodifiedtime TEXT,
  pcid INTEGER
);
CREATE INDEX IF NOT EXISTS folderlisttmp_prefolderid ON folderlisttmp (prefolderid);

-- The current version of one file name within a folder, one row per (folderid, filename); act
-- 'D' keeps the version at which a deletion was applied. A version made elsewhere is recorded
-- once its download has put the content on disk. s3fileid is the content identity; several rows
-- may share one. local_path is the file's path when the version the row names was on disk here
-- (an upload, a download or a deletion applied here); '' while only the index download names it.
-- Written by the index download (merge), change-report application (deletions), start-up
-- reconciliation, the upload and download workers and the file rename/delete workers. Read by
-- those same components, the active-size computation, the versions window and the shared-file
-- links.
CREATE TABLE IF NOT EXISTS localsynchronize (
  userid INTEGER,
  s3fileid TEXT,
  folderid TEXT,
  local_path TEXT,
  act TEXT,
  filename TEXT,
  version INTEGER,
  filesize INTEGER,
  pcid INTEGER,
  lastmodifiedtime TEXT
);
-- Files written before a name was unique may hold it twice: once, before the unique index is
-- made, only the live row with the highest version (the latest written among equals) is kept.
DELETE FROM localsynchronize
WHERE NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'localsynchronize_name')
  AND rowid IN (SELECT id FROM (SELECT rowid AS id, row_number() OVER (
                  PARTITION BY folderid, filename ORDER BY act = 'D', version DESC, rowid DESC) AS n
                FROM localsynchronize) WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS localsynchronize_name ON localsynchronize (folderid, filename);
DROP INDEX IF EXISTS localsynchronize_folder_file;
CREATE INDEX IF NOT EXISTS localsynchronize_s3fileid ON localsynchronize (s3fileid);

-- A backup folder of the account, on any of its computers; lists are shown in id order.
-- Written by the index download and the backup folder registry (add, remove).
-- Read by the backup folders window, the versions window and the shared-file links.
CREATE TABLE IF NOT EXISTS watcherfolderlist (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  userid INTEGER,
  foldername TEXT,
  folderid TEXT,
  lastmodifiedtime TEXT,
  pcid INTEGER
);

-- A backup folder bound on this computer: where its root lies here. Only bindings this computer
-- made (localbindings) come here; the index download holds any other in heldbindings.
-- Written by the index download and the backup folder registry (add, bind, accept, unbind,
-- remove).
-- Read by the controller (refilling watcherpath, shut-down notices), start-up reconciliation,
-- the path helpers and the windows that list backup folders.
CREATE TABLE IF NOT EXISTS localwatcherfolderlist (
  userid INTEGER,
  folderpath TEXT,
  folderid TEXT,
  pcid INTEGER
);

-- A binding the service lists for this computer that this computer did not make (after a
-- reinstall, from another installation signed in as this computer, or a replayed request): the
-- folder is not synced, and nothing is read or written at its path, until the user accepts it.
-- Columns as in localwatcherfolderlist. Replaced by every index download; read and emptied by
-- the backup folder registry (accept, bind, unbind, remove).
CREATE TABLE IF NOT EXISTS heldbindings (
  userid INTEGER,
  folderpath TEXT,
  folderid TEXT,
  pcid INTEGER
);

-- A binding of a backup folder to a local path that this computer made: by adding or binding
-- the folder or accepting a held binding, or, under folderid '', the default folder that
-- sign-in asks for at the desktop path before it knows the folder's id. One path per folder.
-- Written by the backup folder registry and sign-in. Read by the index download, which syncs a
-- binding of the service's list only when it is here and holds the others in heldbindings.
CREATE TABLE IF NOT EXISTS localbindings (
  folderid TEXT PRIMARY KEY,
  folderpath TEXT NOT NULL
);
-- A file from before this record: the bindings it has synchronised (reconciliation put the root
-- in folderlist at that path) count as made here; one it only listed does not. Done once, while
-- the index below, which marks the record as started, is still missing.
INSERT OR IGNORE INTO localbindings(folderid, folderpath)
  SELECT l.folderid, l.folderpath FROM localwatcherfolderlist l
  WHERE NOT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'localbindings_folderpath')
    AND EXISTS (SELECT 1 FROM folderlist f WHERE f.folderid = l.folderid AND ifnull(f.prefolderid, '') = ''
                AND f.local_path = l.folderpath);
CREATE INDEX IF NOT EXISTS localbindings_folderpath ON localbindings (folderpath);

-- A computer of the account. Replaced by every index download.
-- Read by the versions and recycle-bin windows to name the computer of a version.
CREATE TABLE IF NOT EXISTS userpclist (
  userid INTEGER,
  pcname TEXT,
  pcid INTEGER
);

-- One row: the service time of the last index download and the time up to which change reports
-- have been applied. Written by the index download and the change-report poll. Read by the
-- index download (sent back as the last login date) and by the controller when it starts a poll.
CREATE TABLE IF NOT EXISTS userlastupdate (
  userid INTEGER,
  lastupdatetime TEXT,
  reporttime TEXT,
  pcid INTEGER
);

-- A contact group. Written by the index download and the contacts page.
-- Read by the contacts page and the share-members dialog.
CREATE TABLE IF NOT EXISTS vhgroup (
  groupid INTEGER,
  userid INTEGER,
  gname TEXT,
  createtime TEXT DEFAULT (datetime('now','localtime'))
);

-- A contact; groupid 0 means in no group, Activetime is NULL until the contact is first used.
-- Written by the index download, the contacts page and the share invitations.
-- Read by the contacts page ("Recent Contacts" by Activetime) and the share-members dialog.
CREATE TABLE IF NOT EXISTS vhfriend (
  friendid INTEGER,
  userid INTEGER,
  groupid INTEGER,
  fname TEXT,
  email TEXT,
  createtime TEXT DEFAULT (datetime('now','localtime')),
  Activetime TEXT DEFAULT NULL
);

-- A shared folder of this account. Written by the index download, the shared-folders page
-- (share, unshare) and the folder-delete worker. Read by the shared-folders page and the
-- share-members dialog.
CREATE TABLE IF NOT EXISTS sharefolder (
  sharefolderid INTEGER,
  userid INTEGER,
  status INTEGER,
  folderid TEXT,
  username TEXT,
  surname TEXT,
  shareaddr TEXT,
  remark TEXT,
  createtime TEXT DEFAULT (datetime('now','localtime'))
);

-- A member invited to a shared folder. Written by the index download, the share-members dialog,
-- unsharing and the folder-delete worker. Read by the share-members dialog and the
-- shared-folders page.
CREATE TABLE IF NOT EXISTS sharefolderfriend (
  id INTEGER,
  userid INTEGER,
  sharefolderid INTEGER,
  friendid INTEGER,
  email TEXT,
  createtime TEXT DEFAULT (datetime('now','localtime'))
);

-- One event of the client's own history (folder or file added, renamed, restored, deleted,
-- downloaded); logtime is filled on insertion. Written by the upload and download workers and
-- the folder and file workers. Read by the events viewer, which filters on logtime.
CREATE TABLE IF NOT EXISTS operationlog (
  userid INTEGER,
  logtype TEXT,
  proid TEXT,
  selfid TEXT,
  logname TEXT,
  act TEXT,
  filesize INTEGER,
  pcid INTEGER,
  local_path TEXT,
  logtime TEXT DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS operationlog_logtime ON operationlog (logtime);

-- A rename the client is about to make itself (a conflict copy moved aside), so change intake
-- does not take it for the user's. Written by the upload worker, the both-sides check and the
-- conflict helpers. Read, and deleted once matched, by change intake; emptied by every index
-- download.
CREATE TABLE IF NOT EXISTS cannotrenamelist (
  old_localpath TEXT,
  new_localpath TEXT
);
CREATE INDEX IF NOT EXISTS cannotrenamelist_old ON cannotrenamelist (old_localpath);

-- Kept for the layout of existing files: no component reads or writes these rows; unlinking
-- this computer empties them.
-- A per-account setting (unused).
CREATE TABLE IF NOT EXISTS userconfig (
  userid INTEGER,
  name TEXT,
  value TEXT
);
-- A diagnostic line (unused: diagnostics go to the log file).
CREATE TABLE IF NOT EXISTS debuglog (
  logtime TEXT DEFAULT (datetime('now','localtime')),
  message TEXT
);
)sql";

// The shell file holds the watcherpath table alone, with no index, and its text is kept apart from
// the main schema so that each file gets only its own tables.
constexpr std::string_view kShellSchema = R"sql(
-- A backup folder bound on this computer, mirroring localwatcherfolderlist for the file-manager
-- integration. Emptied by the controller at start and refilled after the index download; kept in
-- step by the backup folder registry. Read by the progress monitor and the file-manager
-- integration.
CREATE TABLE IF NOT EXISTS watcherpath (
  folderid TEXT,
  local_path TEXT
);
)sql";

// Joins the data folder and a file name with exactly one slash: "/data" and "/data/" both give
// "/data/Vanehold.db". An empty folder gives the bare name, which the operating system resolves
// against the current working directory.
std::string InFolder(const std::string& app_dir, const char* file) {
  if (app_dir.empty()) return file;
  return app_dir.back() == '/' ? app_dir + file : app_dir + "/" + file;
}

}  // namespace

// The main text first removes duplicate (folderid, filename) rows from localsynchronize and only
// then makes the unique index, because making the index on a file that still holds duplicates
// would fail. Rows sort live before deleted (act = 'D' is 0 for a live row), then by version
// descending, then by rowid descending, and all but the first are deleted. For example, live v3,
// live v5 and deleted v7 of one name keep live v5, and of two live v5 rows the one with the larger
// rowid stays.
std::string_view MainSchema() { return kMainSchema; }
// Both functions hand out views of string constants, which stay valid for the whole run of the
// program.
std::string_view ShellSchema() { return kShellSchema; }

// Returns ownership of the opened database. A DatabaseError from Database::Open passes straight to
// the caller, since nothing here catches it.
std::unique_ptr<Database> OpenMainDatabase(const std::string& app_dir) {
  // On a file made before localbindings existed, the INSERT copies a row of localwatcherfolderlist
  // only when folderlist holds that folder as a root (prefolderid NULL or '') at the same
  // local_path. For example, folder F bound at /data/Docs counts as made here only if the root row
  // of F in folderlist has local_path /data/Docs. INSERT OR IGNORE leaves a folderid that is
  // already recorded untouched.
  return Database::Open(InFolder(app_dir, "Vanehold.db"), kMainSchema);
}

// The shell file sits beside the main one in the same folder and is opened with only the shell
// text, so opening it never creates the main tables there.
std::unique_ptr<Database> OpenShellDatabase(const std::string& app_dir) {
  return Database::Open(InFolder(app_dir, "VhDBEx.db"), kShellSchema);
}

}  // namespace vh::store
