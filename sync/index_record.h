#pragma once

#include <cstdint>
#include <string>

#include "store/database.h"

namespace vh::sync {

// One version of a file name as the index records it.
struct IndexedVersion {
  std::int64_t userid = 0;
  std::string folderid, filename;
  // The file's path: the version was on disk here (start-up reconciliation reads a missing
  // file with a path as deleted here, one without as not arrived yet).
  std::string local_path;
  std::string s3fileid, act;
  std::int64_t version = 0;
  std::int64_t filesize = 0;
  std::int64_t pcid = 0;
  std::string lastmodifiedtime;
};

// Records the version as the name's one row, in a single statement so that two writers at once
// cannot make two rows. A row already naming a later version is left as it is: workers finish
// in any order.
bool RecordIndexedVersion(store::Database& db, const IndexedVersion& v);

// The content the index holds for a live (not deleted) name; empty when it has none.
std::string LiveContentOf(store::Database& db, const std::string& folderid, const std::string& filename);

}  // namespace vh::sync
