#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "sync/task_list.h"
#include "sync/task_records.h"

namespace vh::sync {

// ParentDir + "/" + FileName.
std::string UploadPath(const TUploadFileInfo& task);

// The file's size as its directory entry gives it now; -1 when it cannot be found.
std::int64_t CurrentFileSize(const std::string& path);

// Keeps the upload list in ascending order of the files' current sizes, so small files go
// first; a vanished file (-1) goes before all. Equal sizes keep their queue order.
//
// Cost: a short list (up to kMeasureEveryPass entries) has every file measured and the list
// sorted at every pass, so its order follows the files as they are now. A longer list is
// measured and sorted at most once per interval (kRemeasureAfter for every ten thousand
// entries, at least kRemeasureAfter); in between the head is taken as it stands and new
// entries wait at the tail. A hundred thousand queued uploads thus cost a measuring pass every
// ten seconds instead of one per dispatched upload.
class UploadOrder {
 public:
  static constexpr std::size_t kMeasureEveryPass = 256;
  static constexpr std::chrono::seconds kRemeasureAfter{1};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit UploadOrder(Clock clock = &std::chrono::steady_clock::now);

  void Arrange(TaskList<TUploadFileInfo>& list);

 private:
  Clock clock_;
  std::chrono::steady_clock::time_point arranged_at_{};
  bool arranged_ = false;
};

}  // namespace vh::sync
