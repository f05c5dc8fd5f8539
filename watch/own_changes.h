#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vh::watch {

// Paths the client itself is changing on disk (downloads, remote renames and deletions), so that
// what the directory watchers report of them is not taken for the user's own change. Only these
// paths are passed over: the user's changes elsewhere in the same moment are still seen.
// A path stays marked while its guard lives and for `grace` afterwards, since the report of a
// change arrives a little after the change; the first report of the path itself uses the mark
// up, so that the user's next change of it is seen again. A folder marked with `kBelowToo` covers
// everything below it for as long as its mark lasts; one marked `kItselfOnly` (a folder the
// client made empty) covers just itself, so that what the user puts in it at once is seen.
// Safe to use from any thread.
class OwnChanges {
 public:
  using Clock = std::chrono::steady_clock;

  class Guard {
   public:
    Guard(OwnChanges* owner, std::vector<std::string> paths)
        : owner_(owner), paths_(std::move(paths)) {}
    Guard(Guard&& other) noexcept : owner_(other.owner_), paths_(std::move(other.paths_)) {
      other.owner_ = nullptr;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ != nullptr) owner_->End(paths_);
    }

   private:
    OwnChanges* owner_;
    std::vector<std::string> paths_;
  };

  enum class Reach { kBelowToo, kItselfOnly };

  explicit OwnChanges(std::chrono::milliseconds grace = std::chrono::seconds(1)) : grace_(grace) {}

  [[nodiscard]] Guard Mark(std::vector<std::string> paths, Reach reach = Reach::kBelowToo);
  // True when `path`, or a folder above it, is marked now.
  bool IsOwn(const std::string& path) const;
  // IsOwn for a reported change: a mark of the path itself is used up by it.
  bool Claim(const std::string& path);

 private:
  struct Entry {
    int active = 0;
    Clock::time_point until{};  // when no guard is active any more
    bool covers_below = false;
  };
  void End(const std::vector<std::string>& paths);
  static bool Alive(const Entry& entry, Clock::time_point now) {
    return entry.active > 0 || entry.until > now;
  }
  // The live entry of `path` or of the nearest folder above it marked with what is below it;
  // end() when none.
  std::map<std::string, Entry, std::less<>>::const_iterator Find(const std::string& path,
                                                                Clock::time_point now) const;

  std::chrono::milliseconds grace_;
  mutable std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace vh::watch
