/*
 * Turns the command line's requests and the client's replies into newline-separated text for the
 * running client's command socket, and back. A request is its name followed by one argument per
 * line. A reply is a series of prefixed out and err lines that ends in an exit line. Both decoders
 * split their text with app::RequestLines.
 */
#include "cli/control_protocol.h"

#include <charconv>

#include "app/shell_commands.h"

namespace vh::cli {
namespace {

// Only the nine request names of the command line pass. Any other first line makes DecodeRequest
// return nothing, so AnswerControlRequest then tries the payload as a file manager command.
bool IsRequestName(const std::string& name) {
  for (const char* known : {kStatusRequest, kPauseRequest, kResumeRequest, kFolderRequest, kOpenRequest, kHistoryRequest,
                            kContactsRequest, kLinkRequest, kShareRequest})
    if (name == known) return true;
  return false;
}

void AddLines(std::string& reply, const char* prefix, const std::string& text) {
  for (const std::string& line : app::RequestLines(text)) reply += prefix + line + "\n";
}

}  // namespace

std::optional<std::string> EncodeRequest(const ControlRequest& request) {
  std::string payload = request.name + "\n";
  for (const std::string& arg : request.args) {
    // An argument holding a line break would decode as two arguments and shift every later one, so
    // the whole request is refused.
    if (arg.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    payload += arg + "\n";
  }
  return payload;
}

std::optional<ControlRequest> DecodeRequest(std::string_view payload) {
  std::vector<std::string> lines = app::RequestLines(payload);
  if (lines.empty() || !IsRequestName(lines[0])) return std::nullopt;
  return ControlRequest{lines[0], std::vector<std::string>(lines.begin() + 1, lines.end())};
}

std::string EncodeReply(const CommandOutput& output) {
  std::string reply;
  AddLines(reply, "out ", output.out);
  AddLines(reply, "err ", output.err);
  return reply + "exit " + std::to_string(output.exit_code) + "\n";
}

std::optional<CommandOutput> DecodeReply(std::string_view reply) {
  CommandOutput output;
  for (const std::string& line : app::RequestLines(reply)) {
    // The text after the four-character "out " or "err " prefix. The min keeps substr in range, so
    // a line shorter than four characters gives an empty view instead of throwing.
    const std::string_view text = std::string_view(line).substr(std::min<std::size_t>(4, line.size()));
    if (line.rfind("out ", 0) == 0) {
      output.out.append(text).append("\n");
    } else if (line.rfind("err ", 0) == 0) {
      output.err.append(text).append("\n");
    } else if (line.rfind("exit ", 0) == 0) {
      const std::string_view code = std::string_view(line).substr(5);
      // The first exit line ends decoding, and any lines after it are ignored. A code that does
      // not begin with a number, e.g. "exit x", fails the whole reply.
      if (std::from_chars(code.data(), code.data() + code.size(), output.exit_code).ec != std::errc()) return std::nullopt;
      return output;
    }
  }
  return std::nullopt;
}

}  // namespace vh::cli
