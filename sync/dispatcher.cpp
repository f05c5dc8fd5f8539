/*
 * Holds the non-template pieces of the dispatchers: failure logging and two before-take hooks, one
 * ordering uploads and one gating report files.
 */
#include "sync/dispatcher.h"

#include <stdexcept>

#include "base/error_log.h"
#include "sync/upload_order.h"

namespace vh::sync {

void ReportWorkerFailure(const std::string& kind, std::exception_ptr failure) {
  try {
    // Rethrown only to reach the message of whatever type escaped.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    base::WriteErrorLog(kind, e.what());
  } catch (...) {
    base::WriteErrorLog(kind, "unknown failure");
  }
}

BeforeTake SmallestUploadFirst(TaskList<TUploadFileInfo>& uploads) {
  auto order = std::make_shared<UploadOrder>();
  // The order object is shared by every copy of the hook, so its state lasts from one take to the
  // next.
  return [&uploads, order](std::stop_token) {
    order->Arrange(uploads);
    return true;
  };
}

BeforeTake AfterReportFolders(TaskList<TReportFolderInfo>& report_folders,
                              platform::BoundedSemaphore& folder_slots, int slots) {
  return [&report_folders, &folder_slots, slots](std::stop_token stop) {
    for (;;) {
      if (!report_folders.WaitUntilEmpty(stop)) return false;
      // Every slot back: no folder report is still being applied.
      if (folder_slots.Count() >= slots) return true;
      if (!platform::SleepFor(stop, kSlotRetryPause)) return false;
    }
  };
}

}  // namespace vh::sync
