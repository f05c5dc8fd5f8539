#pragma once

#include "store/database.h"
#include "sync/task_records.h"

namespace vh::sync {

// Reports overlap (a change of the second a report ended comes again), and the first report
// after an index download repeats changes the index already brought. A repeated row is no news:
// it must not be applied again, nor count as a change still on its way here, which would hold
// back the time a folder deletion says this computer has seen (and get the deletion refused).

// The index holds this file change: the same content and version, live or deleted as reported.
bool IndexHoldsFileChange(store::Database& db, const TReportFileInfo& task);

// The index holds this folder as reported: same name, parent and act.
bool IndexHoldsFolderChange(store::Database& db, const TReportFolderInfo& task);

}  // namespace vh::sync
