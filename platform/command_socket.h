#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vh::platform {

inline constexpr const char* kCommandSocketName = "control.sock";
// The most a request may hold; a longer one is refused unread.
inline constexpr std::size_t kMaxCommandBytes = 64 * 1024;

// True when the process at the other end of the connected Unix socket `fd` runs as this
// process's user (SO_PEERCRED).
bool PeerIsThisUser(int fd);

// The running client's end of its command socket: kCommandSocketName, mode 0600, in the
// private folder `dir`, bound and removed through the folder's descriptor without following a
// link. Each connection carries one request: the peer writes it and shuts its writing side, the
// handler's reply is written back and the connection closed. A peer of another user is refused
// and logged, and so is a request that is too long or does not arrive within a few seconds.
class CommandSocketServer {
 public:
  // The reply to a request; empty sends nothing back. Runs on a thread of the server's own,
  // one per request, and may wait.
  using Handler = std::function<std::string(const std::string& request)>;

  // Nothing (and the log says why) when the socket cannot be made.
  static std::unique_ptr<CommandSocketServer> Listen(const std::string& dir, Handler handler);
  // Stops listening, removes the socket and waits for the requests being handled.
  ~CommandSocketServer();
  CommandSocketServer(const CommandSocketServer&) = delete;
  CommandSocketServer& operator=(const CommandSocketServer&) = delete;

 private:
  struct State;
  explicit CommandSocketServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Sends `request` to the client listening in `dir` and returns its reply (empty when it sends
// none). Nothing when no client of this user listens there.
std::optional<std::string> SendCommand(const std::string& dir, const std::string& request);

}  // namespace vh::platform
