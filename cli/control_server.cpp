#include "cli/control_server.h"

#include "app/shell_commands.h"
#include "base/error_log.h"
#include "cli/client_reports.h"
#include "cli/control_protocol.h"
#include "cli/folder_commands.h"
#include "platform/open_url.h"

namespace vh::cli {
namespace {

CommandOutput Answer(const ControlRequest& request, app::ClientApi& api) {
  if (request.name == kStatusRequest) return StatusReport(api);
  if (request.name == kPauseRequest || request.name == kResumeRequest)
    return PauseReport(api, request.name == kPauseRequest);
  FolderOptions options = FolderOptionsOf(request);
  return RunFolderAction(api, options);
}

// What a command line shows of a payload it does not know: its first line, printable and short.
std::string Shown(const std::string& payload) {
  std::string shown;
  for (char c : payload.substr(0, 40)) {
    if (c == '\r' || c == '\n') break;
    shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return shown;
}

}  // namespace

std::string AnswerControlRequest(const std::string& payload, app::ClientApi& api) {
  if (const std::optional<ControlRequest> request = DecodeRequest(payload))
    return EncodeReply(Answer(*request, api));
  if (const std::optional<app::ShellRequest> command = app::ParseShellCommand(payload)) {
    app::CarryOut(*command, api, [](const std::string& url) {
      if (!platform::OpenUrl(url)) base::WriteErrorLog("ShellCommand", "the web site could not be opened: no xdg-open");
    });
    return {};
  }
  base::WriteInfoLog("CommandSocket", "ignored the request \"" + Shown(payload) + "\"");
  return {};
}

std::unique_ptr<platform::CommandSocketServer> ServeControlSocket(const std::string& runtime_dir,
                                                                  app::ClientApi& api) {
  return platform::CommandSocketServer::Listen(
      runtime_dir, [&api](const std::string& payload) { return AnswerControlRequest(payload, api); });
}

}  // namespace vh::cli
