/*
 * Turns the text a file manager extension sends into a command and carries it out. The payload is
 * split into lines; the first line is matched exactly against the name table, and the second line
 * supplies the path for commands that need one. CarryOut takes the parsed request: the three web
 * site commands ask the API for a signed-in link and hand it to `open_url`. Every other command
 * goes to the window opener, and each outcome is logged by the command's table name.
 */
#include "app/shell_commands.h"

#include <array>
#include <utility>

#include "base/error_log.h"

namespace vh::app {
namespace {

struct CommandName {
  const char* name;
  ShellCommand command;
  bool needs_path;
};

// Each enumerator appears once. `needs_path` alone decides whether ParseShellCommand insists on a
// non-empty second line.
constexpr std::array<CommandName, 9> kCommands{{
    {"idFriend", ShellCommand::kFriend, false},
    {"idFolderShareOption", ShellCommand::kFolderShareOption, true},
    {"idFolderShare", ShellCommand::kFolderShare, true},
    {"idUnFolderShare", ShellCommand::kUnFolderShare, true},
    {"idFileShare", ShellCommand::kFileShare, true},
    {"idShowShareFile", ShellCommand::kShowShareFile, false},
    {"idFolderBrowse", ShellCommand::kFolderBrowse, false},
    {"idDeleteFiles", ShellCommand::kDeleteFiles, false},
    {"idFilesVersions", ShellCommand::kFilesVersions, false},
}};

const char* NameOf(ShellCommand command) {
  for (const CommandName& known : kCommands)
    if (known.command == command) return known.name;
  // Every enumerator is in the table, so the empty name comes back only for a value outside the
  // enum.
  return "";
}

}  // namespace

std::vector<std::string> RequestLines(std::string_view payload) {
  std::vector<std::string> lines;
  std::string line;
  // For "a\r\nb\n\nc" the result is "a", "b", "", "c". A blank line between terminators stays as
  // an empty line.
  for (std::size_t i = 0; i < payload.size(); ++i) {
    const char c = payload[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // A CR directly followed by LF ends one line, not two. A lone CR or lone LF also ends a line.
    if (c == '\r' && i + 1 < payload.size() && payload[i + 1] == '\n') ++i;
    lines.push_back(std::exchange(line, {}));
  }
  // A final line without a terminator is kept, but a trailing terminator adds no empty line, so
  // "a\n" gives only "a".
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::optional<ShellRequest> ParseShellCommand(std::string_view payload) {
  const std::vector<std::string> lines = RequestLines(payload);
  // An empty payload has no lines. "\n" gives one empty line, which matches no name and falls
  // through to nullopt.
  if (lines.empty()) return std::nullopt;
  for (const CommandName& known : kCommands) {
    if (lines[0] != known.name) continue;
    if (!known.needs_path) return ShellRequest{known.command, {}};
    // An empty second line counts as no path.
    if (lines.size() < 2 || lines[1].empty()) {
      base::WriteInfoLog("ShellCommand", std::string(known.name) + " came without a path; ignored");
      return std::nullopt;
    }
    return ShellRequest{known.command, lines[1]};
  }
  return std::nullopt;
}

void CarryOut(const ShellRequest& request, ClientApi& api, std::function<void(const std::string& url)> open_url,
              const WindowOpener& open_window) {
  switch (request.command) {
    case ShellCommand::kFolderBrowse:
    case ShellCommand::kDeleteFiles:
    case ShellCommand::kFilesVersions:
      // The link signs in with the password digest, so it is opened and never logged.
      base::WriteInfoLog("ShellCommand", std::string(NameOf(request.command)) + ": opening the web site");
      // `open_url` moves into the callback because the link may arrive after CarryOut returns. The
      // request's path plays no part for these commands.
      api.SiteLink([open_url = std::move(open_url)](std::string url) { open_url(url); });
      return;
    default:
      if (open_window && open_window(request)) {
        base::WriteInfoLog("ShellCommand", std::string(NameOf(request.command)) + ": opening its window");
        return;
      }
      // The message tells apart a client with no opener from an opener that returned false.
      base::WriteInfoLog("ShellCommand", std::string(NameOf(request.command)) +
                                             (open_window ? ": its window is not part of this client yet; ignored"
                                                          : ": this client runs without windows; ignored"));
      return;
  }
}

}  // namespace vh::app
