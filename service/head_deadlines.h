#pragma once

#include <httplib.h>
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace vh::service {

// Cuts a connection whose TLS handshake and request head have not arrived within `limit` of its
// start, or whose next request head has not arrived within `limit` of the previous reply: a
// client sending a byte now and then would otherwise hold a worker for good, and enough of them
// every worker. A request whose head has arrived is never cut (its body may stream for long).
class HeadDeadlines {
 public:
  explicit HeadDeadlines(std::chrono::seconds limit);
  ~HeadDeadlines();
  HeadDeadlines(const HeadDeadlines&) = delete;
  HeadDeadlines& operator=(const HeadDeadlines&) = delete;

  // Watches the connections of `server` from their TLS handshake on.
  void Watch(httplib::SSLServer& server);
  // From the pre-routing handler: the request's head has arrived.
  void HeadArrived(const httplib::Request& req);
  // From the logger: the reply went out; the next head is awaited.
  void Replied(const httplib::Request& req);

 private:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int fd = -1;
    Clock::time_point deadline = Clock::time_point::max();  // max: a head has arrived
  };

  static void OnTlsEvent(const SSL* ssl, int where, int ret);
  static void OnTlsFree(void* parent, void* ptr, CRYPTO_EX_DATA* ad, int index, long argl, void* argp);
  void SetDeadline(const SSL* ssl, Clock::time_point deadline, bool only_new);
  void CutOverdue();

  const std::chrono::seconds limit_;
  int ex_index_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::unordered_map<const SSL*, Connection> connections_;
  std::thread watcher_;
};

}  // namespace vh::service
