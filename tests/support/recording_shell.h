/*
 * Implements the shell by appending each call's arguments to public fields. Title and text, or
 * caption and text, are joined with "|", so ShowBalloon("A", "B") records "A|B". AskYesNo returns
 * answer_yes, which is false unless the test sets it. SignInAgain stores the callback so the test
 * can call it later with the user's choice. Each override and LastHint hold the mutex.
 */
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "presentation/shell.h"

namespace vh::test {

// Remembers what the tray was told to show, for tests to assert on.
class RecordingShell : public presentation::Shell {
 public:
  void SetTrayIcon(presentation::TrayIcon icon) override {
    std::lock_guard lock(mutex_);
    icons.push_back(icon);
  }
  void SetTrayHint(const std::string& hint) override {
    std::lock_guard lock(mutex_);
    hints.push_back(hint);
  }
  void ShowBalloon(const std::string& title, const std::string& text) override {
    std::lock_guard lock(mutex_);
    balloons.push_back(title + "|" + text);
  }
  void HideBalloon() override {
    std::lock_guard lock(mutex_);
    ++balloons_hidden;
  }
  void SetMenuEnabled(presentation::MenuItem item, bool enabled) override {
    std::lock_guard lock(mutex_);
    // Only the latest state per item is kept.
    menu[item] = enabled;
  }
  void ShowMessage(presentation::MessageKind, const std::string& caption,
                   const std::string& text) override {
    std::lock_guard lock(mutex_);
    messages.push_back(caption + "|" + text);
  }
  bool AskYesNo(const std::string& caption, const std::string& text) override {
    std::lock_guard lock(mutex_);
    questions.push_back(caption + "|" + text);
    return answer_yes;
  }

  // Answered later, by the test.
  void SignInAgain(const std::string& account_name, std::function<void(bool)> answer) override {
    std::lock_guard lock(mutex_);
    sign_in_requests.push_back(account_name);
    // sign_in_answers[i] belongs to sign_in_requests[i].
    sign_in_answers.push_back(std::move(answer));
  }

  std::string LastHint() {
    std::lock_guard lock(mutex_);
    // Returns an empty string when no hint was ever set.
    return hints.empty() ? std::string() : hints.back();
  }

  std::vector<presentation::TrayIcon> icons;
  std::vector<std::string> hints, balloons, messages, questions, sign_in_requests;
  std::vector<std::function<void(bool)>> sign_in_answers;
  std::map<presentation::MenuItem, bool> menu;
  int balloons_hidden = 0;
  bool answer_yes = false;

 private:
  std::mutex mutex_;
};

}  // namespace vh::test
