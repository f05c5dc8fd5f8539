/*
 * Background commands for file history, the recycle bin, restores, purges and the client's own
 * event log. Each command runs through InBackground and treats account number 0 as signed out.
 * Service calls go through the index and web helpers, and the rows that come back are given local
 * knowledge from the SQLite index: computer names and paths here. A restore writes nothing itself;
 * it fills a download task and appends it to DownloadFileList for the download worker. The event
 * log is read and cleared only in the local operationlog table.
 */
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/client_api.h"
#include "app/controller.h"
#include "app/in_background.h"
#include "base/digest.h"
#include "base/paths.h"
#include "index/history_calls.h"
#include "sync/index_record.h"
#include "watch/index_lookup.h"

namespace vh::app {
namespace {

// The name comes from the local userpclist table, not from the service.
std::string ComputerName(store::Database& db, std::int64_t computer_id) {
  return db.QueryText("select pcname from userpclist where pcid = ?", {computer_id});
}

// The listed rows with what this computer knows of them: the computer's name, and the path the
// file had here (its folder's, live or deleted) unless `local_path` is given.
std::vector<FileVersion> VersionsOf(store::Database& db, const index::FileHistory& history,
                                    const std::string& local_path = {}) {
  // A given local_path is used for every row, older versions included. Otherwise each row's path
  // is built from its folder's path with no act filter, so a folder marked deleted that still has
  // a path gives one; for example "/home/u/Docs" and "a.txt" give that folder joined with "a.txt".
  std::vector<FileVersion> versions;
  for (const index::FileRow& row : history.rows) {
    FileVersion v{.object_id = row.s3fileid,
                  .folder_id = row.folderid,
                  .file_name = row.filename,
                  .act = row.act,
                  .version = row.version,
                  .size = row.size,
                  .computer_id = row.pcid,
                  .computer_name = ComputerName(db, row.pcid),
                  .service_time = row.lastmodifiedtime,
                  .local_path = local_path};
    if (v.local_path.empty()) {
      // ifnull turns a NULL path into empty text, so a folder with no path here leaves local_path
      // empty.
      const std::string folder = db.QueryText("select ifnull(local_path,'') from folderlist where folderid = ?", {row.folderid});
      if (!folder.empty()) v.local_path = base::JoinPath(folder, row.filename);
    }
    versions.push_back(std::move(v));
  }
  return versions;
}

// The request made up to `attempts` times, each further one only after a failure.
template <typename Request>
std::optional<index::FileHistory> Attempt(int attempts, Request request) {
  // With attempts 2 there are at most two requests; with 0 or less there are none, and the result
  // is nullopt.
  for (int i = 0; i < attempts; ++i)
    if (std::optional<index::FileHistory> history = request()) return history;
  return std::nullopt;
}

HistoryListing VersionsOfFolderFile(Controller& c, const std::string& folder_id, const std::string& name,
                                    const std::string& local_path, int attempts, std::chrono::milliseconds timeout) {
  const std::optional<index::FileHistory> history = Attempt(attempts, [&] {
    return index::GetPreviousVersions(c.ServiceCaller(), {folder_id, name}, timeout);
  });
  // A failure carries no rows.
  if (!history) return {HistoryResult::kFailed, {}};
  return {HistoryResult::kListed, VersionsOf(*c.SqliteDB, *history, local_path)};
}

// Account number 0 stands for no signed-in account in every command here.
bool SignedIn(Controller& c) { return c.IdentitySnapshot().account_number != 0; }

// The service answers "0" both for a failure and for a purge that left the account nothing
// stored: the recycle bin says which (`purged` tells, from its rows, whether the purge happened).
PurgeOutcome PurgeOutcomeOf(Controller& c, std::int64_t used_bytes,
                            const std::function<bool(const std::vector<index::FileRow>&)>& purged) {
  // Any nonzero answer is taken as done at once. Only 0 costs a recycle-bin fetch. If that fetch
  // fails or its rows show the purge did not happen, the default outcome (not done, 0 bytes) is
  // returned and the account's usage is left alone.
  if (used_bytes == 0) {
    const std::optional<index::FileHistory> bin = index::GetDeleteVersions(c.ServiceCaller(), web::kDeletedFilesTimeout);
    if (!bin || !purged(bin->rows)) return {};
  }
  // The controller's account usage follows the service's answer, so a later display shows the
  // bytes left.
  c.account.used_bytes = used_bytes;
  return {true, used_bytes};
}

// The content of the file at `path` now; empty when there is no readable file.
std::string ContentHere(const std::string& path) {
  // Existence is tested first, so a missing file gives empty text without a digest.
  return access(path.c_str(), F_OK) == 0 ? base::MD5File(path) : std::string();
}

// Where the restore writes, with the folder its path is reached from; nothing when the request
// names no place it may write.
std::optional<RestoreResult> PlaceRestore(store::Database& db, const RestoreRequest& request,
                                          sync::TDownloadFileInfo& task) {
  const FileVersion& v = request.version;
  // The name is checked before any path is built from it, so a name from the service cannot lead
  // outside the target folder.
  if (!base::IsSafeEntryName(v.file_name)) return RestoreResult::kNotInBackupFolder;
  if (request.to_folder.empty()) {
    const std::string root = watch::BackupRootOf(db, v.local_path);
    // An in-place restore needs a path under a backup root held here whose last component is the
    // version's own name, so a version of "a.txt" cannot be written over ".../b.txt".
    if (root.empty() || base::NameOf(v.local_path) != v.file_name) return RestoreResult::kNotInBackupFolder;
    task.ChosenFolder = root;
    task.FullFilename = v.local_path;
    return std::nullopt;
  }
  std::error_code ec;
  // canonical fails for a path that does not exist and resolves "..", "." and links, so
  // "/tmp/x/../y" becomes "/tmp/y" before the directory test.
  const std::filesystem::path folder = std::filesystem::canonical(request.to_folder, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) return RestoreResult::kNoSuchFolder;
  task.ChosenFolder = folder.string();
  // The restored file keeps its own name inside the chosen folder.
  task.FullFilename = base::JoinPath(folder.string(), v.file_name);
  return std::nullopt;
}

}  // namespace

void ClientApi::ListVersions(std::string path, Done<HistoryListing> done) {
  InBackground(c_, [&c = c_, path = std::move(path), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({HistoryResult::kNotSignedIn, {}});
    const std::string folder_id = c.SqliteDB->QueryText(
        "select folderid from folderlist where local_path = ? and ifnull(act,'') <> 'D'", {base::ParentOf(path)});
    if (folder_id.empty()) return done({HistoryResult::kNotInBackupFolder, {}});
    done(VersionsOfFolderFile(c, folder_id, base::NameOf(path), path, 2, web::kVersionsTimeout));
  });
}

void ClientApi::ListDeletedFiles(Done<HistoryListing> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({HistoryResult::kNotSignedIn, {}});
    // The deleted-files listing gets two attempts.
    const std::optional<index::FileHistory> history = Attempt(2, [&] {
      return index::GetDeleteVersions(c.ServiceCaller(), web::kDeletedFilesTimeout);
    });
    if (!history) return done({HistoryResult::kFailed, {}});
    // No path is given, so each deleted file's path comes from its folder.
    done({HistoryResult::kListed, VersionsOf(*c.SqliteDB, *history)});
  });
}

void ClientApi::ListDeletedVersions(FileVersion deleted, Done<HistoryListing> done) {
  InBackground(c_, [&c = c_, deleted = std::move(deleted), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({HistoryResult::kNotSignedIn, {}});
    // Versions of a deleted file get five attempts and their own timeout; the deleted row's path
    // is reused for every version.
    done(VersionsOfFolderFile(c, deleted.folder_id, deleted.file_name, deleted.local_path, 5,
                              web::kDeletedFileVersionsTimeout));
  });
}

void ClientApi::Restore(RestoreRequest request, Done<RestoreOutcome> done) {
  InBackground(c_, [&c = c_, request = std::move(request), done = std::move(done)](std::stop_token) {
    // One snapshot, so the account number, account name and computer number written into the task
    // belong together.
    const Identity who = c.IdentitySnapshot();
    if (who.account_number == 0) return done({RestoreResult::kNotSignedIn, {}, false});
    sync::TDownloadFileInfo task;
    if (const std::optional<RestoreResult> refused = PlaceRestore(*c.SqliteDB, request, task))
      return done({*refused, {}, false});
    const FileVersion& v = request.version;
    RestoreOutcome outcome{RestoreResult::kQueued, task.FullFilename, false};
    const std::string here = ContentHere(task.FullFilename);
    // The version's object_id is its MD5, so equal digests mean the target already holds that
    // content and nothing is queued.
    if (here == v.object_id) return done({RestoreResult::kAlreadyThere, task.FullFilename, false});
    // Only the backed-up content of the file itself may be replaced: the service keeps it.
    const std::string backed_up =
        request.to_folder.empty() ? sync::LiveContentOf(*c.SqliteDB, v.folder_id, v.file_name) : std::string();
    if (!here.empty() && here == backed_up) task.LocalFileMD5 = here;
    // For example, an in-place target with digest X, whose backed-up content is also X, gets
    // LocalFileMD5 X and keeps nothing; a target with digest Y that differs keeps its copy; a
    // missing target sets neither.
    outcome.keeps_local_copy = !here.empty() && task.LocalFileMD5.empty();
    task.Userid = who.account_number;
    task.UserName = who.account_name;
    task.s3fileid = v.object_id;
    task.folderid = v.folder_id;
    task.FileName = v.file_name;
    task.version = v.version;
    task.filesize = v.size;
    task.pcid = who.computer_number;
    task.Restore = true;
    // done reports kQueued once the task is in the list, before any download has happened.
    c.DownloadFileList.Append(std::move(task));
    done(outcome);
  });
}

void ClientApi::PurgeDeletedFile(FileVersion deleted, Done<PurgeOutcome> done) {
  InBackground(c_, [&c = c_, deleted = std::move(deleted), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({});
    done(PurgeOutcomeOf(c, web::EmptyDeletedFiles_onefile(c.ServiceCaller(), {deleted.folder_id, deleted.file_name}),
                        [&deleted](const std::vector<index::FileRow>& rows) {
                          // The single-file purge counts as done when no row in the bin has the
                          // same folder and file name.
                          return std::none_of(rows.begin(), rows.end(), [&](const index::FileRow& row) {
                            return row.folderid == deleted.folder_id && row.filename == deleted.file_name;
                          });
                        }));
  });
}

void ClientApi::EmptyRecycleBin(Done<PurgeOutcome> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({});
    done(PurgeOutcomeOf(c, web::EmptyDeletedFiles(c.ServiceCaller()),
                        [](const std::vector<index::FileRow>& rows) { return rows.empty(); }));
  });
}

void ClientApi::ListEvents(EventQuery query, Done<std::vector<EventRow>> done) {
  InBackground(c_, [&c = c_, query = std::move(query), done = std::move(done)](std::stop_token) {
    std::vector<EventRow> events;
    // The before filter compares full stored times with a bare date, so a time on that date ("D
    // hh:nn:ss") sorts after "D" and is left out. A limit of -1 means no limit in SQLite. rowid
    // breaks ties between equal times, latest insert first.
    store::ResultTable rows = c.SqliteDB->Query(
        "select substr(ifnull(logtime,''),1,19) as logtime, ifnull(logtype,'') as logtype, ifnull(act,'') as act,"
        " ifnull(logname,'') as logname, ifnull(filesize,0) as filesize, ifnull(local_path,'') as local_path"
        " from operationlog where (?1 = '' or logtime < ?1) and (?2 = '' or logtype = ?2)"
        " and (?3 = '' or act = ?3 collate nocase) order by logtime desc, rowid desc limit ?4",
        {query.before, query.logtype, query.act, static_cast<std::int64_t>(query.limit > 0 ? query.limit : -1)});
    for (; !rows.Eof(); rows.Next())
      events.push_back({rows.AsString("logtime"), rows.AsString("logtype"), rows.AsString("act"),
                        rows.AsString("logname"), rows.AsInt("filesize"), rows.AsString("local_path")});
    done(std::move(events));
  });
}

void ClientApi::EmptyEvents(Done<bool> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    // done gets Execute's own success value.
    done(c.SqliteDB->Execute("delete from operationlog"));
  });
}

}  // namespace vh::app
