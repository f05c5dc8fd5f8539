#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "app/client_events.h"
#include "presentation/shell.h"

namespace vh::presentation {

// Turns the engine's events into what the tray shows: icon and animation frames, hint, balloon
// and menu states, message boxes; and hands questions to the shell. The tray application and
// the headless log show the same texts through it. Thread-safe.
class TrayPresenter {
 public:
  // `answer` takes a question's id and the user's answer (ClientApi::AnswerQuestion).
  TrayPresenter(Shell& shell, std::function<void(std::uint64_t, bool)> answer)
      : shell_(shell), answer_(std::move(answer)) {}

  void OnEvent(const app::ClientEvent& event);

 private:
  void On(const app::AccountChanged& e);
  void On(const app::PhaseChanged& e);
  void On(const app::ConnectionChanged& e);
  void On(const app::AnimationTick& e);
  void On(const app::WorkProgress& e);
  void On(const app::CompletionSummary& e);
  void On(const app::CompletionExpired& e);
  void On(const app::Notice& e);
  void On(const app::Question& e);
  void SetSessionItems(bool enabled);

  Shell& shell_;
  std::function<void(std::uint64_t, bool)> answer_;
  std::mutex mutex_;
  std::string account_;
  bool running_ = false;  // the first synchronisation has completed
  int frame_ = 0;         // shared by the disconnected and the busy animation
};

}  // namespace vh::presentation
