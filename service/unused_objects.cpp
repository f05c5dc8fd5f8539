/*
 * Deletes stored objects for contents that no version of the account names any longer. Contents
 * still named are skipped, and each failed delete is logged without stopping the loop.
 */
#include "service/unused_objects.h"

#include "base/error_log.h"
#include "service/files.h"
#include "service/s3_access.h"
#include "service/s3_objects.h"

namespace vh::service {

void DeleteUnusedObjects(ServiceContext& context, std::int64_t account,
                         const std::vector<std::string>& contents) {
  // With no object store configured, nothing is deleted.
  if (context.objects == nullptr) return;
  for (const std::string& content : contents) {
    if (AccountStoresContent(context.db, account, content)) continue;
    if (context.objects->DeleteObject(kSharedBucket, SharedKeyPrefix(account) + content) ==
        StoreResult::Failed)
      base::WriteErrorLog("UnusedObjects", "an object no version names was not deleted");
  }
}

}  // namespace vh::service
