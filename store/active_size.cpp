#include "store/active_size.h"

#include "base/error_log.h"

namespace vh::store {
namespace {

// TEMP: the work table lives in the calling thread's own connection, so two threads computing at
// once each get their own and cannot drop the other's half-way.
constexpr const char* kCreateWorkTable =
    "CREATE TEMP TABLE tmpUserActiveSize ([ID] INTEGER PRIMARY KEY,[filesize] INTEGER DEFAULT 0);";
constexpr const char* kDropWorkTable = "DROP TABLE IF EXISTS temp.tmpUserActiveSize";

// Fills the work table with the largest size of each content and sums it.
std::optional<std::int64_t> SumWorkTable(Database& db) {
  if (!db.Execute("insert into tmpUserActiveSize(filesize) "
                  "select max(filesize) from localsynchronize group by s3fileid")) {
    return std::nullopt;
  }
  ResultTable sum = db.Query("select sum(filesize) ActiveSize from tmpUserActiveSize");
  if (sum.Count() == 0) return std::nullopt;
  return sum.AsInt("ActiveSize");  // NULL (no rows at all) reads as 0
}

}  // namespace

std::optional<std::int64_t> GetActiveSize(Database& db) {
  try {
    if (db.TableExists("tmpUserActiveSize")) db.Execute(kDropWorkTable);  // left by an earlier failure
    if (!db.Execute(kCreateWorkTable)) return std::nullopt;
    std::optional<std::int64_t> size = SumWorkTable(db);
    db.Execute(kDropWorkTable);
    return size;
  } catch (const DatabaseError& e) {
    base::WriteErrorLog("GetActiveSize", e.what());
    db.Execute(kDropWorkTable);
    return std::nullopt;
  }
}

}  // namespace vh::store
