#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/account_setup.h"
#include "app/client_api.h"

namespace vh::ui {

// What the first-run wizard asks of the client. The account commands answer on an engine thread.
struct WelcomeCommands {
  // ClientApi::SignIn and Register: the account becomes the client's own.
  std::function<void(app::AccountForm, app::Done<app::AccountOutcome>)> sign_in;
  std::function<void(app::AccountForm, app::Done<app::AccountOutcome>)> sign_up;
  // ClientApi::SendVaneholdFolder: the further folders picked on the last page.
  std::function<void(std::vector<app::ChosenFolder>, app::Done<bool>)> send_folders;
  // ClientApi::ForgotPasswordLink.
  std::function<void(app::Done<std::string>)> forgot_password_link;
  // Where the shipped getting-started document is: the program's folder.
  std::string program_folder;
};

}  // namespace vh::ui
