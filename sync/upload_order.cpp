#include "sync/upload_order.h"

#include <sys/stat.h>

#include <limits>
#include <utility>

namespace vh::sync {

std::string UploadPath(const TUploadFileInfo& task) { return task.ParentDir + "/" + task.FileName; }

std::int64_t CurrentFileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

UploadOrder::UploadOrder(Clock clock) : clock_(std::move(clock)) {}

void UploadOrder::Arrange(TaskList<TUploadFileInfo>& list) {
  // Paths are copied out so the files are measured without holding up the producers.
  const std::vector<std::string> paths = list.Collect(&UploadPath);
  const auto now = clock_();
  if (paths.size() <= kMeasureEveryPass || now - measured_at_ >= kRemeasureAfter) {
    sizes_.clear();
    measured_at_ = now;
  }
  for (const std::string& path : paths) {
    if (!sizes_.contains(path)) sizes_.emplace(path, CurrentFileSize(path));
  }
  // Entries appended since the paths were copied are not measured yet: they stay behind, in
  // queue order, until the next pass.
  list.StableSortBy([this](const TUploadFileInfo& task) {
    auto it = sizes_.find(UploadPath(task));
    return it == sizes_.end() ? std::numeric_limits<std::int64_t>::max() : it->second;
  });
}

}  // namespace vh::sync
