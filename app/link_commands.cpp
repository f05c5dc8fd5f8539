/*
 * Background commands for the account's public file links, which live on the service, and for the
 * folder listing that the link editor's file picker browses. Each command runs through
 * InBackground and first checks for a signed-in account. Reads from the service get a second
 * attempt after a failure; changes are sent once. Service rows are given the local path and size
 * of their files, and rows whose folder has no path in this computer's index are dropped.
 */
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "app/client_api.h"
#include "app/controller.h"
#include "app/in_background.h"
#include "base/paths.h"
#include "base/text_helpers.h"
#include "index/link_tables.h"
#include "web/link_calls.h"

namespace vh::app {
namespace {

bool SignedIn(Controller& c) { return c.IdentitySnapshot().account_number != 0; }

// The request made up to twice, the second only after a failure.
template <typename Result>
std::optional<Result> TwoAttempts(const std::function<std::optional<Result>()>& request) {
  // The second request is made only when the first gives nothing, and its answer is returned
  // whatever it is.
  if (std::optional<Result> result = request()) return result;
  return request();
}

FileLink LinkOf(Controller& c, const index::LinkRow& row) {
  // The public address is built from the configured base URL and the link's token.
  return {row.id, row.linkname, row.linkaddr, row.summary, row.createtime,
          web::PublicFileLink(c.Web.base_url, row.linkaddr)};
}

// The rows whose folder this computer's index holds, with their path and size here.
std::vector<LinkedFile> FilesOf(store::Database& db, const std::vector<index::LinkFileRow>& rows) {
  std::vector<LinkedFile> files;
  for (const index::LinkFileRow& row : rows) {
    const std::string folder = db.QueryText("select ifnull(local_path,'') from folderlist where folderid = ?", {row.folderid});
    // No act filter is applied, so a folder marked deleted that still has a path here keeps its
    // files in the listing.
    if (folder.empty()) continue;
    LinkedFile file{row.linkinfoid, row.folderid, row.filename, row.downloadcount, row.createtime,
                    base::JoinPath(folder, row.filename), std::nullopt};
    struct stat st {};
    // stat follows links, so a link to a regular file also gets a size; a missing file, or a
    // directory, leaves size_here empty.
    if (stat(file.local_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) file.size_here = st.st_size;
    files.push_back(std::move(file));
  }
  return files;
}

// The live folder of the index that holds the file at `path`; empty when there is none.
std::string FolderIdOf(store::Database& db, const std::string& path) {
  // The parent directory must equal exactly the path of a folderlist row not marked 'D'.
  return db.QueryText("select folderid from folderlist where local_path = ? and ifnull(act,'') <> 'D'",
                      {base::ParentOf(path)});
}

OpenedLink Opened(Controller& c, const web::CheckLinkRequest& request) {
  const auto tables = TwoAttempts<index::LinkTables>([&] { return index::CheckIfShare(c.ServiceCaller(), request); });
  // A failed request and an answer with no link both give the default OpenedLink, whose result is
  // kFailed; only the first link listed is used.
  if (!tables || tables->links.empty()) return {};
  return {LinkResult::kDone, LinkOf(c, tables->links.front()), FilesOf(*c.SqliteDB, tables->files)};
}

// The directories in `path` on disk, by name; links to directories are not followed.
std::vector<std::string> FoldersOnDisk(const std::string& path) {
  std::vector<std::string> names;
  std::error_code ec;
  // increment(ec) keeps the loop from throwing; the first error, including a path that cannot be
  // opened, ends it and keeps the names gathered so far.
  for (auto it = std::filesystem::directory_iterator(path, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    std::error_code kind_ec;
    // symlink_status does not follow links, so a link to a directory is left out; a type that
    // cannot be read is not counted as a directory.
    if (it->symlink_status(kind_ec).type() == std::filesystem::file_type::directory)
      names.push_back(it->path().filename().string());
  }
  // The names are sorted by their bytes, not by locale.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

void ClientApi::ListLinks(Done<LinkListing> done) {
  InBackground(c_, [&c = c_, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({LinkResult::kNotSignedIn, {}});
    const auto rows =
        TwoAttempts<std::vector<index::LinkRow>>([&] { return index::GetLinkInfo(c.ServiceCaller()); });
    // Only after both attempts fail is the listing reported as failed.
    if (!rows) return done({LinkResult::kFailed, {}});
    LinkListing listing{LinkResult::kDone, {}};
    for (const index::LinkRow& row : *rows) listing.links.push_back(LinkOf(c, row));
    done(std::move(listing));
  });
}

void ClientApi::ListLinkFiles(std::int64_t link_id, Done<LinkFilesListing> done) {
  InBackground(c_, [&c = c_, link_id, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({LinkResult::kNotSignedIn, {}});
    const auto rows = TwoAttempts<std::vector<index::LinkFileRow>>(
        [&] { return index::GetShareFile(c.ServiceCaller(), link_id); });
    if (!rows) return done({LinkResult::kFailed, {}});
    done({LinkResult::kDone, FilesOf(*c.SqliteDB, *rows)});
  });
}

void ClientApi::OpenFileLink(std::string path, Done<OpenedLink> done) {
  InBackground(c_, [&c = c_, path = std::move(path), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({LinkResult::kNotSignedIn, {}, {}});
    const std::string folder_id = FolderIdOf(*c.SqliteDB, path);
    // The file must sit in a live folder of the index and have a single safe entry name before
    // anything is sent.
    if (folder_id.empty() || !base::IsSafeEntryName(base::NameOf(path)))
      return done({LinkResult::kNotInBackupFolder, {}, {}});
    // The file's name, a new token and its folder's id go to the service.
    done(Opened(c, {base::NameOf(path), web::NewLinkToken(), folder_id}));
  });
}

void ClientApi::OpenLinkNamed(std::string name, Done<OpenedLink> done) {
  InBackground(c_, [&c = c_, name = std::move(name), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done({LinkResult::kNotSignedIn, {}, {}});
    // kNoFolderId goes in place of a folder, so the link is looked up by name alone.
    done(Opened(c, {name, web::NewLinkToken(), web::kNoFolderId}));
  });
}

void ClientApi::UpdateLink(std::int64_t link_id, std::string name, std::string summary, Done<LinkResult> done) {
  InBackground(c_, [&c = c_, link_id, name = std::move(name), summary = std::move(summary),
                    done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done(LinkResult::kNotSignedIn);
    const std::string trimmed = base::TrimBlanks(name);
    // A name of only blanks is refused before any request; the summary is sent as given,
    // untrimmed.
    if (trimmed.empty()) return done(LinkResult::kEmptyName);
    // A single attempt; a false answer becomes kFailed.
    done(web::UpdateLinkInfo(c.ServiceCaller(), {link_id, trimmed, summary}) ? LinkResult::kDone : LinkResult::kFailed);
  });
}

void ClientApi::AddLinkFile(std::int64_t link_id, std::string path, Done<LinkResult> done) {
  InBackground(c_, [&c = c_, link_id, path = std::move(path), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done(LinkResult::kNotSignedIn);
    const std::string folder_id = FolderIdOf(*c.SqliteDB, path);
    if (folder_id.empty() || !base::IsSafeEntryName(base::NameOf(path))) return done(LinkResult::kNotInBackupFolder);
    // The file is named on the service by its folder id and bare name, never by the path here.
    done(web::AddShareFile(c.ServiceCaller(), {link_id, folder_id, base::NameOf(path)}) ? LinkResult::kDone
                                                                                        : LinkResult::kFailed);
  });
}

void ClientApi::RemoveLinkFile(LinkedFile file, Done<LinkResult> done) {
  InBackground(c_, [&c = c_, file = std::move(file), done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done(LinkResult::kNotSignedIn);
    // The file's own link and folder ids are sent as they are, with no look-up in the local index.
    done(web::DelShareFile(c.ServiceCaller(), {file.link_id, file.folder_id, file.file_name}) ? LinkResult::kDone
                                                                                             : LinkResult::kFailed);
  });
}

void ClientApi::DeleteLink(std::int64_t link_id, Done<LinkResult> done) {
  InBackground(c_, [&c = c_, link_id, done = std::move(done)](std::stop_token) {
    if (!SignedIn(c)) return done(LinkResult::kNotSignedIn);
    done(web::DelLinkInfo(c.ServiceCaller(), link_id) ? LinkResult::kDone : LinkResult::kFailed);
  });
}

void ClientApi::ListBackedUpFolder(std::string path, Done<BackedUpFolder> done) {
  InBackground(c_, [&c = c_, path = std::move(path), done = std::move(done)](std::stop_token) {
    BackedUpFolder folder;
    // An empty path gives an empty, unindexed listing without touching the disk.
    if (path.empty()) return done(std::move(folder));
    // Folders on disk are listed even when the path is not indexed, so the picker can still go
    // further down.
    folder.folders = FoldersOnDisk(path);
    store::Database& db = *c.SqliteDB;
    const std::string folder_id =
        db.QueryText("select folderid from folderlist where local_path = ? and ifnull(act,'') <> 'D'", {path});
    folder.indexed = !folder_id.empty();
    if (!folder.indexed) return done(std::move(folder));
    auto files = db.Query(
        "select filename, ifnull(filesize,0) as filesize from localsynchronize"
        " where folderid = ? and ifnull(act,'') <> 'D' order by filename",
        {folder_id});
    for (; !files.Eof(); files.Next()) {
      const std::string name = files.AsString("filename");
      if (!base::IsSafeEntryName(name)) continue;  // never a path outside the folder
      // The size comes from the index, not from the disk.
      folder.files.push_back({name, files.AsInt("filesize"), base::JoinPath(path, name)});
    }
    done(std::move(folder));
  });
}

}  // namespace vh::app
