#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace vh::test {

// The real stand-in service, started on a fresh data folder and free ports of 127.0.0.1 (web
// interface and object store). It is ready when constructed (both "Serving" lines were read) and
// stopped when destroyed.
class ServiceProcess {
 public:
  static constexpr std::chrono::seconds kStartLimit{20};
  static constexpr std::chrono::seconds kStopLimit{20};

  // `extra_args` go after the data folder and address, e.g. {"--quota-gib", "5"}.
  explicit ServiceProcess(std::vector<std::string> extra_args = {})
      : extra_args_(std::move(extra_args)) {
    Start(0, 0);
  }
  ~ServiceProcess() {
    try {
      Stop();
    } catch (...) {
    }
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  static std::string BinaryPath() { return VH_BINARY_DIR "/service/vanehold-service"; }

  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }
  // The object store (S3, path style).
  std::string S3Url() const { return "https://127.0.0.1:" + std::to_string(s3_port_); }
  int S3Port() const { return s3_port_; }
  pid_t Pid() const { return pid_; }
  const std::string& CertPath() const { return cert_path_; }
  const std::string& DataDir() const { return data_.Path(); }
  std::string Stderr() const { return TempDir::ReadFile(stderr_path_); }
  bool Running() const { return pid_ > 0; }

  // SIGTERM, then waits for the exit; returns the exit code (128 + signal when killed by one,
  // -1 when not running). A service that does not end within kStopLimit is killed and -1 returned.
  int Stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    const int code = WaitForExit();
    close(stdout_fd_);
    stdout_fd_ = -1;
    return code;
  }

  // Stops and starts again on the same data folder and ports ("the service comes back").
  void Restart() {
    Stop();
    Start(port_, s3_port_);
  }

 private:
  void Start(int port, int s3_port) {
    if (access(BinaryPath().c_str(), X_OK) != 0)
      throw std::runtime_error(BinaryPath() + " is missing: build the vanehold-service target");
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv = {BinaryPath(), "--data-dir", data_.Path(), "--listen",
                                     "127.0.0.1:" + std::to_string(port), "--s3-listen",
                                     "127.0.0.1:" + std::to_string(s3_port)};
    argv.insert(argv.end(), extra_args_.begin(), extra_args_.end());
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, stderr_path_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    const int rc = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      throw std::runtime_error("cannot start " + BinaryPath());
    }
    stdout_fd_ = out[0];
    ReadUntilServing();
  }

  // Reads stdout line by line until "Serving https://127.0.0.1:PORT" and
  // "Serving S3 https://127.0.0.1:PORT", at most kStartLimit.
  void ReadUntilServing() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    std::string pending;
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{stdout_fd_, POLLIN, 0};
      const int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      char buffer[512];
      const ssize_t got = ready > 0 ? read(stdout_fd_, buffer, sizeof buffer) : 0;
      if (got <= 0) Fail(ready == 0 ? "did not print its \"Serving\" line in time"
                                    : "ended before it served");
      pending.append(buffer, static_cast<std::size_t>(got));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (line.rfind("Certificate: ", 0) == 0) cert_path_ = line.substr(13);
        const std::string serving = "Serving https://127.0.0.1:";
        const std::string serving_s3 = "Serving S3 https://127.0.0.1:";
        if (line.rfind(serving, 0) == 0) {
          port_ = std::stoi(line.substr(serving.size()));
          if (cert_path_.empty()) Fail("served before naming its certificate");
        }
        if (line.rfind(serving_s3, 0) == 0) {
          s3_port_ = std::stoi(line.substr(serving_s3.size()));
          if (port_ == 0) Fail("named its object store before its web interface");
          return;
        }
      }
    }
  }

  [[noreturn]] void Fail(const std::string& what) {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    close(stdout_fd_);
    stdout_fd_ = -1;
    throw std::runtime_error("vanehold-service " + what + "; its errors: " + Stderr());
  }

  // Waits for the child, at most kStopLimit (a pidfd makes the wait an event, not a poll loop).
  int WaitForExit() {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      const int ready = poll(&p, 1, static_cast<int>(kStopLimit.count() * 1000));
      close(pidfd);
      if (ready == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  TempDir data_;
  TempDir output_;
  std::string stderr_path_ = output_.PathOf("stderr");
  std::vector<std::string> extra_args_;
  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int port_ = 0;
  int s3_port_ = 0;
  std::string cert_path_;
};

}  // namespace vh::test
