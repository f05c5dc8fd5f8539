/*
 * Serves loopback connections one at a time on a background thread. For each one it reads until
 * the blank line that ends a request head, or until the client closes, then writes the fixed reply
 * bytes. With `stall` it then reads until the client closes. The destructor shuts down the
 * listening socket and any current client socket, so the blocked accept or read returns and the
 * thread can be joined.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "tests/support/canned_server.h"

namespace vh::test {

// Answers each connection with raw bytes, then closes it, or with `stall` keeps it open until
// the client gives up. For replies that a well-behaved HTTP server would never send.
class CutOffServer {
 public:
  CutOffServer(std::string reply, bool stall) : reply_(std::move(reply)), stall_(stall) {
    listen_fd_ = ListenOnLoopback(4, port_, "cannot start a cut-off server");
    thread_ = std::thread([this] { Serve(); });
  }
  ~CutOffServer() {
    // This makes accept4 fail, which ends the Serve loop.
    shutdown(listen_fd_, SHUT_RDWR);
    {
      std::lock_guard lock(mutex_);
      // Without this, a stalled connection would keep read blocking and the join would never
      // return.
      if (client_fd_ >= 0) shutdown(client_fd_, SHUT_RDWR);
    }
    thread_.join();
    close(listen_fd_);
  }
  CutOffServer(const CutOffServer&) = delete;
  CutOffServer& operator=(const CutOffServer&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      {
        std::lock_guard lock(mutex_);
        client_fd_ = fd;
      }
      std::string head;
      char buffer[4096];
      // If the client closes before sending a full head, the reply is still written.
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
      }
      (void)!write(fd, reply_.data(), reply_.size());
      if (stall_) {
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
      }
      {
        std::lock_guard lock(mutex_);
        // The descriptor is cleared under the lock before close, so the destructor never shuts
        // down a closed or reused descriptor number.
        client_fd_ = -1;
      }
      close(fd);
    }
  }

  std::string reply_;
  bool stall_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  int client_fd_ = -1;
};

}  // namespace vh::test
