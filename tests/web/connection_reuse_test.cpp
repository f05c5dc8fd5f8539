#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/canned_server.h"
#include "tests/support/temp_dir.h"
#include "web/http_client.h"

namespace vh::web {
namespace {

using namespace std::chrono_literals;

// What the server does with a connection after a reply.
enum class After {
  kKeepOpen,             // HTTP/1.1 keep-alive
  kClose,                // closes it without saying so in the reply
  kDropTheNextRequest,   // keeps it, but closes it unanswered when the next request arrives
};

// A raw HTTP/1.1 server that counts the connections it accepts and closes. Every complete
// request is answered "200" with the request's body as the reply body.
class CountingServer {
 public:
  explicit CountingServer(After after) : after_(after) {
    listen_fd_ = vh::test::ListenOnLoopback(16, port_, "cannot start a counting server");
    if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    thread_ = std::thread([this] { Serve(); });
  }
  ~CountingServer() {
    (void)!write(wake_[1], "x", 1);
    thread_.join();
    for (const auto& [fd, data] : connections_) close(fd);
    close(listen_fd_);
    close(wake_[0]);
    close(wake_[1]);
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Accepted() {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  std::vector<std::string> AnsweredBodies() {
    std::lock_guard lock(mutex_);
    return bodies_;
  }
  // Waits until the client has closed `count` connections; false after `limit`.
  bool WaitForClientCloses(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return client_closes_ >= count; });
  }

 private:
  struct Connection {
    std::string data;
    int answered = 0;
  };

  void Serve() {
    for (;;) {
      std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}};
      for (const auto& [fd, c] : connections_) fds.push_back({fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) return;
      if (fds[1].revents & POLLIN) {
        const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          connections_[fd] = {};
          Change([&] { ++accepted_; });
        }
      }
      for (std::size_t i = 2; i < fds.size(); ++i)
        if (fds[i].revents != 0) Read(fds[i].fd);
    }
  }

  void Read(int fd) {
    char buffer[65536];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got <= 0) {
      Change([&] { ++client_closes_; });
      Drop(fd);
      return;
    }
    Connection& c = connections_[fd];
    c.data.append(buffer, static_cast<std::size_t>(got));
    std::string body;
    while (TakeRequest(c.data, body)) {
      if (after_ == After::kDropTheNextRequest && c.answered == 1) return Drop(fd);
      Change([&] { bodies_.push_back(body); });
      const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
      (void)!write(fd, reply.data(), reply.size());
      ++c.answered;
      if (after_ == After::kClose) return Drop(fd);
    }
  }

  // Removes one complete request from the front of `data`; false while it is incomplete.
  static bool TakeRequest(std::string& data, std::string& body) {
    const std::size_t head_end = data.find("\r\n\r\n");
    if (head_end == std::string::npos) return false;
    std::string head = data.substr(0, head_end);
    for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::size_t length = 0;
    if (auto at = head.find("\r\ncontent-length:"); at != std::string::npos) length = std::stoul(head.substr(at + 17));
    if (data.size() < head_end + 4 + length) return false;
    body = data.substr(head_end + 4, length);
    data.erase(0, head_end + 4 + length);
    return true;
  }

  void Drop(int fd) {
    close(fd);
    connections_.erase(fd);
  }

  template <typename F>
  void Change(F f) {
    {
      std::lock_guard lock(mutex_);
      f();
    }
    changed_.notify_all();
  }

  const After after_;
  int listen_fd_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::map<int, Connection> connections_;  // the serving thread's own
  std::mutex mutex_;
  std::condition_variable changed_;
  int accepted_ = 0;
  int client_closes_ = 0;
  std::vector<std::string> bodies_;
};

constexpr int kRequests = 6;

struct ReuseCase {
  const char* name;
  After after;
  const char* method;
  bool body_from_file;
  int connections;  // the server accepts this many for kRequests requests
};

class ConnectionReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(ConnectionReuse, EveryRequestIsAnsweredAndKeptConnectionsAreReused) {
  const ReuseCase& c = GetParam();
  vh::test::TempDir dir;
  CountingServer server(c.after);
  std::vector<std::string> sent;
  for (int i = 0; i < kRequests; ++i) {
    const std::string body = "request " + std::to_string(i) + std::string(static_cast<std::size_t>(i) * 1000, 'x');
    HttpRequest r;
    r.method = c.method;
    r.url = server.Url() + "/item";
    r.read_timeout = 10s;  // a request stuck on a dead connection fails instead of hanging
    int fd = -1;
    if (c.body_from_file) {
      fd = open(dir.WriteFile("body" + std::to_string(i), body).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      r.body_fd = fd;
      r.body_length = static_cast<std::int64_t>(body.size());
    } else {
      r.body = body;
    }
    const HttpResponse response = PerformRequest(r);
    if (fd >= 0) close(fd);
    ASSERT_TRUE(response.delivered) << c.name << " request " << i << ": " << response.error;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, body) << c.name << " request " << i;
    sent.push_back(body);
  }
  EXPECT_EQ(server.AnsweredBodies(), sent) << c.name;
  EXPECT_EQ(server.Accepted(), c.connections) << c.name;
}

const ReuseCase kReuseCases[] = {
    {"kept, POST from memory", After::kKeepOpen, "POST", false, 1},
    {"kept, PUT from a file", After::kKeepOpen, "PUT", true, 1},
    {"closed after each reply, POST", After::kClose, "POST", false, kRequests},
    {"closed after each reply, PUT from a file", After::kClose, "PUT", true, kRequests},
    // The second request on each connection is sent again on a new one, its body from the start.
    {"dropped when reused, POST", After::kDropTheNextRequest, "POST", false, kRequests},
    {"dropped when reused, PUT from a file", After::kDropTheNextRequest, "PUT", true, kRequests},
};
INSTANTIATE_TEST_SUITE_P(Servers, ConnectionReuse, ::testing::ValuesIn(kReuseCases));

TEST(ConnectionReuseIdle, AnIdleConnectionIsLetGoSoon) {
  CountingServer server(After::kKeepOpen);
  HttpRequest r;
  r.url = server.Url() + "/";
  r.read_timeout = 10s;
  ASSERT_TRUE(PerformRequest(r).delivered);
  ASSERT_TRUE(PerformRequest(r).delivered);
  EXPECT_EQ(server.Accepted(), 1);
  // Kept only across back-to-back requests: a server must not wait for it at shut-down.
  EXPECT_TRUE(server.WaitForClientCloses(1, 10s));
}

TEST(ConnectionReuseIdle, AReplyWithABodyItShouldNotHaveDoesNotSpoilTheNextOne) {
  vh::test::CannedServer server;  // sends the body of a 204 anyway
  server.Queue({{204, "text/plain", "x", {}}, {200, "text/plain", "next", {}}});
  HttpRequest r;
  r.url = server.Url() + "/";
  r.read_timeout = 10s;
  EXPECT_EQ(PerformRequest(r).status, 204);
  const HttpResponse next = PerformRequest(r);
  ASSERT_TRUE(next.delivered) << next.error;
  EXPECT_EQ(next.body, "next");
}

}  // namespace
}  // namespace vh::web
