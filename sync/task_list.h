#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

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
    available_.notify_all();
  }

  std::optional<Record> TakeHead(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!available_.wait(lock, stop, [this] { return !items_.empty(); })) return std::nullopt;
    return PopHeadLocked();
  }

  std::optional<Record> TryTakeHead() {
    std::unique_lock lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return PopHeadLocked();
  }

  // Waits until the list holds a task, leaving it there; false when the stop came first.
  bool WaitUntilNotEmpty(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return available_.wait(lock, stop, [this] { return !items_.empty(); });
  }

  // Waits until the list is empty; false when the stop came first.
  bool WaitUntilEmpty(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    return emptied_.wait(lock, stop, [this] { return items_.empty(); });
  }

  int Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(items_.size());
  }

  void Clear() {
    {
      std::lock_guard lock(mutex_);
      items_.clear();
    }
    emptied_.notify_all();
  }

  // Takes every queued record that `matches` out of the list, in their order.
  template <typename Pred>
  std::vector<Record> TakeAll(Pred matches) {
    std::vector<Record> taken;
    {
      std::lock_guard lock(mutex_);
      auto kept = std::stable_partition(items_.begin(), items_.end(), [&](const Record& r) { return !matches(r); });
      std::move(kept, items_.end(), std::back_inserter(taken));
      items_.erase(kept, items_.end());
    }
    if (Count() == 0) emptied_.notify_all();
    return taken;
  }

  // fn(record) for every queued record, in order, under the list's lock (keep it short).
  template <typename Fn>
  auto Collect(Fn fn) const {
    std::lock_guard lock(mutex_);
    std::vector<decltype(fn(items_.front()))> out;
    out.reserve(items_.size());
    for (const Record& r : items_) out.push_back(fn(r));
    return out;
  }

  // Stable ascending order of key(record); each key is computed once, under the list's lock.
  template <typename KeyFn>
  void StableSortBy(KeyFn key) {
    std::lock_guard lock(mutex_);
    using Key = decltype(key(items_.front()));
    std::vector<std::pair<Key, std::size_t>> order;
    order.reserve(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) order.emplace_back(key(items_[i]), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::deque<Record> sorted;
    for (const auto& entry : order) sorted.push_back(std::move(items_[entry.second]));
    items_.swap(sorted);
  }

 private:
  Record PopHeadLocked() {
    Record r = std::move(items_.front());
    items_.pop_front();
    if (items_.empty()) emptied_.notify_all();
    return r;
  }

  mutable std::mutex mutex_;
  std::condition_variable_any available_;
  std::condition_variable_any emptied_;
  std::deque<Record> items_;
};

}  // namespace vh::sync
