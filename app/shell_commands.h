#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/client_api.h"

namespace vh::app {

// The commands a file manager's extension sends the running client for files and folders in the
// backup folders.
enum class ShellCommand {
  kFriend,             // the contacts window
  kFolderShareOption,  // path: the shared folder's options window
  kFolderShare,        // path: the window that shares a folder
  kUnFolderShare,      // path: the window that ends a folder's sharing
  kFileShare,          // path: the file link window
  kShowShareFile,      // the shared files window
  kFolderBrowse,       // the account's web site, signed in
  kDeleteFiles,        // the same
  kFilesVersions,      // the same
};

struct ShellRequest {
  ShellCommand command;
  std::string path;  // empty for the commands without one
};

// The lines of a request: UTF-8 text whose lines end with CR LF, a lone LF or a lone CR.
std::vector<std::string> RequestLines(std::string_view payload);

// The command of a request: line 0 matched exactly (case included), and line 1 the path of the
// commands that need one. Further lines are ignored. Nothing when line 0 is no such command, or
// the command needs a path and has none.
std::optional<ShellRequest> ParseShellCommand(std::string_view payload);

// Opens the window of a command on the desktop; false when the client has none for it (it runs
// without windows, or that window is not part of it).
using WindowOpener = std::function<bool(const ShellRequest& request)>;

// Carries a command out through the API: the web site commands open the account's site,
// signed in, with `open_url`; the others open their window with `open_window`, and a command
// whose window cannot open is logged and ignored.
void CarryOut(const ShellRequest& request, ClientApi& api, std::function<void(const std::string& url)> open_url,
              const WindowOpener& open_window = {});

}  // namespace vh::app
