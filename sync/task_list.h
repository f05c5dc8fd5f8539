#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace vh::sync {

// A task list: producers append at the end, the list's dispatcher takes the head.
// Taking waits for a task without polling and gives up when shut-down is requested.
template <typename Record>
class TaskList {
 public:
  void Append(Record record) {
    {
      std::lock_guard lock(mutex_);
      items_.push_back(std::move(record));
    }
    available_.notify_one();
  }

  std::optional<Record> TakeHead(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!available_.wait(lock, stop, [this] { return !items_.empty(); })) return std::nullopt;
    Record r = std::move(items_.front());
    items_.pop_front();
    return r;
  }

  std::optional<Record> TryTakeHead() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    Record r = std::move(items_.front());
    items_.pop_front();
    return r;
  }

  int Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    items_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable_any available_;
  std::deque<Record> items_;
};

}  // namespace vh::sync
