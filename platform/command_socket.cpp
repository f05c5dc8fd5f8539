/*
 * Serves one request per connection on a Unix stream socket in a private folder, and holds the
 * client call that sends to it. Listen opens the folder, removes a leftover socket, binds, listens
 * and starts an accepting thread. That thread polls the listener and an eventfd, checks each
 * peer's user and hands every connection to the request group, which reads until the peer shuts
 * its side, calls the handler and writes the reply. The destructor signals the eventfd, joins the
 * acceptor, removes the socket and then joins the request threads, in that order.
 */
#include "platform/command_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/error_log.h"
#include "platform/private_folder.h"
#include "platform/stoppable_thread.h"
#include "platform/unique_fd.h"

namespace vh::platform {
namespace {

constexpr const char* kTag = "CommandSocket";
// Both the receive and the send time-out on a served connection; ReadAll gives up as soon as a
// single recv waits this long.
constexpr int kRequestSeconds = 5;

// The socket's address inside `folder`, reached through the folder's descriptor: the kernel
// resolves the descriptor's link itself, so no path on the way is looked up again, and the
// address stays short however deep the folder lies.
sockaddr_un AddressIn(int folder) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = "/proc/self/fd/" + std::to_string(folder) + "/" + kCommandSocketName;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

void SetTimeouts(int fd, int seconds) {
  const timeval limit{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool WriteAll(int fd, const std::string& text) {
  for (std::size_t sent = 0; sent < text.size();) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE in
    // this process.
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // A send that moves zero bytes counts as a failure, so the loop cannot spin without progress.
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the peer ends its side; nothing when it fails, times out or sends over `limit`.
std::optional<std::string> ReadAll(int fd, std::size_t limit) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    // The limit is checked before appending: with a limit of 65536 and 65000 bytes held, a further
    // 4096 fails the whole read instead of truncating it.
    if (text.size() + static_cast<std::size_t>(n) > limit) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         peer.uid == geteuid();
}

struct CommandSocketServer::State {
  UniqueFd folder;
  UniqueFd listener;
  UniqueFd wake;  // an eventfd that ends the accepting thread
  Handler handler;
  ThreadGroup requests;
  std::thread acceptor;

  void Accept();
  void Serve(UniqueFd connection);
};

std::unique_ptr<CommandSocketServer> CommandSocketServer::Listen(const std::string& dir, Handler handler) {
  auto state = std::make_unique<State>();
  std::string problem;
  state->folder = OpenPrivateFolder(dir, problem);
  if (!state->folder.Valid()) {
    base::WriteErrorLog(kTag, dir + " " + problem);
    return nullptr;
  }
  const int folder = state->folder.Get();
  // What an earlier run left is ours (the folder is private, and the instance lock is held).
  struct stat old {};
  // Only a non-folder is removed, since bind fails with EADDRINUSE when a file already stands at
  // the address.
  if (fstatat(folder, kCommandSocketName, &old, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(old.st_mode))
    unlinkat(folder, kCommandSocketName, 0);
  state->listener = UniqueFd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = AddressIn(folder);
  if (!state->listener.Valid() ||
      bind(state->listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    base::WriteErrorLog(kTag, SystemError(dir + "/" + kCommandSocketName + " cannot be made"));
    return nullptr;
  }
  // The folder already keeps others out; the socket does so on its own as well.
  if (fchmodat(folder, kCommandSocketName, 0600, 0) != 0 || listen(state->listener.Get(), 16) != 0) {
    base::WriteErrorLog(kTag, SystemError(dir + "/" + kCommandSocketName + " cannot listen"));
    // Removes the file that bind made, whether the mode change or listen failed, so a failed
    // Listen leaves no socket behind.
    unlinkat(folder, kCommandSocketName, 0);
    return nullptr;
  }
  state->wake = UniqueFd(eventfd(0, EFD_CLOEXEC));
  state->handler = std::move(handler);
  // The thread gets a raw pointer; the State keeps one address while the server owns it, and the
  // destructor joins the thread before the State is freed.
  State* raw = state.get();
  state->acceptor = std::thread([raw] { raw->Accept(); });
  return std::unique_ptr<CommandSocketServer>(new CommandSocketServer(std::move(state)));
}

CommandSocketServer::CommandSocketServer(std::unique_ptr<State> state) : state_(std::move(state)) {}

CommandSocketServer::~CommandSocketServer() {
  // Writing one to the eventfd makes the acceptor's poll return with the wake descriptor readable.
  const std::uint64_t one = 1;
  (void)!write(state_->wake.Get(), &one, sizeof one);
  state_->acceptor.join();
  unlinkat(state_->folder.Get(), kCommandSocketName, 0);
  state_->requests.JoinAll();
}

void CommandSocketServer::State::Accept() {
  for (;;) {
    pollfd waiting[2] = {{listener.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
    if (poll(waiting, 2, -1) < 0) {
      if (errno == EINTR) continue;
      base::WriteErrorLog(kTag, SystemError("poll"));
      return;
    }
    // The wake is checked before accepting, so a connection that is pending when the stop arrives
    // is not served.
    if (waiting[1].revents != 0) return;
    UniqueFd connection(accept4(listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.Valid()) continue;
    if (!PeerIsThisUser(connection.Get())) {
      ucred peer{};
      socklen_t length = sizeof peer;
      getsockopt(connection.Get(), SOL_SOCKET, SO_PEERCRED, &peer, &length);
      base::WriteErrorLog(kTag, "refused a connection from user " + std::to_string(peer.uid) +
                                    " (process " + std::to_string(peer.pid) + "): not this user");
      continue;
    }
    // It is held through a shared_ptr so that the capturing lambda stays copyable while the
    // move-only descriptor is moved into Serve once.
    auto shared = std::make_shared<UniqueFd>(std::move(connection));
    requests.Start([this, shared](std::stop_token) { Serve(std::move(*shared)); });
  }
}

void CommandSocketServer::State::Serve(UniqueFd connection) {
  SetTimeouts(connection.Get(), kRequestSeconds);
  const std::optional<std::string> request = ReadAll(connection.Get(), kMaxCommandBytes);
  if (!request) {
    base::WriteErrorLog(kTag, "refused a request that was too long or did not arrive in time");
    return;
  }
  const std::string reply = handler(*request);
  // An empty reply is not written; the connection closes when it goes out of scope either way.
  if (!reply.empty() && !WriteAll(connection.Get(), reply))
    base::WriteErrorLog(kTag, SystemError("the reply could not be sent"));
}

std::optional<std::string> SendCommand(const std::string& dir, const std::string& request) {
  std::string problem;
  const UniqueFd folder = OpenPrivateFolder(dir, problem);
  if (!folder.Valid()) return std::nullopt;
  const UniqueFd connection(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_un address = AddressIn(folder.Get());
  if (!connection.Valid() ||
      connect(connection.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return std::nullopt;
  // Only a client of our own is told anything.
  if (!PeerIsThisUser(connection.Get())) return std::nullopt;
  // Shutting the writing side gives the server's ReadAll its end of the request; without it the
  // server would wait until its time-out.
  if (!WriteAll(connection.Get(), request) || shutdown(connection.Get(), SHUT_WR) != 0) return std::nullopt;
  // The reply may take as long as the command does, so no time-out here.
  return ReadAll(connection.Get(), std::string().max_size());
}

}  // namespace vh::platform
