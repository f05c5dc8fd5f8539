#pragma once

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vh::test {

// One programmed answer.
struct CannedReply {
  CannedReply(int status = 200, std::string content_type = "text/plain", std::string body = {},
              std::chrono::milliseconds delay = {}, httplib::Headers headers = {})
      : status(status), content_type(std::move(content_type)), body(std::move(body)), delay(delay),
        headers(std::move(headers)) {}

  int status;
  std::string content_type;
  std::string body;
  // The server waits this long before it answers (cut short when the server stops).
  std::chrono::milliseconds delay;
  httplib::Headers headers;  // extra reply headers, such as a redirect's Location
};

// One request as the server received it.
struct ReceivedRequest {
  std::string method;
  std::string target;  // as on the request line: a path, or the absolute URL sent to a proxy
  std::string body;
  httplib::Headers headers;  // headers sent with an empty value are missing here
  std::chrono::steady_clock::time_point at;

  std::string Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// A self-signed certificate for 127.0.0.1, made with the openssl command line.
struct TestCertificate {
  std::string cert_path;
  std::string key_path;

  static TestCertificate Make(const TempDir& dir, const std::string& name = "server") {
    TestCertificate c{dir.PathOf(name + ".crt"), dir.PathOf(name + ".key")};
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" + c.key_path +
        "' -out '" + c.cert_path + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
    return c;
  }
};

// A real HTTP (or HTTPS) server on 127.0.0.1 that answers every request with the programmed
// replies and records what it received. Queued replies are used one per request, in order;
// after them (or without any) the default reply answers.
// A listening socket on 127.0.0.1 and a free port, for the raw servers below and in other tests.
// Throws `what` when it cannot be made.
inline int ListenOnLoopback(int backlog, int& port, const char* what) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      listen(fd, backlog) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error(what);
  }
  port = ntohs(address.sin_port);
  return fd;
}

class CannedServer {
 public:
  CannedServer() : server_(std::make_unique<httplib::Server>()) { Start(); }
  explicit CannedServer(const TestCertificate& cert)
      : server_(std::make_unique<httplib::SSLServer>(cert.cert_path.c_str(), cert.key_path.c_str())) {
    Start();
  }
  ~CannedServer() { Stop(); }
  CannedServer(const CannedServer&) = delete;
  CannedServer& operator=(const CannedServer&) = delete;

  std::string Url() const { return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

  void SetDefault(CannedReply reply) {
    std::lock_guard lock(mutex_);
    default_reply_ = std::move(reply);
  }
  void Queue(std::vector<CannedReply> replies) {
    std::lock_guard lock(mutex_);
    for (auto& r : replies) queued_.push_back(std::move(r));
  }

  std::vector<ReceivedRequest> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }
  std::size_t Count() {
    std::lock_guard lock(mutex_);
    return received_.size();
  }
  // Waits until `count` requests have arrived; false after `limit`.
  bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return received_.size() >= count; });
  }

  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  }

 private:
  void Start() {
    tls_ = dynamic_cast<httplib::SSLServer*>(server_.get()) != nullptr;
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); };
    server_->Get(".*", handler);
    server_->Post(".*", handler);
    server_->Put(".*", handler);
    server_->Delete(".*", handler);
    // Without it a reply on a kept connection waits for the client's delayed acknowledgement.
    server_->set_tcp_nodelay(true);
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a test server");
    thread_ = std::thread([this] {
      server_->listen_after_bind();
      loop_ended_ = true;
    });
    // httplib's stop() does nothing before its loop runs, and it offers nothing to wait on.
    while (!server_->is_running() && !loop_ended_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void Answer(const httplib::Request& req, httplib::Response& res) {
    CannedReply reply;
    {
      std::unique_lock lock(mutex_);
      received_.push_back({req.method, req.target, req.body, req.headers, std::chrono::steady_clock::now()});
      if (!queued_.empty()) {
        reply = queued_.front();
        queued_.pop_front();
      } else {
        reply = default_reply_;
      }
      changed_.notify_all();
      if (reply.delay.count() > 0) changed_.wait_for(lock, reply.delay, [&] { return stopping_; });
    }
    res.status = reply.status;
    for (const auto& [name, value] : reply.headers) res.set_header(name.c_str(), value);
    res.set_content(reply.body, reply.content_type.c_str());
  }

  std::unique_ptr<httplib::Server> server_;
  bool tls_ = false;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> loop_ended_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<CannedReply> queued_;
  CannedReply default_reply_{200, "text/plain", "1", {}};
  std::vector<ReceivedRequest> received_;
  bool stopping_ = false;
};

// A plain HTTP server that keeps each request exactly as it came off the wire, for checks that
// a parsing server would hide (httplib drops headers with empty values). One connection at a
// time; every request gets the same reply.
class RawCaptureServer {
 public:
  explicit RawCaptureServer(CannedReply reply = {200, "text/plain", "1", {}}) : reply_(std::move(reply)) {
    listen_fd_ = ListenOnLoopback(8, port_, "cannot start a capture server");
    thread_ = std::thread([this] { Serve(); });
  }
  ~RawCaptureServer() {
    shutdown(listen_fd_, SHUT_RDWR);  // wakes accept()
    thread_.join();
    close(listen_fd_);
  }
  RawCaptureServer(const RawCaptureServer&) = delete;
  RawCaptureServer& operator=(const RawCaptureServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // Each request's header block (request line and header lines, CR LF kept) and body.
  struct RawRequest {
    std::string head;
    std::string body;
    // The header lines after the request line, as sent.
    std::vector<std::string> HeaderLines() const {
      std::vector<std::string> lines;
      std::size_t start = head.find("\r\n") + 2;
      for (std::size_t end; (end = head.find("\r\n", start)) != std::string::npos; start = end + 2)
        if (end > start) lines.push_back(head.substr(start, end - start));
      return lines;
    }
  };
  std::vector<RawRequest> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      RawRequest request;
      if (ReadRequest(fd, request)) {
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(request);
        }
        const std::string answer = "HTTP/1.1 " + std::to_string(reply_.status) + " Canned\r\nContent-Type: " +
                                   reply_.content_type + "\r\nContent-Length: " +
                                   std::to_string(reply_.body.size()) + "\r\nConnection: close\r\n\r\n" +
                                   reply_.body;
        (void)!write(fd, answer.data(), answer.size());
      }
      close(fd);
    }
  }

  static bool ReadRequest(int fd, RawRequest& request) {
    std::string data;
    char buffer[4096];
    std::size_t head_end = std::string::npos;
    std::size_t body_length = 0;
    for (;;) {
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        request.head = data.substr(0, head_end + 2);
        std::string lower = request.head;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto at = lower.find("\r\ncontent-length:");
        if (at != std::string::npos) body_length = std::stoul(lower.substr(at + 17));
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + body_length) {
        request.body = data.substr(head_end + 4, body_length);
        return true;
      }
      ssize_t got = read(fd, buffer, sizeof buffer);
      if (got <= 0) return false;
      data.append(buffer, static_cast<std::size_t>(got));
    }
  }

  CannedReply reply_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<RawRequest> requests_;
};

}  // namespace vh::test
