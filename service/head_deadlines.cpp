#include "service/head_deadlines.h"

#include <sys/socket.h>

namespace vh::service {
namespace {

// How often overdue connections are looked for: well under any limit worth setting.
constexpr std::chrono::milliseconds kCheckInterval{250};

}  // namespace

HeadDeadlines::HeadDeadlines(std::chrono::seconds limit) : limit_(limit) {
  // Only its free callback is used: it tells that a connection's TLS state is gone, before its
  // socket is closed and the number can be given to another connection.
  ex_index_ = SSL_get_ex_new_index(0, this, nullptr, nullptr, &HeadDeadlines::OnTlsFree);
  watcher_ = std::thread([this] { CutOverdue(); });
}

HeadDeadlines::~HeadDeadlines() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  watcher_.join();
  CRYPTO_free_ex_index(CRYPTO_EX_INDEX_SSL, ex_index_);
}

void HeadDeadlines::Watch(httplib::SSLServer& server) {
  SSL_CTX_set_app_data(server.ssl_context(), this);
  SSL_CTX_set_info_callback(server.ssl_context(), &HeadDeadlines::OnTlsEvent);
}

void HeadDeadlines::HeadArrived(const httplib::Request& req) {
  if (req.ssl != nullptr) SetDeadline(req.ssl, Clock::time_point::max(), false);
}

void HeadDeadlines::Replied(const httplib::Request& req) {
  if (req.ssl != nullptr) SetDeadline(req.ssl, Clock::now() + limit_, false);
}

void HeadDeadlines::OnTlsEvent(const SSL* ssl, int where, int) {
  if ((where & SSL_CB_HANDSHAKE_START) == 0) return;
  auto* self = static_cast<HeadDeadlines*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  // Renegotiation and key updates start handshakes too; only the first one starts the clock.
  self->SetDeadline(ssl, Clock::now() + self->limit_, true);
}

void HeadDeadlines::OnTlsFree(void* parent, void*, CRYPTO_EX_DATA*, int, long, void* argp) {
  auto* self = static_cast<HeadDeadlines*>(argp);
  std::lock_guard lock(self->mutex_);
  self->connections_.erase(static_cast<const SSL*>(parent));
}

void HeadDeadlines::SetDeadline(const SSL* ssl, Clock::time_point deadline, bool only_new) {
  std::lock_guard lock(mutex_);
  auto [it, added] = connections_.try_emplace(ssl, Connection{SSL_get_fd(ssl), deadline});
  if (!added && !only_new) it->second.deadline = deadline;
}

void HeadDeadlines::CutOverdue() {
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kCheckInterval, [this] { return stopping_; })) {
    const auto now = Clock::now();
    for (auto& [ssl, connection] : connections_) {
      if (connection.deadline > now) continue;
      // The worker's read ends at once; the connection's TLS state and socket are then freed by
      // the worker as after any failed read. Under the lock, so the socket is still this one's.
      shutdown(connection.fd, SHUT_RDWR);
      connection.deadline = Clock::time_point::max();
    }
  }
}

}  // namespace vh::service
