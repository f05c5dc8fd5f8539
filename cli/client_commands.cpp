/*
 * Sends the status, pause, open and file-manager commands to the client already running on a data
 * folder. None of them starts a client of its own, so each ends with NoClientRuns's exit code when
 * nothing answers.
 */
#include "cli/client_commands.h"

#include <filesystem>

#include "cli/running_client.h"

namespace vh::cli {
namespace {

int Ask(const std::string& app_dir, const ControlRequest& request) {
  if (auto answer = AskRunningClient(app_dir, request)) return answer->Print();
  return NoClientRuns(app_dir);
}

}  // namespace

int RunStatusCommand(const std::string& app_dir) { return Ask(app_dir, {kStatusRequest, {}}); }

int RunPauseCommand(const std::string& app_dir, bool pause) {
  return Ask(app_dir, {pause ? kPauseRequest : kResumeRequest, {}});
}

int RunOpenCommand(const std::string& app_dir, const std::string& page) {
  return Ask(app_dir, {kOpenRequest, {page}});
}

int RunSendCommand(const std::string& app_dir, const std::string& command, const std::string& path) {
  std::string payload = command;
  if (!path.empty()) {
    std::error_code ignored;
    // The path goes on its own line after CRLF. If absolute fails, it returns an empty path, so
    // only the separator follows the command.
    payload += "\r\n" + std::filesystem::absolute(path, ignored).string();
  }
  return SendToRunningClient(app_dir, payload) ? kExitOk : NoClientRuns(app_dir);
}

}  // namespace vh::cli
