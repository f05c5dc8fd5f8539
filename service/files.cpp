/*
 * Keeps each file name's current row in files and every stored version in file_versions, and
 * decides where an upload report lands. RecordUpload finds the name's row and picks one case:
 * deleted folder, folder holding the name, new name, restore, same content, newer version or
 * conflict. StoreVersion then updates or inserts the current row and adds a version row. Conflict
 * copies and files moved aside for folders take names from ConflictNameWhere, which adds a counter
 * until the name is free. The caller holds the transaction for the writers.
 */
#include "service/files.h"

#include <algorithm>

#include "service/folder_tree.h"

namespace vh::service {
namespace {

constexpr std::string_view kFileColumns =
    "file_id, folder_id, file_name, version, content_id, size, act, computer_id, modified_at";

// The values are read by column name, so any column used here must be among those that
// kFileColumns selects.
FileRow ReadFileRow(const store::ResultTable& rows) {
  return {rows.AsInt("file_id"),    rows.AsString("folder_id"), rows.AsString("file_name"),
          rows.AsInt("version"),    rows.AsString("content_id"), rows.AsInt("size"),
          rows.AsString("act"),     rows.AsInt("computer_id"),  rows.AsString("modified_at")};
}

// Stores the report's content as the next version of `existing` (or the first version of a new
// row named `name`) with change code `act`; every version gets its own row.
std::optional<FileRow> StoreVersion(store::Database& db, const UploadReport& report,
                                    const std::optional<FileRow>& existing, std::string_view name,
                                    std::string_view act, const std::string& now) {
  FileRow row{0, report.folder_id, std::string(name), 1, report.content_id, report.size,
              std::string(act), report.computer_id, now};
  if (existing) {
    row.id = existing->id;
    // For example, an existing row at version 4 becomes version 5 in place, keeping its file_id,
    // and the version row records 5.
    row.version = existing->version + 1;
    if (!db.Execute("UPDATE files SET version = ?, content_id = ?, size = ?, act = ?, "
                    "computer_id = ?, modified_at = ? WHERE file_id = ?",
                    {row.version, row.content_id, row.size, row.act, row.computer_id, now, row.id}))
      return std::nullopt;
  } else {
    auto inserted = db.Query(
        "INSERT INTO files (account_id, folder_id, file_name, version, content_id, size, act, "
        "computer_id, modified_at) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?) RETURNING file_id",
        {report.account_id, row.folder_id, row.name, row.content_id, row.size, row.act,
         row.computer_id, now});
    // With no returned id the insert did not happen, and no version row is written.
    if (inserted.Eof()) return std::nullopt;
    row.id = inserted.AsInt("file_id");
  }
  // This runs for both branches, so file_versions holds one row per version, the first included;
  // AccountStoresContent and FileHadContent search it.
  if (!db.Execute("INSERT INTO file_versions (file_id, version, content_id, size, computer_id, "
                  "stored_at, act) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {row.id, row.version, row.content_id, row.size, row.computer_id, now, row.act}))
    return std::nullopt;
  return row;
}

std::optional<UploadOutcome> Stored(UploadCode code, std::optional<FileRow> row) {
  if (!row) return std::nullopt;
  // conflict_name and stored_at stay empty; only a conflict fills them.
  return UploadOutcome{code, std::move(*row), "", ""};
}

// Both are kept: the client's content becomes a new file under a conflict name, and `kept` is
// what the name holds (nothing when a folder holds it).
std::optional<UploadOutcome> StoreAsConflictCopy(store::Database& db, const UploadReport& report,
                                                 std::string_view computer_name, const std::string& now,
                                                 FileRow kept) {
  const std::string name = ConflictName(db, report.folder_id, computer_name, now, report.name);
  // The copy is always a new row at version 1 with act "A", whatever state the original name is
  // in.
  auto copy = StoreVersion(db, report, std::nullopt, name, "A", now);
  if (!copy) return std::nullopt;
  return UploadOutcome{UploadCode::Conflict, std::move(kept), name, copy->modified_at};
}

}  // namespace

std::optional<FileRow> FindFile(store::Database& db, std::string_view folder_id,
                                std::string_view name) {
  auto rows = db.Query("SELECT " + std::string(kFileColumns) +
                           " FROM files WHERE folder_id = ? AND file_name = ?",
                       {std::string(folder_id), std::string(name)});
  if (rows.Eof()) return std::nullopt;
  return ReadFileRow(rows);
}

bool AccountStoresContent(store::Database& db, std::int64_t account_id,
                          std::string_view content_id) {
  return !db.Query("SELECT 1 FROM file_versions v JOIN files f ON f.file_id = v.file_id "
                   "WHERE v.content_id = ? AND f.account_id = ? LIMIT 1",
                   {std::string(content_id), account_id})
              .Eof();
}

std::vector<std::string> ContentsNoLongerStored(store::Database& db, std::int64_t account_id,
                                                const std::vector<std::string>& contents) {
  std::vector<std::string> unused;
  // This makes one query per content and keeps the input's order in the result.
  for (const std::string& content : contents)
    if (!AccountStoresContent(db, account_id, content)) unused.push_back(content);
  return unused;
}

bool FileHadContent(store::Database& db, std::string_view folder_id, std::string_view name,
                    std::string_view content_id) {
  return !db.Query("SELECT 1 FROM file_versions v JOIN files f ON f.file_id = v.file_id "
                   "WHERE f.folder_id = ? AND f.file_name = ? AND v.content_id = ? LIMIT 1",
                   {std::string(folder_id), std::string(name), std::string(content_id)})
              .Eof();
}

bool MarkFileDeleted(store::Database& db, std::string_view folder_id, std::string_view name,
                     std::int64_t computer_id, const std::string& now) {
  // The condition on act leaves deleted rows as they are; version rows are not touched.
  return db.Execute("UPDATE files SET act = 'D', modified_at = ?, computer_id = ? "
                    "WHERE folder_id = ? AND file_name = ? AND act <> 'D'",
                    {now, computer_id, std::string(folder_id), std::string(name)});
}

std::string ConflictName(store::Database& db, std::string_view folder_id,
                         std::string_view computer_name, const std::string& now,
                         std::string_view name) {
  return ConflictNameWhere(computer_name, now, name, [&](const std::string& candidate) {
    return FindFile(db, folder_id, candidate).has_value() || FindLiveSubFolder(db, folder_id, candidate).has_value();
  });
}

std::string ConflictNameWhere(std::string_view computer_name, const std::string& now, std::string_view name,
                              const std::function<bool(const std::string&)>& taken) {
  std::string computer(computer_name);
  std::replace(computer.begin(), computer.end(), '/', '_');
  std::replace(computer.begin(), computer.end(), '\0', '_');
  // Keeps only the digits of now, whatever separators it has; for example, "12:30:05" gives
  // "123005".
  std::string stamp;
  std::copy_if(now.begin(), now.end(), std::back_inserter(stamp),
               [](char c) { return c >= '0' && c <= '9'; });
  std::string candidate = computer + "_" + stamp + "_" + std::string(name);
  // n starts at 2 because the unsuffixed candidate counts as the first, so the first retry reads
  // like "pc_123005-2_a.txt". The loop ends only when taken returns false.
  for (int n = 2; taken(candidate); ++n)
    candidate = computer + "_" + stamp + "-" + std::to_string(n) + "_" + std::string(name);
  return candidate;
}

bool MoveLiveFileAside(store::Database& db, std::string_view folder_id, std::string_view name,
                       std::string_view computer_name, const std::string& now) {
  const std::optional<FileRow> row = FindFile(db, folder_id, name);
  // Nothing to move: an unknown name, or one already in the recycle bin, reports success.
  if (!row || row->act == "D") return true;
  UploadReport copy;
  // FileRow does not carry the account, but StoreVersion's insert needs it, so it is read from the
  // row.
  copy.account_id = db.Query("SELECT account_id FROM files WHERE file_id = ?", {row->id}).AsInt("account_id");
  copy.folder_id = std::string(folder_id);
  copy.content_id = row->content_id;
  copy.size = row->size;
  // name and known_version stay unset: with no existing row, StoreVersion takes the name as an
  // argument and ignores known_version.
  copy.computer_id = kNoComputer;
  const std::string aside = ConflictName(db, folder_id, computer_name, now, name);
  // The && stops at the first failure, so no copy is stored when the deletion fails.
  return MarkFileDeleted(db, folder_id, name, kNoComputer, now) &&
         StoreVersion(db, copy, std::nullopt, aside, "A", now).has_value();
}

std::optional<UploadOutcome> RecordUpload(store::Database& db, const UploadReport& report,
                                          std::string_view computer_name, const std::string& now) {
  const std::optional<FileRow> row = FindFile(db, report.folder_id, report.name);
  if (report.folder_deleted) {
    // Kept, but in the recycle bin with its folder; the same content is not stored twice.
    if (row && row->content_id == report.content_id)
      return UploadOutcome{UploadCode::InDeletedFolder, *row, "", ""};
    // Otherwise the content is stored as the next version, or the first, with act "D": it is kept
    // but not live.
    return Stored(UploadCode::InDeletedFolder, StoreVersion(db, report, row, report.name, "D", now));
  }
  // A live folder took the name while the file was away (made, or moved there, elsewhere): one
  // name cannot be both on a disk, so the file yields as it would to a newer version.
  if ((!row || row->act == "D") && FindLiveSubFolder(db, report.folder_id, report.name))
    return StoreAsConflictCopy(db, report, computer_name, now, FileRow{});
  if (!row)
    return Stored(UploadCode::NewName, StoreVersion(db, report, row, report.name, "A", now));
  if (row->act == "D")
    return Stored(UploadCode::Restored, StoreVersion(db, report, row, report.name, "R", now));
  // This is checked before versions, so a client reporting the current content again gets
  // SameContent whatever known_version it sent.
  if (row->content_id == report.content_id) return UploadOutcome{UploadCode::SameContent, *row, "", ""};
  // For example, with stored version 3, a client holding 3 or more gets version 4 stored, while
  // one holding 2 gets a conflict copy.
  if (report.known_version >= row->version)
    return Stored(UploadCode::NewVersion, StoreVersion(db, report, row, report.name, "E", now));
  // Another computer stored a version the client has not seen: both are kept, the client's
  // content under a name of its own, and the current version is left as it is.
  return StoreAsConflictCopy(db, report, computer_name, now, *row);
}

}  // namespace vh::service
