#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/client_api.h"
#include "app/shell_commands.h"
#include "platform/command_socket.h"

namespace vh::cli {

// The running client's answer to one request on its command socket: a command of the file
// manager's extension is carried out and nothing is said back; a request of the command line is
// carried out as the command line would and its output sent back. Anything else is logged and
// ignored.
// `open_page` opens the service centre on the page of a name (false for a name of no page); empty
// when the client runs without windows.
// `open_window` opens the window of a file manager's command; empty without windows.
using PageOpener = std::function<bool(const std::string& page)>;
std::string AnswerControlRequest(const std::string& payload, app::ClientApi& api, const PageOpener& open_page = {},
                                 const app::WindowOpener& open_window = {});

// Listens on the command socket in the client's run-time folder; nothing (logged) when it
// cannot.
std::unique_ptr<platform::CommandSocketServer> ServeControlSocket(const std::string& runtime_dir,
                                                                  app::ClientApi& api, PageOpener open_page = {},
                                                                  app::WindowOpener open_window = {});

}  // namespace vh::cli
