#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace vh::platform {

// Tells the desktop that an item's state changed (a busy mark appeared or went, a backup
// folder was bound or released), so that whatever draws our marks redraws the path.
class ShellNotifier {
 public:
  virtual ~ShellNotifier() = default;
  virtual void ItemUpdated(const std::string& path) = 0;
};

class NoopShellNotifier final : public ShellNotifier {
 public:
  void ItemUpdated(const std::string&) override {}
};

// Keeps every notified path in order; safe to call from any thread.
class RecordingShellNotifier final : public ShellNotifier {
 public:
  void ItemUpdated(const std::string& path) override {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
  }

  std::vector<std::string> Paths() const {
    std::lock_guard lock(mutex_);
    return paths_;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    paths_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

}  // namespace vh::platform
