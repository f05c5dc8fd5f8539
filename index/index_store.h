#pragma once

#include <cstdint>

#include "index/index_document.h"
#include "store/database.h"

namespace vh::index {

// Writes a downloaded index into the main database in one transaction on the calling thread's
// connection: folderlisttmp and the account tables are replaced, the files are merged into
// localsynchronize (local paths kept), and userlastupdate takes the reply's time (an empty
// "lastlogintime" table keeps the old row). Of the bindings listed for this computer, those it
// made itself (store/local_bindings) go to localwatcherfolderlist, the others to heldbindings,
// where they wait for the user's acceptance. `userid` and `pcid` are the signed-in account and
// this computer. Any failing statement rolls the whole index back and returns false.
bool StoreIndex(store::Database& db, const IndexDocument& index, std::int64_t userid, std::int64_t pcid);

}  // namespace vh::index
