/*
 * Turns sign-up form problems and account outcomes into the sentences windows show; an empty
 * string means there is nothing to report. AccountFailureText dispatches on the result. It reuses
 * SignUpProblemText for invalid forms and AccountRefusalText for refusals, and it puts the service
 * address into the unreachable and not-https texts.
 */
#include "presentation/account_texts.h"

namespace vh::presentation {

std::string SignUpProblemText(app::SignUpProblem problem) {
  switch (problem) {
    case app::SignUpProblem::kNone:
      return {};
    case app::SignUpProblem::kNoName:
      return "Enter your Name.";
    case app::SignUpProblem::kBadEmail:
      return "The Email you entered is incorrect.";
    case app::SignUpProblem::kBadPassword:
      return "The Password you entered is incorrect.";
    case app::SignUpProblem::kNoComputerName:
      return "Enter your PC Name.";
  }
  // Reached only for a value outside the enumerators, which gets no text.
  return {};
}

std::string AccountRefusalText(app::AccountResult result) {
  switch (result) {
    case app::AccountResult::kRefused:
      return "The username or password you entered is incorrect.";
    case app::AccountResult::kExists:
      return "This account is exist.";
    default:
      return {};
  }
}

std::string AccountFailureText(const app::AccountOutcome& outcome) {
  switch (outcome.result) {
    case app::AccountResult::kSignedIn:
      return {};
    case app::AccountResult::kInvalid:
      return SignUpProblemText(outcome.problem);
    case app::AccountResult::kRefused:
    case app::AccountResult::kExists:
      return AccountRefusalText(outcome.result);
    case app::AccountResult::kUnreachable:
      return "Cannot reach the Vanehold service at " + outcome.service_url +
             ". Check your Internet connection and try again.";
    case app::AccountResult::kNotHttps:
      return "Nothing was sent: the service address " + outcome.service_url + " is not a secure (https) address.";
    case app::AccountResult::kNotStored:
      return "Your account could not be saved on this computer. Check that your home folder can be written to.";
    // kFailed, kNoIndex and any result not listed share the generic try-again text below.
    case app::AccountResult::kFailed:
    case app::AccountResult::kNoIndex:
      break;
  }
  return "The Vanehold service could not sign you in now. Please try again later.";
}

}  // namespace vh::presentation
