#include "sync/worker_frame.h"

#include <mutex>

namespace vh::sync {

WorkerFrame::WorkerFrame(TaskEngine& engine, platform::BoundedSemaphore& slots,
                         WorkerCounting counting)
    : engine_(engine), slots_(slots), counting_(counting) {
  std::lock_guard lock(engine_.TaskCountLock);
  Adjust(+1);
}

WorkerFrame::~WorkerFrame() {
  {
    std::lock_guard lock(engine_.TaskCountLock);
    Adjust(-1);
    if (completion_ != nullptr) ++*completion_;
  }
  // A worker started without taking a slot (a comparison started by another worker) finds the
  // semaphore full; the refused release is what keeps the limit intact then.
  slots_.Release(1);
}

void WorkerFrame::Adjust(int delta) {
  if (counting_ == WorkerCounting::kNone) return;
  engine_.nTastCount += delta;
  if (counting_ == WorkerCounting::kUpload) engine_.nUpdateTastCount += delta;
  if (counting_ == WorkerCounting::kDownload) engine_.nDownloadTastCount += delta;
}

}  // namespace vh::sync
