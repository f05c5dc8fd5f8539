#include "web/connection_pool.h"

#include <algorithm>
#include <vector>

namespace vh::web {
namespace {

// Long enough to carry a connection from one request to the next while requests come back to
// back, short enough that no server (whose shut-down may wait for its idle connections) waits
// long for us to let go.
constexpr std::chrono::milliseconds kLinger{25};
// A server gives each open connection a thread; the stand-in has 32 per port.
constexpr std::size_t kMaxIdle = 16;

}  // namespace

CurlPair::CurlPair() : easy_(curl_easy_init()), multi_(curl_multi_init()) {
  // One connection per pair: the one its key names.
  if (multi_ != nullptr) curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 1L);
}

CurlPair::~CurlPair() {
  // The multi handle goes first: it closes the cached connection, which may need the easy one.
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
}

ConnectionPool::ConnectionPool(std::chrono::milliseconds linger, std::size_t max_idle)
    : linger_(linger), max_idle_(max_idle), closer_([this](std::stop_token stop) { CloseExpired(stop); }) {}

ConnectionPool::~ConnectionPool() {
  closer_.request_stop();
  if (closer_.joinable()) closer_.join();
}

std::unique_ptr<CurlPair> ConnectionPool::Take(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    // The most recently used pair: its connection is the least likely to have been closed.
    auto found = std::find_if(idle_.rbegin(), idle_.rend(), [&](const Idle& i) { return i.key == key; });
    if (found != idle_.rend()) {
      std::unique_ptr<CurlPair> pair = std::move(found->pair);
      idle_.erase(std::next(found).base());
      return pair;
    }
  }
  return std::make_unique<CurlPair>();
}

void ConnectionPool::Give(const std::string& key, std::unique_ptr<CurlPair> pair) {
  if (!pair || !pair->Valid()) return;
  std::unique_ptr<CurlPair> evicted;  // closed outside the lock
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() >= max_idle_) {
      evicted = std::move(idle_.front().pair);
      idle_.pop_front();
    }
    idle_.push_back({key, std::move(pair), Clock::now()});
  }
  changed_.notify_all();
}

std::size_t ConnectionPool::IdleCount() {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void ConnectionPool::CloseExpired(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (idle_.empty()) {
      changed_.wait(lock, stop, [&] { return !idle_.empty(); });
      continue;
    }
    const Clock::time_point due = idle_.front().since + linger_;
    if (Clock::now() < due) {
      changed_.wait_until(lock, stop, due, [] { return false; });
      continue;
    }
    std::vector<std::unique_ptr<CurlPair>> expired;
    const Clock::time_point now = Clock::now();
    while (!idle_.empty() && idle_.front().since + linger_ <= now) {
      expired.push_back(std::move(idle_.front().pair));
      idle_.pop_front();
    }
    lock.unlock();
    expired.clear();
    lock.lock();
  }
  idle_.clear();
}

ConnectionPool& SharedConnectionPool() {
  static ConnectionPool pool(kLinger, kMaxIdle);
  return pool;
}

}  // namespace vh::web
