/*
 * Collects a command's standard output, standard error and exit code so they can be written out at
 * the end. Fail, Refused and Confirmed add to the error text, and Print writes both streams and
 * returns the code.
 */
#include "cli/command_output.h"

#include <cstdio>

#include "presentation/headless_shell.h"

namespace vh::cli {

int CommandOutput::Fail(const std::string& text, int code) {
  err += text + "\n";
  exit_code = code;
  return code;
}

int CommandOutput::Refused(const app::Notice& notice) {
  const presentation::MessageText message = presentation::TextOf(notice);
  presentation::LogMessage(message.kind, message.caption, message.text);
  return Fail(message.text);
}

bool CommandOutput::Confirmed(const presentation::QuestionText& question, bool yes) {
  const std::string said = presentation::LogQuestion(question.caption, question.text, yes);
  // Only a non-empty text from LogQuestion counts as a failure. A No then sets kExitFailure, while
  // the answer is still returned.
  if (!said.empty()) Fail(said);
  return yes;
}

int CommandOutput::Print() const {
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  return exit_code;
}

}  // namespace vh::cli
