#pragma once

#include <mutex>
#include <string>

#include "presentation/shell.h"

namespace vh::presentation {

// The log line of a message box, as the headless client writes it.
void LogMessage(MessageKind kind, const std::string& caption, const std::string& text);
// The log line of a question answered beforehand (the command line's --yes); what the user is
// told when the answer was No, empty when it was Yes.
std::string LogQuestion(const std::string& caption, const std::string& text, bool answer_yes);

// The shell without a display: hints and balloons go to the log (a hint only when it changes),
// messages to the log and to standard error; questions take the answer given at construction
// (the command line's --yes), and a refused account is answered No: there is no one to sign in.
class HeadlessShell : public Shell {
 public:
  explicit HeadlessShell(bool answer_yes = false) : answer_yes_(answer_yes) {}

  void SetTrayIcon(TrayIcon) override {}
  void SetTrayHint(const std::string& hint) override;
  void ShowBalloon(const std::string& title, const std::string& text) override;
  void HideBalloon() override {}
  void SetMenuEnabled(MenuItem, bool) override {}
  void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
  bool AskYesNo(const std::string& caption, const std::string& text) override;
  void SignInAgain(const std::string& account_name, std::function<void(bool)> answer) override;

 private:
  bool answer_yes_;
  std::mutex mutex_;
  std::string last_hint_;
};

}  // namespace vh::presentation
