#pragma once

#include <string>

#include "app/client_events.h"
#include "app/folder_registry.h"
#include "presentation/shell.h"

namespace vh::presentation {

// A message box as the user sees it.
struct MessageText {
  MessageKind kind = MessageKind::Warning;
  std::string caption;
  std::string text;
};

MessageText TextOf(const app::Notice& notice);
// The service refused the stored account and no sign-in window is at hand: the command line
// signs in again.
MessageText SignInByCommandLine(const std::string& account_name);

// A Yes/No question as the user sees it.
struct QuestionText {
  std::string caption;
  std::string text;
};

// Asked before a backup folder stops being backed up here.
QuestionText UnbindQuestion(const app::BackupFolder& folder);
// Asked before a backup folder is deleted from the service.
QuestionText RemoveQuestion(const app::BackupFolder& folder);

}  // namespace vh::presentation
