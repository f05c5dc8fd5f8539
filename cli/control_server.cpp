/*
 * Answers each payload that arrives on the running client's command socket. A payload is first
 * decoded as a command-line request, dispatched by name to that command's action, and its output
 * is returned as an encoded reply. Failing that, it is parsed as a file manager command and
 * carried out, with an empty reply. A payload that is neither is logged and dropped.
 * ServeControlSocket binds this answer to the socket server, so every payload takes this path.
 */
#include "cli/control_server.h"

#include "app/shell_commands.h"
#include "base/error_log.h"
#include "cli/client_reports.h"
#include "cli/contact_commands.h"
#include "cli/control_protocol.h"
#include "cli/folder_commands.h"
#include "cli/history_commands.h"
#include "cli/link_commands.h"
#include "cli/share_commands.h"
#include "platform/open_url.h"

namespace vh::cli {
namespace {

CommandOutput OpenPage(const ControlRequest& request, const PageOpener& open_page) {
  // A missing or empty first argument opens the VHFolder page.
  const std::string page = request.args.empty() || request.args[0].empty() ? "VHFolder" : request.args[0];
  CommandOutput output;
  // An empty opener means the client has no windows. That case is told apart from a page name that
  // the opener rejects.
  if (!open_page)
    output.Fail("This client runs without windows (vanehold run --headless): there is no service centre to open.");
  else if (!open_page(page))
    output.Fail("No page \"" + page +
                "\". The pages: VHFolder, Versions, Recycle, ShareFolders, ShareFiles, Option, Events, About, ReferFriends.");
  return output;
}

CommandOutput Answer(const ControlRequest& request, app::ClientApi& api, const PageOpener& open_page) {
  if (request.name == kOpenRequest) return OpenPage(request, open_page);
  if (request.name == kStatusRequest) return StatusReport(api);
  if (request.name == kPauseRequest || request.name == kResumeRequest)
    return PauseReport(api, request.name == kPauseRequest);
  if (request.name == kHistoryRequest) return RunHistoryAction(api, HistoryOptionsOf(request));
  if (request.name == kContactsRequest) return RunContactAction(api, ContactOptionsOf(request));
  if (request.name == kLinkRequest) return RunLinkAction(api, LinkOptionsOf(request));
  if (request.name == kShareRequest) return RunShareAction(api, ShareOptionsOf(request));
  // Any other name ends up here. DecodeRequest lets only the nine known names through, and folder
  // is the only one not matched above.
  FolderOptions options = FolderOptionsOf(request);
  return RunFolderAction(api, options);
}

// What a command line shows of a payload it does not know: its first line, printable and short.
std::string Shown(const std::string& payload) {
  std::string shown;
  for (char c : payload.substr(0, 40)) {
    if (c == '\r' || c == '\n') break;
    // Control characters show as "?" so the log line stays printable. The text stops at 40 bytes
    // or at the first line break, whichever comes first.
    shown += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  }
  return shown;
}

}  // namespace

std::string AnswerControlRequest(const std::string& payload, app::ClientApi& api, const PageOpener& open_page,
                                 const app::WindowOpener& open_window) {
  if (const std::optional<ControlRequest> request = DecodeRequest(payload))
    return EncodeReply(Answer(*request, api, open_page));
  if (const std::optional<app::ShellRequest> command = app::ParseShellCommand(payload)) {
    app::CarryOut(*command, api, [](const std::string& url) {
      if (!platform::OpenUrl(url)) base::WriteErrorLog("ShellCommand", "the web site could not be opened: no xdg-open");
    }, open_window);
    // File manager commands get an empty reply.
    return {};
  }
  base::WriteInfoLog("CommandSocket", "ignored the request \"" + Shown(payload) + "\"");
  return {};
}

std::unique_ptr<platform::CommandSocketServer> ServeControlSocket(const std::string& runtime_dir,
                                                                  app::ClientApi& api, PageOpener open_page,
                                                                  app::WindowOpener open_window) {
  return platform::CommandSocketServer::Listen(
      runtime_dir,
      [&api, open_page = std::move(open_page), open_window = std::move(open_window)](const std::string& payload) {
        return AnswerControlRequest(payload, api, open_page, open_window);
      });
}

}  // namespace vh::cli
