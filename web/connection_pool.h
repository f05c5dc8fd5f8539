#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

namespace vh::web {

// A libcurl easy handle and the multi handle that drives it. The multi handle's cache keeps the
// connection the last request opened, so the next request through the same pair reuses it (and
// the easy handle's TLS session cache skips a full handshake when a new one is needed).
class CurlPair {
 public:
  CurlPair();
  ~CurlPair();
  CurlPair(const CurlPair&) = delete;
  CurlPair& operator=(const CurlPair&) = delete;

  bool Valid() const { return easy_ != nullptr && multi_ != nullptr; }
  CURL* Easy() const { return easy_; }
  CURLM* Multi() const { return multi_; }

 private:
  CURL* easy_;
  CURLM* multi_;
};

// Idle pairs by key, handed out one request at a time. A pair idle for longer than `linger` is
// closed by a background thread: a kept connection ties up a thread of many servers (and delays
// their shut-down), so connections are kept only across back-to-back requests.
class ConnectionPool {
 public:
  ConnectionPool(std::chrono::milliseconds linger, std::size_t max_idle);
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  // The pair most recently given back under `key`, or a new one (check Valid()).
  std::unique_ptr<CurlPair> Take(const std::string& key);
  // Keeps the pair, with its connection, for the next request under `key`.
  void Give(const std::string& key, std::unique_ptr<CurlPair> pair);

  std::size_t IdleCount();

 private:
  using Clock = std::chrono::steady_clock;
  struct Idle {
    std::string key;
    std::unique_ptr<CurlPair> pair;
    Clock::time_point since;
  };

  void CloseExpired(std::stop_token stop);

  const std::chrono::milliseconds linger_;
  const std::size_t max_idle_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<Idle> idle_;  // oldest first
  std::jthread closer_;    // last: stops and joins before the members above go
};

// The pool every request of this process shares.
ConnectionPool& SharedConnectionPool();

}  // namespace vh::web
