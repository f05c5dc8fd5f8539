/*
 * Steps the welcome wizard between Welcome, Login or Create, six tour parts and Finish, and gives
 * each page its buttons. CheckSignUpPage returns the first refusal in a fixed order, and
 * DrawCheckCode supplies the number the page must echo back.
 */
#include "presentation/welcome_flow.h"

#include "app/account_setup.h"
#include "base/text_helpers.h"
#include "presentation/account_texts.h"

namespace vh::presentation {
namespace {

SignUpRefusal Refusal(std::string message, SignUpField focus, bool clear_passwords = false,
                      bool new_check_code = false) {
  return {std::move(message), focus, clear_passwords, new_check_code};
}

// This relies on woPart1 to woPart6 being consecutive values in order, as do the +1 and -1 steps
// below.
bool IsTourPart(TWelcomeOperate state) { return state >= woPart1 && state <= woPart6; }

SignUpField FieldOf(app::SignUpProblem problem) {
  switch (problem) {
    case app::SignUpProblem::kBadEmail:
      return SignUpField::kEmail;
    case app::SignUpProblem::kBadPassword:
      return SignUpField::kPassword;
    case app::SignUpProblem::kNoComputerName:
      return SignUpField::kComputerName;
    default:
      // Every other problem, kNone included, maps to the name field.
      return SignUpField::kName;
  }
}

}  // namespace

WelcomeButtons SetButtonState(TWelcomeOperate state) {
  switch (state) {
    case woWelcome:
      return {"Welcome", false, true, false, false, false, ""};
    case woLogin:
      return {"Login", true, false, true, false, false, ""};
    case woCreate:
      return {"Create", true, false, false, true, false, ""};
    case woFinish:
      return {"Finish", false, false, false, false, true, ""};
    default: {
      // Also reached by any value not listed. For example, woPart3 gives "part3" and "Part 3 of
      // 6", and the second field is true from part 2 on.
      const int part = state - woPart1 + 1;
      return {"part" + std::to_string(part), part > 1, true, false, false, false,
              "Part " + std::to_string(part) + " of 6"};
    }
  }
}

TWelcomeOperate NextState(TWelcomeOperate state, bool has_account) {
  if (state == woWelcome) return has_account ? woLogin : woCreate;
  if (state == woPart6) return woFinish;
  if (IsTourPart(state)) return static_cast<TWelcomeOperate>(state + 1);
  // Login, Create and Finish are returned unchanged.
  return state;
}

TWelcomeOperate BackState(TWelcomeOperate state) {
  if (state == woLogin || state == woCreate) return woWelcome;
  // woPart1 has no page before it, so it stays.
  if (IsTourPart(state) && state != woPart1) return static_cast<TWelcomeOperate>(state - 1);
  return state;
}

std::optional<SignUpRefusal> CheckSignUpPage(const SignUpPage& page, int check_code) {
  // The checks the service's form shares with the command line come first, the computer's name
  // (the page's last field) after the page's own.
  const app::SignUpProblem problem = app::CheckSignUp({page.email, page.name, page.password, page.computer_name});
  // A missing computer name is held back, so the confirmation, password and check code refusals
  // come before it.
  if (problem != app::SignUpProblem::kNone && problem != app::SignUpProblem::kNoComputerName)
    return Refusal(SignUpProblemText(problem), FieldOf(problem));
  const std::string confirmation = base::TrimBlanks(page.confirmation);
  if (confirmation.empty())
    return Refusal("Enter your Confirm Password.", SignUpField::kConfirmation);
  if (confirmation != base::TrimBlanks(page.password))
    return Refusal("The passwords do not match. Try again.", SignUpField::kPassword, true);
  // The codes are compared as text after trimming: " 4321 " matches 4321, but "04321" does not.
  if (base::TrimBlanks(page.check_code) != std::to_string(check_code))
    return Refusal("The Check Code do not match. Try again.", SignUpField::kCheckCode, false, true);
  if (problem == app::SignUpProblem::kNoComputerName)
    return Refusal(SignUpProblemText(problem), SignUpField::kComputerName);
  return std::nullopt;
}

// 1000 plus 0 to 8998, so codes run from 1000 to 9998 and always have four digits.
int DrawCheckCode(std::mt19937& random) { return 1000 + std::uniform_int_distribution<int>(0, 8998)(random); }

std::string DefaultFoldersRefusedText() {
  return std::string("\"") + kDocumentsFolderName + "\" or \"" + kFavoritesFolderName +
         "\" cannot synchronize with your account.Please re-add a new one after login.";
}

}  // namespace vh::presentation
