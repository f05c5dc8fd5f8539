#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace vh::sync {

// The files a download is moving into place and has not indexed yet. The rename wakes the
// change intake at once; an upload that looked at the file in between would not find its content
// indexed and would send it back, which brings back a file deleted elsewhere meanwhile.
class LandingPaths {
 public:
  class Claim {
   public:
    Claim(LandingPaths& owner, std::string path) : owner_(owner), path_(std::move(path)) { owner_.Add(path_); }
    ~Claim() { owner_.Remove(path_); }
    Claim(const Claim&) = delete;
    Claim& operator=(const Claim&) = delete;

   private:
    LandingPaths& owner_;
    std::string path_;
  };

  // Returns once no download is landing at `path`.
  void WaitWhileLanding(const std::string& path) {
    std::unique_lock lock(mutex_);
    landed_.wait(lock, [&] { return paths_.count(path) == 0; });
  }

 private:
  void Add(const std::string& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path);
  }
  void Remove(const std::string& path) {
    {
      std::lock_guard lock(mutex_);
      paths_.erase(paths_.find(path));
    }
    landed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable landed_;
  std::multiset<std::string> paths_;
};

}  // namespace vh::sync
