#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/https_client.h"
#include "tests/support/service_fixture.h"

namespace vh::test {
namespace {

// More connections than the service has workers for each listener.
constexpr int kSlowClients = 40;

// Clients that finish their TLS handshake and then send a request head one byte a second,
// never ending it, until destroyed. A connection the service cuts is not opened again.
class SlowClients {
 public:
  SlowClients(int port, int count) : context_(SSL_CTX_new(TLS_client_method())) {
    for (int i = 0; i < count; ++i) threads_.emplace_back([this, port] { Drip(port); });
  }
  ~SlowClients() {
    stop_ = true;
    for (auto& thread : threads_) thread.join();
    SSL_CTX_free(context_);
  }
  int Connected() const { return connected_; }

 private:
  void Drip(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    timeval wait{1, 0};  // so that a handshake nobody answers still sees stop_
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SSL* ssl = SSL_new(context_);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      SSL_set_fd(ssl, fd);
      int handshake = SSL_connect(ssl);
      while (handshake != 1 && !stop_ && SSL_get_error(ssl, handshake) == SSL_ERROR_WANT_READ)
        handshake = SSL_connect(ssl);
      if (handshake == 1) {
        ++connected_;
        const std::string head = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (std::size_t sent = 0; !stop_; ++sent) {
          const char byte = sent < head.size() ? head[sent] : 'a';
          if (SSL_write(ssl, &byte, 1) != 1) break;
          std::this_thread::sleep_for(std::chrono::seconds(1));
        }
      }
    }
    SSL_free(ssl);
    close(fd);
  }

  SSL_CTX* context_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connected_{0};
  std::vector<std::thread> threads_;
};

struct Listener {
  const char* name;
  bool s3;
};

class SlowRequestHeads : public testing::TestWithParam<Listener> {};

TEST_P(SlowRequestHeads, DoNotKeepOthersFromBeingAnswered) {
  ServiceProcess service;
  const bool s3 = GetParam().s3;
  SlowClients slow(s3 ? service.S3Port() : service.Port(), kSlowClients);
  // Every worker holds a slow client before the real request is made.
  for (int waited = 0; slow.Connected() < 32 && waited < 200; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GE(slow.Connected(), 32);

  // A liveness check with room to spare, not a measure of speed: HttpsRequest gives up at 30 s.
  const HttpsReply reply =
      s3 ? HttpsRequest(service.S3Url() + "/", service.CertPath(), nullptr)
         : HttpsRequest(service.Url() + "/interface/win/testconnect_d.php", service.CertPath(), nullptr);
  EXPECT_EQ(reply.error, "");
  EXPECT_EQ(reply.status, s3 ? 403 : 200);
}

INSTANTIATE_TEST_SUITE_P(Listeners, SlowRequestHeads,
                         testing::Values(Listener{"Web", false}, Listener{"S3", true}),
                         [](const testing::TestParamInfo<Listener>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vh::test
