#pragma once

#include <QWidget>

#include <functional>
#include <string>

namespace vh::ui {

// "Share on:" and one label per site for a file link (lblFacebook, lblTwitter, lblFriendster,
// lblDigg, lblStumbleUpon). A click opens the site's page for the link in the browser; while
// the link is empty it does nothing. The link and its name are read at the click.
QWidget* ShareOnLabels(std::function<std::string()> link, std::function<std::string()> name);

}  // namespace vh::ui
