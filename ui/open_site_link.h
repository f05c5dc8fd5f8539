#pragma once

#include <functional>
#include <string>

#include "app/client_api.h"

namespace vh::ui {

// Asks for the web site's sign-in link and opens it in the browser on the GUI thread. The link
// signs in with the password digest, so it is opened and never logged.
void OpenSiteLink(const std::function<void(app::Done<std::string>)>& site_link);

}  // namespace vh::ui
