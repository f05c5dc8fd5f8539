#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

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
// Cost: a short list (up to kMeasureEveryPass entries) has every file measured at every pass,
// so its order follows the files as they are now. A longer list has each file measured once
// and then again at most once per kRemeasureAfter, with new entries measured as they arrive;
// sorting uses those sizes. Ten thousand queued uploads thus cost ten thousand stat calls a
// second at most instead of that many per dispatched upload.
class UploadOrder {
 public:
  static constexpr std::size_t kMeasureEveryPass = 256;
  static constexpr std::chrono::seconds kRemeasureAfter{1};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit UploadOrder(Clock clock = &std::chrono::steady_clock::now);

  void Arrange(TaskList<TUploadFileInfo>& list);

 private:
  Clock clock_;
  std::unordered_map<std::string, std::int64_t> sizes_;
  std::chrono::steady_clock::time_point measured_at_{};
};

}  // namespace vh::sync
