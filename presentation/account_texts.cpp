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

}  // namespace vh::presentation
