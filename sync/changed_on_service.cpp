/*
 * Answers with a single recursive SQL query over the index tables.
 */
#include "sync/changed_on_service.h"

namespace vh::sync {

// The recursive part walks folderlisttmp down from folder_id through children not marked D. One
// branch finds a live file row with no local path; the other finds a folder in the tree, other
// than the root, with no live folderlist row. Limit 1 stops at the first hit.
bool ChangedOnServiceWithin(store::Database& db, const std::string& folder_id) {
  return db.Query(
                 "with recursive tree(id) as ("
                 " select ?"
                 " union"
                 " select t.folderid from folderlisttmp t join tree on t.prefolderid = tree.id"
                 " where ifnull(t.act, '') <> 'D')"
                 " select 1 from localsynchronize f where f.folderid in (select id from tree)"
                 " and ifnull(f.act, '') <> 'D' and ifnull(f.local_path, '') = ''"
                 " union all"
                 " select 1 from folderlisttmp t where t.folderid in (select id from tree) and t.folderid <> ?"
                 " and not exists (select 1 from folderlist l where l.folderid = t.folderid"
                 " and ifnull(l.act, '') <> 'D')"
                 " limit 1",
                 {folder_id, folder_id})
             .Count() > 0;
}

}  // namespace vh::sync
