#pragma once

#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "objectstore/s3_signature.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace vh::test {

// "Sun, 06 Nov 1994 08:49:37 GMT": the Date form that S3 signature v2 signs.
inline std::string HttpDate(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday],
                parts.tm_mday, kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                parts.tm_min, parts.tm_sec);
  return text;
}

// A real OpenStack Swift with its S3 API (s3api + tempauth) on 127.0.0.1: one-device rings, the
// four servers in the foreground without workers, everything (configuration, rings, data, logs)
// in a fresh temporary folder. Ready when constructed (every server answers /healthcheck and a
// signed S3 ListBuckets answers 200); stopped when destroyed. Needs the Debian packages swift,
// swift-proxy, swift-account, swift-container and swift-object. A test program killed before the
// destructor runs leaves the servers behind (they are ordinary children, not tied to its life).
class SwiftServer {
 public:
  static constexpr std::chrono::seconds kStartLimit{20};
  static constexpr std::chrono::seconds kStopLimit{5};

  SwiftServer() {
    try {
      Start();
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~SwiftServer() { Stop(); }
  SwiftServer(const SwiftServer&) = delete;
  SwiftServer& operator=(const SwiftServer&) = delete;

  std::string Endpoint() const { return "http://127.0.0.1:" + std::to_string(Proxy().port); }
  std::string AccessKey() const { return "test:tester"; }
  std::string SecretKey() const { return "testing"; }

  // The last lines of every server's log, for failure messages.
  std::string LogTails() const {
    std::string out;
    for (const Server& server : servers_) {
      out += "--- " + server.name + "-server log (last lines) ---\n";
      out += LastLines(TempDir::ReadFile(LogPath(server)), 15);
    }
    return out;
  }

  // SIGTERM to every server, SIGKILL to those still running after kStopLimit.
  void Stop() {
    for (const Server& server : servers_)
      if (server.pid > 0) kill(server.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
    for (Server& server : servers_) EndWithin(server.pid, deadline);
  }

 private:
  struct Server {
    std::string name;  // account, container, object, proxy
    int port = 0;
    pid_t pid = -1;
  };

  const Server& Proxy() const { return servers_.back(); }

  static constexpr const char* kTemplates = VH_SOURCE_DIR "/tests/support/swift/";
  static constexpr const char* kPython = "/usr/bin/python3";  // the one the swift packages use
  static constexpr const char* kRingBuilder = "/usr/bin/swift-ring-builder";

  void Start() {
    if (access("/usr/bin/swift-proxy-server", X_OK) != 0 || access(kRingBuilder, X_OK) != 0)
      throw std::runtime_error(
          "OpenStack Swift is not installed (Debian packages swift swift-proxy swift-account "
          "swift-container swift-object)");
    const std::vector<int> ports = FreePorts(5);
    for (std::size_t i = 0; i < servers_.size(); ++i) servers_[i].port = ports[i];
    const std::string memcache_port = std::to_string(ports[4]);  // nothing listens there

    root_.MakeDir("srv/sdb1");
    root_.MakeDir("log");
    root_.WriteFile("swift.conf", Fill("swift.conf", {}));
    for (const Server& server : servers_) {
      const bool proxy = server.name == "proxy";
      root_.WriteFile(server.name + "-server.conf",
                      Fill(proxy ? "proxy-server.conf" : "backend-server.conf",
                           {{"@PORT@", std::to_string(server.port)},
                            {"@SERVER@", server.name},
                            {"@MEMCACHE_PORT@", memcache_port}}));
    }
    BuildRings();
    for (Server& server : servers_) {
      server.pid = Spawn({kPython, std::string(kTemplates) + "run_server.py",
                          root_.PathOf("swift.conf"), "/usr/bin/swift-" + server.name + "-server",
                          root_.PathOf(server.name + "-server.conf"), "--verbose"},
                         LogPath(server));
    }
    std::string problem = "no answer yet";
    const bool settled =
        WaitUntil([&] { return AnyEnded(problem) || Ready(problem); }, kStartLimit);
    if (!settled || problem != "ready")
      throw std::runtime_error("Swift did not start: " + problem + "\n" + LogTails());
  }

  // One device and one replica per ring; the three rings are built side by side.
  void BuildRings() {
    const std::vector<std::vector<std::string>> steps = {
        {"create", "6", "1", "0"}, {"add", "", "100"}, {"rebalance"}};
    for (const std::vector<std::string>& step : steps) {
      std::vector<std::unique_ptr<ChildProcess>> runs;
      for (std::size_t i = 0; i + 1 < servers_.size(); ++i) {  // all but the proxy
        std::vector<std::string> argv = {kRingBuilder, root_.PathOf(servers_[i].name + ".builder")};
        argv.insert(argv.end(), step.begin(), step.end());
        if (step[0] == "add")
          argv[3] = "r1z1-127.0.0.1:" + std::to_string(servers_[i].port) + "/sdb1";
        runs.push_back(std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}));
      }
      for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i]->Wait() != 0)
          throw std::runtime_error("swift-ring-builder " + step[0] + " for the " +
                                   servers_[i].name + " ring failed: " + runs[i]->Stdout() +
                                   runs[i]->Stderr());
      }
    }
  }

  // True when every server answers its health check and S3 accepts a signed ListBuckets.
  bool Ready(std::string& problem) const {
    for (const Server& server : servers_) {
      httplib::Client client("127.0.0.1", server.port);
      client.set_connection_timeout(std::chrono::seconds(1));
      auto reply = client.Get("/healthcheck");
      if (!reply || reply->status != 200) {
        problem = server.name + "-server /healthcheck: " +
                  (reply ? std::to_string(reply->status) : httplib::to_string(reply.error()));
        return false;
      }
    }
    const std::string date = HttpDate(std::chrono::system_clock::now());
    const std::string signature =
        objectstore::S3Signature(SecretKey(), objectstore::S3StringToSign("GET", "", "", date, "", "/"));
    httplib::Client proxy("127.0.0.1", Proxy().port);
    proxy.set_read_timeout(std::chrono::seconds(5));
    auto reply = proxy.Get(
        "/", {{"Date", date}, {"Authorization", objectstore::S3Authorization(AccessKey(), signature)}});
    if (!reply || reply->status != 200) {
      problem = "S3 ListBuckets: " + (reply ? std::to_string(reply->status) + " " + reply->body
                                            : httplib::to_string(reply.error()));
      return false;
    }
    problem = "ready";
    return true;
  }

  // True (with the reason in `problem`) when a server has already exited.
  bool AnyEnded(std::string& problem) {
    for (Server& server : servers_) {
      int status = 0;
      if (server.pid > 0 && waitpid(server.pid, &status, WNOHANG) == server.pid) {
        server.pid = -1;
        problem = server.name + "-server ended (" +
                  (WIFEXITED(status) ? "exit code " + std::to_string(WEXITSTATUS(status))
                                     : "signal " + std::to_string(WTERMSIG(status))) +
                  ")";
        return true;
      }
    }
    return false;
  }

  std::string Fill(const std::string& template_name,
                   const std::vector<std::pair<std::string, std::string>>& values) const {
    std::string text = TempDir::ReadFile(kTemplates + template_name);
    if (text.empty())
      throw std::runtime_error(std::string("missing template ") + kTemplates + template_name);
    std::vector<std::pair<std::string, std::string>> all = values;
    all.emplace_back("@ROOT@", root_.Path());
    for (const auto& [mark, value] : all) {
      for (auto at = text.find(mark); at != std::string::npos;
           at = text.find(mark, at + value.size()))
        text.replace(at, mark.size(), value);
    }
    if (text.find('@') != std::string::npos)
      throw std::runtime_error("unfilled placeholder in " + template_name);
    return text;
  }

  std::string LogPath(const Server& server) const {
    return root_.PathOf("log/" + server.name + "-server.log");
  }

  // Ports that were free a moment ago: all bound at once so that they differ, then released.
  static std::vector<int> FreePorts(std::size_t count) {
    std::vector<int> sockets, ports;
    for (std::size_t i = 0; i < count; ++i) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd >= 0) sockets.push_back(fd);
      if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
          getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        break;
      ports.push_back(ntohs(address.sin_port));
    }
    for (int fd : sockets) close(fd);
    if (ports.size() != count) throw std::runtime_error("no free ports on 127.0.0.1");
    return ports;
  }

  // Starts `argv` with stdout and stderr both going to `log_path`.
  static pid_t Spawn(const std::vector<std::string>& argv, const std::string& log_path) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
    return pid;
  }

  // Waits for the child's exit until `deadline` (a pidfd makes it an event), then kills it.
  static void EndWithin(pid_t& pid, std::chrono::steady_clock::time_point deadline) {
    if (pid <= 0) return;
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      pollfd exited{pidfd, POLLIN, 0};
      int ready = -1;
      while (ready < 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        ready = poll(&exited, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno != EINTR) break;
      }
      close(pidfd);
    }
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }

  static std::string LastLines(const std::string& text, std::size_t count) {
    std::size_t start = text.size();
    for (std::size_t lines = 0; start > 0; --start) {
      if (text[start - 1] == '\n' && start != text.size() && ++lines == count) break;
    }
    return text.substr(start);
  }

  TempDir root_;  // first member: outlives the servers that write into it
  std::vector<Server> servers_ = {{"account"}, {"container"}, {"object"}, {"proxy"}};
};

}  // namespace vh::test
