/*
 * Talks to a client already running on a data folder through the command socket in that instance's
 * runtime folder. A request is encoded, sent, and the reply is decoded into the same CommandOutput
 * a local run would give. Nothing comes back only when no client can be reached.
 */
#include "cli/running_client.h"

#include <cstdio>

#include "cli/app_dir.h"
#include "platform/command_socket.h"

namespace vh::cli {
namespace {

std::optional<std::string> Send(const std::string& app_dir, const std::string& payload) {
  const std::string runtime_dir = InstanceRuntimeDir(app_dir);
  // An empty runtime folder counts the same as no client listening.
  if (runtime_dir.empty()) return std::nullopt;
  return platform::SendCommand(runtime_dir, payload);
}

}  // namespace

std::optional<CommandOutput> AskRunningClient(const std::string& app_dir, const ControlRequest& request) {
  const std::optional<std::string> payload = EncodeRequest(request);
  // A request that cannot be encoded is answered here as a failed output, without reaching the
  // socket.
  if (!payload) {
    CommandOutput refused;
    refused.Fail("A line break cannot be sent to the running client.");
    return refused;
  }
  const std::optional<std::string> reply = Send(app_dir, *payload);
  if (!reply) return std::nullopt;
  // A reply that does not decode still counts as an answer, so the caller gets a failure rather
  // than "no client".
  if (std::optional<CommandOutput> output = DecodeReply(*reply)) return output;
  CommandOutput cut;
  cut.Fail("The client running on " + app_dir + " ended before it answered.");
  return cut;
}

bool SendToRunningClient(const std::string& app_dir, const std::string& payload) {
  return Send(app_dir, payload).has_value();
}

int NoClientRuns(const std::string& app_dir) {
  std::fprintf(stderr, "No client runs on %s.\n", app_dir.c_str());
  return kExitFailure;
}

}  // namespace vh::cli
