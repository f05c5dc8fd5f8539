#pragma once

#include <string>

#include "app/account_setup.h"

namespace vh::presentation {

// What the sign-up page says of the first thing wrong with a form; empty for kNone.
std::string SignUpProblemText(app::SignUpProblem problem);

// What the user is told when the service refuses the account: a wrong name or password, or a
// name that is taken. Empty for the other results, which each caller words for its own way of
// reaching the service.
std::string AccountRefusalText(app::AccountResult result);

// What a window says of any sign-in or sign-up that did not succeed: the refusals above, the
// first thing wrong with the form, or why the service could not be asked or the account kept.
std::string AccountFailureText(const app::AccountOutcome& outcome);

}  // namespace vh::presentation
