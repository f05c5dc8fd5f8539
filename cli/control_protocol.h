#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_output.h"

namespace vh::cli {

// A request of the command line to the running client over its command socket: the request's
// name on line 0, one argument per line after it (docs/command-channel.md).
struct ControlRequest {
  std::string name;
  std::vector<std::string> args;
};

// The names of the command line's requests; none is a command of the file manager's extension.
inline constexpr const char* kStatusRequest = "status";
inline constexpr const char* kPauseRequest = "pause";
inline constexpr const char* kResumeRequest = "resume";
inline constexpr const char* kFolderRequest = "folder";
inline constexpr const char* kOpenRequest = "open";
inline constexpr const char* kHistoryRequest = "history";
inline constexpr const char* kContactsRequest = "contacts";
inline constexpr const char* kLinkRequest = "link";
inline constexpr const char* kShareRequest = "share";

// Nothing when an argument holds a line break, which the line protocol cannot carry.
std::optional<std::string> EncodeRequest(const ControlRequest& request);
// Nothing when line 0 names no request of the command line.
std::optional<ControlRequest> DecodeRequest(std::string_view payload);

// The reply: "out TEXT" and "err TEXT" lines, one per line of each output, then "exit CODE".
std::string EncodeReply(const CommandOutput& output);
// Nothing when the reply is cut short (no "exit" line): the client ended while it answered.
std::optional<CommandOutput> DecodeReply(std::string_view reply);

}  // namespace vh::cli
