#include "service/recycle_bin.h"

#include <string_view>

#include "service/files.h"

namespace vh::service {
namespace {

// The deleted files of account ?1, all of them when ?2 is NULL, else the one of that row id.
constexpr std::string_view kPurgedFiles =
    "SELECT file_id FROM files WHERE account_id = ?1 AND act = 'D' AND (?2 IS NULL OR file_id = ?2)";

std::optional<std::vector<std::string>> Purge(store::Database& db, std::int64_t account_id,
                                              store::Value file_id) {
  const std::string purged(kPurgedFiles);
  const store::Params params{account_id, file_id};
  std::vector<std::string> named;
  for (auto rows = db.Query("SELECT DISTINCT content_id FROM file_versions WHERE file_id IN (" + purged + ")",
                            params);
       !rows.Eof(); rows.Next())
    named.push_back(rows.AsString("content_id"));
  // Versions first: they are found through their files.
  if (!db.Execute("DELETE FROM file_versions WHERE file_id IN (" + purged + ")", params) ||
      !db.Execute("DELETE FROM files WHERE file_id IN (" + purged + ")", params))
    return std::nullopt;
  return ContentsNoLongerStored(db, account_id, named);
}

}  // namespace

std::optional<std::vector<std::string>> PurgeRecycleBin(store::Database& db, std::int64_t account_id) {
  return Purge(db, account_id, nullptr);
}

std::optional<std::vector<std::string>> PurgeDeletedFile(store::Database& db, std::int64_t account_id,
                                                         std::int64_t file_id) {
  return Purge(db, account_id, file_id);
}

}  // namespace vh::service
