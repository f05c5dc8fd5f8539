#include "sync/upload_order.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <unordered_map>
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
  const auto now = clock_();
  const std::size_t count = static_cast<std::size_t>(list.Count());
  if (count > kMeasureEveryPass && arranged_) {
    const auto interval = kRemeasureAfter * std::max<std::size_t>(1, count / 10000);
    if (now - arranged_at_ < interval) return;
  }
  arranged_ = true;
  arranged_at_ = now;
  // Paths are copied out so the files are measured without holding up the producers.
  std::unordered_map<std::string, std::int64_t> sizes;
  for (const std::string& path : list.Collect(&UploadPath)) sizes.emplace(path, CurrentFileSize(path));
  // Entries appended since the paths were copied are not measured yet: they stay behind, in
  // queue order, until the next pass.
  list.StableSortBy([&sizes](const TUploadFileInfo& task) {
    auto it = sizes.find(UploadPath(task));
    return it == sizes.end() ? std::numeric_limits<std::int64_t>::max() : it->second;
  });
}

}  // namespace vh::sync
