#pragma once

#include <functional>
#include <string>

#include "app/client_api.h"

namespace vh::ui {

// Asks for the web site's sign-in link and opens it in the browser on the GUI thread. The link
// signs in with the password digest, so it is opened and never logged.
void OpenSiteLink(const std::function<void(app::Done<std::string>)>& site_link);

// Starts a new e-mail to the service's support address in the user's mail program.
void OpenSupportMail();

}  // namespace vh::ui
