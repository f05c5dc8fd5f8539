#include "sync/dispatcher.h"

#include <stdexcept>

#include "store/error_log.h"
#include "sync/upload_order.h"

namespace vh::sync {

void ReportWorkerFailure(const std::string& kind, std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    store::WriteErrorLog(kind, e.what());
  } catch (...) {
    store::WriteErrorLog(kind, "unknown failure");
  }
}

BeforeTake SmallestUploadFirst(TaskList<TUploadFileInfo>& uploads) {
  auto order = std::make_shared<UploadOrder>();
  return [&uploads, order](std::stop_token) {
    order->Arrange(uploads);
    return true;
  };
}

BeforeTake AfterReportFolders(TaskList<TReportFolderInfo>& report_folders) {
  return [&report_folders](std::stop_token stop) { return report_folders.WaitUntilEmpty(stop); };
}

}  // namespace vh::sync
