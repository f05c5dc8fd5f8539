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

}  // namespace vh::presentation
