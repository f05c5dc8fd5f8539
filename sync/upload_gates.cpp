/*
 * Implements the upload gates as scoped turns over one shared mutex and condition variable. Each
 * constructor waits on a predicate that tests and takes the gate in one step under the lock. Each
 * destructor releases only what its constructor took, then wakes all waiters to retest. Cache-file
 * and content turns are NameTurns over their own process-wide name sets.
 */
#include "sync/upload_gates.h"

#include <condition_variable>
#include <mutex>
#include <set>

namespace vh::sync {
namespace {

// One lock for all of them: the counters live on the engine, but only upload workers change
// them, and they do it here. A release wakes every waiter, each re-tests its own condition.
std::mutex& GateMutex() {
  // Function-local statics are built on first use and initialised once even under concurrent first
  // calls.
  static std::mutex mutex;
  return mutex;
}

std::condition_variable_any& GateChanged() {
  static std::condition_variable_any changed;
  return changed;
}

std::set<std::string>& CacheFilesInUse() {
  static std::set<std::string> in_use;
  return in_use;
}

std::set<std::string>& ContentsBeingStored() {
  static std::set<std::string> in_use;
  return in_use;
}

// can_take runs under the lock and must change state only when it returns true; false means the
// stop came before the condition held.
template <typename Condition>
bool WaitAndTake(std::stop_token stop, Condition can_take) {
  std::unique_lock lock(GateMutex());
  return GateChanged().wait(lock, stop, can_take);
}

template <typename Release>
void ReleaseAndWake(Release release) {
  {
    std::lock_guard lock(GateMutex());
    release();
  }
  // Notified after unlocking, so woken waiters need not block on the lock at once.
  GateChanged().notify_all();
}

}  // namespace

bool UploadWindowAdmits(int uploading, std::int64_t in_flight, std::int64_t size) {
  // A lone upload is admitted whatever its size, so a file larger than the window never waits
  // forever.
  if (uploading <= 0) return true;
  if (in_flight < 0) in_flight = 0;
  // With 20 MiB in flight, a 12 MiB upload makes 32 MiB, over 30, and waits.
  return static_cast<double>(size + in_flight) / 1024.0 / 1024.0 <= kUploadWindowMiB;
}

EncryptionTurn::EncryptionTurn(TaskEngine& engine, std::stop_token stop) : engine_(engine) {
  held_ = WaitAndTake(stop, [&] {
    if (engine_.nCopyCount.load() > 0) return false;
    engine_.nCopyCount.store(1);
    return true;
  });
}

EncryptionTurn::~EncryptionTurn() {
  if (held_) ReleaseAndWake([&] { engine_.nCopyCount.store(0); });
}

UploadWindowPlace::UploadWindowPlace(TaskEngine& engine, std::int64_t size, std::stop_token stop)
    : engine_(engine), size_(size) {
  held_ = WaitAndTake(stop, [&] {
    if (engine_.nSumUploadingSize.load() < 0) engine_.nSumUploadingSize.store(0);
    if (!UploadWindowAdmits(engine_.nUploadingCount.load(), engine_.nSumUploadingSize.load(), size_))
      return false;
    // These atomics change only under GateMutex, so the admission test and the add cannot
    // interleave with another worker's.
    engine_.nSumUploadingSize += size_;
    engine_.nUploadingCount += 1;
    return true;
  });
}

UploadWindowPlace::~UploadWindowPlace() {
  if (held_)
    ReleaseAndWake([&] {
      engine_.nSumUploadingSize -= size_;
      engine_.nUploadingCount -= 1;
    });
}

NameTurn::NameTurn(std::set<std::string>& in_use, std::string name, std::stop_token stop)
    : in_use_(in_use), name_(std::move(name)) {
  // insert's second is false while another turn holds the name, so this waits until that holder's
  // destructor erases it.
  held_ = WaitAndTake(stop, [&] { return in_use_.insert(name_).second; });
}

NameTurn::~NameTurn() {
  if (held_) ReleaseAndWake([&] { in_use_.erase(name_); });
}

CacheFileTurn::CacheFileTurn(std::string cache_path, std::stop_token stop)
    : NameTurn(CacheFilesInUse(), std::move(cache_path), stop) {}

ContentTurn::ContentTurn(std::string object_name, std::stop_token stop)
    : NameTurn(ContentsBeingStored(), std::move(object_name), stop) {}

}  // namespace vh::sync
