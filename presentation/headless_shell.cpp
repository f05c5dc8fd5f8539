/*
 * Sends the shell's output to the log and standard error when there is no display, and flattens
 * each logged text to one line first. Questions are not put to anyone; they are answered from the
 * flag given at construction. A refused account gets No after its message is shown.
 */
#include "presentation/headless_shell.h"

#include <cstdio>

#include "base/error_log.h"
#include "presentation/notice_texts.h"

namespace vh::presentation {
namespace {

// Hints hold line breaks; one log line reads better.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

}  // namespace

void LogMessage(MessageKind kind, const std::string& caption, const std::string& text) {
  // Any kind other than Error and Warning is logged as "Info".
  const char* word = kind == MessageKind::Error ? "Error" : kind == MessageKind::Warning ? "Warning" : "Info";
  base::WriteInfoLog(word, caption + ": " + OneLine(text));
}

std::string LogQuestion(const std::string& caption, const std::string& text, bool answer_yes) {
  base::WriteInfoLog("Question", caption + ": " + OneLine(text) + (answer_yes ? " -> Yes" : " -> No"));
  return answer_yes ? std::string() : text + "\nAnswered No; confirm with --yes.";
}

void HeadlessShell::SetTrayHint(const std::string& hint) {
  {
    // The lock covers only the comparison and update of last_hint_, so concurrent repeats of a
    // hint are logged once and the log write runs unlocked.
    std::lock_guard lock(mutex_);
    if (hint == last_hint_) return;
    last_hint_ = hint;
  }
  base::WriteInfoLog("Hint", OneLine(hint));
}

void HeadlessShell::ShowBalloon(const std::string& title, const std::string& text) {
  base::WriteInfoLog("Balloon", title + ": " + OneLine(text));
}

void HeadlessShell::ShowMessage(MessageKind kind, const std::string& caption,
                                const std::string& text) {
  LogMessage(kind, caption, text);
  // Only the text goes to standard error; the caption appears in the log line alone.
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool HeadlessShell::AskYesNo(const std::string& caption, const std::string& text) {
  const std::string said = LogQuestion(caption, text, answer_yes_);
  if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
  return answer_yes_;
}

void HeadlessShell::SignInAgain(const std::string& account_name, std::function<void(bool)> answer) {
  const MessageText message = SignInByCommandLine(account_name);
  ShowMessage(message.kind, message.caption, message.text);
  answer(false);
}

}  // namespace vh::presentation
