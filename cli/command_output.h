#pragma once

#include <string>

#include "app/client_events.h"
#include "cli/run_command.h"
#include "presentation/notice_texts.h"

namespace vh::cli {

// What a command prints and how it ends, gathered so that a running client can send it back to
// the command line that asked it.
struct CommandOutput {
  int exit_code = kExitOk;
  std::string out;  // standard output
  std::string err;  // standard error

  void Say(const std::string& line) { out += line + "\n"; }
  // Says why on standard error; the exit code is `code`, which is returned.
  int Fail(const std::string& text, int code = kExitFailure);
  // A refusal of the client, written to the log as the headless client writes messages.
  int Refused(const app::Notice& notice);
  // The answer the user gave beforehand (--yes) to a question; a No is said and logged.
  bool Confirmed(const presentation::QuestionText& question, bool yes);
  // Writes both texts out; the exit code.
  int Print() const;
};

}  // namespace vh::cli
